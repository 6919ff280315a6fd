// table.cpp -- the table of the 46 built-ins, which the core reaches through the context.
#include "builtins/builtin.h"

#include <cstring>

#include "builtins/archive.h"
#include "builtins/dialogs.h"
#include "builtins/filegroups.h"
#include "builtins/files.h"
#include "builtins/flow.h"
#include "builtins/strings.h"
#include "core/messages.h"

namespace {

constexpr BuiltinRow kBuiltinRows[kBuiltinCount] = {
    {"strlen", bi_strlen, 1, "S"},          // 1
    {"strstr", bi_strstr, 2, "SS"},
    {"strcopy", bi_strcopy, 3, "SII"},
    {"strccpy", bi_strccpy, 2, "SS"},
    {"delquote", bi_delquote, 1, "S"},      // 5
    {"addquote", bi_addquote, 2, "SI"},
    {"strncmp", bi_strncmp, 3, "SSI"},
    {"strdel", bi_strdel, 3, "XII"},
    {"strins", bi_strins, 3, "XSI"},
    {"inttostr", bi_inttostr, 1, "I"},      // 10
    {"strtoint", bi_strtoint, 1, "S"},
    {"jmp", bi_jmp, 1, "S"},
    {"call", bi_call, 1, "S"},
    {"ret", bi_ret, 0, ""},
    {"push", bi_push, 0, ""},               // 15
    {"pop", bi_pop, 1, "X"},
    {"msgbox", bi_msgbox, 0, ""},
    {"F", bi_F, 0, ""},
    {"C", bi_C, 0, ""},
    {"gexcl", bi_gexcl, 1, "I"},            // 20
    {"exec", bi_exec, 2, "IS"},
    {"fexists", bi_fexists, 1, "S"},
    {"rename", bi_rename, 2, "SS"},
    {"erase", bi_erase, 1, "S"},
    {"getenv", bi_getenv, 2, "SI"},         // 25
    {"mkdir", bi_mkdir, 1, "S"},
    {"rmdir", bi_rmdir, 1, "S"},
    {"chdir", bi_chdir, 1, "S"},
    {"getdir", bi_getdir, 1, "I"},
    {"fexpand", bi_fexpand, 1, "S"},        // 30
    {"getc", bi_getc, 2, "SX"},
    {"setc", bi_setc, 3, "XIX"},
    {"mktree", bi_mktree, 2, "SS"},
    {"zip", bi_zip, 3, "SSI"},
    {"unzip", bi_unzip, 2, "SS"},           // 35
    {"fsearch", bi_fsearch, 1, "S"},
    {"readreg", bi_readreg, 4, "SSSI"},
    {"menu", bi_menu, 3, "SSI"},
    {"input", bi_input, 3, "SSI"},
    {"hasarg", bi_hasarg, 1, "S"},          // 40
    {"argopt", bi_argopt, 1, "S"},
    {"_init", bi_init, 0, ""},
    {"_quit", bi_quit, 0, ""},
    {"exit", bi_exit, 0, ""},
    {"deltree", bi_deltree, 1, "S"},        // 45
    {"pause", bi_pause, 0, ""},
};
static_assert(sizeof kBuiltinRows / sizeof kBuiltinRows[0] == 46, "46 built-ins");

static_assert(letters_fit(kBuiltinRows, kBuiltinCount), "a row tests more arguments than it requires");

}  // namespace

const BuiltinTable kBuiltins = {kBuiltinRows, kBuiltinCount};

constexpr LibraryState kLibraryStates[kLibraryStateCount] = {
    {groups_reset, groups_release},             // file groups and the exclusion list
    {value_stack_reset, value_stack_release},   // the value stack
};

