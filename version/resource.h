// resource.h -- where a PE file keeps its version resource, read with plain file calls.
#pragma once
#include "freestanding/win_types.h"

struct VersionResource {
  HANDLE file;     // open for reading; the caller closes it (close_version_resource)
  uint32_t offset;  // file offset of the resource's data
  uint32_t size;    // its size in bytes, as the resource directory gives it
};

// Opens the file by its ANSI name and finds the resource of type 16 (version) with id 1: for the
// language English (US) or, where that is absent, the first one; with `localised`, first the
// neutral language, then English (US), then English of any country. Returns 0 with `out` filled
// (the file open), or the error code for the caller's last error: the kernel's for a file that
// does not open, ERROR_RESOURCE_DATA_NOT_FOUND for a file with no such resource.
DWORD find_version_resource(const char* path, bool localised, VersionResource* out);

// Reads up to `count` bytes of the resource into the caller's `buffer`, through a window of the
// library's own (the file call never writes to the caller's memory), and sets `read` to how many
// arrived. False when the buffer faults (what was copied before the fault stays).
bool read_version_resource(const VersionResource& res, void* buffer, uint32_t count, uint32_t* read);

void close_version_resource(const VersionResource& res);
