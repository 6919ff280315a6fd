// archive.h -- the archive built-ins zip and unzip: the files of a pattern into a new zip archive,
// and the entries of an archive below a destination directory (minizip over zlib).
#pragma once
#include "builtins/builtin.h"

Status bi_zip(const BuiltinCall& c);    // archive, pattern, integer (unused) -> 1 written, 0 not
Status bi_unzip(const BuiltinCall& c);  // archive, destination -> 1 every entry handled, 0 failure

// Deletes the archive, collects pattern recursively and stores every file found (deflate at zlib's
// default level, DOS times from the last-write times). 1 when the archive was written; 0 when nothing
// matched, the archive cannot be created, or a file or the archive cannot be read or written whole
// (the incomplete archive is then removed, after a message): *written. no_memory when the list of
// files cannot be held.
Status zip_pack(Context& cx, const char* archive, const char* pattern, int* written);

// Unpacks every entry below destination, creating directories and giving each file its stored time.
// *handled: 1 when every entry was handled; 0 at the first failure, after its message on standard
// error. no_memory when memory for opening the archive ran out.
// Names are kept inside the destination (see contained_name); a file whose data turn out damaged
// is removed again, never left looking complete.
Status zip_unpack(Context& cx, const char* archive, const char* destination, int* handled);

// The part of an entry name (backslashes as separators) that is written below the destination: the
// name without any leading drive letters and backslashes; null when a level of it is "..", or is
// made of dots and blanks only with at least two dots (which Windows also reads as ".."), or names
// a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with any extension), with *why then
// saying which.
const char* contained_name(const char* name, const char** why);
