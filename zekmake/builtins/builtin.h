// builtin.h -- what every built-in family shares: the library's state in the context, its table,
// and the reset/release hooks that _init and _quit run.
//
// A family (strings, flow, filegroups, files, archive, dialogs) has builtins/NAME.h, which declares
// its handlers, and NAME.cpp; the rows of all 46 built-ins are written out in table.cpp. Handlers
// are BuiltinHandler (core/functions.h): they get the context in the call and answer a Status.
#pragma once
#include "core/core.h"
#include "filelist/filelist.h"

constexpr int kCallStackSize = 32;   // nested calls held
constexpr int kGroupCount = 16;

// One pushed value: its kind and its whole data area, so a popped value equals the pushed one.
struct Stacked {
  Kind kind;
  char data[kValueTextSize];
};
static_assert(sizeof(Stacked::data) == sizeof(Value::data), "the whole data area is kept");

// The library's state, one per run (cx.library).
struct Library {
  int32_t call_stack[kCallStackSize];   // return points of call
  int call_depth;
  Stacked* values;                      // the value stack of push and pop
  size_t value_count;
  size_t value_capacity;
  FileList groups[kGroupCount];
  FileList excluded;   // absolute paths of every file a group took while the switch was on
  int exclusion_on;
};

inline Library& library(const BuiltinCall& c) { return *c.cx.library; }

// State a family keeps between calls: "_init" runs every reset, "_quit" every release, in the
// order of kLibraryStates (table.cpp): file groups and exclusion list, then the value stack.
struct LibraryState {
  void (*reset)(Library& lib);
  void (*release)(Library& lib);
};

constexpr int kBuiltinCount = 46;
extern const BuiltinTable kBuiltins;
constexpr int kLibraryStateCount = 2;
extern const LibraryState kLibraryStates[kLibraryStateCount];
