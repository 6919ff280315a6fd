// filegroups.h -- the file-group built-ins: 16 file groups, the exclusion list that keeps a file in
// the first group that took it, and exec, which runs a command once or once per file of a group.
#pragma once
#include "builtins/builtin.h"
#include "filelist/filelist.h"

Status bi_F(const BuiltinCall& c);
Status bi_C(const BuiltinCall& c);
Status bi_gexcl(const BuiltinCall& c);
Status bi_exec(const BuiltinCall& c);

constexpr int kCommandMax = 1023;   // characters of an exec command line after "$<" is replaced

void groups_reset(Library& lib);    // all groups and the exclusion list empty, the exclusion switch on (_init)
void groups_release(Library& lib);  // frees every group and the exclusion list; the switch stays (_quit)

// Adds the files matching one pattern of F to a group; a leading "#" marks them to be skipped.
// done, or no_memory when memory ran out (what was added until then stays).
Status groups_add(Library& lib, int group, const char* pattern);

// Runs command once (negative group) or once per entry of the group that is not skipped, with "$<"
// replaced by the entry's path, printing the progress lines. done when every command ran and
// ended with 0 (or the group was empty), failed otherwise.
Status groups_exec(Context& cx, int group, const char* command);

// The command with every "$<" replaced by path, into out (kCommandMax + 1 bytes); 0 when too long.
int expand_command(const char* command, const char* path, char* out);
