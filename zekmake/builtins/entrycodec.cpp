// entrycodec.cpp -- whole-entry deflate and inflate through libdeflate, with buffers reused from
// entry to entry and a guard that keeps libdeflate's CPUID probe off processors without CPUID.
#include "builtins/entrycodec.h"
#include "freestanding/cpu.h"

#include <libdeflate.h>
#include <stdlib.h>

enum {
  DEFLATE_LEVEL = 7,        // packs at least as tight as zlib's default level, and faster than it
  BUFFER_GRAIN = 64 << 10,  // buffers grow in whole steps of this, so that similar entries reuse them
  METHOD_STORED = 0,        // zip methods
  METHOD_DEFLATED = 8,
};

static void* (*g_allocate)(size_t) = malloc;
static void (*g_release)(void*) = free;

void codec_set_allocator(void* (*allocate)(size_t), void (*release)(void*)) {
  g_allocate = allocate ? allocate : malloc;
  g_release = release ? release : free;
  libdeflate_set_memory_allocator(g_allocate, g_release);
}

#if defined(__i386__)
// libdeflate picks its SSE2, PCLMUL, AVX2 and BMI2 routines from CPUID on first use and marks the
// answer with its high bit. A 386 or early 486 has no CPUID (freestanding/cpu.h checks): the answer
// is then set to "known, no features" so that CPUID never runs.
extern "C" volatile uint32_t libdeflate_x86_cpu_features;
enum : uint32_t { FEATURES_KNOWN = 0x80000000u };

static void guard_cpu_probe() {
  if (!libdeflate_x86_cpu_features && !cpu_has(CpuFeature::cpuid)) libdeflate_x86_cpu_features = FEATURES_KNOWN;
}
#else
static void guard_cpu_probe() {}
#endif

// Makes *buffer hold at least need bytes (need > 0). 0 when memory runs short; the old buffer
// then stays as it was.
static int grow(unsigned char** buffer, size_t* size, size_t need) {
  if (*buffer && *size >= need) return 1;
  size_t rounded = (need + BUFFER_GRAIN - 1) / BUFFER_GRAIN * BUFFER_GRAIN;
  unsigned char* fresh = (unsigned char*)g_allocate(rounded);
  if (!fresh) return 0;
  g_release(*buffer);
  *buffer = fresh;
  *size = rounded;
  return 1;
}

// Length of the file open at its start, which it is left at; -1 when it cannot be told.
static long file_length(FILE* in) {
  if (fseek(in, 0, SEEK_END) != 0) return -1;
  long length = ftell(in);
  return fseek(in, 0, SEEK_SET) == 0 ? length : -1;
}

CodecRead codec_pack_file(EntryCodec* codec, FILE* in, PackedEntry* entry) {
  long length = file_length(in);
  if (length < 0 || length > CODEC_WHOLE_MAX) return CODEC_STREAM;
  guard_cpu_probe();
  if (!codec->deflater && !(codec->deflater = libdeflate_alloc_compressor(DEFLATE_LEVEL))) return CODEC_STREAM;
  size_t n = (size_t)length;
  if (!grow(&codec->data, &codec->data_size, n + 1) ||  // one more byte shows a file that grew
      !grow(&codec->packed, &codec->packed_size, libdeflate_deflate_compress_bound(codec->deflater, n)))
    return CODEC_STREAM;
  size_t got = fread(codec->data, 1, n + 1, in);
  if (ferror(in)) return CODEC_READ_ERROR;
  if (got > n) {
    fseek(in, 0, SEEK_SET);
    return CODEC_STREAM;
  }
  entry->length = got;
  entry->crc = (uint32_t)libdeflate_crc32(0, codec->data, got);
  entry->stream = codec->packed;
  entry->stream_length =
      libdeflate_deflate_compress(codec->deflater, codec->data, got, codec->packed, codec->packed_size);
  if (entry->stream_length != 0) return CODEC_HELD;
  fseek(in, 0, SEEK_SET);  // not reached: the buffer holds the bound
  return CODEC_STREAM;
}

unsigned char* codec_reserve(EntryCodec* codec, int method, size_t packed_length, size_t length) {
  if (length == 0 || packed_length == 0 || length > CODEC_WHOLE_MAX || packed_length > CODEC_WHOLE_MAX)
    return nullptr;
  if (method != METHOD_STORED && method != METHOD_DEFLATED) return nullptr;
  if (method == METHOD_STORED && packed_length != length) return nullptr;  // the streaming path reports it
  guard_cpu_probe();  // before any libdeflate call, the CRC-32 of stored data too
  if (method == METHOD_DEFLATED) {
    if (!codec->inflater && !(codec->inflater = libdeflate_alloc_decompressor())) return nullptr;
    if (!grow(&codec->data, &codec->data_size, length)) return nullptr;
  }
  return grow(&codec->packed, &codec->packed_size, packed_length) ? codec->packed : nullptr;
}

const unsigned char* codec_unpack(EntryCodec* codec, int method, size_t packed_length, size_t length,
                                  uint32_t crc) {
  const unsigned char* data = codec->packed;
  if (method == METHOD_DEFLATED) {
    size_t out = 0;
    if (libdeflate_deflate_decompress_ex(codec->inflater, codec->packed, packed_length, codec->data,
                                         length, nullptr, &out) != LIBDEFLATE_SUCCESS ||
        out != length)
      return nullptr;
    data = codec->data;
  }
  return libdeflate_crc32(0, data, length) == crc ? data : nullptr;
}

void codec_release(EntryCodec* codec) {
  if (codec->deflater) libdeflate_free_compressor(codec->deflater);
  if (codec->inflater) libdeflate_free_decompressor(codec->inflater);
  g_release(codec->data);
  g_release(codec->packed);
  *codec = EntryCodec{};
}
