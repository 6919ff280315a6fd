/* procedure.c -- the arguments and the patch procedure of zekpatch. */
#include "procedure.h"
#include "childproc.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>

const char zekpatch_banner[] = "this is zekpatch v20030909 by the dosxkit developers";

/* Every message of the procedure, each written in this one place. */
static const char kNothing[] = "nothing to patch\n";
static const char kDeleting[] = "Deleting destination files if exist...\n";
static const char kGroup[] = "original=%s,result=%s,diff=%s\n";
static const char kExecuting[] = "Executing deltatool...\n";
static const char kCannotExecute[] = "cannot execute deltatool\n";
static const char kToolFailed[] =
    "deltatool returned with error, maybe the original file was not found\n"
    "or THE FILE AND THE DIFF DO NOT MATCH\n"
    "Maybe you have an unsupported Update Pack installed?\n\n";
static const char kChecking[] = "Checking if all destination files exist...\n";
static const char kMissing[] = "WARNING: %s DOES NOT EXIST! PATCH PROCEDURE WAS NOT SUCCESSFUL!\n";
static const char kOkay[] = "OKAY\n";
static const char kNoMemory[] = "zekpatch: out of memory\n";

enum { EXIT_DONE = 0, EXIT_NO_LIST = 1, EXIT_MISSING = 2 };

void parse_args(int argc, char** argv, Options* o) {
  o->show_version = 0;
  o->droot = "";
  o->list_name = "zekpatch.in";
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!strcmp(a, "--version")) {
      o->show_version = 1;
      return;
    }
    if (!strncmp(a, "-droot=", 7)) o->droot = a + 7;
    else if (a[0] != '-') o->list_name = a;
  }
}

/* Appends arg in the quoted form that reaches the tool unchanged as one argument. */
static int append_quoted(Text* t, const char* arg) {
  size_t n = quoted_arg_length(arg);
  char* quoted = (char*)malloc(n);
  if (!quoted) return 0;
  write_quoted_arg(quoted, arg);
  int appended = text_append(t, quoted, n);
  free(quoted);
  return appended;
}

char* build_command_line(const char* tool_line, const PatchGroup* g) {
  /* The tool, the result, '=', the original, '+' and the diff; the four names quoted. */
  const struct {
    const char* text;
    int quoted;
  } pieces[] = {{tool_line, 1}, {" ", 0}, {g->result, 1}, {" = ", 0}, {g->original, 1}, {" + ", 0}, {g->diff, 1}};
  Text t = {0};
  for (size_t i = 0; i < sizeof pieces / sizeof pieces[0]; ++i) {
    int appended = pieces[i].quoted ? append_quoted(&t, pieces[i].text) : text_appends(&t, pieces[i].text);
    if (!appended) {
      text_free(&t);
      return NULL;
    }
  }
  return text_take(&t);
}

/* Joins a group's original to the folder of the originals, with one backslash between. */
static int join_original(const char* dir, PatchGroup* g) {
  Text t = {0};
  if (!text_appends(&t, dir) || !text_appends(&t, "\\") || !text_appends(&t, g->original)) {
    text_free(&t);
    return 0;
  }
  free(g->original);
  g->original = text_take(&t);
  return 1;
}

/* Runs deltatool for one group; 0 when the tool could not be started, -1 out of memory. */
static int patch_group(const PatchList* list, PatchGroup* g, const Platform* p) {
  if (!join_original(list->original_dir, g)) return -1;
  char* command = build_command_line(list->tool_line, g);
  if (!command) return -1;
  fprintf(p->out, kGroup, g->original, g->result, g->diff);
  fprintf(p->out, "%s\n", command);
  fputs(kExecuting, p->out);
  fflush(p->out);   /* the tool writes to the same output */
  unsigned long code = 0;
  int started = p->run_and_wait(command, &code);
  free(command);
  if (!started) {
    fputs(kCannotExecute, p->out);
    return 0;
  }
  if (code != 0) {
    fputs(kToolFailed, p->out);
    p->delete_file(g->result);
  }
  return 1;
}

static int patch(PatchList* list, const Platform* p) {
  if (list->count == 0) {
    fputs(kNothing, p->out);
    return EXIT_DONE;
  }
  fputs(kDeleting, p->out);
  for (size_t i = 0; i < list->count; ++i) p->delete_file(list->groups[i].result);
  for (size_t i = 0; i < list->count; ++i) {
    PatchGroup* g = &list->groups[i];
    if (p->file_exists(g->result)) continue;   /* not deleted, or written by an earlier group */
    int done = patch_group(list, g, p);
    if (done < 0) {
      fputs(kNoMemory, p->err);
      return EXIT_NO_LIST;
    }
    if (!done) break;
  }
  fputs(kChecking, p->out);
  for (size_t i = 0; i < list->count; ++i) {
    if (!p->file_exists(list->groups[i].result)) {
      fprintf(p->out, kMissing, list->groups[i].result);
      return EXIT_MISSING;
    }
  }
  fputs(kOkay, p->out);
  return EXIT_DONE;
}

int run_zekpatch(int argc, char** argv, const Platform* p) {
  Options o;
  parse_args(argc, argv, &o);
  if (o.show_version) {
    fprintf(p->out, "%s\n", zekpatch_banner);
    return EXIT_DONE;
  }
  FILE* f = fopen(o.list_name, "r");
  if (!f) {
    fprintf(p->err, "%s: %s\n", o.list_name, strerror(errno));
    return EXIT_NO_LIST;
  }
  PatchList list;
  int read = read_list(f, o.droot, &list);
  fclose(f);
  if (!read) {
    fputs(kNoMemory, p->err);
    return EXIT_NO_LIST;
  }
  int code = patch(&list, p);
  free_list(&list);
  fflush(p->out);
  return code;
}
