// The decoding of bookmark lines: the decoders at their edges, the UTF-8 test, the label table,
// the META declarations and the code page map. Whole files through the library are in
// encoding_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "text_decoder.h"

namespace {

std::string decoded(Encoding encoding, const std::string& bytes) {
  std::string out(3 * bytes.size() + 1, '\0');
  char* end = decodeToUtf8(encoding, bytes, out.data());
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

TEST(TextDecoderTest, Decoders) {
  struct Row {
    const char* name;
    Encoding encoding;
    std::string bytes;
    std::string utf8;
  } rows[] = {
      {"Windows1252", Encoding::Windows1252, "caf\xE9 \xAE\xA4\x80\x81", "café ®¤€\xC2\x81"},
      {"MacRoman", Encoding::Macintosh, "Checking,\x8A", "Checking,ä"},
      {"Koi8R", Encoding::Koi8R, "\xF0\xD2\xC9\xD7\xC5\xD4", "Привет"},
      {"SingleByteHole", Encoding::Iso8859_3, "a\xA5z", "a\uFFFDz"},
      {"ShiftJis", Encoding::ShiftJis, "\x93\xFA\x96\x7B\x8C\xEA", "日本語"},
      {"ShiftJisBackslashTilde", Encoding::ShiftJis, "\\~", "\\~"},
      {"ShiftJisSecondByteIsBackslash", Encoding::ShiftJis, "\x83\x5C", "ソ"},
      {"ShiftJisNecRow13", Encoding::ShiftJis, "\x87\x40", "①"},
      {"ShiftJisHalfwidth", Encoding::ShiftJis, "\xB1", "ｱ"},
      {"ShiftJisUserDefined", Encoding::ShiftJis, "\xF0\x40", "\uE000"},
      {"ShiftJis0x80", Encoding::ShiftJis, "\x80", "\u0080"},
      {"ShiftJisBadSecondAsciiIsReadAgain", Encoding::ShiftJis, "\x81\x20<", "\uFFFD <"},
      {"ShiftJisBadSecondHighIsEaten", Encoding::ShiftJis, "\x81\xFDx", "\uFFFDx"},
      {"ShiftJisLeadAtEnd", Encoding::ShiftJis, "ab\x81", "ab\uFFFD"},
      {"ShiftJisNotALead", Encoding::ShiftJis, "\xA0\xFD", "\uFFFD\uFFFD"},
      {"EucJp", Encoding::EucJp, "\xC6\xFC\xCB\xDC\xB8\xEC", "日本語"},
      {"EucJpHalfwidth", Encoding::EucJp, "\x8E\xB1", "ｱ"},
      {"EucJpJis0212", Encoding::EucJp, "\x8F\xB0\xA1", "丂"},
      {"EucJpJis0212Cut", Encoding::EucJp, "\x8F\xB0", "\uFFFD"},
      {"EucJpBadSecond", Encoding::EucJp, "\xC6\x41", "\uFFFDA"},
      {"Gbk", Encoding::Gb18030, "\xD6\xD0\xCE\xC4", "中文"},
      {"GbkEuro", Encoding::Gb18030, "\x80", "€"},
      {"Gb18030FourBytes", Encoding::Gb18030, "\x81\x30\x81\x30", "\u0080"},
      {"Gb18030LastBmp", Encoding::Gb18030, "\x84\x31\xA4\x39", "\uFFFF"},
      {"Gb18030Supplementary", Encoding::Gb18030, "\x90\x30\x81\x30", "\U00010000"},
      {"Gb18030BadFourth", Encoding::Gb18030, "\x81\x30\x81x", "\uFFFD0亁"},
      {"Gb18030BadThird", Encoding::Gb18030, "\x81\x30x", "\uFFFD0x"},
      {"Gb18030Cut", Encoding::Gb18030, "\x81\x30\x81", "\uFFFD"},
      {"Big5", Encoding::Big5, "\xA4\xA4\xA4\xE5", "中文"},
      {"Big5TwoCodePoints", Encoding::Big5, "\x88\x62", "\u00CA\u0304"},
      {"Big5BadSecond", Encoding::Big5, "\xA4\x30", "\uFFFD0"},
      {"EucKr", Encoding::EucKr, "\xC7\xD1\xB1\xB9\xBE\xEE", "한국어"},
      {"EucKrBadSecond", Encoding::EucKr, "\xC7\x22", "\uFFFD\""},
      {"StopsAtZeroByte", Encoding::Windows1252, std::string("\xE9\0\xE9", 3), "é"},
      // ASCII goes eight bytes at a time: runs of every length around the characters.
      {"LongAsciiRunsSingleByte", Encoding::Windows1252,
       "https://example.com/\xE9t\xE9/x?q=1234567&y=abcdefghijklmnop\xE9",
       "https://example.com/été/x?q=1234567&y=abcdefghijklmnopé"},
      {"LongAsciiRunsPairs", Encoding::ShiftJis,
       "<DT><A HREF=\"http://x/\" ADD_DATE=\"12345678\">\x93\xFA\x96\x7B</A>abcdefgh\x83",
       "<DT><A HREF=\"http://x/\" ADD_DATE=\"12345678\">日本</A>abcdefgh\uFFFD"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(decoded(row.encoding, row.bytes), row.utf8);
  }
}

// ASCII between other characters is copied many bytes at a time: every length of run, with the
// other characters anywhere, decodes the same as byte by byte.
TEST(TextDecoderTest, AsciiRunsOfEveryLength) {
  struct Row {
    const char* name;
    Encoding encoding;
    std::string other;  // one character that is not ASCII, and what it decodes to
    std::string otherUtf8;
  } rows[] = {
      {"Windows1252", Encoding::Windows1252, "\xE9", "é"},
      {"ShiftJis", Encoding::ShiftJis, "\x93\xFA", "日"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (std::size_t before = 0; before <= 40; ++before) {
      for (std::size_t after = 0; after <= 40; after += 3) {
        std::string head(before, static_cast<char>('a' + before % 26));
        std::string tail(after, 'z');
        SCOPED_TRACE(std::to_string(before) + " before, " + std::to_string(after) + " after");
        EXPECT_EQ(decoded(row.encoding, head + row.other + tail + row.other + head),
                  head + row.otherUtf8 + tail + row.otherUtf8 + head);
      }
    }
  }
}

TEST(TextDecoderTest, ValidUtf8) {
  struct Row {
    const char* name;
    std::string bytes;
    bool valid;
  } rows[] = {
      {"Ascii", "plain <A HREF=\"x\">text</A> of some length", true},
      {"AllLengths", "é€日本\U0001F600", true},
      {"Latin1", "caf\xE9", false},
      {"Overlong", "\xC0\x80", false},
      {"OverlongThree", "\xE0\x80\x80", false},
      {"Surrogate", "\xED\xA0\x80", false},
      {"BeyondUnicode", "\xF4\x90\x80\x80", false},
      {"CutAtEnd", "abc\xE2\x82", false},
      {"LoneContinuation", "a\x80", false},
      {"OnlyUpToZeroByte", std::string("ok\0\xFF", 4), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(isValidUtf8(row.bytes), row.valid);
  }
}

// The check passes over ASCII many bytes at a time: a sequence that is or is not UTF-8 must be
// seen wherever it stands in a line of any length, among the blocks, in the last few bytes or
// across the end of a block.
TEST(TextDecoderTest, ValidUtf8AtEveryPlace) {
  struct Row {
    const char* name;
    std::string sequence;
    bool valid;
  } rows[] = {
      {"TwoBytes", "\xC3\xA9", true},
      {"FourBytes", "\xF0\x9F\x98\x80", true},
      {"Latin1", "\xE9", false},
      {"CutShort", "\xE2\x82", false},
  };
  for (const Row& row : rows) {
    for (std::size_t length = row.sequence.size(); length <= 150; ++length) {
      for (std::size_t at = 0; at + row.sequence.size() <= length; ++at) {
        std::string line(length, 'a');
        line.replace(at, row.sequence.size(), row.sequence);
        ASSERT_EQ(isValidUtf8(line), row.valid)
            << row.name << " at " << at << " in a line of " << length;
      }
    }
  }
}

TEST(TextDecoderTest, Labels) {
  struct Row {
    const char* label;
    std::optional<Encoding> encoding;
  } rows[] = {
      {"utf-8", Encoding::Utf8},
      {" Shift_JIS\t", Encoding::ShiftJis},
      {"SJIS", Encoding::ShiftJis},
      {"x-sjis", Encoding::ShiftJis},
      {"ISO-8859-1", Encoding::Windows1252},
      {"latin1", Encoding::Windows1252},
      {"GB2312", Encoding::Gb18030},
      {"big5-hkscs", Encoding::Big5},
      {"x-euc-jp", Encoding::EucJp},
      {"ks_c_5601-1987", Encoding::EucKr},
      {"X-MAC-SYSTEM", Encoding::Macintosh},
      {"x-mac-roman", Encoding::Macintosh},
      {"UTF-16LE", Encoding::Utf8},
      {"utf-16", Encoding::Utf8},
      {"x-user-defined", Encoding::Windows1252},
      {"iso-8859-8-i", Encoding::Iso8859_8},
      {"ISO-2022-JP", std::nullopt},
      {"hz-gb-2312", std::nullopt},
      {"utf8 ", Encoding::Utf8},
      {"utf 8", std::nullopt},
      {"", std::nullopt},
      {"a-label-far-too-long-for-any-encoding", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(encodingForLabel(row.label), row.encoding);
  }
}

TEST(TextDecoderTest, MetaDeclarations) {
  struct Row {
    const char* line;
    std::optional<Encoding> encoding;
  } rows[] = {
      {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">",
       Encoding::ShiftJis},
      {"<meta http-equiv=content-type content='text/html;charset = \"euc-kr\"'>", Encoding::EucKr},
      {"<META CONTENT=\"text/html; charset=big5\" HTTP-EQUIV=\"CONTENT-TYPE\">", Encoding::Big5},
      {"<meta charset=\"gbk\">", Encoding::Gb18030},
      {"<META CHARSET=EUC-JP />", Encoding::EucJp},
      {"<META CHARSET=EUC-JP/>", std::nullopt},  // the value runs to a blank or ">"
      {"<meta/charset=koi8-r>", Encoding::Koi8R},
      {"<META CHARSET = ' windows-1251 '>", Encoding::Windows1251},
      {"<!DOCTYPE x><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">",
       Encoding::Utf8},
      // CONTENT counts only with HTTP-EQUIV="Content-Type".
      {"<META CONTENT=\"text/html; charset=Shift_JIS\">", std::nullopt},
      {"<META HTTP-EQUIV=\"Refresh\" CONTENT=\"text/html; charset=Shift_JIS\">", std::nullopt},
      // An unknown label passes the tag over; the next one on the line counts.
      {"<META CHARSET=\"klingon\"><META CHARSET=\"big5\">", Encoding::Big5},
      {"<META CHARSET=\"klingon\" CONTENT=\"text/html; charset=big5\">", std::nullopt},
      // The first CHARSET or CONTENT that names a charset decides.
      {"<META CHARSET=\"big5\" CHARSET=\"gbk\">", Encoding::Big5},
      {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=gbk\" CHARSET=\"big5\">",
       Encoding::Gb18030},
      {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"charset\">", std::nullopt},
      {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"charsetx; charset=koi8-u\">", Encoding::Koi8U},
      {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"charset='big5\">", std::nullopt},
      {"<METAL CHARSET=\"big5\">", std::nullopt},
      {"<DT><A HREF=\"x\" LAST_CHARSET=\"Shift_JIS\">t</A>", std::nullopt},
      {"<META NAME=\"x\" CONTENT=\"<META CHARSET=big5>\">", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(declaredEncoding(row.line), row.encoding);
  }
}

TEST(TextDecoderTest, CodePages) {
  EXPECT_EQ(encodingForCodePage(932), Encoding::ShiftJis);
  EXPECT_EQ(encodingForCodePage(936), Encoding::Gb18030);
  EXPECT_EQ(encodingForCodePage(949), Encoding::EucKr);
  EXPECT_EQ(encodingForCodePage(950), Encoding::Big5);
  EXPECT_EQ(encodingForCodePage(874), Encoding::Windows874);
  EXPECT_EQ(encodingForCodePage(1251), Encoding::Windows1251);
  EXPECT_EQ(encodingForCodePage(1258), Encoding::Windows1258);
  EXPECT_EQ(encodingForCodePage(1252), Encoding::Windows1252);
  EXPECT_EQ(encodingForCodePage(65001), Encoding::Windows1252);
  EXPECT_EQ(encodingForCodePage(437), Encoding::Windows1252);
}

}  // namespace
