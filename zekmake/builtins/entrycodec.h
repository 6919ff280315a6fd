// entrycodec.h -- whole-entry deflate and inflate for zip and unzip: an entry that fits in memory is
// compressed or expanded in one call (libdeflate) instead of streamed through zlib in blocks.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// Largest entry held whole, in either direction; larger ones, and any whose buffers cannot be
// allocated, take the streaming path.
constexpr size_t kCodecWholeMax = 16 << 20;

// The compressor, decompressor and buffers of one zip or unzip run, reused from entry to entry.
// Zero-initialise; release with codec_release.
struct EntryCodec {
  struct libdeflate_compressor* deflater;
  struct libdeflate_decompressor* inflater;
  unsigned char* data;    // an entry's bytes
  size_t data_size;
  unsigned char* packed;  // its raw deflate stream (or its stored bytes)
  size_t packed_size;
};

// A file read and compressed whole: the raw deflate stream and what the entry's header records.
struct PackedEntry {
  const unsigned char* stream;
  size_t stream_length;
  size_t length;  // of the file's data
  uint32_t crc;   // CRC-32 of the file's data
};

enum class CodecRead { stream, held, read_error };

// Reads the file open at its start and deflates it into codec's buffers.
// CodecRead::held with entry filled; CodecRead::stream, the file back at its start, when it is too large, grows
// while read, or memory runs short; CodecRead::read_error when the read fails (errno set).
CodecRead codec_pack_file(EntryCodec* codec, FILE* in, PackedEntry* entry);

// Prepares buffers and decompressor for an entry of that method (0 stored, 8 deflated) and sizes.
// The buffer for its stored bytes, packed_length long; null when the entry is to be streamed.
unsigned char* codec_reserve(EntryCodec* codec, int method, size_t packed_length, size_t length);

// Expands the packed_length stored bytes of the entry reserved last into its data. The data, length
// bytes long, when they come out whole with that length and CRC-32; null when they are damaged.
const unsigned char* codec_unpack(EntryCodec* codec, int method, size_t packed_length, size_t length,
                                  uint32_t crc);

void codec_release(EntryCodec* codec);

// The allocator of the buffers and of libdeflate (malloc and free when null); tests make it fail.
void codec_set_allocator(void* (*allocate)(size_t), void (*release)(void*));
