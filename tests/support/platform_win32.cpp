// Test helpers' platform layer on Windows.
#include <windows.h>
#include <shlobj.h>

#include <cstring>

#include <bit>
#include <type_traits>

#include "test_support.h"
#include "windows_text.h"

namespace testing_support {

// In UTF-16, so that a build folder of any name is found whatever the code page.
fs::path executableDir() {
  wchar_t name[32768] = {};
  GetModuleFileNameW(nullptr, name, 32768);
  return fs::path(name).parent_path();
}

void* loadLibraryAt(const fs::path& path) {
  return LoadLibraryExA(path.string().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void* findSymbol(void* library, const char* name) {
  return std::bit_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void unloadLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

std::string libraryFileName() { return "quillcore.dll"; }

namespace {

// A shell drop is a DROPFILES header followed by the paths, each zero-terminated, and one more
// zero after the last; in UTF-16 (fWide set) or in the ANSI code page.
template <typename Char>
void* shellDrop(const std::vector<std::basic_string<Char>>& paths) {
  std::size_t size = sizeof(DROPFILES) + sizeof(Char);
  for (const auto& path : paths) size += (path.size() + 1) * sizeof(Char);
  HGLOBAL memory = GlobalAlloc(GHND, size);
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = std::is_same_v<Char, wchar_t>;
  char* at = reinterpret_cast<char*>(header) + sizeof(DROPFILES);
  for (const auto& path : paths) {
    std::memcpy(at, path.c_str(), (path.size() + 1) * sizeof(Char));
    at += (path.size() + 1) * sizeof(Char);
  }
  GlobalUnlock(memory);
  return memory;
}

}  // namespace

TestDrop::TestDrop(std::vector<std::string> paths)
    : paths_(std::move(paths)), handle_(shellDrop(paths_)) {}

// Flags 0 and no default-character arguments, the only ones the call takes under code page
// 65001 (UTF-8).
std::string ansiWithStandIns(const std::wstring& text) {
  auto size = static_cast<int>(text.size());
  int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return "";
  std::string result(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), size, result.data(), bytes, nullptr, nullptr);
  return result;
}

// A stand-in shows when the bytes are read back.
std::string ansi(const std::wstring& text) {
  std::string bytes = ansiWithStandIns(text);
  auto size = static_cast<int>(bytes.size());
  int units = MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), size, nullptr, 0);
  std::wstring back(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
  if (units > 0) MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), size, back.data(), units);
  return back == text ? bytes : "";
}

void* wideDrop(const std::vector<std::wstring>& paths) { return shellDrop(paths); }

}  // namespace testing_support
