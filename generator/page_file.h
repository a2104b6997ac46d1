// What the conversion needs of the platform to open its input files safely and to replace a
// page in one step: the page is written
// to a new file of its own beside its final place and moved over the page only when complete,
// so a failed conversion leaves an earlier page as it was and two conversions into one folder
// never mix. One implementation per platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Opens `path` for reading in binary mode when it is a regular file. Anything else (a named
// pipe, a device, a folder) is refused without waiting: a pipe would keep the conversion
// waiting for a writer, and a device could feed it without end. Returns nullptr when refused or
// when the file cannot be opened.
std::FILE* openRegularFile(const char* path);

// Whether a page may be written at `path`: true when nothing is there yet, or when a regular
// file is there that may be written over. A folder, a read-only file or a path that cannot be
// examined is refused.
bool pageWritable(const char* path);

// Creates a new, empty file beside `path` under a name no other file has, opened for writing in
// binary mode; its name goes to `tempPath`. Returns nullptr when it cannot be created (for
// example when the folder does not exist).
std::FILE* createFileBeside(const char* path, std::string& tempPath);

// Moves the file `from` over `to`, replacing `to` whole. False when it cannot.
bool replaceFile(const char* from, const char* to);

// The size in bytes of the file open as `file`, or 0 when it cannot be told.
std::uint64_t openFileSize(std::FILE* file);

// Sets aside `bytes` of disk for `file`, a new file opened for writing and still empty, where
// the file system can do so at once: room taken in one go costs the system far less than room
// found block by block as the writes arrive. The file then reads as `bytes` zero bytes until it
// is written over and cut to its written length with cutToWritten. Where the file system cannot
// (or the disk is too full), nothing changes and the writes find their room as usual.
void setRoomAside(std::FILE* file, std::uint64_t bytes);

// Cuts `file` (everything written, nothing buffered) to the bytes written to it, giving back the
// room set aside beyond them. False when that fails: the file would end in zero bytes.
bool cutToWritten(std::FILE* file);
