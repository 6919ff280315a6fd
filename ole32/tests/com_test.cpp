// com_test.cpp -- CoInitialize, CoInitializeEx, CoUninitialize and CoCreateInstance of the kit's
// ole32 and of the system module (Wine's), each step of a table run on both in fresh threads.
#include "kitdll.h"
#include <gtest/gtest.h>

#include <string>

namespace {

constexpr HRESULT kOk = 0, kFalse = 1, kPointer = static_cast<HRESULT>(0x80004003),
                  kChangedMode = static_cast<HRESULT>(0x80010106), kNotInitialized = static_cast<HRESULT>(0x800401F0),
                  kClassNotRegistered = static_cast<HRESULT>(0x80040154);
constexpr DWORD kApartment = 0x2, kMultithreaded = 0x0;
const GUID kSomeClass = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kUnknownInterface = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct Com {
  HRESULT(WINAPI* initialize)(void*);
  HRESULT(WINAPI* initialize_ex)(void*, DWORD);
  void(WINAPI* uninitialize)();
  HRESULT(WINAPI* create)(const GUID*, void*, DWORD, const GUID*, void**);
};

Com functions(HMODULE m) {
  return {kit_proc<decltype(Com::initialize)>(m, "CoInitialize"),
          kit_proc<decltype(Com::initialize_ex)>(m, "CoInitializeEx"),
          kit_proc<decltype(Com::uninitialize)>(m, "CoUninitialize"),
          kit_proc<decltype(Com::create)>(m, "CoCreateInstance")};
}

enum class Call { initialize, initialize_reserved, initialize_ex, uninitialize, create, create_no_out, create_no_iid };

struct Step {
  Call call;
  DWORD model;  // for initialize_ex
  HRESULT answer;
};

// What one thread does; CoCreateInstance must also leave the caller's pointer NULL.
const Step kOneThread[] = {
    {Call::create, 0, kNotInitialized},
    {Call::uninitialize, 0, 0},  // without a start: nothing happens
    {Call::initialize, 0, kOk},
    {Call::initialize, 0, kFalse},
    {Call::initialize_reserved, 0, kFalse},
    {Call::initialize_ex, kMultithreaded, kChangedMode},  // not counted
    {Call::initialize_ex, kApartment, kFalse},
    {Call::initialize_ex, 0x100 | kApartment, kFalse},
    {Call::create, 0, kClassNotRegistered},
    {Call::create_no_out, 0, kPointer},
    {Call::create_no_iid, 0, kClassNotRegistered},
    {Call::uninitialize, 0, 0},
    {Call::uninitialize, 0, 0},
    {Call::uninitialize, 0, 0},
    {Call::uninitialize, 0, 0},
    {Call::create, 0, kClassNotRegistered},  // one start is still there
    {Call::uninitialize, 0, 0},
    {Call::create, 0, kNotInitialized},
    {Call::uninitialize, 0, 0},
    {Call::initialize_ex, kMultithreaded, kOk},  // a thread may change its model once it has ended
    {Call::initialize_ex, 0x100, kFalse},        // other bits say multithreaded too
    {Call::initialize, 0, kChangedMode},
    {Call::uninitialize, 0, 0},
    {Call::uninitialize, 0, 0},
    {Call::create, 0, kNotInitialized},
};

HRESULT perform(const Com& c, const Step& s) {
  void* object = reinterpret_cast<void*>(1);
  HRESULT hr = 0;
  switch (s.call) {
    case Call::initialize: return c.initialize(nullptr);
    case Call::initialize_reserved: return c.initialize(reinterpret_cast<void*>(4));
    case Call::initialize_ex: return c.initialize_ex(nullptr, s.model);
    case Call::uninitialize: c.uninitialize(); return 0;
    case Call::create_no_out: return c.create(&kSomeClass, nullptr, 1, &kUnknownInterface, nullptr);
    case Call::create: hr = c.create(&kSomeClass, nullptr, 1, &kUnknownInterface, &object); break;
    case Call::create_no_iid: hr = c.create(&kSomeClass, nullptr, 1, nullptr, &object); break;
  }
  return object == nullptr ? hr : static_cast<HRESULT>(0xBADBAD);  // a pointer left set shows here
}

struct ThreadWork {
  const Com* com;
  const Step* steps;
  size_t count;
  std::string failures;
};

DWORD WINAPI run_steps(void* p) {
  auto* w = static_cast<ThreadWork*>(p);
  for (size_t i = 0; i < w->count; ++i) {
    HRESULT got = perform(*w->com, w->steps[i]);
    if (got != w->steps[i].answer) {
      char line[80];
      snprintf(line, sizeof line, "step %u: 0x%08lx, expected 0x%08lx\n", unsigned(i + 1), static_cast<unsigned long>(got),
               static_cast<unsigned long>(w->steps[i].answer));
      w->failures += line;
    }
  }
  return 0;
}

std::string in_new_thread(const Com& c, const Step* steps, size_t count) {
  ThreadWork w = {&c, steps, count, ""};
  HANDLE t = CreateThread(nullptr, 0, run_steps, &w, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  return w.failures;
}

struct Modules {
  Com kit, system;
  Modules() {
    HMODULE k = load_kit_dll("kit_ole32.dll"), s = LoadLibraryA("ole32.dll");
    EXPECT_TRUE(k && s && k != s);
    kit = functions(k);
    system = functions(s);
  }
};

TEST(Ole32Com, EachThreadCountsItsStartsAsTheSystemModuleDoes) {
  Modules m;
  ASSERT_TRUE(m.kit.create && m.system.create);
  for (const Com* c : {&m.kit, &m.system}) {
    SCOPED_TRACE(c == &m.kit ? "kit" : "system");
    EXPECT_EQ(in_new_thread(*c, kOneThread, std::size(kOneThread)), "");
    EXPECT_EQ(in_new_thread(*c, kOneThread, std::size(kOneThread)), "") << "a second thread starts afresh";
  }
}

// A thread that starts the library multithreaded and stays alive until told to end it (a
// thread's end would end its start).
struct Holder {
  const Com* c;
  HANDLE go, started;
  std::string failures;
};

DWORD WINAPI hold_multithreaded(void* p) {
  auto* h = static_cast<Holder*>(p);
  const Step start[] = {{Call::initialize_ex, kMultithreaded, kOk}};
  const Step end[] = {{Call::uninitialize, 0, 0}};
  ThreadWork w = {h->c, start, 1, ""};
  run_steps(&w);
  SetEvent(h->started);
  WaitForSingleObject(h->go, INFINITE);
  w.steps = end;
  run_steps(&w);
  h->failures = w.failures;
  return 0;
}

// While one thread has started the library multithreaded, a thread that has not started it may
// create objects too (it joins the process's multithreaded apartment); once that ends, it may not.
TEST(Ole32Com, AThreadWithoutAStartJoinsTheMultithreadedOne) {
  Modules m;
  ASSERT_TRUE(m.kit.create && m.system.create);
  const Step create_joined[] = {{Call::create, 0, kClassNotRegistered}};
  const Step create_alone[] = {{Call::create, 0, kNotInitialized}};
  for (const Com* c : {&m.kit, &m.system}) {
    SCOPED_TRACE(c == &m.kit ? "kit" : "system");
    Holder h = {c, CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr), ""};
    HANDLE t = CreateThread(nullptr, 0, hold_multithreaded, &h, 0, nullptr);
    WaitForSingleObject(h.started, INFINITE);
    EXPECT_EQ(in_new_thread(*c, create_joined, 1), "");
    SetEvent(h.go);
    WaitForSingleObject(t, INFINITE);
    EXPECT_EQ(h.failures, "");
    EXPECT_EQ(in_new_thread(*c, create_alone, 1), "");
    CloseHandle(t);
    CloseHandle(h.go);
    CloseHandle(h.started);
  }
}

}  // namespace
