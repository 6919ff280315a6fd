// labels.cpp -- the label table and jump_to_label.
//
// Only the first entry of a name can ever be found by a jump, so a label line that runs again
// (in a loop, say) adds no entry when its name is listed already: the table stays flat.
#include "core/labels.h"

#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/name_index.h"
#include "core/reader.h"
#include "core/text.h"

namespace {

struct Label {
  char* name;
  int32_t line;   // index of the line after the label line
};

constexpr size_t kLabelMax = 255;

Label* labels = nullptr;
int32_t label_count = 0;
int32_t label_capacity = 0;
NameIndex label_index;
char* ahead = nullptr;        // read-ahead buffer of jump_to_label, kept for the run
size_t ahead_capacity = 0;

int32_t find_label(const char* name, size_t n, uint32_t h) {
  return label_index.find(name, n, h, [](int32_t pos) { return labels[pos].name; });
}

// Writes the message of a table or copy that cannot grow and tells the caller so.
int no_memory(const char* message) {
  diag("%s", message);
  fatal_flag = 1;
  return 0;
}

}  // namespace

bool process_label(const char* text) {
  const char* name = text + 1;
  char cut[kLabelMax + 1];
  if (std::strlen(name) > kLabelMax) {
    diag(kMsgLabelTooLong, line_pos);
    std::memcpy(cut, name, kLabelMax);
    cut[kLabelMax] = 0;
    name = cut;
  }
  if (!*name) {
    diag(kMsgLabelEmpty, line_pos);
    return true;
  }
  return add_label(name, line_pos) != 0;
}

int add_label(const char* name, int32_t line) {
  size_t n = std::strlen(name);
  uint32_t h = name_hash(name, n);
  if (find_label(name, n, h) >= 0) return 1;
  if (label_count == label_capacity) {
    size_t capacity = next_capacity(label_capacity, 32);
    void* grown = std::realloc(labels, capacity * sizeof *labels);
    if (!grown) return no_memory(kMsgAddLabelTable);
    labels = static_cast<Label*>(grown);
    label_capacity = static_cast<int32_t>(capacity);
  }
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (!copy) return no_memory(kMsgAddLabelCopy);
  std::memcpy(copy, name, n + 1);
  if (!label_index.insert(h, label_count)) {
    std::free(copy);
    return no_memory(kMsgAddLabelTable);
  }
  labels[label_count++] = Label{copy, line};
  return 1;
}

Jump jump_to_label(const char* name) {
  size_t n = str_len(name);
  int32_t known = find_label(name, n, name_hash(name, n));
  if (known >= 0) {
    line_pos = labels[known].line;
    return Jump::FOUND;
  }
  int32_t stored = find_stored_label(name);
  if (stored >= 0) {
    line_pos = stored + 1;
    return Jump::FOUND;
  }
  // No stored line is the label: read ahead from the end of the store.
  line_pos = stored_line_count();
  for (;;) {
    Read r = readln(&ahead, &ahead_capacity);
    if (r == Read::END) return Jump::NOT_FOUND;
    if (r == Read::NO_MEMORY) return Jump::NO_MEMORY;
    if (ahead[0] == ':' && std::strcmp(ahead + 1, name) == 0) return Jump::FOUND;
  }
}

void release_labels() {
  for (int32_t i = 0; i < label_count; ++i) std::free(labels[i].name);
  std::free(labels);
  labels = nullptr;
  label_count = label_capacity = 0;
  label_index.release();
  std::free(ahead);
  ahead = nullptr;
  ahead_capacity = 0;
}
