// test_context.h -- a context for in-process tests of the core and the built-ins: wired to the
// built-in library, started as a run starts (_init) and released as a run ends.
#pragma once
#include "builtins/builtin.h"
#include "core/context.h"

struct TestContext : Context {
  Library lib{};
  TestContext() {
    builtins = &kBuiltins;
    library = &lib;
    line_pos = 1;
    call_builtin(*this, "_init", nullptr, 0, nullptr);
  }
  ~TestContext() {
    call_builtin(*this, "_quit", nullptr, 0, nullptr);
    release_context(*this);
  }
  TestContext(const TestContext&) = delete;
  TestContext& operator=(const TestContext&) = delete;
};

// add_var's record index, or -1 when it failed.
inline int add_var_index(Context& cx, const char* name, const Value& v) {
  int32_t index = -1;
  return add_var(cx, name, v, &index) == Status::done ? index : -1;
}
