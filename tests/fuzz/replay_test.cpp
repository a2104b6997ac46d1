// The fuzz target's checks as an ordinary test: every seed of the fuzz corpus and every input a
// fuzz run found a fault with goes through the conversion and the checks, at every read size;
// the reference converter reproduces the golden pages; and each check catches the page fault
// it is there for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conversion_check.h"
#include "reference_converter.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::testDataDir;

// The files in `folder` whose names end in `extension` (any name when it is empty), sorted.
std::vector<fs::path> filesIn(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    if (!extension.empty() && entry.path().extension() != extension) continue;
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FuzzReplayTest, SeedsAndFindings) {
  std::vector<fs::path> inputs;
  for (const char* folder : {"pages", "samples"}) {
    for (const fs::path& file : filesIn(testDataDir() / folder, ".html")) inputs.push_back(file);
  }
  for (const char* folder : {"seeds", "regressions"}) {
    for (const fs::path& file : filesIn(fs::path(QUILLMAP_FUZZ_DIR) / folder, "")) {
      inputs.push_back(file);
    }
  }
  ASSERT_GE(inputs.size(), 15u) << "the seeds are missing";
  for (const fs::path& input : inputs) {
    std::string bookmarks = readFile(input);
    for (std::size_t readSize : kReadSizes) {
      EXPECT_EQ(checkConversion(bookmarks, readSize), "")
          << input.string() << ", read size " << readSize;
    }
    for (Encoding fallback : kFallbacks) {
      EXPECT_EQ(checkConversion(bookmarks, 7, fallback), "")
          << input.string() << ", fallback " << static_cast<int>(fallback);
    }
  }
}

TEST(FuzzReplayTest, LargeFilesThroughEveryThread) {
  // The real exports one after another, over and over, until the file is several times larger
  // than a read and a buffer of the page: reading, classifying and writing then each run on a
  // thread of their own, and the page must still be the reference's.
  std::string exports;
  for (const char* folder : {"samples", "pages"}) {
    for (const fs::path& file : filesIn(testDataDir() / folder, ".html")) {
      exports += readFile(file);
    }
  }
  ASSERT_FALSE(exports.empty());
  std::string bookmarks;
  while (bookmarks.size() < (std::size_t{6} << 20)) bookmarks += exports;
  for (std::size_t readSize : {std::size_t{4093}, std::size_t{1} << 20}) {
    EXPECT_EQ(checkConversion(bookmarks, readSize), "") << "read size " << readSize;
  }
}

TEST(FuzzReplayTest, LargeUndeclaredFileOfMixedLines) {
  // A file without a declaration, megabytes long, read ahead in many chunks: every line is
  // checked for UTF-8, and those that are not (Latin-1 titles, a broken sequence, a character
  // cut by a read's end, bytes after a zero byte) must be decoded as the reference decodes
  // them.
  const std::string lines[] = {
      "<DT><A HREF=\"http://a.example/\" ADD_DATE=\"1544629792\">caf\xC3\xA9 \xE3\x83\x8B</A>\n",
      "    <DT><A HREF=\"http://b.example/\">caf\xE9 \xA4</A>\r\n",
      "<DT><H3 ADD_DATE=\"1\">\xE3\x83 cut</H3>\n<DL><p>\n",
      std::string("<DT><A HREF=\"http://c.example/\">zero\0\xFF</A>\n", 43),
      "<DT><a href='http://d.example/' ICON=\"data:x\">\xF0\x9F\x98\x80 \xED\xA0\x80</a>\n",
      "</DL><p>\n",
  };
  std::string bookmarks = "<TITLE>Bookmarks</TITLE>\n<DL><p>\n";
  for (std::size_t i = 0; bookmarks.size() < (std::size_t{5} << 20); ++i) {
    bookmarks += lines[i % std::size(lines)];
    // Runs of valid lines between the others, so that whole reads are valid too.
    if (i % 1000 > 500) bookmarks += lines[0];
  }
  for (std::size_t readSize : {std::size_t{4093}, std::size_t{65536}, std::size_t{1} << 20}) {
    EXPECT_EQ(checkConversion(bookmarks, readSize), "") << "read size " << readSize;
    EXPECT_EQ(checkConversion(bookmarks, readSize, Encoding::ShiftJis), "")
        << "read size " << readSize;
  }
}

TEST(FuzzReplayTest, LargeDeclaredFiles) {
  // Files declared in another encoding, megabytes long, read ahead in many chunks: every line
  // must be decoded as the reference decodes it: characters of two bytes, lead bytes left alone
  // at a line's end or before a quotation mark, CR LF, a zero byte, and a line cut by a
  // chunk's end.
  struct Case {
    const char* label;
    std::string lines[5];
  } cases[] = {
      {"Shift_JIS",
       {"<DT><A HREF=\"http://a.example/\x82\xA0\" "
        "ADD_DATE=\"1\">\x93\xFA\x96\x7B\\~\x87\x40</A>\n",
        "    <DT><A HREF=\"http://b.example/\x82\">lead \x82</A>\r\n",
        "<DT><H3 ADD_DATE=\"1\">\x81\x7F \xA0 \xFD\x82</H3>\n<DL><p>\n",
        std::string("<DT><A HREF=\"http://c.example/\">zero\0\x82\xA0</A>\n", 44), "</DL><p>\n"}},
      {"windows-1252",
       {"<DT><A HREF=\"http://a.example/caf\xE9\" ADD_DATE=\"1\">caf\xE9 \x80 \x81</A>\n",
        "    <DT><A HREF=\"http://b.example/\">\xFF\xFE</A>\r\n",
        "<DT><H3 ADD_DATE=\"1\">\xA4 \xAE</H3>\n<DL><p>\n",
        std::string("<DT><A HREF=\"http://c.example/\">zero\0\xE9</A>\n", 43), "</DL><p>\n"}},
      {"gb18030",
       {"<DT><A HREF=\"http://a.example/\xD6\xD0\" ADD_DATE=\"1\">\xD6\xD0\x81\x30\x81\x30</A>\n",
        "    <DT><A HREF=\"http://b.example/\x81\x30\">\x81\x30</A>\r\n",
        "<DT><H3 ADD_DATE=\"1\">\x81 \xFF</H3>\n<DL><p>\n",
        std::string("<DT><A HREF=\"http://c.example/\">zero\0\xD6\xD0</A>\n", 44), "</DL><p>\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string bookmarks = std::string(
                                "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                                "charset=") +
                            c.label + "\">\n<DL><p>\n";
    for (std::size_t i = 0; bookmarks.size() < (std::size_t{3} << 20); ++i) {
      // The zero byte only now and then: a read that holds one is decoded by the conversion.
      std::size_t line = i % 4000 == 3999 ? 3 : i % 5 == 3 ? 0 : i % 5;
      bookmarks += c.lines[line];
    }
    for (std::size_t readSize : {std::size_t{4093}, std::size_t{65536}, std::size_t{1} << 19}) {
      EXPECT_EQ(checkConversion(bookmarks, readSize), "") << "read size " << readSize;
    }
  }
}

TEST(FuzzReplayTest, ReferenceMatchesGoldenPages) {
  // The golden pages start with the fixtures' template, whose lines end in LF alone.
  std::string templatePage;
  for (char c : readFile(testDataDir() / "template.htm")) {
    templatePage += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  int compared = 0;
  for (const char* folder : {"pages", "samples"}) {
    for (const fs::path& input : filesIn(testDataDir() / folder, ".html")) {
      SCOPED_TRACE(input.string());
      fs::path expected = input;
      expected.replace_extension(".expected.htm");
      EXPECT_EQ(templatePage + referenceTreeLines(readFile(input)).value_or("<refused>"),
                readFile(expected));
      ++compared;
    }
  }
  EXPECT_GE(compared, 12);
}

TEST(FuzzReplayTest, ChecksCatchWrongPages) {
  const std::string bookmarks =
      "<DL><p>\n<DT><H3 FOLDED>A</H3>\n<DL><p>\n<DT><A HREF=\"u\" X=\"1\">T</A>\n</DL><p>\n"
      "<DT><H3 FOLDED>B</H3>\n<DL><p>\n</DL><p>\n</DL><p>\n";
  std::string page;
  ASSERT_TRUE(convertInMemory(bookmarks, 4096, page));
  ASSERT_EQ(pageFault(bookmarks, page), "");

  struct Row {
    const char* name;
    std::string from;   // the first occurrence of this in the page
    std::string to;     // is replaced by this
    std::string fault;  // and the fault found says this
  };
  const Row rows[] = {
      {"TemplateChanged", "<HTML>", "<HTML >", "does not start with the template"},
      {"TrailerWithoutCr", "</BODY></HTML>\r\n", "</BODY></HTML>\n",
       "does not end with the trailer"},
      {"LineWithoutCrLf", "</A><BR>\r\n", "</A><BR>\n", "not a tree line"},
      {"FolderNumberSkipped", "('display2');ImageChange('img2", "('display3');ImageChange('img3",
       "the anchor of folder 2 does not carry its number"},
      {"BlockOfOtherFolder", "<DIV ID=\"display1\"", "<DIV ID=\"display2\"",
       "folder 1 is not followed by the start of its block"},
      {"BlockWithoutFolder", "</DIV>\r\n", "<DIV ID=\"display1\" STYLE=\"display:none\">\r\n",
       "a block start after no folder"},
      {"BlockEndMissing", "</DIV>\r\n", "", "the page closes 2 blocks, the classifier takes 3"},
      {"TitleChanged", ">T</A>", ">t</A>", "differs from the reference at page line 5"},
      {"AddressWithBracket", "HREF=\"u\"", "HREF=\"u</noscript>\"",
       "an address with a '<' or '>' of its own"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string wrong = page;
    std::size_t at = wrong.find(row.from);
    ASSERT_NE(at, std::string::npos);
    wrong.replace(at, row.from.size(), row.to);
    EXPECT_NE(pageFault(bookmarks, wrong).find(row.fault), std::string::npos)
        << pageFault(bookmarks, wrong);
  }
}

}  // namespace
