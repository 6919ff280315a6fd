// files.cpp -- the file and directory built-ins; none prints a message or fails once its arguments
// passed the dispatcher: outcomes are results or go unnoticed.
#include "builtins/files.h"

#include <cstdlib>
#include <cstring>

#include "filelist/filelist.h"
#include "platform/fsys.h"

namespace {

// Deletes what one collection yields, each entry as a file or as a directory, ignoring failures;
// false, having deleted nothing, when memory for the list ran out.
bool delete_listed(const char* pattern, int flags, int (*remove)(const char*)) {
  FileList list{};
  bool listed = collect_files(pattern, &list, flags | kCollectRecurse | kCollectNoLinks) >= 0;
  for (int i = 0; listed && i < list.count; i++) remove(list.items[i].path);
  release_file_list(&list);
  return listed;
}

const char* text_arg(const BuiltinCall& c, int i) { return c.args[i].data.s; }

}  // namespace

void make_tree(const char* base, const char* sub) {
  char path[kPathTextMax + 1];
  size_t base_len = std::strlen(base), sub_len = std::strlen(sub);
  int sep = base_len == 0 || base[base_len - 1] != '\\';
  if (base_len + sep + sub_len > kPathTextMax) return;
  std::memcpy(path, base, base_len);
  if (sep) path[base_len] = '\\';
  std::memcpy(path + base_len + sep, sub, sub_len + 1);
  for (char* p = path;; p++) {
    if (*p != '\\' && *p != 0) continue;
    char keep = *p;
    *p = 0;
    if (p != path) fs_mkdir(path);  // an existing level, a drive name: passed over
    *p = keep;
    if (!keep) break;
  }
}

bool delete_tree(const char* directory) {
  size_t len = std::strlen(directory);
  if (len == 0 || len + 4 > kValueTextMax) return true;  // "" would name the root of the drive
  if (fs_is_link(directory)) return true;  // a link to a tree elsewhere: nothing of it is ours
  char pattern[kValueTextMax + 1];
  std::memcpy(pattern, directory, len);
  std::memcpy(pattern + len, "\\*.*", 5);
  if (!delete_listed(pattern, 0, fs_erase)) return false;
  if (!delete_listed(pattern, kCollectDirs, fs_rmdir)) return false;  // directories come after their contents
  fs_rmdir(directory);
  return true;
}

// ---- Handlers -------------------------------------------------------------------------------------

Status bi_fexists(const BuiltinCall& c) {
  c.ret_int(fs_exists(text_arg(c, 0)));
  return Status::done;
}
Status bi_rename(const BuiltinCall& c) {
  fs_rename(text_arg(c, 0), text_arg(c, 1));
  return Status::done;
}
Status bi_erase(const BuiltinCall& c) {
  fs_erase(text_arg(c, 0));
  return Status::done;
}
Status bi_mkdir(const BuiltinCall& c) {
  c.ret_int(fs_mkdir(text_arg(c, 0)));
  return Status::done;
}
Status bi_rmdir(const BuiltinCall& c) {
  c.ret_int(fs_rmdir(text_arg(c, 0)));
  return Status::done;
}
Status bi_chdir(const BuiltinCall& c) {
  c.ret_int(fs_chdir(text_arg(c, 0)));
  return Status::done;
}
Status bi_deltree(const BuiltinCall& c) { return done_or_no_memory(delete_tree(text_arg(c, 0))); }

Status bi_mktree(const BuiltinCall& c) {
  make_tree(text_arg(c, 0), text_arg(c, 1));
  c.ret_int(1);
  return Status::done;
}

// getenv and getdir write only the string data of the variable the reference designates (a value that
// designates none is written nowhere).
Status bi_getenv(const BuiltinCall& c) {
  const char* value = std::getenv(text_arg(c, 0));  // the run-time library's copy of the environment
  if (Value* target = ref_target(c.cx, c.args[1])) set_text_data(*target, value ? value : "", value ? std::strlen(value) : 0);
  c.ret_int(value != nullptr);
  return Status::done;
}

Status bi_getdir(const BuiltinCall& c) {
  char dir[kValueTextSize];
  fs_getcwd(dir, sizeof dir);
  size_t len = std::strlen(dir);
  if (len == 0 || dir[len - 1] != '\\') {
    if (len == kValueTextMax) len--;  // cut to keep room for the backslash
    dir[len++] = '\\';
    dir[len] = 0;
  }
  if (Value* target = ref_target(c.cx, c.args[0])) set_text_data(*target, dir, len);
  return Status::done;
}

Status bi_fexpand(const BuiltinCall& c) {
  char full[kValueTextSize];
  fs_fullpath(text_arg(c, 0), full, sizeof full);  // empty when there is no absolute form
  c.ret_text(full);
  return Status::done;
}

Status bi_fsearch(const BuiltinCall& c) {
  char found[kValueTextSize];
  fs_search(text_arg(c, 0), found, sizeof found);
  c.ret_text(found);
  return Status::done;
}
