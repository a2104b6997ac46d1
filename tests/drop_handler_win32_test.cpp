// Drops on Windows, where the ANSI file functions take paths of fewer than MAX_PATH (260) UTF-16
// units however many bytes the code page needs for them: a path up to that converts, a longer
// one is refused whole (never cut) before anything is made.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "messages.h"
#include "support/program_run.h"
#include "support/snapshot.h"
#include "support/windows_text.h"

namespace {

namespace fs = std::filesystem;
using testing_support::kBookmarks;
using testing_support::ProgramRun;

// `path` made `units` UTF-16 units longer with `letter`s, in names of at most 100 letters: Wine
// keeps names in UTF-8 on a Linux file system, whose names take at most 255 bytes.
std::wstring lengthened(std::wstring path, wchar_t letter, std::size_t units) {
  while (units > 100) {
    path += std::wstring(99, letter) + L"\\";
    units -= 100;
  }
  return path + std::wstring(units, letter);
}

// The page is written under a longer name first, which may take 18 characters more (a dot, the
// process id, a counter and ".tmp"): so the page path itself may have up to 241 units.
TEST(DropWin32Test, PathsShorterThanMaxPathConvertLongerOnesAreRefused) {
  // What the page path adds to the dropped file's folder: "\Quillmap\Quillmap.htm".
  constexpr std::size_t kPageTail = 22;
  struct Row {
    const char* what;
    wchar_t letter;            // of the folder's and the file's names
    std::size_t pageUnits;     // the page path's length; 0: a folder of 10 letters
    std::size_t droppedUnits;  // the dropped path's length; 0: the file "b.htm"
    const char* shown;
  };
  const Row rows[] = {
      {"page path of 241 units", L'd', 241, 0, ""},
      {"page path of 241 units, most of them two bytes in UTF-8", L'\u00e9', 241, 0, ""},
      {"page path of 242 units", L'd', 242, 0, kGenerateFailedMessage},
      {"dropped path of 259 units", L'f', 0, 259, ""},
      {"dropped path of 260 units", L'f', 0, 260, kOpenFailedMessage},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (testing_support::ansi(std::wstring(1, row.letter)).empty()) {
      std::printf("  passed over, not in code page %u: %s\n", GetACP(), row.what);
      continue;
    }
    ProgramRun run;
    std::wstring home = run.home().wstring() + L"\\";
    std::wstring folder =
        lengthened(home, row.letter, row.pageUnits ? row.pageUnits - kPageTail - home.size() : 10);
    std::wstring dropped = folder + L"\\b.htm";
    if (row.droppedUnits != 0) {
      dropped =
          lengthened(folder + L"\\", row.letter, row.droppedUnits - folder.size() - 5) + L".htm";
    }
    fs::create_directories(fs::path(dropped).parent_path());
    testing_support::writeFile(dropped, kBookmarks);

    testing_support::Snapshot before = testing_support::snapshot(run.home());
    EXPECT_EQ(run.handle(testing_support::wideDrop({dropped})), row.shown);
    if (*row.shown != '\0') {
      EXPECT_EQ(testing_support::differences(before, testing_support::snapshot(run.home())), "");
    } else {
      fs::path output = fs::path(dropped).parent_path() / "Quillmap";
      EXPECT_EQ(testing_support::listFolder(output), "Quillmap.htm folder1.gif folder2.gif");
    }
  }
}

}  // namespace
