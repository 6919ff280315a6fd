// archive.cpp -- zip and unzip: files of a pattern into a new zip archive, and back out of one.
//
// What an entry holds: its name is the collected path with "/" as separator (a drive or a leading
// slash of the pattern stays part of it); its time is the file's last-write time in local time as a
// DOS date and time (two-second steps); attributes, extra fields and comments are empty; the data
// are deflated. Directories get no entries of their own. Reading, an entry whose name ends with a
// separator is a directory, and every other entry a file whose data are checked against the stored
// CRC-32 and sizes.
//
// An entry that fits in memory is deflated or inflated whole (entrycodec) and goes through minizip
// in its raw mode, with the CRC-32 and sizes given; larger ones, and any whose buffers cannot be
// had, stream through minizip and zlib in blocks. Both paths write the same kind of archive and
// report the same way.
#include "builtins/archive.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <unzip.h>
#include <zip.h>

#include "builtins/entrycodec.h"
#include "builtins/files.h"
#include "core/limits.h"
#include "core/messages.h"
#include "filelist/filelist.h"
#include "platform/arcfile.h"
#include "platform/fsys.h"

constexpr int kBlockSize = 1 << 16;  // bytes handed to and taken from minizip at a time on the streaming path
constexpr int kNameBufferSize = kPathTextMax + 1;  // entry names read from an archive
constexpr int kFileBufferSize = 1 << 16;  // stdio buffer of the files zip reads: few system calls per file

// Prints the platform's text for a failed file operation in the run time's perror form.
static void path_error(Context& cx, const char* path) {
  const char* text = strerror(errno);
  diag(cx, kMsgPathError, path, text);
}

// Writes prefix, text and a line break to standard output in one piece: an unbuffered stream would
// otherwise take one system call per character.
static void print_line(const char* prefix, const char* text) {
  char line[kPathTextMax + 32];
  int n = snprintf(line, sizeof line, "%s%s\n", prefix, text);
  if (n >= (int)sizeof line) {  // cannot happen for paths within kPathTextMax; still a whole line
    n = sizeof line - 1;
    line[n - 1] = '\n';
  }
  if (n > 0) fwrite(line, 1, (size_t)n, stdout);
}

// ---- zip --------------------------------------------------------------------------------------

// Streams the rest of the open file into the entry already opened in the archive. 1 when done; 0
// when the archive cannot be written; -1 after the file's message when it cannot be read whole.
static int copy_into_entry(Context& cx, zipFile zf, FILE* in, const char* path) {
  char block[kBlockSize];
  size_t got;
  do {  // the last, possibly empty, short block is handed over too
    got = fread(block, 1, sizeof block, in);
    if (zipWriteInFileInZip(zf, block, (unsigned)got) != ZIP_OK) return 0;
  } while (got == sizeof block);
  if (!ferror(in)) return 1;
  path_error(cx, path);
  return -1;
}

// Opens an entry of the given name and time: a raw one for data deflated already, else one that
// minizip deflates. 0 after the archive's message when it fails.
static int open_entry(Context& cx, zipFile zf, const char* name, uint32_t dos_time, int raw, const char* archive) {
  zip_fileinfo info;
  memset(&info, 0, sizeof info);
  info.dosDate = dos_time;
  if (zipOpenNewFileInZip2(zf, name, &info, NULL, 0, NULL, 0, NULL, Z_DEFLATED, Z_DEFAULT_COMPRESSION,
                           raw) == ZIP_OK)
    return 1;
  diag(cx, kMsgWriteError, archive);
  return 0;
}

// Closes the entry open in the archive: a raw one with the data's length and CRC-32. 0 after the
// archive's message when it fails.
static int close_entry(Context& cx, zipFile zf, const PackedEntry* held, const char* archive) {
  int r = held ? zipCloseFileInZipRaw(zf, (uLong)held->length, (uLong)held->crc) : zipCloseFileInZip(zf);
  if (r == ZIP_OK) return 1;
  diag(cx, kMsgWriteError, archive);
  return 0;
}

// Stores the open file as the entry name: whole when the codec holds it, else streamed.
static int store_file(Context& cx, zipFile zf, FILE* in, const char* path, const char* name, EntryCodec* codec,
                      const char* archive) {
  PackedEntry held;
  CodecRead read = codec_pack_file(codec, in, &held);
  if (read == CodecRead::read_error) {
    path_error(cx, path);
    return 0;
  }
  int whole = read == CodecRead::held;
  if (!open_entry(cx, zf, name, af_file_dos_time(in), whole, archive)) return 0;
  int copied = whole ? zipWriteInFileInZip(zf, held.stream, (unsigned)held.stream_length) == ZIP_OK
                     : copy_into_entry(cx, zf, in, path);
  int closed = close_entry(cx, zf, whole ? &held : NULL, archive);
  if (copied == 0 && closed) diag(cx, kMsgWriteError, archive);  // the archive failed, its close did not tell
  return copied == 1 && closed;
}

// Adds the file at path as one entry. 0 when the file or the archive fails.
static int add_entry(Context& cx, zipFile zf, const char* path, EntryCodec* codec, const char* archive) {
  char name[kPathTextMax + 1];
  size_t len = strlen(path);
  if (len >= sizeof name) {
    errno = ENAMETOOLONG;
    path_error(cx, path);
    return 0;
  }
  for (size_t i = 0; i <= len; i++) name[i] = path[i] == '\\' ? '/' : path[i];

  FILE* in = af_open(path, "rb");
  if (!in) {
    path_error(cx, path);
    return 0;
  }
  setvbuf(in, NULL, _IOFBF, kFileBufferSize);
  int ok = store_file(cx, zf, in, path, name, codec, archive);
  fclose(in);
  return ok;
}

Status zip_pack(Context& cx, const char* archive, const char* pattern, int* written) {
  *written = 0;
  fs_erase(archive);
  FileList list = {};
  int found = collect_files(pattern, &list, kCollectRecurse);
  if (found <= 0 || list.count == 0) {  // nothing matched, or memory ran out part-way
    release_file_list(&list);
    return done_or_no_memory(found >= 0);
  }
  fputs(kMsgZipListing, stdout);
  for (int i = 0; i < list.count; i++) print_line("", list.items[i].path);

  errno = 0;
  zipFile zf = zipOpen(archive, 0);
  if (!zf) {  // the archive cannot be created, or memory for minizip's record ran out
    release_file_list(&list);
    return done_or_no_memory(errno != ENOMEM);
  }
  EntryCodec codec = {};
  int ok = 1;
  for (int i = 0; ok && i < list.count; i++) ok = add_entry(cx, zf, list.items[i].path, &codec, archive);
  codec_release(&codec);
  if (zipClose(zf, NULL) != ZIP_OK && ok) {
    diag(cx, kMsgWriteError, archive);
    ok = 0;
  }
  release_file_list(&list);
  if (!ok) fs_erase(archive);  // an archive missing files must not pass for a complete one
  *written = ok;
  return Status::done;
}

// ---- unzip ------------------------------------------------------------------------------------

// 1 when the level [s, end) is "..", or dots and blanks only with at least two dots.
static int parent_level(const char* s, const char* end) {
  int dots = 0;
  for (; s < end; s++) {
    if (*s == '.') dots++;
    else if (*s != ' ') return 0;
  }
  return dots >= 2;
}

// 1 when the level [s, end) names a device wherever it stands ("aux", "Com1.txt", "nul .log"):
// Windows opens the device, not a file in the destination.
static int device_level(const char* s, const char* end) {
  static const char* const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$",
                                         "com1", "com2", "com3", "com4", "com5", "com6", "com7",
                                         "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5",
                                         "lpt6", "lpt7", "lpt8", "lpt9"};
  const char* stem = s;
  while (stem < end && *stem != '.' && *stem != ':') stem++;
  while (stem > s && stem[-1] == ' ') stem--;
  for (const char* device : kDevices) {
    size_t len = strlen(device);
    if ((size_t)(stem - s) != len) continue;
    size_t i = 0;
    while (i < len && (s[i] | 0x20) == device[i]) i++;
    if (i == len) return 1;
  }
  return 0;
}

const char* contained_name(const char* name, const char** why) {
  for (;;) {  // "C:\x", "\\host\x", "\C:x" all end up as a name below the destination
    if (((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':') name += 2;
    else if (name[0] == '\\') name++;
    else break;
  }
  for (const char* level = name;;) {
    const char* end = strchr(level, '\\');
    if (!end) end = level + strlen(level);
    if (parent_level(level, end)) return *why = kWhyParentLevel, nullptr;
    if (device_level(level, end)) return *why = kWhyDeviceName, nullptr;
    if (!*end) return name;
    level = end + 1;
  }
}

enum class Failure { none, write, data };

// Streams the open entry's data into out. A stream that is cut off or stops short of its size is
// damaged (its CRC-32 is checked when the entry is closed).
static Failure copy_out_of_entry(unzFile uf, AfTarget* out, const unz_file_info* info) {
  char block[kBlockSize];
  int got;
  unsigned long total = 0;
  while ((got = unzReadCurrentFile(uf, block, sizeof block)) > 0) {
    if (!af_write(out, block, (size_t)got)) return Failure::write;
    total += (unsigned long)got;
  }
  return got < 0 || total != info->uncompressed_size ? Failure::data : Failure::none;
}

// Reads the entry opened raw into packed (its reserved buffer) straight from the archive's file, at
// the place minizip found for its data (one read, where minizip copies 16 KB at a time), expands it
// whole and writes it to out. Damaged when it cannot be read whole or does not expand to its size
// and CRC-32.
static Failure write_whole_entry(unzFile uf, FILE* archive_file, AfTarget* out, EntryCodec* codec,
                                 unsigned char* packed, const unz_file_info* info) {
  ZPOS64_T at = unzGetCurrentFileZStreamPos64(uf);
  size_t length = info->compressed_size;
  if (at > LONG_MAX || fseek(archive_file, (long)at, SEEK_SET) != 0 ||
      fread(packed, 1, length, archive_file) != length)
    return Failure::data;
  const unsigned char* data = codec_unpack(codec, (int)info->compression_method, length,
                                           info->uncompressed_size, (uint32_t)info->crc);
  if (!data) return Failure::data;
  return af_write(out, data, info->uncompressed_size) ? Failure::none : Failure::write;
}

// Writes the current entry's data to target: whole through packed when that is not null, else
// streamed. 0 after a message when the data are damaged or the target cannot be written whole; the
// target is then removed.
static int extract_data(Context& cx, unzFile uf, FILE* archive_file, const char* target, const unz_file_info* info,
                        EntryCodec* codec, unsigned char* packed) {
  AfTarget* out = af_create(target);
  if (!out) {
    path_error(cx, target);
    unzCloseCurrentFile(uf);
    return 0;
  }
  Failure failure = packed ? write_whole_entry(uf, archive_file, out, codec, packed, info)
                           : copy_out_of_entry(uf, out, info);
  if (unzCloseCurrentFile(uf) == UNZ_CRCERROR && failure == Failure::none) failure = Failure::data;
  // The times are set once everything is written, through the open file: a second open of each
  // file costs as much as its data.
  if (failure == Failure::none) af_stamp(out, (uint32_t)info->dosDate);
  if (!af_close(out) && failure == Failure::none) failure = Failure::write;
  if (failure != Failure::none) {
    diag(cx, failure == Failure::write ? kMsgWriteError : kMsgDataError, target);
    fs_erase(target);
    return 0;
  }
  return 1;
}

// What one unzip run keeps from entry to entry: the codec, the archive's file for reading whole
// entries, and the directory of the last file written (entries of one directory mostly follow each
// other: it need not be looked up again).
struct UnpackRun {
  EntryCodec codec;
  FILE* archive_file;  // null: every entry is streamed through minizip
  char known_dir[kPathTextMax + 1];
};

// Makes the directory dir (the destination dest followed by sub) unless it is known or exists.
static void ensure_dir(UnpackRun* run, const char* dir, const char* dest, const char* sub) {
  if (strcmp(dir, run->known_dir) == 0) return;
  if (!fs_exists(dir)) make_tree(dest, sub);
  memcpy(run->known_dir, dir, strlen(dir) + 1);  // both are at most kPathTextMax long
}

// Handles the current entry below dest (which ends with a backslash). 0 at a failure.
static int extract_entry(Context& cx, unzFile uf, const char* dest, UnpackRun* run, const char* archive) {
  unz_file_info info;
  char raw[kNameBufferSize];
  if (unzGetCurrentFileInfo(uf, &info, raw, sizeof raw, NULL, 0, NULL, 0) != UNZ_OK) {
    diag(cx, kMsgCannotOpenArchive, archive);
    return 0;
  }
  if (info.size_filename >= sizeof raw) {  // minizip filled the buffer without a terminator
    raw[sizeof raw - 1] = 0;
    diag(cx, kMsgTargetError, dest, raw, strerror(ENAMETOOLONG));
    return 0;
  }
  char stored[kNameBufferSize];  // the name as the archive holds it, for the message of a skip
  memcpy(stored, raw, strlen(raw) + 1);
  for (char* p = raw; *p; p++)
    if (*p == '/') *p = '\\';

  const char* why = nullptr;
  const char* name = contained_name(raw, &why);
  if (!name) {  // outside the destination, or a device: nothing is written, and the user is told
    diag(cx, kMsgEntrySkipped, stored, why);
    return 1;
  }
  if (!*name) return 1;  // the destination itself
  size_t dest_len = strlen(dest), name_len = strlen(name);
  if (name[name_len - 1] == '\\') {
    make_tree(dest, name);
    return 1;
  }
  // An entry whose buffers can be had is read raw and expanded whole.
  unsigned char* packed = !run->archive_file ? nullptr
                          : codec_reserve(&run->codec, (int)info.compression_method, info.compressed_size,
                                          info.uncompressed_size);
  if ((packed ? unzOpenCurrentFile2(uf, NULL, NULL, 1) : unzOpenCurrentFile(uf)) != UNZ_OK) {
    diag(cx, kMsgEntryNotOpened);
    return 0;
  }
  char target[kPathTextMax + 1];
  if (dest_len + name_len > kPathTextMax) {
    diag(cx, kMsgTargetError, dest, name, strerror(ENAMETOOLONG));
    unzCloseCurrentFile(uf);
    return 0;
  }
  memcpy(target, dest, dest_len);
  memcpy(target + dest_len, name, name_len + 1);

  // The destination and the name's directory part are made when missing (the destination too).
  int dir_len = path_dir_length(name);
  char dir[kPathTextMax + 1], sub[kPathTextMax + 1];
  memcpy(dir, target, dest_len + dir_len);
  dir[dest_len + dir_len] = 0;
  memcpy(sub, name, dir_len);
  sub[dir_len] = 0;
  ensure_dir(run, dir, dest, sub);
  print_line(kMsgUnzipPrefix, target);
  return extract_data(cx, uf, run->archive_file, target, &info, &run->codec, packed);
}

// 1 for an archive of no entries whose end record starts the file: the one kind of zip archive
// that minizip does not open (it takes an end record at offset 0 for a missing one).
static int bare_end_record(const char* archive) {
  unsigned char record[22];
  FILE* f = af_open(archive, "rb");
  if (!f) return 0;
  size_t got = fread(record, 1, sizeof record, f);
  fclose(f);
  static const unsigned char kBareEnd[20] = {'P', 'K', 5, 6};  // and no disks, entries or directory
  return got == sizeof record && memcmp(record, kBareEnd, sizeof kBareEnd) == 0;
}

Status zip_unpack(Context& cx, const char* archive, const char* destination, int* handled) {
  *handled = 0;
  errno = 0;
  unzFile uf = unzOpen(archive);
  if (!uf) {
    if (errno == ENOMEM) return Status::no_memory;
    if (bare_end_record(archive)) *handled = 1;  // nothing to unpack
    else diag(cx, kMsgCannotOpenArchive, archive);
    return Status::done;
  }
  char dest[kPathTextMax + 1];
  size_t len = strlen(destination);
  if (len + 1 > kPathTextMax) len = kPathTextMax - 1;  // every target would be too long: reported per entry
  memcpy(dest, destination, len);
  if (len == 0 || dest[len - 1] != '\\') dest[len++] = '\\';
  dest[len] = 0;

  // An archive that claims entries but whose directory cannot be read is damaged, not empty.
  unz_global_info global;
  int entries = unzGetGlobalInfo(uf, &global) == UNZ_OK ? (int)global.number_entry : 0;
  int step = unzGoToFirstFile(uf);
  int ok = step == UNZ_OK || entries == 0;
  UnpackRun run = {};
  run.archive_file = af_open(archive, "rb");
  while (ok && step == UNZ_OK) {
    ok = extract_entry(cx, uf, dest, &run, archive);
    if (ok) step = unzGoToNextFile(uf);
  }
  codec_release(&run.codec);
  if (run.archive_file) fclose(run.archive_file);
  if (ok && step != UNZ_OK && step != UNZ_END_OF_LIST_OF_FILE && entries != 0) ok = 0;
  if (!ok && step != UNZ_OK) diag(cx, kMsgCannotOpenArchive, archive);
  unzClose(uf);
  *handled = ok;
  return Status::done;
}

// ---- the built-ins ----------------------------------------------------------------------------

Status bi_zip(const BuiltinCall& c) {
  int written = 0;
  Status packed = zip_pack(c.cx, c.args[0].data.s, c.args[1].data.s, &written);
  c.ret_int(written);
  return packed;
}

Status bi_unzip(const BuiltinCall& c) {
  int handled = 0;
  Status unpacked = zip_unpack(c.cx, c.args[0].data.s, c.args[1].data.s, &handled);
  c.ret_int(handled);
  return unpacked;
}
