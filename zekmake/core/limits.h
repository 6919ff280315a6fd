// limits.h -- the fixed sizes of zekmake's texts, each limit named once.
#pragma once

constexpr int VALUE_TEXT_MAX = 511;    // characters a string value holds
constexpr int VALUE_TEXT_SIZE = 512;   // with its zero
constexpr int VALUE_NAME_MAX = 31;     // characters of a variable name
constexpr int VALUE_NAME_SIZE = 32;
constexpr int PATH_TEXT_MAX = 1023;    // longest path zekmake builds, records or searches
