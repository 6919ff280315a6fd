// filegroups.cpp -- file groups, the exclusion list and exec: the state F, C, gexcl and exec share.
#include "builtins/filegroups.h"

#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "platform/fsys.h"

namespace {

FileList groups[kGroupCount];
FileList excluded;   // absolute paths of every file a group took while the switch was on
int exclusion_on = 1;

// One command: its progress lines, then whether it ran and ended with exit code 0.
int run_one(const char* line) {
  std::printf(kMsgExecuting, line);
  std::fflush(stdout);   // the child writes into the same output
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
  return *group >= 0 && *group < kGroupCount;
}

}  // namespace

void groups_release() {
  for (FileList& g : groups) release_file_list(&g);
  release_file_list(&excluded);
}

void groups_reset() {
  groups_release();
  exclusion_on = 1;
}

const FileList* groups_get(int group) { return &groups[group]; }
const FileList* groups_excluded() { return &excluded; }
void groups_clear(int group) { release_file_list(&groups[group]); }
void groups_exclusion(int on) { exclusion_on = on; }

int groups_add(int group, const char* pattern) {
  int skip = pattern[0] == '#';
  FileList* list = &groups[group];
  int first = list->count;
  int got = collect_files(pattern + skip, list, kCollectUnique);
  for (int i = first; i < list->count; i++) {
    FileEntry* e = &list->items[i];
    e->skip = skip;
    char full[kPathTextMax + 1];
    const char* key = fs_fullpath(e->path, full, sizeof full) ? full : e->path;   // too long: as collected
    if (file_list_holds(&excluded, key)) {
      e->skip = 1;
    } else if (exclusion_on && !file_list_append(&excluded, key)) {
      return 0;
    }
  }
  return got >= 0;
}

int expand_command(const char* command, const char* path, char* out) {
  size_t len = 0, path_len = std::strlen(path);
  for (const char* c = command; *c; c++) {
    int place = c[0] == '$' && c[1] == '<';
    size_t n = place ? path_len : 1;
    if (len + n > kCommandMax) return 0;
    std::memcpy(out + len, place ? path : c, n);
    len += n;
    c += place;
  }
  out[len] = 0;
  return 1;
}

int groups_exec(int group, const char* command) {
  if (group > kGroupCount - 1) return 0;
  if (group < 0) return run_one(command);
  const FileList* list = &groups[group];
  if (list->count == 0) {
    diag(kMsgEmptyGroup, group);
    return 1;
  }
  for (int i = 0; i < list->count; i++) {
    if (list->items[i].skip) continue;
    char line[kCommandMax + 1];
    if (!expand_command(command, list->items[i].path, line)) {
      diag(kMsgCommandTooLong, kCommandMax, command);
      return 0;
    }
    if (!run_one(line)) return 0;
  }
  return 1;
}

// ---- Handlers -------------------------------------------------------------------------------------

int bi_F(const BuiltinCall& c) {
  int group;
  if (!choose_group(c, &group)) return 0;
  for (int i = 0; i < c.count; i++) {
    if (c.args[i].kind == Kind::string && !groups_add(group, c.args[i].data.s)) return 0;
  }
  return 1;
}

int bi_C(const BuiltinCall& c) {
  int group;
  if (!choose_group(c, &group)) return 0;
  groups_clear(group);
  return 1;
}

int bi_gexcl(const BuiltinCall& c) {
  groups_exclusion(c.args[0].data.i);
  return 1;
}

int bi_exec(const BuiltinCall& c) { return groups_exec(c.args[0].data.i, c.args[1].data.s); }
