// archive.h -- the work of the archive built-ins: packing the files of a pattern into a new zip
// archive, and unpacking an archive below a destination directory (minizip over zlib).
#pragma once

// Deletes the archive, collects pattern recursively and stores every file found (deflate at zlib's
// default level, DOS times from the last-write times). 1 when the archive was written; 0 when nothing
// matched, the archive cannot be created, or a file or the archive cannot be read or written whole
// (the incomplete archive is then removed).
int zip_pack(const char* archive, const char* pattern);

// Unpacks every entry below destination, creating directories and giving each file its stored time.
// 1 when every entry was handled; 0 at the first failure, after its message on standard error. Entry
// names are kept inside the destination: a ".." level writes nothing, a drive or root prefix is
// dropped. A file whose data turn out damaged is removed again, never left looking complete.
int zip_unpack(const char* archive, const char* destination);

// The part of an entry name (backslashes as separators) that is written below the destination: the
// name without any leading drive letters and backslashes; null when a level of it is "..", or is
// made of dots and blanks only with at least two dots (which Windows also reads as "..").
const char* contained_name(const char* name);
