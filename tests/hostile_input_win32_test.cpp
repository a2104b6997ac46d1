// Unusual names on Windows, where the program takes paths as bytes in the process's ANSI code
// page: names outside ASCII, folders named in scripts that the code page may not hold, and under
// code page 932 a folder whose name ends in a double-byte character whose second byte is 0x5C,
// the byte of "\". The tests hold in any code page: this program runs them without a manifest
// (code page 1252, and 932 under Japanese settings) and drop_utf8_test with the program's
// manifest (UTF-8).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "messages.h"
#include "support/program_run.h"
#include "support/snapshot.h"
#include "support/windows_text.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ansi;
using testing_support::kBookmarks;
using testing_support::ProgramRun;

void writeAnsi(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << "cannot write " << path;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

std::string readAnsi(const std::string& path) {
  std::string bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    std::fclose(file);
  }
  return bytes;
}

bool isFile(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The names in `folder`, read with the wide calls: what the names really are.
std::wstring wideListing(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return L"<none>";
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  std::wstring listing;
  for (const auto& name : names) listing += (listing.empty() ? L"" : L" ") + name;
  return listing;
}

// Drops `file` in `folder` (both ANSI bytes, the folder under the user's) and expects the page
// and pictures in "Quillmap" inside that folder.
void expectConvertsInside(ProgramRun& run, const std::string& folder, const std::string& file) {
  std::string base = run.home().string() + "\\" + folder;
  ASSERT_TRUE(CreateDirectoryA(base.c_str(), nullptr));
  std::string dropped = base + "\\" + file;
  writeAnsi(dropped, kBookmarks);
  // The expected page is made of a copy under a plain name.
  testing_support::TempDir scratch;
  testing_support::writeFile(scratch.path() / "b.htm", kBookmarks);
  std::string expected = run.expectedPage(scratch.path() / "b.htm");

  EXPECT_EQ(run.drop({dropped}), "");
  EXPECT_EQ(readAnsi(base + "\\Quillmap\\Quillmap.htm"), expected);
  EXPECT_TRUE(isFile(base + "\\Quillmap\\folder1.gif"));
  EXPECT_TRUE(isFile(base + "\\Quillmap\\folder2.gif"));
  EXPECT_EQ(readAnsi(dropped), kBookmarks);
}

TEST(HostileInputWin32Test, NamesOutsideAscii) {
  // Whatever the code page, the characters it has: Latin letters in 1252, kana and kanji in 932.
  int tried = 0;
  for (const std::wstring& name :
       {std::wstring(L"caf\u00e9 \u00fc \u00df"), std::wstring(L"\u30d6\u30c3\u30af \u6587")}) {
    std::string bytes = ansi(name);
    if (bytes.empty()) continue;
    SCOPED_TRACE(bytes);
    ProgramRun run;
    expectConvertsInside(run, bytes, bytes + ".htm");
    ++tried;
  }
  EXPECT_GE(tried, 1) << "no name fits code page " << GetACP();
}

// Each folder holds a real export and is dropped as Explorer drops it, in UTF-16. Where the
// process's code page holds the folder's name, the file converts into that folder. Where it
// cannot, the drop is refused and nothing is written anywhere: in code page 1252 Windows turns
// "Łukasz" into "Lukasz", and the other export in the folder of that name beside it must
// never be converted in its place.
TEST(HostileInputWin32Test, FoldersNamedInAnyScript) {
  const std::string chrome =
      testing_support::readFile(testing_support::testDataDir() / "samples" / "chrome-1.html");
  ASSERT_FALSE(chrome.empty());
  if (GetACP() == 1252) {
    ASSERT_EQ(testing_support::ansiWithStandIns(L"\u0141ukasz"), "Lukasz");
  }
  std::wstring japanese70;  // "日本語のブックマーク" seven times: 210 bytes in UTF-8, 140 in 932
  for (int i = 0; i < 7; ++i)
    japanese70 += L"\u65e5\u672c\u8a9e\u306e\u30d6\u30c3\u30af\u30de\u30fc\u30af";
  struct Row {
    const char* what;
    std::wstring folder;
  };
  const Row rows[] = {
      {"Latin-1", L"Caf\u00e9"},
      {"Polish, beside a folder of the look-alike name", L"\u0141ukasz"},
      {"Japanese", L"\u65e5\u672c\u8a9e"},
      {"Greek", L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac"},
      {"emoji", L"emoji \U0001F600"},
      {"70 Japanese characters", japanese70},
  };
  testing_support::TempDir scratch;
  testing_support::writeFile(scratch.path() / "chrome-1.html", chrome);
  for (const Row& row : rows) {
    bool held = !ansi(row.folder).empty();
    SCOPED_TRACE(std::string(row.what) + (held ? ", held by" : ", not held by") + " code page " +
                 std::to_string(GetACP()));
    ProgramRun run;
    fs::path folder = run.home() / row.folder;
    fs::create_directory(folder);
    testing_support::writeFile(folder / "chrome-1.html", chrome);
    fs::create_directory(run.home() / "Lukasz");
    testing_support::writeFile(run.home() / "Lukasz" / "chrome-1.html", kBookmarks);
    testing_support::Snapshot expected = testing_support::snapshot(run.home());
    if (held) {
      fs::path output = fs::path(row.folder) / "Quillmap";
      expected[output.generic_string()] = testing_support::kFolderMark;
      expected[(output / "Quillmap.htm").generic_string()] =
          run.expectedPage(scratch.path() / "chrome-1.html");
      expected[(output / "folder1.gif").generic_string()] = testing_support::kPicture1;
      expected[(output / "folder2.gif").generic_string()] = testing_support::kPicture2;
    }

    std::string shown =
        run.handle(testing_support::wideDrop({(folder / "chrome-1.html").wstring()}));
    EXPECT_EQ(shown, held ? "" : kOpenFailedMessage);
    EXPECT_EQ(testing_support::differences(expected, testing_support::snapshot(run.home())), "");
  }
}

TEST(HostileInputWin32Test, Cp932FolderEndingInTrailByte5C) {
  if (GetACP() != 932) {
    GTEST_SKIP() << "the ANSI code page is " << GetACP()
                 << "; run under LANG=ja_JP.UTF-8 for code page 932";
  }
  // "表" (U+8868) is 0x95 0x5C in code page 932: taken byte by byte, the folder's name would
  // end in "\" and the output would land in its parent, in a folder named by the lead byte.
  std::string folder = ansi(L"\u8868");
  ASSERT_EQ(folder, "\x95\x5C");
  for (const std::string& file : {std::string("b.htm"), ansi(L"\u8868.htm")}) {
    SCOPED_TRACE(file);
    ProgramRun run;
    expectConvertsInside(run, folder, file);
    std::wstring home = run.home().wstring();
    EXPECT_EQ(wideListing(home), L"\u8868");
    EXPECT_EQ(
        wideListing(home + L"\\\u8868"),
        (file == "b.htm" ? std::wstring(L"Quillmap b.htm") : std::wstring(L"Quillmap \u8868.htm")));
  }
}

}  // namespace
