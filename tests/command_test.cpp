// The command quillmap, run as a process of its own on real files: its exit status, its
// messages, and its pages, which must be byte for byte the pages that dropping the same files
// on the window makes (the drop handling in this process, with the same template).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/command_run.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CommandRun;
using testing_support::kBookmarks;
using testing_support::ProgramRun;
using testing_support::readFile;
using testing_support::writeFile;

constexpr const char* kConverted = "Quillmap.htm folder1.gif folder2.gif";

// A path as the command takes it and prints it: UTF-8 (the program's code page on Windows).
std::string u8(const fs::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path fromU8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string complaint(const std::string& file, const std::string& why) {
  return "quillmap: " + file + ": " + why + "\n";
}

// One call of the command: its arguments, what it must answer, and the pages it must write.
struct Call {
  std::vector<std::string> args;
  int exitCode = 0;
  std::string err;
  std::string out;
  // Each converted file, and the folder in which the command writes its Quillmap folder.
  std::vector<std::pair<fs::path, fs::path>> pages;
  // Files that must keep their bytes.
  std::vector<fs::path> unchanged = {};
};

// The page that dropping `file` on the window makes, with the Quillmap folder beside it
// removed again afterwards.
std::string droppedPage(ProgramRun& run, const fs::path& file) {
  fs::path folder = file.parent_path() / "Quillmap";
  EXPECT_FALSE(fs::exists(folder)) << u8(folder);
  EXPECT_EQ(run.drop({u8(file)}), "") << u8(file);
  std::string page = readFile(folder / "Quillmap.htm");
  fs::remove_all(folder);
  return page;
}

// Runs the call in the current directory of `run` (which holds the template and the pictures)
// and checks everything it names.
void check(ProgramRun& run, const Call& call) {
  std::vector<std::string> expected;
  for (const auto& [file, _] : call.pages) expected.push_back(droppedPage(run, file));
  std::vector<std::string> earlier;
  for (const fs::path& file : call.unchanged) earlier.push_back(readFile(file));

  CommandRun result =
      testing_support::runCommand(testing_support::commandPath(), call.args, run.cwd());
  EXPECT_EQ(result.exitCode, call.exitCode);
  EXPECT_EQ(result.err, call.err);
  EXPECT_EQ(result.out, call.out);
  for (std::size_t i = 0; i < call.pages.size(); ++i) {
    fs::path folder = call.pages[i].second / "Quillmap";
    SCOPED_TRACE(u8(call.pages[i].first));
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(testing_support::listFolder(folder), kConverted);
    EXPECT_TRUE(readFile(folder / "Quillmap.htm") == expected[i]);
    EXPECT_EQ(readFile(folder / "folder1.gif"), testing_support::kPicture1);
    EXPECT_EQ(readFile(folder / "folder2.gif"), testing_support::kPicture2);
  }
  for (std::size_t i = 0; i < call.unchanged.size(); ++i) {
    EXPECT_EQ(readFile(call.unchanged[i]), earlier[i]) << u8(call.unchanged[i]);
  }
  // Nothing at all is written after a wrong command line.
  if (call.exitCode == 2) {
    EXPECT_FALSE(fs::exists(run.home() / "Quillmap"));
  }
}

// One call of the command as a row of the table: what it prepares in the user's home folder and
// the current directory, and the call it makes there.
struct Row {
  const char* name;
  std::function<Call(const fs::path& home, const fs::path& cwd)> prepare;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"EveryRealExportInOneCall",
       [](const fs::path& home, const fs::path&) {
         Call call;
         for (const auto& entry :
              fs::directory_iterator(testing_support::testDataDir() / "samples")) {
           if (entry.path().extension() != ".html") continue;
           // Each in a folder of its own, so that every page stays.
           fs::path folder = home / entry.path().stem();
           fs::create_directory(folder);
           fs::copy_file(entry.path(), folder / "bookmarks.html");
           call.args.push_back(u8(folder / "bookmarks.html"));
           call.pages.emplace_back(folder / "bookmarks.html", folder);
         }
         return call;
       }},
      {"Htm",
       [](const fs::path& home, const fs::path&) {
         return Call{{u8(home / "b.htm")}, 0, "", "", {{home / "b.htm", home}}};
       }},
      {"Folder",
       [](const fs::path& home, const fs::path&) {
         fs::create_directory(home / "dir.html");
         std::string dir = u8(home / "dir.html");
         return Call{{dir}, 1, complaint(dir, "is a folder, not a file"), "", {}};
       }},
      {"TextFile",
       [](const fs::path& home, const fs::path&) {
         writeFile(home / "notes.txt", kBookmarks);
         std::string txt = u8(home / "notes.txt");
         return Call{{txt}, 1, complaint(txt, "the name does not end in .htm or .html"), "", {}};
       }},
      {"UpperCaseExtension",
       [](const fs::path& home, const fs::path&) {
         writeFile(home / "B.HTM", kBookmarks);
         std::string upper = u8(home / "B.HTM");
         return Call{
             {upper}, 1, complaint(upper, "the name does not end in .htm or .html"), "", {}};
       }},
      {"Missing",
       [](const fs::path& home, const fs::path&) {
         std::string gone = u8(home / "gone.html");
         return Call{{gone}, 1, complaint(gone, "no such file"), "", {}};
       }},
      {"NameWithSpaces",
       [](const fs::path& home, const fs::path&) {
         fs::create_directory(home / "my exports");
         writeFile(home / "my exports" / "my bookmarks.html", kBookmarks);
         fs::path file = home / "my exports" / "my bookmarks.html";
         return Call{{u8(file)}, 0, "", "", {{file, home / "my exports"}}};
       }},
      {"NameStartingWithDashAfterDoubleDash",
       [](const fs::path&, const fs::path& cwd) {
         writeFile(cwd / "-x.html", kBookmarks);
         return Call{{"--", "-x.html"}, 0, "", "", {{cwd / "-x.html", cwd}}};
       }},
      {"NameStartingWithDashIsAnOptionBeforeDoubleDash",
       [](const fs::path&, const fs::path& cwd) {
         writeFile(cwd / "-x.html", kBookmarks);
         return Call{{"-x.html"},
                     2,
                     "quillmap: unknown option -x.html (a FILE starting with '-' goes after --)\n"
                     "Usage: quillmap [-v] [--output DIR] [--] FILE...\n"
                     "Try 'quillmap --help' for more.\n",
                     "",
                     {}};
       }},
      {"SeveralFilesOneBad",
       [](const fs::path& home, const fs::path&) {
         for (const char* folder : {"one", "two"}) {
           fs::create_directory(home / folder);
           writeFile(home / folder / "b.html", kBookmarks);
         }
         writeFile(home / "two" / "c.txt", kBookmarks);
         std::string bad = u8(home / "two" / "c.txt");
         return Call{
             {u8(home / "one" / "b.html"), bad, u8(home / "two" / "b.html")},
             1,
             complaint(bad, "the name does not end in .htm or .html"),
             "",
             {{home / "one" / "b.html", home / "one"}, {home / "two" / "b.html", home / "two"}}};
       }},
      {"FailureKeepsTheEarlierPage",
       [](const fs::path& home, const fs::path&) {
         // A UTF-16 file, which the library refuses, beside an earlier page.
         writeFile(home / "utf16.html", std::string("\xFF\xFE<\0D\0L\0>\0", 10));
         fs::create_directory(home / "Quillmap");
         writeFile(home / "Quillmap" / "Quillmap.htm", "an earlier page");
         std::string file = u8(home / "utf16.html");
         return Call{{file},
                     1,
                     complaint(file,
                               "the page could not be made of it (a file in UTF-16, which no "
                               "browser writes, or a full disk)"),
                     "",
                     {},
                     {home / "Quillmap" / "Quillmap.htm"}};
       }},
      {"OutputFolderForEachFile",
       [](const fs::path& home, const fs::path&) {
         fs::create_directory(home / "out1");
         fs::create_directory(home / "out2");
         writeFile(home / "c.html", kBookmarks + "<DT><A HREF=\"http://c/\">C</A>\n");
         return Call{{"--output", u8(home / "out1"), u8(home / "b.htm"),
                      "--output=" + u8(home / "out2") + "/", u8(home / "c.html")},
                     0,
                     "",
                     "",
                     {{home / "b.htm", home / "out1"}, {home / "c.html", home / "out2"}}};
       }},
      {"SeveralFilesUnderOneOutputFolderTheLastOnesPageStays",
       [](const fs::path& home, const fs::path&) {
         fs::create_directory(home / "out");
         writeFile(home / "c.html", kBookmarks + "<DT><A HREF=\"http://c/\">C</A>\n");
         return Call{{"--output", u8(home / "out"), u8(home / "b.htm"), u8(home / "c.html")},
                     0,
                     "",
                     "",
                     {{home / "c.html", home / "out"}}};
       }},
      {"OutputFolderThatIsAFile",
       [](const fs::path& home, const fs::path&) {
         fs::create_directory(home / "out");
         writeFile(home / "out" / "Quillmap", "a file where the folder would go");
         std::string file = u8(home / "b.htm");
         std::string folder = u8(home / "out" / "Quillmap");
         return Call{{"--output", u8(home / "out"), file},
                     1,
                     complaint(file, "cannot write the folder " + folder +
                                         static_cast<char>(fs::path::preferred_separator)),
                     "",
                     {}};
       }},
      {"VerboseCounts",
       [](const fs::path& home, const fs::path&) {
         std::string page = u8(home / "Quillmap" / "Quillmap.htm");
         return Call{{"-v", u8(home / "b.htm")},
                     0,
                     "",
                     page + ": 1 link, 1 folder\n",
                     {{home / "b.htm", home}}};
       }},
      {"JapaneseFolder",
       [](const fs::path& home, const fs::path&) {
         fs::path folder = home / fromU8("日本語のブックマーク");
         fs::create_directory(folder);
         writeFile(folder / fromU8("ブックマーク.html"), kBookmarks);
         writeFile(folder / fromU8("メモ.txt"), kBookmarks);
         std::string bad = u8(folder / fromU8("メモ.txt"));
         return Call{{u8(folder / fromU8("ブックマーク.html")), bad},
                     1,
                     complaint(bad, "the name does not end in .htm or .html"),
                     "",
                     {{folder / fromU8("ブックマーク.html"), folder}}};
       }},
      {"NoFile",
       [](const fs::path&, const fs::path&) {
         return Call{{"-v"},
                     2,
                     "quillmap: no FILE given\nUsage: quillmap [-v] [--output DIR] [--] FILE...\n"
                     "Try 'quillmap --help' for more.\n",
                     "",
                     {}};
       }},
      {"StandardInputIsNotRead",
       [](const fs::path& home, const fs::path&) {
         return Call{{u8(home / "b.htm"), "-"},
                     2,
                     "quillmap: '-' (standard input) is not read: name a file\n"
                     "Usage: quillmap [-v] [--output DIR] [--] FILE...\n"
                     "Try 'quillmap --help' for more.\n",
                     "",
                     {}};
       }},
      {"OutputAfterTheLastFile",
       [](const fs::path& home, const fs::path&) {
         return Call{{u8(home / "b.htm"), "--output", u8(home)},
                     2,
                     "quillmap: --output " + u8(home) +
                         " is for the FILEs after it\n"
                         "Usage: quillmap [-v] [--output DIR] [--] FILE...\n"
                         "Try 'quillmap --help' for more.\n",
                     "",
                     {}};
       }},
  };
  return table;
}

// Each row is a test of its own, named after it: CommandTest/Table.Call/Htm.
class Table : public testing::TestWithParam<Row> {};

// A row as GoogleTest names it in lists and failures.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

TEST_P(Table, Call) {
  ProgramRun run;
  writeFile(run.home() / "b.htm", kBookmarks);
  Call call = GetParam().prepare(run.home(), run.cwd());
  // The user's file is only read.
  call.unchanged.push_back(run.home() / "b.htm");
  check(run, call);
}

INSTANTIATE_TEST_SUITE_P(CommandTest, Table, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& row) { return row.param.name; });

}  // namespace

namespace {

TEST(CommandTest, HelpAndVersion) {
  testing_support::TempDir dir;
  CommandRun help =
      testing_support::runCommand(testing_support::commandPath(), {"--help"}, dir.path());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: quillmap [-v] [--output DIR] [--] FILE...\n", 0), 0u);
  EXPECT_NE(help.out.find("the last one's stays"), std::string::npos);
  EXPECT_EQ(help.err, "");
  CommandRun version =
      testing_support::runCommand(testing_support::commandPath(), {"--version"}, dir.path());
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "quillmap " QUILLMAP_VERSION "\n");
}

// The template and the pictures come from the current directory when it holds the template
// (the window's way, which the table above takes), else from the program's own folder; with
// neither, no file converts and nothing is made.
TEST(CommandTest, TemplateBesideTheProgram) {
  testing_support::TempDir dir;
  fs::path program = dir.path() / "program", cwd = dir.path() / "cwd", home = dir.path() / "home";
  for (const fs::path& folder : {program, cwd, home}) fs::create_directory(folder);
  fs::path command = program / testing_support::commandPath().filename();
  fs::copy_file(testing_support::commandPath(), command);
  fs::copy_file(testing_support::executableDir() / testing_support::libraryFileName(),
                program / testing_support::libraryFileName());
  writeFile(home / "b.htm", kBookmarks);
  std::string file = u8(home / "b.htm");

  CommandRun missing = testing_support::runCommand(command, {file}, cwd);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, complaint(file,
                                   "the page template source_normal.htm is neither in the "
                                   "current directory nor with the program"));
  EXPECT_FALSE(fs::exists(home / "Quillmap"));

  writeFile(program / "source_normal.htm", "<HTML><BODY class=beside>\n");
  writeFile(program / "folder1.gif", "beside 1");
  writeFile(program / "folder2.gif", "beside 2");
  CommandRun beside = testing_support::runCommand(command, {file}, cwd);
  EXPECT_EQ(beside.exitCode, 0);
  EXPECT_EQ(beside.err, "");
  testing_support::TempDir scratch;
  ASSERT_TRUE(testing_support::convertFresh(file, scratch.file("page.htm"),
                                            u8(program / "source_normal.htm")));
  EXPECT_EQ(readFile(home / "Quillmap" / "Quillmap.htm"), readFile(scratch.file("page.htm")));
  EXPECT_EQ(readFile(home / "Quillmap" / "folder1.gif"), "beside 1");
}

}  // namespace
