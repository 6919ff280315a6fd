/* deltatool.c -- the test suite's stand-in for the difference tool.
 *
 * deltatool RESULT = ORIGINAL + DIFF writes RESULT as the bytes of ORIGINAL followed by those of
 * DIFF, prints "deltatool: wrote RESULT" and exits 0. A DIFF whose first line is "exit=N" makes it
 * write "partial" to RESULT and exit with N instead. It exits 4 when a file cannot be read or
 * written and 9 when its arguments are not of that form. When DELTATOOL_LOG names a file, each run
 * first appends to it the raw command line, "argc=N" (the number of arguments after the program),
 * each argument as msvcrt parsed it on a line of its own, and "show=N", the show state it was
 * started with (-1 when none was asked for). When DELTATOOL_EVENT
 * holds the number of an event handle, it signals that event: the handle reaches it only when every
 * process between the test and the tool let its handles be inherited.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static char* slurp(const char* path, long* size) {
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  fseek(f, 0, SEEK_END);
  *size = ftell(f);
  fseek(f, 0, SEEK_SET);
  char* bytes = (char*)malloc((size_t)*size + 1);
  if (bytes && fread(bytes, 1, (size_t)*size, f) != (size_t)*size) {
    free(bytes);
    bytes = NULL;
  }
  fclose(f);
  if (bytes) bytes[*size] = '\0';
  return bytes;
}

static void log_run(int argc, char** argv) {
  const char* log = getenv("DELTATOOL_LOG");
  FILE* f = log ? fopen(log, "ab") : NULL;
  if (!f) return;
  fprintf(f, "%s\nargc=%d\n", GetCommandLineA(), argc - 1);
  for (int i = 1; i < argc; ++i) fprintf(f, "%s\n", argv[i]);
  STARTUPINFOA startup;
  GetStartupInfoA(&startup);
  fprintf(f, "show=%d\n", startup.dwFlags & STARTF_USESHOWWINDOW ? startup.wShowWindow : -1);
  fclose(f);
}

int main(int argc, char** argv) {
  log_run(argc, argv);
  const char* event = getenv("DELTATOOL_EVENT");
  if (event) SetEvent((HANDLE)(UINT_PTR)strtoul(event, NULL, 10));
  if (argc != 6 || strcmp(argv[2], "=") || strcmp(argv[4], "+")) return 9;
  long original_size = 0, diff_size = 0;
  char* original = slurp(argv[3], &original_size);
  char* diff = slurp(argv[5], &diff_size);
  if (!original || !diff) return 4;
  FILE* out = fopen(argv[1], "wb");
  if (!out) return 4;
  if (!strncmp(diff, "exit=", 5)) {
    fputs("partial", out);
    fclose(out);
    return atoi(diff + 5);
  }
  fwrite(original, 1, (size_t)original_size, out);
  fwrite(diff, 1, (size_t)diff_size, out);
  fclose(out);
  printf("deltatool: wrote %s\n", argv[1]);
  return 0;
}
