// evaluator.h -- tokenizer, operator-precedence engine, calls and indexes, and the statement entry eval.
#pragma once
#include <cstdint>

#include "core/operators.h"
#include "core/text.h"
#include "core/values.h"

struct Context;

constexpr int kFrameSlots = 32;   // values of one argument frame: 31 arguments and the trailing 0
constexpr int kMaxNest = 64;      // calls and indexes inside arguments and indexes

// The separators are the operators of kOperators and the engine's own "(", ")", ",", "[" and the
// terminator "#T", compiled into a table of entries (text, precedence, grouping) indexed by first
// character; the operator stack holds entry numbers.
struct SeparatorEntry {
  const char* text;
  int len;
  int prec;
  bool right;
  const Operator* op;   // nullptr for the engine's own entries
};
constexpr int kSeparatorCount = kOperatorCount + 6;
struct Separators {
  SeparatorEntry entries[kSeparatorCount];
  int8_t first[256][8];   // per first byte: the entries that script text can hold, longest first
  uint8_t stops[256];     // per byte: what the tokenizer and the count of quotes and parentheses stop at
  int minus, plus, assign, bang, neg, pos;
};

struct Frame {
  int count;
  Value slots[kFrameSlots];
};

// The evaluator's stacks, frames and buffers: they live for the run and are reused, so a statement
// allocates nothing once they are warm.
struct EvalState {
  Separators separators;
  bool separators_ready = false;
  TextBuffer working;            // the copy of a statement that eval of a constant text cuts
  Value* operands = nullptr;     // the current operand when the operator above it was pushed
  uint8_t* operators = nullptr;  // separator entries
  int depth = 0;
  int stack_capacity = 0;
  Frame** frames = nullptr;      // each frame allocated once, so a frame never moves
  int frame_count = 0;
  int frames_made = 0;
  int frames_capacity = 0;
  TextBuffer args[kMaxNest + 1];      // per nesting level: the argument text of a call or index
  TextBuffer element[kMaxNest + 1];   // per nesting level: the name of the element read
  TextBuffer error_text;
  const char* failure = nullptr;   // the reason of the failed evaluation; nullptr: none
};

void unquote(const char* token, Value& out);   // the string value of a quoted token, cut at 511

// eval_line: evaluates one statement-level expression in text, which it cuts up, into out; done,
// or failed after "eval() failed: ..." (a memory failure on the way included: "out of memory").
Status eval_line(Context& cx, char* text, Value& out);
// eval: the same on a text that stays as it is (evaluated from a copy).
Status eval(Context& cx, const char* text, Value& out);
void release_evaluator(EvalState& ev);
