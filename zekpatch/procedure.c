/* procedure.c -- the arguments and the patch procedure of zekpatch. */
#include "procedure.h"
#include "childproc.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>

/* Every message of the program, each written in this one place. */
static const char kBanner[] = "this is zekpatch v20030909 by the dosxkit developers\n";
static const char kUsage[] =
    "usage: zekpatch [--version] [-droot=FOLDER] [LISTFILE]\n"
    "Rebuilds the results named in LISTFILE (zekpatch.in when none is named): deletes them, then\n"
    "runs \"TOOL\" \"RESULT\" = \"ORIGINAL\" + \"DIFF\" for each group and checks that every result exists.\n"
    "  -droot=FOLDER       the value of $(DROOT) in the list file's second line\n"
    "  --version           print the version and end\n"
    "  --help, -h, -?, /?  print this text and end\n"
    "Exit codes: 0 done, 1 list file not opened or not read, 2 a result missing, 3 out of memory.\n";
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

enum { kExitDone = 0, kExitNoList = 1, kExitMissing = 2, kExitNoMemory = 3 };

/* The arguments that end the run at once, where they stand, and what each shows instead. */
static const struct {
  const char* argument;
  Request request;
} kStopArguments[] = {
    {"--version", kShowVersion}, {"--help", kShowUsage}, {"-h", kShowUsage}, {"-?", kShowUsage}, {"/?", kShowUsage},
};

void parse_args(int argc, char** argv, Options* o) {
  o->request = kPatch;
  o->droot = "";
  o->list_name = "zekpatch.in";
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    for (size_t k = 0; k < sizeof kStopArguments / sizeof kStopArguments[0]; ++k) {
      if (!strcmp(a, kStopArguments[k].argument)) {
        o->request = kStopArguments[k].request;
        return;
      }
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

/* Memory ran out: the run ends at once. */
static int no_memory(const Platform* p) {
  fputs(kNoMemory, p->err);
  return kExitNoMemory;
}

static int patch(PatchList* list, const Platform* p) {
  if (list->count == 0) {
    fputs(kNothing, p->out);
    return kExitDone;
  }
  fputs(kDeleting, p->out);
  for (size_t i = 0; i < list->count; ++i) p->delete_file(list->groups[i].result);
  for (size_t i = 0; i < list->count; ++i) {
    PatchGroup* g = &list->groups[i];
    if (p->file_exists(g->result)) continue;   /* not deleted, or written by an earlier group */
    int done = patch_group(list, g, p);
    if (done < 0) return no_memory(p);
    if (!done) break;
  }
  fputs(kChecking, p->out);
  for (size_t i = 0; i < list->count; ++i) {
    if (!p->file_exists(list->groups[i].result)) {
      fprintf(p->out, kMissing, list->groups[i].result);
      return kExitMissing;
    }
  }
  fputs(kOkay, p->out);
  return kExitDone;
}

/* The list file's name and the system's text for the error that kept it from being read, unless
 * that error is memory running out. */
static int report_list_error(const Platform* p, const char* name, int error) {
  if (error == ENOMEM) return no_memory(p);
  fprintf(p->err, "%s: %s\n", name, strerror(error));
  return kExitNoList;
}

int run_zekpatch(int argc, char** argv, const Platform* p) {
  Options o;
  parse_args(argc, argv, &o);
  if (o.request != kPatch) {
    if (o.request == kShowVersion) fputs(kBanner, p->out);
    else fputs(kUsage, p->out);
    fflush(p->out);
    return kExitDone;
  }
  FILE* f = fopen(o.list_name, "r");
  if (!f) return report_list_error(p, o.list_name, errno);
  PatchList list;
  int read = read_list(f, o.droot, &list);
  int read_error = ferror(f) ? (errno ? errno : EIO) : 0;   /* stopped early: later groups unknown */
  fclose(f);
  if (!read) return no_memory(p);
  if (read_error) {
    free_list(&list);
    return report_list_error(p, o.list_name, read_error);
  }
  int code = patch(&list, p);
  free_list(&list);
  fflush(p->out);
  return code;
}
