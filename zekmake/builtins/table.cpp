// table.cpp -- the built-in table, in its fixed order, and the dispatcher call_builtin.
//
// Each family header defines the rows it owns as ZM_ROWS_<first>_<last> (positions 1 to 46) and its
// row count ZM_FAMILY_ROWS_<FAMILY>; a family that keeps state between calls defines
// ZM_STATE_<FAMILY> as a LibraryState row. A family that is not in the tree contributes nothing.
#include "builtins/builtin.h"

#include <cstring>

#include "builtins/flow.h"
#include "builtins/strings.h"
#if __has_include("builtins/filegroups.h")
#include "builtins/filegroups.h"   // F C gexcl exec
#endif
#if __has_include("builtins/files.h")
#include "builtins/files.h"        // fexists ... fexpand, mktree, fsearch, deltree
#endif
#if __has_include("builtins/archive.h")
#include "builtins/archive.h"      // zip unzip
#endif
#if __has_include("builtins/dialogs.h")
#include "builtins/dialogs.h"      // msgbox, readreg menu input hasarg argopt
#endif

#ifndef ZM_ROWS_17
#define ZM_ROWS_17
#define ZM_FAMILY_ROWS_DIALOGS 0
#endif
#ifndef ZM_ROWS_18_21
#define ZM_ROWS_18_21
#define ZM_FAMILY_ROWS_FILEGROUPS 0
#endif
#ifndef ZM_ROWS_22_30
#define ZM_ROWS_22_30
#define ZM_FAMILY_ROWS_FILES 0
#endif
#ifndef ZM_ROWS_33
#define ZM_ROWS_33
#endif
#ifndef ZM_ROWS_34_35
#define ZM_ROWS_34_35
#define ZM_FAMILY_ROWS_ARCHIVE 0
#endif
#ifndef ZM_ROWS_36
#define ZM_ROWS_36
#endif
#ifndef ZM_ROWS_37_41
#define ZM_ROWS_37_41
#endif
#ifndef ZM_ROWS_45
#define ZM_ROWS_45
#endif
#ifndef ZM_STATE_FILEGROUPS
#define ZM_STATE_FILEGROUPS
#endif

constexpr BuiltinRow builtin_table[] = {
    ZM_ROWS_1_11     // strings
    ZM_ROWS_12_16    // flow: jmp call ret push pop
    ZM_ROWS_17       // dialogs: msgbox
    ZM_ROWS_18_21    // file groups: F C gexcl exec
    ZM_ROWS_22_30    // files: fexists rename erase getenv mkdir rmdir chdir getdir fexpand
    ZM_ROWS_31_32    // strings: getc setc
    ZM_ROWS_33       // files: mktree
    ZM_ROWS_34_35    // archive: zip unzip
    ZM_ROWS_36       // files: fsearch
    ZM_ROWS_37_41    // dialogs: readreg menu input hasarg argopt
    ZM_ROWS_42_44    // flow: _init _quit exit
    ZM_ROWS_45       // files: deltree
    ZM_ROWS_46       // flow: pause
};

constexpr int kRows = sizeof builtin_table / sizeof builtin_table[0];
const int builtin_count = kRows;
constexpr int kFamilyRows = ZM_FAMILY_ROWS_STRINGS + ZM_FAMILY_ROWS_FLOW + ZM_FAMILY_ROWS_DIALOGS +
                            ZM_FAMILY_ROWS_FILEGROUPS + ZM_FAMILY_ROWS_FILES + ZM_FAMILY_ROWS_ARCHIVE;
static_assert(kRows == kFamilyRows, "a family header's row count disagrees with its rows");
static_assert(kFamilyRows < 46 || kRows == 46, "the complete table has 46 built-ins");

constexpr bool letters_fit(const BuiltinRow* rows, int n) {
  for (int r = 0; r < n; ++r) {
    int letters = 0;
    while (rows[r].types[letters]) ++letters;
    if (rows[r].argc >= 0 && letters > rows[r].argc) return false;
  }
  return true;
}
static_assert(letters_fit(builtin_table, kRows), "a row tests more arguments than it requires");

constexpr LibraryState library_states[] = {
    ZM_STATE_FILEGROUPS   // file groups and the exclusion list
    ZM_STATE_FLOW         // the value stack
};
const int library_state_count = sizeof library_states / sizeof library_states[0];

namespace {

bool letter_accepts(char letter, const Value& v) {
  switch (letter) {
    case 'I': return v.kind == KIND_INT;
    case 'F': return v.kind == KIND_FLOAT;
    case 'S': return v.kind == KIND_STRING;
    case 'N': return v.kind != KIND_STRING;
    default: return true;
  }
}

}  // namespace

int call_builtin(const char* name, Value* result, int count, Value* args) {
  const BuiltinRow* row = nullptr;
  for (const BuiltinRow& r : builtin_table) {
    if (r.name[0] == name[0] && std::strcmp(r.name, name) == 0) {
      row = &r;
      break;
    }
  }
  if (!row) return 0;
  if (row->argc >= 0) {
    if (count < row->argc) {
      diag("function %s got %d argument(s), expected %d\n", name, count, row->argc);
      return 0;
    }
    bool wrong = false;
    for (int i = 0; row->types[i]; ++i) wrong |= !letter_accepts(row->types[i], args[i]);
    if (wrong) {
      diag("function %s got argument(s) of wrong type\n", name);
      return 0;
    }
  }
  return row->handler(BuiltinCall{name, result, count, args});
}
