/* procedure.h -- zekpatch's command line and patch procedure, over a small platform interface.
 *
 * Arguments are taken left to right: "--version" prints the banner, and "--help", "-h", "-?" or
 * "/?" the usage, and either ends the run at once, touching no file; "-droot=VALUE" sets the value
 * of $(DROOT) (a later one wins); any other argument beginning with '-' is ignored; anything else
 * names the list file (default "zekpatch.in", a later one wins).
 *
 * The procedure deletes every result, runs deltatool once per group whose result is then absent,
 * deletes the result of a failed run, and checks that every result exists. Exit codes: 0 done,
 * nothing to patch, version or usage shown; 1 list file not opened or not read to its end; 2 a
 * result missing at the end; 3 out of memory ("zekpatch: out of memory" on standard error).
 */
#pragma once
#include "listfile.h"
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the arguments ask for. */
typedef enum { kPatch, kShowVersion, kShowUsage } Request;

typedef struct {
  Request request;
  const char* droot;
  const char* list_name;
} Options;

void parse_args(int argc, char** argv, Options* options);

typedef struct {
  /* True when the path names an existing file or directory. */
  int (*file_exists)(const char* path);
  /* Deletes a file; failures are ignored. */
  void (*delete_file)(const char* path);
  /* Runs a command line and waits for it; 0 when it could not be started, else 1 and *code. */
  int (*run_and_wait)(const char* command_line, unsigned long* code);
  FILE* out;   /* messages */
  FILE* err;   /* the report of an unreadable list file, and of memory running out */
} Platform;

/* The command line for one group whose original is already joined to its folder:
 * "TOOL" "RESULT" = "ORIGINAL" + "DIFF", built to its full length, each name in the quoted form
 * that the tool's argument parser reads back unchanged (a backslash before a quote or before the
 * closing quote doubled, a quote escaped). NULL when memory runs out. */
char* build_command_line(const char* tool_line, const PatchGroup* group);

/* The whole program after its arguments; returns the exit code. */
int run_zekpatch(int argc, char** argv, const Platform* platform);

#ifdef __cplusplus
}
#endif
