// The line reader: text-mode rules, and the same lines whatever the size of the reads.
#include "line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::TempDir;

struct Read {
  std::vector<std::string> lines;
  bool failed = false;
};

Read readAll(std::FILE* file, std::size_t chunk) {
  LineReader reader(file, chunk);
  Read result;
  std::size_t length = 0;
  while (const char* line = reader.next(&length)) result.lines.emplace_back(line, length);
  result.failed = reader.failed();
  return result;
}

// Reads the file at `path` in reads of `chunk` bytes and checks that it gives `expected`.
void expectReadAs(const std::string& path, std::size_t chunk,
                  const std::vector<std::string>& expected) {
  SCOPED_TRACE("read size " + std::to_string(chunk));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  Read read = readAll(file, chunk);
  std::fclose(file);
  EXPECT_FALSE(read.failed);
  EXPECT_EQ(read.lines, expected);
}

// Reads `bytes` through every read size from 1 to a little over the input and checks that each
// gives `expected`.
void expectLines(const std::string& bytes, const std::vector<std::string>& expected) {
  TempDir dir;
  std::string path = dir.file("input");
  testing_support::writeFile(path, bytes);
  for (std::size_t chunk = 1; chunk <= bytes.size() + 2; ++chunk) {
    expectReadAs(path, chunk, expected);
    if (testing::Test::HasFailure()) return;
  }
}

TEST(LineReaderTest, LineEnds) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"Empty", "", {}},
      {"LF", "a\nbc\n", {"a", "bc"}},
      {"CRLF", "a\r\nbc\r\n", {"a", "bc"}},
      {"Mixed", "a\r\nb\nc\r\n", {"a", "b", "c"}},
      {"EmptyLines", "\n\r\n\n", {"", "", ""}},
      {"LastLineWithoutEnd", "a\nlast", {"a", "last"}},
      {"LoneCRIsOrdinary", "a\rb\r\nc\r", {"a\rb", "c\r"}},
      {"CRCRLF", "a\r\r\n", {"a\r"}},
      {"EndOfFileByte",
       "a\nb\x1A"
       "c\nd\n",
       {"a", "b"}},
      {"EndOfFileByteAtLineStart",
       "a\n\x1A"
       "b\n",
       {"a"}},
      {"EndOfFileByteAfterCR", "a\r\x1A\n", {"a\r"}},
      {"ZeroByteKept", std::string("a\0b\nc\n", 6), {std::string("a\0b", 3), "c"}},
      {"HighBytes", "\xC3\xA9\xFF\n", {"\xC3\xA9\xFF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectLines(c.bytes, c.lines);
  }
}

TEST(LineReaderTest, LongLinesWhole) {
  std::string l1023(1023, 'x'), l1024(1024, 'y'), l5000(5000, 'z');
  std::string bytes = l1023 + "\r\n" + l1024 + "\n" + l5000 + "\r\n" + "end";
  TempDir dir;
  std::string path = dir.file("input");
  testing_support::writeFile(path, bytes);
  for (std::size_t chunk :
       {std::size_t{1}, std::size_t{7}, std::size_t{1024}, LineReader::kDefaultChunk}) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    Read read = readAll(file, chunk);
    std::fclose(file);
    EXPECT_EQ(read.lines, (std::vector<std::string>{l1023, l1024, l5000, "end"}));
  }
}

// The lines that the text-mode rules make of `bytes`, cut the plain way: the input ends at a
// 0x1A, a LF ends a line and takes a CR before it along.
std::vector<std::string> plainLines(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lineFeed; (lineFeed = text.find('\n', start)) != std::string::npos;
       start = lineFeed + 1) {
    std::size_t end = lineFeed > start && text[lineFeed - 1] == '\r' ? lineFeed - 1 : lineFeed;
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A read is looked at 64 bytes at a time where it can be; line ends, zero bytes and a 0x1A are
// found wherever they stand in it, and a read with more lines than the reader notes ahead is
// still cut into every one of them.
TEST(LineReaderTest, LinesWhereverTheyStandInARead) {
  std::string lengths;  // lines of every length from 0 to 150, LF and CR LF ends in turn
  for (std::size_t n = 0; n <= 150; ++n) {
    lengths += std::string(n, static_cast<char>('a' + n % 26)) + (n % 2 == 0 ? "\n" : "\r\n");
  }
  std::string zeros = lengths;
  for (std::size_t at : {std::size_t{5}, std::size_t{63}, std::size_t{64}, std::size_t{700}}) {
    zeros[at] = '\0';
  }
  std::string shortLines;
  for (int i = 0; i < 70000; ++i) shortLines += i % 3 == 0 ? "ab\r\n" : "c\n";
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"EveryLength", lengths},
      {"ZeroBytes", zeros},
      {"EndOfFileByteInTheFirstVector", lengths.substr(0, 40) + "\x1A" + lengths},
      {"EndOfFileByteFarIn", lengths.substr(0, 3001) + "\x1A" + lengths},
      {"MoreLinesThanNotedAhead", shortLines},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file(c.name);
    testing_support::writeFile(path, c.bytes);
    std::vector<std::string> expected = plainLines(c.bytes);
    ASSERT_FALSE(expected.empty());
    for (std::size_t chunk : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                              std::size_t{1000}, LineReader::kDefaultChunk}) {
      expectReadAs(path, chunk, expected);
    }
  }
}

}  // namespace
