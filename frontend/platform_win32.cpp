// The platform layer on Windows: the shell's drop, the ANSI file functions and the library
// loader. Paths are bytes in the process's ANSI code page and are passed on unchanged; the
// program's manifest makes that code page UTF-8 (65001) where Windows honours it, from
// Windows 10 version 1903. The wide (UTF-16) forms are read only to check that a path in the
// code page still names the file it came from.
#include <windows.h>
#include <shellapi.h>

#include <bit>
#include <optional>
#include <string>
#include <string_view>

#include "path_split.h"
#include "platform.h"

namespace platform {

namespace {

bool ansiLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != 0; }

HDROP asDrop(DropHandle drop) { return static_cast<HDROP>(drop); }

// `bytes` as the ANSI functions read them: in UTF-16, through the process's code page.
std::wstring wideFromAnsi(std::string_view bytes) {
  if (bytes.empty()) return {};
  auto size = static_cast<int>(bytes.size());
  int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  if (units <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), units);
  return wide;
}

// `wide` as the code page turns it. Flags 0 and no default-character arguments: under code
// page 65001 the call takes nothing else. A character without a form of its own gets a
// stand-in (a best-fit letter or "?"), which shows when the bytes are read back.
std::string standIns(std::wstring_view wide) {
  if (wide.empty()) return {};
  auto size = static_cast<int>(wide.size());
  int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string ansi(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), size, ansi.data(), bytes, nullptr, nullptr);
  return ansi;
}

// `wide` in the process's code page, or none when that code page cannot hold it exactly.
std::optional<std::string> ansiFromWide(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  std::string ansi = standIns(wide);
  if (ansi.empty() || wideFromAnsi(ansi) != wide) return std::nullopt;
  return ansi;
}

// The first item's path through `query` (DragQueryFileA or DragQueryFileW): its length asked
// first, then read whole with its terminator. The string ends at that terminator, whatever unit
// the length was counted in.
template <typename Char>
std::basic_string<Char> firstItem(HDROP drop, UINT(WINAPI* query)(HDROP, UINT, Char*, UINT)) {
  UINT length = query(drop, 0, nullptr, 0);
  std::basic_string<Char> path(std::size_t{length} + 1, Char());
  query(drop, 0, path.data(), length + 1);
  path.resize(std::char_traits<Char>::length(path.c_str()));
  return path;
}

}  // namespace

PathRules pathRules() { return {"\\/", ansiLeadByte}; }

// The ANSI functions convert a path into a buffer of MAX_PATH UTF-16 units, terminator
// included; in UTF-8 a path of fewer characters than that may well take more bytes.
bool withinPathLimit(const std::string& path) { return wideFromAnsi(path).size() < MAX_PATH; }

unsigned dropCount(DropHandle drop) { return DragQueryFileA(asDrop(drop), 0xFFFFFFFF, nullptr, 0); }

std::optional<std::string> firstDroppedPath(DropHandle drop) {
  std::string path = firstItem(asDrop(drop), DragQueryFileA);
  std::wstring wide = firstItem(asDrop(drop), DragQueryFileW);
  // Where the code page lacks a character of the name, the ANSI path holds a stand-in for it,
  // and may name another file that exists ("Lukasz" for "Łukasz" in code page 1252).
  if (path.empty() || wideFromAnsi(path) != wide) return std::nullopt;
  return path;
}

void finishDrop(DropHandle drop) { DragFinish(asDrop(drop)); }

PathKind pathKind(const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return PathKind::Missing;
  FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Directory
                                                                  : PathKind::File;
}

void createDirectory(const std::string& path) { CreateDirectoryA(path.c_str(), nullptr); }

void copyFileNoOverwrite(const std::string& from, const std::string& to) {
  CopyFileA(from.c_str(), to.c_str(), TRUE);
}

void removeDirectory(const std::string& path) { RemoveDirectoryA(path.c_str()); }

std::string programFolder() {
  // Read in UTF-16 and grown until the whole name fits: in UTF-8 a folder name of fewer than
  // MAX_PATH characters may take more bytes, and the ANSI call would cut it.
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (length == 0) return {};
    if (length < program.size()) {
      program.resize(length);
      break;
    }
    if (program.size() >= 32768) return {};  // longer than any Windows path
    program.resize(program.size() * 2);
  }
  // A program folder that the code page cannot hold has no ANSI path, only a stand-in that may
  // name another folder.
  std::optional<std::string> path = ansiFromWide(program);
  if (!path) return {};
  PathParts parts = splitPath(*path, pathRules());
  return parts.drive + parts.directory;
}

std::string libraryBesideProgram() {
  std::string folder = programFolder();
  // Without its own folder the program loads no library at all rather than searching for one.
  if (folder.empty()) return {};
  return folder + "quillcore.dll";
}

LibraryHandle loadLibrary(const std::string& path) {
  // Only a full path is loaded: a bare or relative name would be searched for, starting in
  // places others can write to. LOAD_WITH_ALTERED_SEARCH_PATH takes the library's own
  // dependencies from its folder rather than from the current directory.
  bool drivePath = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  bool networkPath = path.rfind("\\\\", 0) == 0;
  if (!drivePath && !networkPath) return nullptr;
  return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void* findSymbol(LibraryHandle library, const char* name) {
  return std::bit_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void unloadLibrary(LibraryHandle library) { FreeLibrary(static_cast<HMODULE>(library)); }

std::vector<Argument> commandArguments(int, char**) {
  // argv holds the words already converted to the code page, with stand-ins where it lacks a
  // character; the UTF-16 command line has them all.
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<Argument> arguments;
  if (words == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    std::optional<std::string> exact = ansiFromWide(words[i]);
    arguments.push_back(exact ? Argument{*exact, true} : Argument{standIns(words[i]), false});
  }
  LocalFree(words);
  return arguments;
}

bool canRead(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Windows tells no folder's permissions in one call: a file of the process's own is made in it,
// and removed again when it is closed.
bool canWriteIn(const std::string& folder) {
  std::string probe = folder + "quillmap-" + std::to_string(GetCurrentProcessId()) + ".tmp";
  HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

void writeText(Stream stream, std::string_view text) {
  HANDLE handle = GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    std::wstring wide = wideFromAnsi(text);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  // A pipe or a file gets the bytes as they are.
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

}  // namespace platform
