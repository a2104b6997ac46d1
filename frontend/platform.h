// What the drop handling and the command need of the operating system, under the same names
// on every platform.
// One implementation file per platform (platform_win32.cpp, platform_posix.cpp); the drop logic
// itself is written once, over these.
//
// Paths are byte strings in the process's code page (the ANSI code page on Windows, which the
// program's manifest sets to UTF-8 where Windows honours it; UTF-8 on Linux), passed on
// unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The platform's drop: on Windows the shell's HDROP; on Linux a std::vector<std::string>* of
// the local file paths that the window received, first item first.
using DropHandle = void*;
// The window that owns message boxes (a HWND, or the toolkit's widget).
using WindowHandle = void*;
// A loaded library.
using LibraryHandle = void*;

namespace platform {

// How paths are cut into parts: the separators, and the code page's lead bytes, each of which
// forms one character with the byte after it (so that byte is never a separator or a dot).
struct PathRules {
  std::string_view separators;
  bool (*isLeadByte)(unsigned char byte);
};
PathRules pathRules();

// Whether a file at `path` can be opened as far as the path's length goes: on Windows the
// ANSI file functions take fewer than MAX_PATH characters (UTF-16 units, whatever the number
// of bytes); Linux sets no limit that matters here.
bool withinPathLimit(const std::string& path);

// The number of items in the drop.
unsigned dropCount(DropHandle drop);
// The first item's whole path, never cut. None when the process's code page cannot hold the
// path exactly: a stand-in (Windows maps "Łukasz" to "Lukasz" in code page 1252) could name
// another file, which must never be converted in its place.
std::optional<std::string> firstDroppedPath(DropHandle drop);
// Releases the drop; it is not touched afterwards.
void finishDrop(DropHandle drop);

// Other is anything that is neither a regular file nor a folder: a named pipe, a device, a
// socket. Such a thing could keep a reader waiting for ever, or feed it without end.
enum class PathKind { Missing, File, Directory, Other };
// What the path names; Missing when the lookup finds nothing.
PathKind pathKind(const std::string& path);

// These report nothing: the drop handling goes on whatever their outcome.
void createDirectory(const std::string& path);
// Copies `from` to `to` unless something named `to` exists already.
void copyFileNoOverwrite(const std::string& from, const std::string& to);
// Removes the folder only when it is empty.
void removeDirectory(const std::string& path);

// The folder of the running program's own file, ending with a separator. Empty when it cannot
// be told, or when the process's code page cannot hold it exactly.
std::string programFolder();
// The conversion library's full path: its file in the program's own folder.
std::string libraryBesideProgram();
// Loads the library at exactly `path` (no search), or returns nullptr.
LibraryHandle loadLibrary(const std::string& path);
void* findSymbol(LibraryHandle library, const char* name);
void unloadLibrary(LibraryHandle library);

// -- for the command ----------------------------------------------------------------------

// One word of the command line, in the process's code page. `exact` is false where that code
// page cannot hold the word: `text` then holds stand-ins for some characters, good enough to
// name it in a message but never to open a file by.
struct Argument {
  std::string text;
  bool exact = true;
};
// The words after the program's name: argv's bytes on Linux; on Windows the command line read
// in UTF-16 (as every program receives it) and converted to the code page.
std::vector<Argument> commandArguments(int argc, char** argv);

// Whether the file can be opened for reading.
bool canRead(const std::string& path);
// Whether a new file can be made in the folder (`folder` ends with a separator).
bool canWriteIn(const std::string& folder);

enum class Stream { Output, Error };
// Writes `text` (in the process's code page) to the standard output or error as it is; on
// Windows, where that is a console, in UTF-16, so that it shows whatever the console's own
// code page.
void writeText(Stream stream, std::string_view text);

}  // namespace platform
