// main.cpp -- zekmake.exe: runs one script (see core/interpreter.cpp).
#include "core/interpreter.h"

int main(int argc, char** argv) { return zekmake_main(argc, argv); }
