// limits.h -- the fixed sizes of zekmake's texts, each limit named once.
#pragma once

constexpr int kValueTextMax = 511;    // characters a string value holds
constexpr int kValueTextSize = 512;   // with its zero
constexpr int kValueNameMax = 31;     // characters of a variable name
constexpr int kValueNameSize = 32;
constexpr int kPathTextMax = 1023;    // longest path zekmake builds, records or searches
