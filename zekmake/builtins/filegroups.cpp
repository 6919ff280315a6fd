// filegroups.cpp -- file groups, the exclusion list and exec: the state F, C, gexcl and exec share.
#include "builtins/filegroups.h"

#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "platform/fsys.h"

namespace {

// One command: its progress lines, then whether it ran and ended with exit code 0.
int run_one(const char* line) {
  std::printf(kMsgExecuting, line);
  std::fflush(stdout);   // the child writes into the same output
  // The exit code is filled by fs_run and read only after it reports success; a command that did
  // not start counts as failed, just like one that ended with a nonzero code.
  int code;
  if (!fs_run(line, &code)) {
    std::fputs(kMsgExecNotStarted, stdout);
    return 0;
  }
  std::printf(kMsgExitCode, code);
  return code == 0;
}

// The group of F and C: the first argument when it is an integer, else 0; 0 when out of range.
int choose_group(const BuiltinCall& c, int* group) {
  *group = c.count > 0 && c.args[0].kind == Kind::integer ? c.args[0].data.i : 0;
  // A group outside 0 to kGroupCount - 1 must be refused here, because the handlers index
  // lib.groups with it unchecked.
  return *group >= 0 && *group < kGroupCount;
}

}  // namespace

void groups_release(Library& lib) {
  for (FileList& g : lib.groups) release_file_list(&g);
  release_file_list(&lib.excluded);
}

void groups_reset(Library& lib) {
  groups_release(lib);
  lib.exclusion_on = 1;
}

// Collects first, then walks only the entries from the old count onward, so marks set by earlier
// patterns stay as they were. Files of a "#" pattern enter the exclusion list too: with the switch
// on, F(0, "#a.c") followed by F(1, "*.c") leaves a.c marked as skipped in both groups.
Status groups_add(Library& lib, int group, const char* pattern) {
  int skip = pattern[0] == '#';
  FileList* list = &lib.groups[group];
  int first = list->count;
  int got = collect_files(pattern + skip, list, kCollectUnique);
  for (int i = first; i < list->count; i++) {
    FileEntry* e = &list->items[i];
    e->skip = skip;
    char full[kPathTextMax + 1];
    // The absolute path is the key, so a file reached through two different relative paths is
    // still recognised as the same one.
    const char* key = fs_fullpath(e->path, full, sizeof full) ? full : e->path;   // too long: as collected
    if (file_list_holds(&lib.excluded, key)) {
      // The switch governs only the recording of new files. Files already in the exclusion list
      // are skipped even while it is off.
      e->skip = 1;
    } else if (lib.exclusion_on && !file_list_append(&lib.excluded, key)) {
      return Status::no_memory;
    }
  }
  // Tested after the loop, so that entries collected before memory ran out are still marked and
  // recorded.
  return done_or_no_memory(got >= 0);
}

// Copies one character at a time, or the whole path at a "$<". The path goes straight to the
// output and is not scanned, so a "$<" inside it stays. With path "a.c", "cc $<" becomes "cc a.c".
// On 0, out has no terminator and must not be used.
int expand_command(const char* command, const char* path, char* out) {
  size_t len = 0, path_len = std::strlen(path);
  for (const char* c = command; *c; c++) {
    int place = c[0] == '$' && c[1] == '<';
    size_t n = place ? path_len : 1;
    if (len + n > kCommandMax) return 0;
    std::memcpy(out + len, place ? path : c, n);
    len += n;
    // Steps over the "<"; the loop's own increment steps over the "$".
    c += place;
  }
  out[len] = 0;
  return 1;
}

Status groups_exec(Context& cx, int group, const char* command) {
  if (group > kGroupCount - 1) return Status::failed;
  // Without a group there is no path to insert, so a "$<" in the command is passed on as written.
  if (group < 0) return done_if(run_one(command));
  const FileList* list = &cx.library->groups[group];
  if (list->count == 0) {
    diag(cx, kMsgEmptyGroup, group);
    return Status::done;
  }
  for (int i = 0; i < list->count; i++) {
    if (list->items[i].skip) continue;
    char line[kCommandMax + 1];
    if (!expand_command(command, list->items[i].path, line)) {
      diag(cx, kMsgCommandTooLong, kCommandMax, command);
      return Status::failed;
    }
    // The first command that fails ends the run; the files after it are not processed.
    if (!run_one(line)) return Status::failed;
  }
  return Status::done;
}

// ---- Handlers -------------------------------------------------------------------------------------

Status bi_F(const BuiltinCall& c) {
  // Strings are patterns wherever they stand, and other values are passed over. F("a.c", "b.c")
  // therefore adds both to group 0, while F(3, "a.c") adds one to group 3.
  int group;
  if (!choose_group(c, &group)) return Status::failed;
  for (int i = 0; i < c.count; i++) {
    if (c.args[i].kind != Kind::string) continue;
    Status added = groups_add(library(c), group, c.args[i].data.s);
    if (added != Status::done) return added;
  }
  return Status::done;
}

// Empties the group but leaves the exclusion list alone, so files recorded from it are still
// marked as skipped when a later F collects them again.
Status bi_C(const BuiltinCall& c) {
  int group;
  if (!choose_group(c, &group)) return Status::failed;
  release_file_list(&library(c).groups[group]);
  return Status::done;
}

Status bi_gexcl(const BuiltinCall& c) {
  library(c).exclusion_on = c.args[0].data.i;
  return Status::done;
}

Status bi_exec(const BuiltinCall& c) { return groups_exec(c.cx, c.args[0].data.i, c.args[1].data.s); }
