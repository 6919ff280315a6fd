// files.h -- the file and directory built-ins, thin layers over the platform's file operations, and
// the two multi-step operations behind them that unzip shares (make_tree) or that walk a tree.
#pragma once
#include "builtins/builtin.h"

Status bi_fexists(const BuiltinCall& c);
Status bi_rename(const BuiltinCall& c);
Status bi_erase(const BuiltinCall& c);
Status bi_getenv(const BuiltinCall& c);
Status bi_mkdir(const BuiltinCall& c);
Status bi_rmdir(const BuiltinCall& c);
Status bi_chdir(const BuiltinCall& c);
Status bi_getdir(const BuiltinCall& c);
Status bi_fexpand(const BuiltinCall& c);
Status bi_mktree(const BuiltinCall& c);
Status bi_fsearch(const BuiltinCall& c);
Status bi_deltree(const BuiltinCall& c);

// Creates every level of base\sub (only "\" separates levels; an empty base starts at the root of
// the current drive). Levels that exist or cannot be made are passed over; a joined path longer
// than kPathTextMax creates nothing.
void make_tree(const char* base, const char* sub);

// Deletes the directory with every file and directory below it. Directory links and junctions are
// left alone, neither searched nor removed (removing one can reach its target on some platforms),
// so they stay with the directories above them, as hidden and system files and whatever else
// cannot be deleted do. An empty name (it would mean the root of the drive), a directory that is
// itself a link and a pattern ("\\*.*" appended) longer than a script string (kValueTextMax) delete
// nothing. False when memory for a listing ran out (what was listed before is deleted).
bool delete_tree(const char* directory);
