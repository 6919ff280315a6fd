// short_texts.h -- every text of up to a given length over a small alphabet, shortest first (the
// empty text included): the exhaustive rows of the command-line tests.
#pragma once
#include <string>
#include <vector>

template <typename Char>
std::vector<std::basic_string<Char>> every_text(const std::basic_string<Char>& alphabet, size_t max_length) {
  std::vector<std::basic_string<Char>> texts = {{}};
  for (size_t begin = 0, length = 1; length <= max_length; ++length) {
    const size_t end = texts.size();
    for (size_t i = begin; i < end; ++i)
      for (Char c : alphabet) texts.push_back(texts[i] + c);
    begin = end;
  }
  return texts;
}
