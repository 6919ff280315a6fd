// phases.cpp -- where zip's and unzip's time goes, in process under Wine: each step of their work
// over the same files timed alone (reads and writes in 4,096-byte blocks or whole, zlib's and
// libdeflate's deflate and inflate, file creation, time setting, directory creation), so that the
// figures add up to roughly what the tools take. Usage: phases WORKDIR FILE...; prints milliseconds.
#include <windows.h>

#include <libdeflate.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

enum { kBlock = 4096, kFolders = 10 };

double now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return (double)c.QuadPart / (double)f.QuadPart;
}

// The steps hand results on through these buffers: read_whole fills data, which the CRC and
// deflate steps read, and libdeflate_level fills packed, which both inflate steps read.
struct File {
  std::string path;
  std::vector<unsigned char> data, packed;  // contents, raw deflate stream
};

std::vector<File> g_files;
std::string g_work;

void read_blocks() {
  static char block[kBlock];
  for (File& f : g_files) {
    FILE* in = fopen(f.path.c_str(), "rb");
    // With a 64 KB stdio buffer, the 4096-byte freads are mostly copies out of memory rather than
    // a system read each.
    setvbuf(in, NULL, _IOFBF, 1 << 16);
    // Stops at the first short read. A file of 10,000 bytes gives 4096, 4096 and 1808; one of 8192
    // needs a third call that returns 0.
    while (fread(block, 1, sizeof block, in) == sizeof block) {}
    fclose(in);
  }
}

void read_whole() {
  for (File& f : g_files) {
    FILE* in = fopen(f.path.c_str(), "rb");
    // Growing to the capacity reserved in main never reallocates. A file of 10,000 bytes has room
    // for at least 10,001, so fread comes back short and the second resize trims to the 10,000
    // bytes read. The capacity survives, so the step can run again.
    f.data.resize(f.data.capacity());
    f.data.resize(fread(f.data.data(), 1, f.data.size(), in));
    fclose(in);
  }
}

void zlib_deflate() {
  static unsigned char out[1 << 16];
  for (File& f : g_files) {
    z_stream s = {};
    // Negative window bits select a raw stream, without zlib's header and checksum.
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    for (size_t at = 0;; at += kBlock) {
      // A full block is taken while at least 4096 bytes remain, so at never passes the size and
      // the subtraction cannot wrap. A length that is a multiple of 4096, zero included, ends with
      // an empty block that carries Z_FINISH.
      size_t n = f.data.size() - at < (size_t)kBlock ? f.data.size() - at : (size_t)kBlock;
      s.next_in = f.data.data() + at;
      s.avail_in = (uInt)n;
      int flush = n < kBlock ? Z_FINISH : Z_NO_FLUSH;
      // A completely filled output buffer may mean more is pending, so deflate is called again
      // until it leaves room. The output is overwritten each time; the time is what counts.
      do {
        s.next_out = out;
        s.avail_out = sizeof out;
        deflate(&s, flush);
      } while (s.avail_out == 0);
      if (flush == Z_FINISH) break;
    }
    deflateEnd(&s);
  }
}

// Each call replaces packed, so the streams left for the inflate steps are those of the last level
// run, 7 in main.
void libdeflate_level(int level) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  for (File& f : g_files) {
    // Sized for the worst case first, so the compressor cannot run out of room, then cut to the
    // length it returns.
    f.packed.resize(libdeflate_deflate_compress_bound(c, f.data.size()));
    f.packed.resize(libdeflate_deflate_compress(c, f.data.data(), f.data.size(), f.packed.data(), f.packed.size()));
  }
  libdeflate_free_compressor(c);
}

void crc_zlib() {
  for (File& f : g_files) crc32(0, f.data.data(), (uInt)f.data.size());
}

void crc_libdeflate() {
  for (File& f : g_files) libdeflate_crc32(0, f.data.data(), f.data.size());
}

void zlib_inflate() {
  static unsigned char out[kBlock];
  for (File& f : g_files) {
    z_stream s = {};
    inflateInit2(&s, -MAX_WBITS);
    s.next_in = f.packed.data();
    s.avail_in = (uInt)f.packed.size();
    int r;
    // All the input is supplied at once and the output is drained in 4096-byte pieces. The loop
    // leaves on Z_STREAM_END, and on any error code too.
    do {
      s.next_out = out;
      s.avail_out = sizeof out;
      r = inflate(&s, Z_NO_FLUSH);
    } while (r == Z_OK);
    inflateEnd(&s);
  }
}

void libdeflate_inflate() {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  std::vector<unsigned char> out;
  for (File& f : g_files) {
    // A raw deflate stream does not state its unpacked size, so it is taken from data. Passing
    // NULL below tells libdeflate to expect exactly that many bytes.
    out.resize(f.data.size());
    libdeflate_deflate_decompress(d, f.packed.data(), f.packed.size(), out.data(), out.size(), NULL);
  }
  libdeflate_free_decompressor(d);
}

// Spreads the files over the folders by index: file 23 becomes d3\f23 under the work folder.
std::string target(size_t i) { return g_work + "\\d" + std::to_string(i % kFolders) + "\\f" + std::to_string(i); }

void make_folders() {
  // The parent comes first, because CreateDirectoryA makes one level at a time.
  CreateDirectoryA(g_work.c_str(), NULL);
  for (int i = 0; i < kFolders; i++) CreateDirectoryA((g_work + "\\d" + std::to_string(i)).c_str(), NULL);
}

void look_up_folders() {  // what unzip asks before each file: does its directory exist
  // One query per file, not per folder: 25 files make 25 queries over 10 folders.
  for (size_t i = 0; i < g_files.size(); i++)
    GetFileAttributesA((g_work + "\\d" + std::to_string(i % kFolders)).c_str());
}

void create_files() {
  for (size_t i = 0; i < g_files.size(); i++) fclose(fopen(target(i).c_str(), "wb"));
}

void write_blocks() {
  for (size_t i = 0; i < g_files.size(); i++) {
    FILE* out = fopen(target(i).c_str(), "wb");
    setvbuf(out, NULL, _IOFBF, 1 << 16);
    const std::vector<unsigned char>& d = g_files[i].data;
    for (size_t at = 0; at < d.size(); at += kBlock) fwrite(d.data() + at, 1, d.size() - at < (size_t)kBlock ? d.size() - at : (size_t)kBlock, out);
    fclose(out);
  }
}

void create_handles() {
  for (size_t i = 0; i < g_files.size(); i++)
    CloseHandle(CreateFileA(target(i).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
}

void write_handles() {
  for (size_t i = 0; i < g_files.size(); i++) {
    HANDLE h = CreateFileA(target(i).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    // WriteFile requires a place for the count when no OVERLAPPED is given.
    DWORD done;
    WriteFile(h, g_files[i].data.data(), (DWORD)g_files[i].data.size(), &done, NULL);
    CloseHandle(h);
  }
}

void write_whole() {
  for (size_t i = 0; i < g_files.size(); i++) {
    FILE* out = fopen(target(i).c_str(), "wb");
    fwrite(g_files[i].data.data(), 1, g_files[i].data.size(), out);
    fclose(out);
  }
}

// Prints its own line instead of going through timed, which would count the opens and delete the
// files that this step needs.
void set_times() {  // on files opened for writing, as unzip does, less the open itself
  FILETIME stamp = {0x12345678, 0x01d70000};
  std::vector<HANDLE> open;
  for (size_t i = 0; i < g_files.size(); i++)
    open.push_back(CreateFileA(target(i).c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL));
  double start = now();
  // The NULL leaves the last access time unchanged; creation and last write get the same stamp.
  for (HANDLE h : open) SetFileTime(h, &stamp, NULL, &stamp);
  double spent = now() - start;
  for (HANDLE h : open) CloseHandle(h);
  printf("  %-36s %8.1f\n", "set times (SetFileTime)", spent * 1000);
}

void delete_files() {
  for (size_t i = 0; i < g_files.size(); i++) DeleteFileA(target(i).c_str());
}

// Goes from the inside out, since RemoveDirectoryA refuses a folder that still has entries.
void delete_tree() {
  delete_files();
  for (int i = 0; i < kFolders; i++) RemoveDirectoryA((g_work + "\\d" + std::to_string(i)).c_str());
  RemoveDirectoryA(g_work.c_str());
}

// Times one step; a step that writes files starts without them, as unzip does in a new folder.
void timed(const char* what, void (*step)()) {
  // Done before the clock starts, so the deletions are not part of the figure.
  delete_files();
  double start = now();
  step();
  printf("  %-36s %8.1f\n", what, (now() - start) * 1000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  g_work = argv[1];
  for (int i = 2; i < argc; i++) {
    File f;
    f.path = argv[i];
    g_files.push_back(f);
  }
  for (File& f : g_files) {  // room for each file's data; read_whole fills it
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(f.path.c_str(), GetFileExInfoStandard, &a)) return 1;
    f.data.reserve(a.nFileSizeLow + 1);
  }
  // Besides warming the file cache, this gives data its contents before any step uses them.
  read_whole();  // warm
  printf("zip's steps (ms, %zu files)\n", g_files.size());
  timed("read in 4096-byte blocks", read_blocks);
  timed("read whole", read_whole);
  timed("CRC-32 (zlib)", crc_zlib);
  timed("CRC-32 (libdeflate)", crc_libdeflate);
  timed("deflate zlib -1, 4096-byte blocks", zlib_deflate);
  // A lambda without captures converts to the plain function pointer that timed takes.
  timed("deflate libdeflate 6", [] { libdeflate_level(6); });
  timed("deflate libdeflate 7", [] { libdeflate_level(7); });
  printf("unzip's steps (ms)\n");
  timed("inflate zlib, 4096-byte blocks", zlib_inflate);
  timed("inflate libdeflate, whole", libdeflate_inflate);
  // Has to precede the file steps below, which open their targets inside these folders.
  timed("create directories", make_folders);
  timed("look up directories", look_up_folders);
  printf("  (each file step below starts in empty folders)\n");
  timed("create empty files", create_files);
  timed("create and write in 4096-byte blocks", write_blocks);
  timed("create and write whole", write_whole);
  timed("create empty files (CreateFileA)", create_handles);
  timed("create and write whole (WriteFile)", write_handles);
  // Relies on the files that write_handles has just left in place.
  set_times();
  delete_tree();
  return 0;
}
