/* kit_hello_c.c -- a C program that loads under the kit: no C run-time module, its own entry point,
   kernel32 (the extender's) and the kit's user32 only. From this folder:

     $ i686-w64-mingw32-gcc -O2 -ffreestanding -fno-stack-protector -mno-stack-arg-probe -nostdlib -Wl,-e,_entry -o kit_hello_c.exe kit_hello_c.c -lkernel32 -luser32
     $ bash ../scripts/kit.sh kitcheck kit_hello_c.exe
     $ mkdir -p deploy && cp kit_hello_c.exe ../build/cross/bin/user32.dll deploy/
     $ bash ../scripts/kit.sh kitcheck --deployed --run deploy/kit_hello_c.exe

   Without the C run-time there is no printf, malloc or main: write through WriteFile, format with
   user32's wsprintfA, allocate with HeapAlloc, and end with ExitProcess. */
#include <windows.h>

static void put(const char* text) {
  DWORD n = (DWORD)lstrlenA(text);
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, n, &n, NULL);
}

void entry(void) {
  char line[64];
  wsprintfA(line, "hello from C, %d + %d = %d\r\n", 2, 3, 2 + 3);
  put(line);
  MessageBoxA(NULL, "a message box, printed as text", "kit_hello_c", MB_OK);
  ExitProcess(5);
}
