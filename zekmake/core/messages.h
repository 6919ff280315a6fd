// messages.h -- every text zekmake writes on its own (diagnostics, banner, progress lines), each
// defined once by name. Diagnostics go to standard error through diag(); the rest to standard output.
#pragma once

// ---- program entry and line reader --------------------------------------------------------------
constexpr char MSG_BANNER[] = "zekmake  v0.4  by the dosxkit developers\n";
// constexpr at namespace scope gives each text internal linkage, so several source files can
// include this header without a duplicate definition at link time.
constexpr char MSG_CANNOT_BIND[] = "zekmake: cannot bind %s of %s\n";  // a system function bound on first use
// Goes through fputs, not a format call, and is written before the console check, so redirected
// input gets it too.
constexpr char MSG_STDIN_NOTICE[] = "no filename specified, using stdin, press Ctrl+Z/Enter to quit\n";
// Follows the notice when someone types at a console rather than feeding a file.
constexpr char MSG_USAGE_HINT[] =
    "usage: zekmake [-OPTION ...] SCRIPT [ARGUMENT ...], or zekmake < SCRIPT (all arguments reach the script)\n";
// The conversions must stay in step with the call's arguments: open_script passes the path, then
// strerror(errno). zekmake_main then returns 1 before any start-up variable exists.
constexpr char MSG_CANNOT_OPEN_SCRIPT[] = "cannot open %s: %s\n";
// The main loop adds no text of its own when the reader runs out of memory; it only turns
// Read::NO_MEMORY into exit code 1.
constexpr char MSG_READLN_BUFFER[] = "readln: realloc() failed\n";
constexpr char MSG_READLN_STORE[] = "readln: realloc(fbuf) failed\n";
constexpr char MSG_READLN_COPY[] = "readln: strdup() failed\n";

// ---- labels ------------------------------------------------------------------------------------
constexpr char MSG_LABEL_TOO_LONG[] =
    "process_label: label is too long (more than 255 chars), truncated (at line %d)\n";
// process_label passes line_pos, the zero-based index of the following line, which equals the
// one-based number of the label line: a label on the first line reports 1. The script goes on
// afterwards.
constexpr char MSG_LABEL_EMPTY[] = "process_label: ignoring invalid label at line %d\n";
// Serves two failures in add_label, the growth of the label array and that of its name index. Both
// set fatal_flag and leave label_count as it was.
constexpr char MSG_ADD_LABEL_TABLE[] = "add_label: realloc() failed\n";
constexpr char MSG_ADD_LABEL_COPY[] = "add_label: strdup() failed\n";

// ---- variables ---------------------------------------------------------------------------------
constexpr char MSG_NAME_TOO_LONG[] = "add_var: name %s%s is too long (more than %d chars), refused (at line %d)\n";
constexpr char MSG_ADD_VAR_TABLE[] = "add_var: realloc() failed at line %d\n";

// ---- statements --------------------------------------------------------------------------------
constexpr char MSG_MISSING_OPEN[] = "missing '(' at line %d\n";
constexpr char MSG_MISSING_CLOSE[] = "missing ')' at line %d\n";
constexpr char MSG_MISSING_IF_COMMAND[] = "missing command for `if' at line %d\n";
constexpr char MSG_MISSING_ELSE_COMMAND[] = "missing command for `else' at line %d\n";
constexpr char MSG_BAD_CONDITION[] = "bad result value at line %d\n";
// jump_to_label writes no message for a missing label, so the wording is left to its callers;
// compare MSG_JMP_FAILED and MSG_CALL_FAILED.
constexpr char MSG_LABEL_NOT_FOUND[] = "label %s not found\n";
constexpr char MSG_WORD_TOO_LONG[] = "get_word: word is too long (max 255 chars), truncated (at line %d)\n";
constexpr char MSG_LINE_NO_MEMORY[] = "process_line: memory allocation error (at line %d)\n";

// ---- evaluator: "eval() failed: " and one of the reasons below ------------------------------------
constexpr char MSG_EVAL_FAILED[] = "eval() failed: %s\n";
// The reasons carry no line feed because MSG_EVAL_FAILED ends the line. One with a conversion has
// to be formatted before it can fill that %s: WHY_CLOSE_EXPECTED with ) gives "eval() failed: ')'
// expected".
constexpr char WHY_NO_MEMORY[] = "out of memory";
// An argument frame has FRAME_SLOTS = 32 values and the last is the trailing 0, so 31 arguments
// fit.
constexpr char WHY_TOO_MANY_ARGUMENTS[] = "too many arguments (more than %d)";
constexpr char WHY_UNKNOWN_ARRAY[] = "unknown array: %s (%s)";
// Takes a single character, not a string; passing a pointer here would be undefined behaviour.
constexpr char WHY_CLOSE_EXPECTED[] = "'%c' expected";
constexpr char WHY_NESTED_TOO_DEEPLY[] = "calls and indexes nested too deeply (more than %d)";
// Names only the function, since apply_operator hands back a bare Status without a cause. For
// example, smc fails alike for an offset of 0 and for a missing second argument.
constexpr char WHY_FUNCTION_FAILED[] = "function %s failed";
// Typical causes are 1 / 0, or a string compared with a number.
constexpr char WHY_OPERATOR_FAILED[] = "operator %s failed";
constexpr char WHY_UNEXPECTED_COMMA[] = "unexpected ','";
constexpr char WHY_UNEXPECTED_CLOSE[] = "unexpected ')'";
constexpr char WHY_UNEXPECTED_VALUE[] = "unexpected value: %s";
constexpr char WHY_QUOTES[] = "too many or too few ' characters";
constexpr char WHY_PARENTHESES[] = "unmatched '(' or ')'";
constexpr char WHY_NO_OPERAND[] = "not `integer', not `double', not variable: %s";

// ---- built-in dispatcher and flow --------------------------------------------------------------
constexpr char MSG_ARGUMENT_COUNT[] = "function %s got %d argument(s), expected %d\n";
constexpr char MSG_ARGUMENT_TYPE[] = "function %s got argument(s) of wrong type\n";
constexpr char MSG_JMP_FAILED[] = "jmp(): jump to label `%s' failed\n";
constexpr char MSG_CALL_TOO_DEEP[] = "call(): too many nested calls (more than %d) at line %d\n";
constexpr char MSG_CALL_FAILED[] = "call(): jump to label `%s' failed\n";
constexpr char MSG_RET_WITHOUT_CALL[] = "ret(): no call to return from at line %d\n";
constexpr char MSG_PAUSE[] = "Press any key to continue...\n";

// ---- file groups and exec ----------------------------------------------------------------------
constexpr char MSG_EXECUTING[] = "zekmake: executing %s\n";
constexpr char MSG_EXEC_NOT_STARTED[] = "*FAILED*\n";
constexpr char MSG_EXIT_CODE[] = "exit-code is %d\n";
constexpr char MSG_EMPTY_GROUP[] = "exec: no files in group %d, skipped\n";
constexpr char MSG_COMMAND_TOO_LONG[] = "exec: command line longer than %d characters: %s\n";

// ---- archives ----------------------------------------------------------------------------------
constexpr char MSG_ZIP_LISTING[] = "zip: archiving the following files:\n";
// Has no line feed, so whatever is written next continues the same line.
constexpr char MSG_UNZIP_PREFIX[] = "unzip: ";
constexpr char MSG_WRITE_ERROR[] = "write error in %s\n";
constexpr char MSG_DATA_ERROR[] = "data error in %s\n";
constexpr char MSG_CANNOT_OPEN_ARCHIVE[] = "cannot open file: %s\n";
constexpr char MSG_ENTRY_NOT_OPENED[] = "something is wrong with unzOpenCurrentFile\n";
constexpr char MSG_PATH_ERROR[] = "%s: %s\n";              // path, the system's text (perror's form)
// Destination and entry name are joined with no separator, so the destination must bring its own:
// "out/" and "a.txt" give "out/a.txt".
constexpr char MSG_TARGET_ERROR[] = "%s%s: %s\n";          // destination, entry name, the system's text

// ---- dialogs -----------------------------------------------------------------------------------
constexpr char MSG_MSGBOX_NO_MEMORY[] = "msgbox(): not enough memory (at line %d)\n";
