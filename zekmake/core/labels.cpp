// labels.cpp -- the label table and jump_to_label.
//
// Only the first entry of a name can ever be found by a jump, so a label line that runs again
// (in a loop, say) adds no entry when its name is listed already: the table stays flat.
#include "core/labels.h"

#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "core/messages.h"
#include "core/text.h"

namespace {

constexpr size_t kLabelMax = 255;
constexpr size_t kLabelStep = 32;

int32_t find_label(const LabelTable& t, const char* name, size_t n, uint32_t h) {
  return t.index.find(h, [&](int32_t pos) { return str_eq_n(name, n, t.labels[pos].name); });
}

Status no_memory(Context& cx, const char* message) {
  diag(cx, "%s", message);
  return Status::no_memory;
}

}  // namespace

Status process_label(Context& cx, const char* text) {
  const char* name = text + 1;
  char cut[kLabelMax + 1];
  if (str_len(name) > kLabelMax) {
    diag_numbered(cx, kMsgLabelTooLong, cx.line_pos);
    std::memcpy(cut, name, kLabelMax);
    cut[kLabelMax] = 0;
    name = cut;
  }
  if (!*name) {
    diag_numbered(cx, kMsgLabelEmpty, cx.line_pos);
    return Status::done;
  }
  return add_label(cx, name, cx.line_pos);
}

Status add_label(Context& cx, const char* name, int32_t line) {
  LabelTable& t = cx.labels;
  size_t n = str_len(name);
  uint32_t h = name_hash(name, n);
  if (find_label(t, name, n, h) >= 0) return Status::done;
  if (t.count == t.capacity) {
    size_t capacity = next_capacity(t.capacity, kLabelStep);
    void* grown = std::realloc(t.labels, capacity * sizeof *t.labels);
    if (!grown) return no_memory(cx, kMsgAddLabelTable);
    t.labels = static_cast<LabelTable::Label*>(grown);
    t.capacity = static_cast<int32_t>(capacity);
  }
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (!copy) return no_memory(cx, kMsgAddLabelCopy);
  std::memcpy(copy, name, n + 1);
  if (!t.index.insert(h, t.count)) {
    std::free(copy);
    return no_memory(cx, kMsgAddLabelTable);
  }
  t.labels[t.count++] = LabelTable::Label{copy, line};
  return Status::done;
}

Status jump_to_label(Context& cx, const char* name) {
  LabelTable& t = cx.labels;
  size_t n = str_len(name);
  int32_t known = find_label(t, name, n, name_hash(name, n));
  if (known >= 0) {
    cx.line_pos = t.labels[known].line;
    return Status::done;
  }
  int32_t stored = find_stored_label(cx, name);
  if (stored >= 0) {
    cx.line_pos = stored + 1;
    return Status::done;
  }
  // No stored line is the label: read ahead from the end of the store.
  cx.line_pos = stored_line_count(cx);
  for (;;) {
    Status r = readln(cx, &t.ahead, &t.ahead_capacity);
    if (r == Status::end) return Status::failed;
    if (r == Status::no_memory) return r;
    if (t.ahead[0] == ':' && std::strcmp(t.ahead + 1, name) == 0) return Status::done;
  }
}

void release_labels(LabelTable& t) {
  for (int32_t i = 0; i < t.count; ++i) std::free(t.labels[i].name);
  std::free(t.labels);
  std::free(t.ahead);
  t.index.release();
  t = LabelTable{};
}
