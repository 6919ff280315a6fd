/* deflate_only.c -- zlib's deflate (level -1, raw, as in a zip entry) over each file named on the
   command line, in 4096-byte blocks, timed in process: the compression work that zip cannot avoid. */
#include <stdio.h>
#include <windows.h>
#include <zlib.h>

static double now(void) {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return (double)c.QuadPart / (double)f.QuadPart;
}

int main(int argc, char** argv) {
  static unsigned char in[4096], out[1 << 16];
  double spent = 0;
  for (int i = 1; i < argc; i++) {
    FILE* f = fopen(argv[i], "rb");
    if (!f) return 1;
    double start = now();
    z_stream s = {0};
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    size_t got;
    int flush;
    do {
      got = fread(in, 1, sizeof in, f);
      flush = got < sizeof in ? Z_FINISH : Z_NO_FLUSH;
      s.next_in = in;
      s.avail_in = (uInt)got;
      do {
        s.next_out = out;
        s.avail_out = sizeof out;
        deflate(&s, flush);
      } while (s.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&s);
    spent += now() - start;
    fclose(f);
  }
  printf("%.3f\n", spent);
  return 0;
}
