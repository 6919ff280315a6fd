// main.cpp -- zekmake.exe: runs one script (see entry.cpp).
#include "entry.h"

int main(int argc, char** argv) { return zekmake_main(argc, argv); }
