// The line classifier: each row is one line, what it is taken to be and what it yields.
#include "classifier.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct Row {
  const char* name;
  std::string line;
  LineKind kind;
  std::string url;    // expected url (rows that leave the record alone expect "unchanged")
  std::string title;  // expected title
  int depthChange;    // change of nestingDepth; a Link or Folder records the depth after it
};

const std::string kUnchanged = "unchanged";

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"EmptyLine", "", LineKind::Ignored, kUnchanged, kUnchanged, 0},
      {"Header", "<!DOCTYPE NETSCAPE-Bookmark-file-1>", LineKind::Ignored, kUnchanged, kUnchanged,
       0},
      {"ListOpen", "<DL><p>", LineKind::Ignored, kUnchanged, kUnchanged, 0},
      {"ListClose", "</DL><p>", LineKind::ListClose, kUnchanged, kUnchanged, -1},
      {"IndentedListOpen", "        <dl><P>", LineKind::Ignored, kUnchanged, kUnchanged, 0},
      {"IndentedListClose", "\t\t</Dl><P>", LineKind::ListClose, kUnchanged, kUnchanged, -1},
      {"ListCloseThenHeading", "</DL><H3", LineKind::Folder, kUnchanged, "", 1},
      {"ListOpenThenLink", "<DL><p><A HREF=\"u\">t</A>", LineKind::Link, "u", "t", 0},
      {"ListCloseThenLink", "</DL><p><A HREF=\"u\">t</A>", LineKind::Link, "u", "t", 0},
      {"OpenAndCloseOnOneLine", "<DL></DL>", LineKind::Ignored, kUnchanged, kUnchanged, 0},
      {"TwoListEnds", "</DL></DL>", LineKind::ListClose, kUnchanged, kUnchanged, -1},
      {"Link", "<DT><A HREF=\"http://a.example/\" ADD_DATE=\"1\">Title</A>", LineKind::Link,
       "http://a.example/", "Title", 0},
      {"Folder", "<DT><H3 FOLDED ADD_DATE=\"1\">Folder</H3>", LineKind::Folder, kUnchanged,
       "Folder", 1},
      {"LinkWithListEnd", "<DT><A HREF=\"u\" X=\"1\">T</A></DL>", LineKind::Link, "u", "T", 0},
      {"LinkWithFolder", "<A HREF=\"u\" X=\"1\">T</A><H3 FOLDED>F</H3>", LineKind::Link, "u", "T",
       0},
      {"FolderWithListEnd", "<DT><H3 FOLDED>F</H3></DL>", LineKind::Folder, kUnchanged, "F", 1},
      {"FirstOfTwoAnchors", "<A HREF=\"one\" X=\"\">1</A><A HREF=\"two\" X=\"\">2</A>",
       LineKind::Link, "one", "1", 0},
      {"FolderWithoutFolded", "<DT><H3 ADD_DATE=\"1\" LAST_MODIFIED=\"2\">F</H3>", LineKind::Folder,
       kUnchanged, "F", 1},
      {"FoldedNotFirst", "<H3  OBJECT_TYPE=\"LINK\" FOLDED>F</H3>", LineKind::Folder, kUnchanged,
       "F", 1},
      {"FolderBareHeading", "<DT><H3>F</H3>", LineKind::Folder, kUnchanged, "F", 1},
      {"FolderBracketInQuotedValue", "<H3 X=\"a>b\" Y='c>d'>F</H3>", LineKind::Folder, kUnchanged,
       "F", 1},
      {"FolderEmptyName", "<DT><H3 FOLDED></H3>", LineKind::Folder, kUnchanged, "", 1},
      {"FolderNoClosingBracket", "<DT><H3 FOLDED ADD_DATE=\"1\"", LineKind::Folder, kUnchanged, "",
       1},
      {"FolderNothingAfterBracket", "<DT><H3 FOLDED>", LineKind::Folder, kUnchanged, "", 1},
      {"FolderTagAtLineEnd", "<DT><H3", LineKind::Folder, kUnchanged, "", 1},
      {"NotAHeading", "<H30>x</H30><H3X>y</H3X><H4>z</H4>", LineKind::Ignored, kUnchanged,
       kUnchanged, 0},
      {"NotAnAnchor", "<ABBR HREF=\"u\">t</ABBR><AREA HREF=\"v\">", LineKind::Ignored, kUnchanged,
       kUnchanged, 0},
      // Tag and attribute names in any case.
      {"LowerCase", "<dt><a href=\"u\" x=\"1\">t</a>", LineKind::Link, "u", "t", 0},
      {"MixedCase", "<Dt><a HrEf=\"u\">t</A>", LineKind::Link, "u", "t", 0},
      {"LowerCaseFolder", "<dt><h3 add_date=\"1\">f</h3>", LineKind::Folder, kUnchanged, "f", 1},
      {"LowerCaseListOpen", "<dl><p>", LineKind::Ignored, kUnchanged, kUnchanged, 0},
      {"LowerCaseListClose", "</dl><p>", LineKind::ListClose, kUnchanged, kUnchanged, -1},
      // HREF anywhere among the attributes, read as an HTML parser reads them.
      {"AttributeBeforeHref", "<DT><A SUBSCRIBE=\"1\" ID=\"2\" HREF=\"u\">t</A>", LineKind::Link,
       "u", "t", 0},
      {"TwoBlanks", "<A  HREF=\"u\" X=\"1\">t</A>", LineKind::Link, "u", "t", 0},
      {"OtherBlanks", "<A\tHREF=\"u\"\f\r>t</A>", LineKind::Link, "u", "t", 0},
      {"BlanksAroundEquals", "<A HREF = \"u\" >t</A>", LineKind::Link, "u", "t", 0},
      {"SingleQuoted", "<A HREF='u \"v\"' X=1>t</A>", LineKind::Link, "u \"v\"", "t", 0},
      {"Unquoted", "<A HREF=http://x/?a=\"1\" ADD_DATE=\"7\">T</A>", LineKind::Link,
       "http://x/?a=\"1\"", "T", 0},
      {"UnquotedUpToBracket", "<A HREF=x>T</A>", LineKind::Link, "x", "T", 0},
      {"BracketInQuotedValues", "<A TITLE=\"a>b\" HREF=\"u>v\">t</A>", LineKind::Link, "u>v", "t",
       0},
      {"NameStartingWithEquals", "<A =HREF=\"x\" HREF=\"u\">t</A>", LineKind::Link, "u", "t", 0},
      {"FirstHrefCounts", "<A HREF=\"one\" href=\"two\">t</A>", LineKind::Link, "one", "t", 0},
      {"HrefWithoutValue", "<A HREF ID=\"x\">t</A>", LineKind::Link, "", "t", 0},
      {"HrefEqualsBracket", "<A HREF=>t</A>", LineKind::Link, "", "t", 0},
      {"EmptyHref", "<A HREF=\"\" ADD_DATE=\"5\">T</A>", LineKind::Link, "", "T", 0},
      {"AnchorWithoutHrefFirst", "<A NAME=\"HREF=x\">n</A><A HREF=\"u\">t</A>", LineKind::Link, "u",
       "t", 0},
      {"AnchorWithoutHrefOnly", "<DT><A NAME=\"top\">Top</A>", LineKind::Ignored, kUnchanged,
       kUnchanged, 0},
      {"AnchorWithoutHrefThenFolder", "<A NAME=\"x\"></A><H3>F</H3>", LineKind::Folder, kUnchanged,
       "F", 1},
      {"AnchorTagAtLineEnd", "<DT><A HREF=\"u\"", LineKind::Link, "u", "u", 0},
      {"UnclosedUrl", "<A HREF=\"http://x>T</A>", LineKind::Link, "http://x>T</A>",
       "http://x&gt;T&lt;/A&gt;", 0},
      {"UnclosedSingleQuotedUrl", "<A HREF='a\"<b>", LineKind::Link, "a\"<b>", "a\"&lt;b&gt;", 0},
      // A link line as browsers write it, in its variants: the same as any other reading.
      {"CommonShapeAnyCase", "    <dt><a hReF=\"u\" ADD_DATE=\"1544629792\">t</a>", LineKind::Link,
       "u", "t", 0},
      {"CommonShapeSecondHref", "<DT><A HREF=\"u\" HREF=\"v\" X=a>b>t</A>", LineKind::Link, "u",
       "b>t", 0},
      {"CommonShapeUnclosedUrl", "<DT><A HREF=\"http://x>T", LineKind::Link, "http://x>T",
       "http://x&gt;T", 0},
      {"CommonShapeNoTagEnd", "<DT><A HREF=\"u\" ICON=\"data:x\"", LineKind::Link, "u", "u", 0},
      {"CommonShapeTabInstead", "<DT><A\tHREF=\"u\">t</A>", LineKind::Link, "u", "t", 0},
      {"CommonShapeLookalikes", "<DT><A HREFX=\"a\" HREF=\"u\">t</A><DT><AB HREF=\"v\">",
       LineKind::Link, "u", "t", 0},
      {"CommonShapeDigitsInNames", "<DT><A HREF=\"u\" X1-Y_Z9=\"2\" LAST_MODIFIED=\"3\">t</A>",
       LineKind::Link, "u", "t", 0},
      // Attributes as browsers write them, far enough from the line's end to be read 16 bytes
      // at a time, and the lookalikes that must be read the general way.
      {"PlainAttributes",
       "<DT><A HREF=\"u\" ADD_DATE=\"1544629792\" ICON_URI=\"http://example.com/favicon.ico\" "
       "LAST_CHARSET=\"ISO-8859-1\">t</A>",
       LineKind::Link, "u", "t", 0},
      {"PlainAttributeBeforeHref",
       "<DT><A ID=\"rdf:#$wt5Aa1\" HREF=\"http://h.example/a/long/address\" X=\"1\">t</A>",
       LineKind::Link, "http://h.example/a/long/address", "t", 0},
      {"PlainValueHoldingBracket",
       "<DT><A HREF=\"u\" TITLE=\"a>b and some more words\" ADD_DATE=\"1544629792\">t</A>",
       LineKind::Link, "u", "t", 0},
      {"NamesOf15And16Bytes",
       "<DT><A HREF=\"u\" ABCDEFGHIJKLMNO=\"a>\" ABCDEFGHIJKLMNOP=\"b>\" X=\"long value c>\">t</A>",
       LineKind::Link, "u", "t", 0},
      {"NameNotAllLetters",
       "<DT><A HREF=\"u\" X-1=\"a>b\" \xC3\xA9T\xC3\xA9=\"c>d\" ADD_DATE=\"1544629792\">t</A>",
       LineKind::Link, "u", "t", 0},
      {"PlainNameUnquotedValue",
       "<DT><A HREF=\"u\" ADD_DATE=1544629792 LAST_MODIFIED=\"1544629792\">t</A>", LineKind::Link,
       "u", "t", 0},
      {"PlainNameEqualsThenBlank",
       "<DT><A HREF=\"u\" ADD_DATE= \"a>b\" LAST_MODIFIED=\"1544629792\">t</A>", LineKind::Link,
       "u", "t", 0},
      {"PlainNameEqualsEquals",
       "<DT><A HREF=\"u\" ADD_DATE==\"a>b\" LAST_MODIFIED=\"1544629792\">t</A>", LineKind::Link,
       "u", "b\" LAST_MODIFIED=\"1544629792\">t", 0},
      {"PlainValueOf16Bytes",
       "<DT><A HREF=\"u\" X=\"0123456789abcdef\" Y=\"a>b\" Z=\"long enough value\">t</A>",
       LineKind::Link, "u", "t", 0},
      {"BracketInPlainName", "<DT><A HREF=\"u\" X>Y=\"long value to reach the end\">t</A>",
       LineKind::Link, "u", "Y=\"long value to reach the end\">t", 0},
      {"NameStartingWithEqualsFar", "<DT><A HREF=\"u\" =\"a>b\" X=\"long enough value here\">t</A>",
       LineKind::Link, "u", "b\" X=\"long enough value here\">t", 0},
      {"PlainNameUnquotedBracket",
       "<DT><A HREF=\"u\" ADD_DATE=a>b\"c LAST=\"long enough value here\">t</A>", LineKind::Link,
       "u", "b\"c LAST=\"long enough value here\">t", 0},
      {"PlainValueNeverClosed", "<DT><A HREF=\"u\" ICON=\"data:image/png;base64,iVBORw0KGgo>t</A>",
       LineKind::Link, "u", "u", 0},
      // The title: the anchor's own text up to the next tag.
      {"NoAttributeAfterHref", "<DT><A HREF=\"http://s.example/\">Safari</A>", LineKind::Link,
       "http://s.example/", "Safari", 0},
      {"TextAfterClosingTag", "<A HREF=\"u\">t</A><DD>note", LineKind::Link, "u", "t", 0},
      {"TextAfterClosingTagOnly", "<A HREF=\"u\"></A> tail", LineKind::Link, "u", "u", 0},
      {"EmptyText", "<A HREF=\"http://e.example/a<b>\"></A>", LineKind::Link,
       "http://e.example/a<b>", "http://e.example/a&lt;b&gt;", 0},
      {"LessThanStartingNoTag", "<A HREF=\"u\">I <3 cats, 1 < 2 <</A>", LineKind::Link, "u",
       "I <3 cats, 1 < 2 <", 0},
      {"LessThanBeforeHighBytes", "<A HREF=\"u\"><\xE8\xAF\xA6\xE8\xA7\xA3>x</A>", LineKind::Link,
       "u", "<\xE8\xAF\xA6\xE8\xA7\xA3>x", 0},
      {"InnerMarkupEndsTitle", "<A HREF=\"u\">a <b>b</b></A>", LineKind::Link, "u", "a ", 0},
      {"CommentEndsTitle", "<A HREF=\"u\">a<!-- b --></A>", LineKind::Link, "u", "a", 0},
      {"ProcessingInstructionEndsTitle", "<A HREF=\"u\">a<?x?></A>", LineKind::Link, "u", "a", 0},
      {"FolderTitleStopsAtTag", "<H3>a <3 b<br>c</H3>", LineKind::Folder, kUnchanged, "a <3 b", 1},
      {"ReferencesAndHighBytes",
       "<A HREF=\"http://x/\xE6\x97\xA5?a=1&amp;b\" X=\"\">caf\xC3\xA9 &lt;&#160;</A>",
       LineKind::Link, "http://x/\xE6\x97\xA5?a=1&amp;b", "caf\xC3\xA9 &lt;&#160;", 0},
      {"LongTokens",
       "<A HREF=\"" + std::string(5000, 'u') + "\" X=\"\">" + std::string(5000, 't') + "</A>",
       LineKind::Link, std::string(5000, 'u'), std::string(5000, 't'), 0},
      {"ExactlyFieldSize",
       "<A HREF=\"" + std::string(511, 'u') + "\" X=\"\">" + std::string(511, 't') + "</A>",
       LineKind::Link, std::string(511, 'u'), std::string(511, 't'), 0},
  };
  return table;
}

// Each row is a test of its own, named after it: ClassifierTest/Table.Line/EmptyLine.
class Table : public testing::TestWithParam<Row> {};

// A row as GoogleTest names it in lists and failures.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

TEST_P(Table, Line) {
  const Row& row = GetParam();
  nestingDepth = 5;
  BookmarkEntry entry{kUnchanged, kUnchanged, -99};
  std::vector<char> line(row.line.begin(), row.line.end());
  line.push_back('\0');

  EXPECT_EQ(classifyLine(entry, line.data()), row.kind);
  EXPECT_EQ(entry.url, row.url);
  EXPECT_EQ(entry.title, row.title);
  EXPECT_EQ(nestingDepth, 5 + row.depthChange);
  bool recordsDepth = row.kind == LineKind::Link || row.kind == LineKind::Folder;
  EXPECT_EQ(entry.depth, recordsDepth ? nestingDepth : -99);
}

INSTANTIATE_TEST_SUITE_P(ClassifierTest, Table, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& row) { return row.param.name; });

TEST(ClassifierTest, WellFormedDepths) {
  const char* lines[] = {
      "<DL><p>",
      "<DT><A HREF=\"top\" X=\"\">top</A>",
      "<DT><H3 FOLDED>F</H3>",
      "<DL><p>",
      "<DT><A HREF=\"in\" X=\"\">in</A>",
      "<DT><H3 ADD_DATE=\"1\">G</H3>",
      "<DL><p>",
      "</DL><p>",
      "</DL><p>",
      "</DL><p>",
  };
  const int expected[] = {-1, 1, 2, -1, 2, 3, -1, -1, -1, -1};  // -1: no depth recorded
  nestingDepth = 1;
  BookmarkEntry entry;
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    SCOPED_TRACE(lines[i]);
    std::string line = lines[i];
    entry.depth = -1;
    classifyLine(entry, line.data());
    EXPECT_EQ(entry.depth, expected[i]);
  }
  EXPECT_EQ(nestingDepth, 0);
}

TEST(ClassifierTest, FolderKeepsEarlierUrl) {
  nestingDepth = 1;
  BookmarkEntry entry;
  std::string link = "<A HREF=\"kept\" X=\"\">L</A>";
  std::string folder = "<H3 FOLDED>F</H3>";
  classifyLine(entry, link.data());
  EXPECT_EQ(classifyLine(entry, folder.data()), LineKind::Folder);
  EXPECT_EQ(entry.url, "kept");
  EXPECT_EQ(entry.title, "F");
}

}  // namespace
