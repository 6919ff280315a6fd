// widen.h -- a narrow test text as wide text, each byte one unit of the same value (ASCII and
// Latin-1 as they are): the wide forms' rows built from the narrow ones.
#pragma once
#include <string>

template <typename Char = wchar_t>
std::basic_string<Char> widen(const std::string& s) {
  std::basic_string<Char> out;
  for (unsigned char c : s) out.push_back(static_cast<Char>(c));
  return out;
}
