// Bookmark files in every encoding, through the built library: the page is UTF-8 whatever the
// file was written in. Each case is a small file as a browser of its kind wrote it, and the
// tree lines its page must hold. The same cases run on Windows, where they must give the same
// page bytes; only an undeclared file that is not UTF-8 depends on the system's code page.
#include <gtest/gtest.h>

#include <string>

#include "code_page.h"
#include "support/test_support.h"
#include "text_decoder.h"

namespace {

using testing_support::convertFresh;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

const std::string kTemplate = "<HTML><BODY>\n";
const std::string kTemplatePage = "<HTML><BODY>\r\n";
const std::string kTrailer = "</BODY></HTML>\r\n";
const std::string kIndent = "&#160; &#160; &#160;";

const std::string kHead = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n";
const std::string kHttpEquiv = "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=";

// A bookmark file: `head` (the declaration, if any), then a list of `entries`.
std::string exportFile(const std::string& head, const std::string& entries) {
  return kHead + head + "<TITLE>Bookmarks</TITLE>\n<DL><p>\n" + entries + "</DL><p>\n";
}

std::string link(const std::string& url, const std::string& title) {
  return "<DT><A HREF=\"" + url + "\" ADD_DATE=\"1\">" + title + "</A>\n";
}

// The page line of a link at the top level.
std::string linkLine(const std::string& url, const std::string& title) {
  return kIndent + kIndent + "<A HREF=\"" + url + "\">" + title + "</A><BR>\r\n";
}

// The tree lines of a page: between the template and the trailer.
std::string treeOf(const std::string& page) {
  if (page.rfind(kTemplatePage, 0) != 0 || !page.ends_with(kTrailer)) return "<not a page>";
  return page.substr(kTemplatePage.size(), page.size() - kTemplatePage.size() - kTrailer.size());
}

class Scratch {
 public:
  Scratch() { writeFile(templatePath(), kTemplate); }
  std::string templatePath() const { return dir_.file("template.htm"); }
  std::string page() const { return dir_.file("Quillmap.htm"); }
  std::string input() const { return dir_.file("bookmarks.html"); }

  // The tree lines of the page made of `bookmarks` in a fresh load, or "<result 0>".
  std::string convert(const std::string& bookmarks) const {
    writeFile(input(), bookmarks);
    if (!convertFresh(input(), page(), templatePath())) return "<result 0>";
    return treeOf(readFile(page()));
  }

 private:
  TempDir dir_;
};

struct Case {
  const char* name;
  std::string bookmarks;
  std::string tree;  // the expected tree lines, list end included
};

void runCases(const Case* begin, const Case* end) {
  Scratch scratch;
  for (const Case* row = begin; row != end; ++row) {
    SCOPED_TRACE(row->name);
    EXPECT_EQ(scratch.convert(row->bookmarks), row->tree);
  }
}

TEST(EncodingTest, DeclaredFiles) {
  const Case cases[] = {
      {"ShiftJisBackslashTildeCircledOne",
       exportFile(kHttpEquiv + "Shift_JIS\">\n",
                  link("http://jp/\x83\x5C~\x87\x40", "\x93\xFA\x96\x7B \\~\x87\x40\x83\x5C")),
       linkLine("http://jp/ソ~①", "日本 \\~①ソ") + "</DIV>\r\n"},
      {"EucJp", exportFile("<META CHARSET=\"EUC-JP\">\n", link("http://jp/", "\xC6\xFC\x8E\xB1")),
       linkLine("http://jp/", "日ｱ") + "</DIV>\r\n"},
      {"Gbk", exportFile(kHttpEquiv + "gb2312\">\n", link("http://cn/", "\xD6\xD0\xCE\xC4\x80")),
       linkLine("http://cn/", "中文€") + "</DIV>\r\n"},
      {"Big5", exportFile(kHttpEquiv + "big5\">\n", link("http://tw/", "\xA4\xA4\xA4\xE5")),
       linkLine("http://tw/", "中文") + "</DIV>\r\n"},
      {"EucKr", exportFile(kHttpEquiv + "euc-kr\">\n", link("http://kr/", "\xC7\xD1\xB1\xB9")),
       linkLine("http://kr/", "한국") + "</DIV>\r\n"},
      {"MacSystem",
       exportFile(kHttpEquiv + "X-MAC-SYSTEM\">\n", link("http://b/", "Checking,\x8A")),
       linkLine("http://b/", "Checking,ä") + "</DIV>\r\n"},
      {"Koi8rFolder",
       exportFile("<meta charset=koi8-r>\n", "<DT><H3>\xF0\xD2\xC9\xD7\xC5\xD4</H3>\n<DL><p>\n" +
                                                 link("http://ru/", "x") + "</DL><p>\n"),
       kIndent + kIndent +
           "<A HREF=\"JavaScript:onClick=Display('display1');ImageChange('img1');\">"
           "<IMG SRC=\"folder1.gif\" ID=\"img1\" BORDER=\"0\">Привет</A><BR>\r\n"
           "<DIV ID=\"display1\" STYLE=\"display:none\">\r\n" +
           kIndent + linkLine("http://ru/", "x") + "</DIV>\r\n</DIV>\r\n"},
      {"CharsetAttributeInContentQuotes",
       exportFile("<meta http-equiv='content-type' content='text/html;charset = \"latin1\"'>\n",
                  link("http://a/", "caf\xE9")),
       linkLine("http://a/", "café") + "</DIV>\r\n"},
      {"UnknownLabelThenKnown",
       exportFile(kHttpEquiv + "x-klingon\">\n<META CHARSET=\"windows-1251\">\n",
                  link("http://a/", "\xCF\xF0\xE8")),
       linkLine("http://a/", "При") + "</DIV>\r\n"},
      {"MetaOnTheFirstBookmarkLineCounts",
       exportFile("", "<DT><META CHARSET=\"big5\"><A HREF=\"http://tw/\">\xA4\xA4</A>\n" +
                          link("http://tw/", "\xA4\xE5")),
       linkLine("http://tw/", "中") + linkLine("http://tw/", "文") + "</DIV>\r\n"},
      {"DeclaredUtf8KeepsStrayBytes",
       exportFile(kHttpEquiv + "UTF-8\">\n", link("http://a/", "caf\xC3\xA9 \xE9\xFF")),
       linkLine("http://a/", "caf\xC3\xA9 \xE9\xFF") + "</DIV>\r\n"},
      {"Utf16LabelMeansUtf8",
       exportFile("<META CHARSET=\"utf-16le\">\n", link("http://a/", "\xE9")),
       linkLine("http://a/", "\xE9") + "</DIV>\r\n"},
      {"Utf8MarkOverridesMeta",
       "\xEF\xBB\xBF" + exportFile("<META CHARSET=\"Shift_JIS\">\n", link("http://a/", "\x83\x5C")),
       linkLine("http://a/", "\x83\x5C") + "</DIV>\r\n"},
  };
  runCases(std::begin(cases), std::end(cases));
}

TEST(EncodingTest, UndeclaredFiles) {
  // What decides on every system: a META after the first bookmark or a LAST_CHARSET attribute
  // is no declaration, and lines that are UTF-8 stay as they are.
  const std::string utf8Line = link("http://a/", "caf\xC3\xA9 日本");
  const Case cases[] = {
      {"Utf8Lines", exportFile("", utf8Line), linkLine("http://a/", "café 日本") + "</DIV>\r\n"},
      {"MetaAfterFirstBookmarkIsNoDeclaration",
       exportFile("", utf8Line + "<META CHARSET=\"Shift_JIS\">\n" + utf8Line),
       linkLine("http://a/", "café 日本") + linkLine("http://a/", "café 日本") + "</DIV>\r\n"},
      {"LastCharsetIsNoDeclaration",
       exportFile("", "<DT><A HREF=\"http://a/\" LAST_CHARSET=\"Shift_JIS\">caf\xC3\xA9</A>\n"),
       linkLine("http://a/", "café") + "</DIV>\r\n"},
  };
  runCases(std::begin(cases), std::end(cases));
}

// An old Japanese export: Shift_JIS without a declaration.
const std::string kUndeclaredShiftJis =
    exportFile("", link("http://jp/\x83\x5C~", "\x93\xFA\x96\x7B\x8C\xEA \\~\x87\x40"));

TEST(EncodingTest, UndeclaredLegacyLinesReadAsWindows1252) {
  if (systemCodePage() != 1252) {
    GTEST_SKIP() << "the system's code page is " << systemCodePage() << ", not 1252";
  }
  // An old Netscape export in Latin-1 with UTF-8 lines mixed in: each line is read as what it
  // is. A Japanese export turns into Western characters here, as it did on Western systems.
  const std::string latin1 = exportFile(
      "", link("http://a/", "Price \xA4 10 \xAE caf\xE9") + link("http://b/", "caf\xC3\xA9") +
              "<DT><A HREF=\"http://c/\" LAST_CHARSET=\"UTF-8\">d\xE9j\xE0</A>\n");
  Scratch scratch;
  EXPECT_EQ(scratch.convert(latin1), linkLine("http://a/", "Price ¤ 10 ® café") +
                                         linkLine("http://b/", "café") +
                                         linkLine("http://c/", "déjà") + "</DIV>\r\n");
  EXPECT_EQ(scratch.convert(kUndeclaredShiftJis),
            linkLine("http://jp/ƒ\\~", "“ú–{Œê \\~‡@") + "</DIV>\r\n");
}

TEST(EncodingTest, UndeclaredShiftJisReadRightUnderCodePage932) {
  if (systemCodePage() != 932) {
    GTEST_SKIP() << "the system's code page is " << systemCodePage() << ", not 932";
  }
  Scratch scratch;
  EXPECT_EQ(scratch.convert(kUndeclaredShiftJis),
            linkLine("http://jp/ソ~", "日本語 \\~①") + "</DIV>\r\n");
}

TEST(EncodingTest, Utf16FilesAreRefusedAndTheEarlierPageKept) {
  Scratch scratch;
  const std::string good = exportFile("", link("http://a/", "a"));
  ASSERT_EQ(scratch.convert(good), linkLine("http://a/", "a") + "</DIV>\r\n");
  const std::string earlier = readFile(scratch.page());
  for (const char* mark : {"\xFF\xFE", "\xFE\xFF"}) {
    SCOPED_TRACE(mark[0] == '\xFF' ? "little-endian" : "big-endian");
    std::string utf16 = mark;
    for (char c : good) utf16 += mark[0] == '\xFF' ? std::string{c, '\0'} : std::string{'\0', c};
    EXPECT_EQ(scratch.convert(utf16), "<result 0>");
    EXPECT_EQ(readFile(scratch.page()), earlier);
  }
}

}  // namespace
