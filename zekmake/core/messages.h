// messages.h -- every text zekmake writes on its own (diagnostics, banner, progress lines), each
// defined once by name. Diagnostics go to standard error through diag(); the rest to standard output.
#pragma once

// ---- program entry and line reader --------------------------------------------------------------
constexpr char kMsgBanner[] = "zekmake  v0.4  by the dosxkit developers\n";
constexpr char kMsgCannotBind[] = "zekmake: cannot bind %s of %s\n";  // a system function bound on first use
constexpr char kMsgStdinNotice[] = "no filename specified, using stdin, press Ctrl+Z/Enter to quit\n";
// Follows the notice when someone types at a console rather than feeding a file.
constexpr char kMsgUsageHint[] =
    "usage: zekmake [-OPTION ...] SCRIPT [ARGUMENT ...], or zekmake < SCRIPT (all arguments reach the script)\n";
constexpr char kMsgCannotOpenScript[] = "cannot open %s: %s\n";
// Follows a diagnostic that does not name its line: the script, the line's number and its text.
constexpr char kMsgLocation[] = "  at %s:%d: %s\n";
constexpr char kMsgReadlnBuffer[] = "readln: realloc() failed\n";
constexpr char kMsgReadlnStore[] = "readln: realloc(fbuf) failed\n";
constexpr char kMsgReadlnCopy[] = "readln: strdup() failed\n";

// ---- labels ------------------------------------------------------------------------------------
constexpr char kMsgLabelTooLong[] =
    "process_label: label is too long (more than 255 chars), truncated (at line %d)\n";
constexpr char kMsgLabelEmpty[] = "process_label: ignoring invalid label at line %d\n";
constexpr char kMsgAddLabelTable[] = "add_label: realloc() failed\n";
constexpr char kMsgAddLabelCopy[] = "add_label: strdup() failed\n";

// ---- variables ---------------------------------------------------------------------------------
constexpr char kMsgNameTooLong[] = "add_var: name %s%s is too long (more than %d chars), refused (at line %d)\n";
constexpr char kMsgAddVarTable[] = "add_var: realloc() failed at line %d\n";

// ---- statements --------------------------------------------------------------------------------
constexpr char kMsgMissingOpen[] = "missing '(' at line %d\n";
constexpr char kMsgMissingClose[] = "missing ')' at line %d\n";
constexpr char kMsgMissingIfCommand[] = "missing command for `if' at line %d\n";
constexpr char kMsgMissingElseCommand[] = "missing command for `else' at line %d\n";
constexpr char kMsgBadCondition[] = "bad result value at line %d\n";
constexpr char kMsgLabelNotFound[] = "label %s not found\n";
constexpr char kMsgWordTooLong[] = "get_word: word is too long (max 255 chars), truncated (at line %d)\n";
constexpr char kMsgLineNoMemory[] = "process_line: memory allocation error (at line %d)\n";

// ---- evaluator: "eval() failed: " and one of the reasons below ------------------------------------
constexpr char kMsgEvalFailed[] = "eval() failed: %s\n";
constexpr char kWhyNoMemory[] = "out of memory";
constexpr char kWhyTooManyArguments[] = "too many arguments (more than %d)";
constexpr char kWhyUnknownArray[] = "unknown array: %s (%s)";
constexpr char kWhyCloseExpected[] = "'%c' expected";
constexpr char kWhyNestedTooDeeply[] = "calls and indexes nested too deeply (more than %d)";
constexpr char kWhyFunctionFailed[] = "function %s failed";
constexpr char kWhyOperatorFailed[] = "operator %s failed";
constexpr char kWhyUnexpectedComma[] = "unexpected ','";
constexpr char kWhyUnexpectedClose[] = "unexpected ')'";
constexpr char kWhyUnexpectedValue[] = "unexpected value: %s";
constexpr char kWhyQuotes[] = "too many or too few ' characters";
constexpr char kWhyParentheses[] = "unmatched '(' or ')'";
constexpr char kWhyNoOperand[] = "not `integer', not `double', not variable: %s";

// ---- built-in dispatcher and flow --------------------------------------------------------------
constexpr char kMsgArgumentCount[] = "function %s got %d argument(s), expected %d\n";
constexpr char kMsgArgumentType[] = "function %s got argument(s) of wrong type\n";
constexpr char kMsgJmpFailed[] = "jmp(): jump to label `%s' failed\n";
constexpr char kMsgCallTooDeep[] = "call(): too many nested calls (more than %d) at line %d\n";
constexpr char kMsgCallFailed[] = "call(): jump to label `%s' failed\n";
constexpr char kMsgRetWithoutCall[] = "ret(): no call to return from at line %d\n";
constexpr char kMsgPause[] = "Press any key to continue...\n";

// ---- file groups and exec ----------------------------------------------------------------------
constexpr char kMsgExecuting[] = "zekmake: executing %s\n";
constexpr char kMsgExecNotStarted[] = "*FAILED*\n";
constexpr char kMsgExitCode[] = "exit-code is %d\n";
constexpr char kMsgEmptyGroup[] = "exec: no files in group %d, skipped\n";
constexpr char kMsgCommandTooLong[] = "exec: command line longer than %d characters: %s\n";

// ---- archives ----------------------------------------------------------------------------------
constexpr char kMsgZipListing[] = "zip: archiving the following files:\n";
constexpr char kMsgUnzipPrefix[] = "unzip: ";
constexpr char kMsgWriteError[] = "write error in %s\n";
constexpr char kMsgDataError[] = "data error in %s\n";
constexpr char kMsgCannotOpenArchive[] = "cannot open file: %s\n";
constexpr char kMsgEntryNotOpened[] = "something is wrong with unzOpenCurrentFile\n";
constexpr char kMsgPathError[] = "%s: %s\n";              // path, the system's text (perror's form)
constexpr char kMsgEntrySkipped[] = "unzip: entry %s skipped: %s\n";   // the name as stored, the reason
constexpr char kWhyParentLevel[] = "a level of its name is .., which leads outside the destination";
constexpr char kWhyDeviceName[] = "a level of its name is a device name";
constexpr char kMsgTargetError[] = "%s%s: %s\n";          // destination, entry name, the system's text

// ---- dialogs -----------------------------------------------------------------------------------
constexpr char kMsgMsgboxNoMemory[] = "msgbox(): not enough memory (at line %d)\n";
