/* childproc.h -- starting a child process and waiting for it, and quoting the arguments of its
 * command line: the one place the kit's tools and benchmarks do either.
 *
 * Argument quoting follows the platform's argument rules (those of msvcrt's argv and of
 * CommandLineToArgvW): inside double quotes, 2n backslashes before a quote read as n backslashes
 * and the quote closes; 2n+1 backslashes before a quote read as n backslashes and a literal quote;
 * backslashes anywhere else are literal. The quoted form below gives any text back unchanged. */
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* True when the argument must be quoted to stay one argument unchanged: it is empty or holds a
 * blank, a tab or a double quote. */
int arg_needs_quotes(const char* arg);

/* Length of the quoted form of arg, without a terminating zero. */
size_t quoted_arg_length(const char* arg);

/* Writes the quoted form of arg to out (quoted_arg_length(arg) bytes, no terminating zero): a
 * double quote, the text with every backslash before a quote or before the closing quote doubled
 * and every quote preceded by a backslash, and a closing quote. Returns the end of what it wrote. */
char* write_quoted_arg(char* out, const char* arg);

typedef struct {
  int show_normally;   /* ask for the child's window to be shown normally (SW_SHOWNORMAL) */
  void* std_handle;    /* when not NULL, an inheritable handle that is the child's standard input,
                          output and error; else the child inherits the caller's */
} ChildOptions;

/* Starts the command line as it stands (no separate program name: its first word names the
 * program, found by the platform's usual search), inheriting handles, environment and current
 * folder, at normal priority. Allocates nothing (the platform's 32,767 characters are copied on
 * the stack). Returns the child's process handle, or NULL when it could not be started (a longer
 * command line included). */
void* start_child(const char* command_line, const ChildOptions* options);

/* Waits without a time limit until the started child ends, closes its handle and returns its exit
 * code. */
unsigned long wait_child(void* process);

/* start_child and wait_child: 1 with the exit code in *exit_code, or 0 when it was not started. */
int run_child(const char* command_line, const ChildOptions* options, unsigned long* exit_code);

#ifdef __cplusplus
}
#endif
