// The conversion loop over C streams that fail part way, long after the reading, classifying
// and writing have each gone on to a thread of their own: the loop must end with a failure,
// never hang, and never report a page that is not whole. (Streams that fail on demand need
// fopencookie, which only glibc has.)
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include "convert.h"
#include "page_stream.h"

namespace {

// Several megabytes of bookmarks: more than a read, a buffer of records and a buffer of the
// page each.
std::string manyBookmarks() {
  std::string bookmarks = "<DL><p>\n";
  for (int folder = 0; folder < 200; ++folder) {
    bookmarks += "<DT><H3 ADD_DATE=\"1\">Folder " + std::to_string(folder) + "</H3>\n<DL><p>\n";
    for (int link = 0; link < 300; ++link) {
      bookmarks += "    <DT><A HREF=\"https://example.com/" + std::to_string(folder) + "/" +
                   std::to_string(link) + "\" ADD_DATE=\"1666281055\">A link title</A>\n";
    }
    bookmarks += "</DL><p>\n";
  }
  return bookmarks + "</DL><p>\n";
}

// A stream that reads `bytes` and then fails, or writes `room` bytes and then fails.
struct Faulty {
  std::string bytes;
  std::size_t at = 0;
  std::size_t room = 0;
};

std::FILE* failingReader(Faulty& faulty) {
  cookie_io_functions_t functions{};
  functions.read = [](void* cookie, char* out, std::size_t size) -> ssize_t {
    auto& f = *static_cast<Faulty*>(cookie);
    if (f.at == f.bytes.size()) return -1;
    std::size_t n = std::min(size, f.bytes.size() - f.at);
    f.bytes.copy(out, n, f.at);
    f.at += n;
    return static_cast<ssize_t>(n);
  };
  return fopencookie(&faulty, "rb", functions);
}

std::FILE* failingWriter(Faulty& faulty) {
  cookie_io_functions_t functions{};
  functions.write = [](void* cookie, const char*, std::size_t size) -> ssize_t {
    auto& f = *static_cast<Faulty*>(cookie);
    if (f.at + size > f.room) return 0;  // a write error, as fopencookie has it
    f.at += size;
    return static_cast<ssize_t>(size);
  };
  return fopencookie(&faulty, "wb", functions);
}

struct Outcome {
  bool converted;
  bool flushed;
};

// Converts from `input` to `output` on a thread of the test's own, and gives up the whole test
// program should that not end within a minute: a hang is the fault looked for.
Outcome convertWithin(std::FILE* input, std::FILE* output) {
  auto run = std::async(std::launch::async, [&] {
    Outcome outcome{};
    {
      PageStream page(output);
      LineReader reader(input);
      outcome.converted = convertLines(reader, page, Encoding::Windows1252);
      outcome.flushed = page.flush();
    }
    return outcome;
  });
  if (run.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
    ADD_FAILURE() << "the conversion did not end";
    std::_Exit(1);
  }
  return run.get();
}

TEST(ConvertPosixTest, ReadErrorPartWayFailsTheConversion) {
  for (std::size_t readable : {std::size_t{0}, std::size_t{100}, std::size_t{3} << 20}) {
    SCOPED_TRACE("bytes read before the error: " + std::to_string(readable));
    Faulty in{manyBookmarks().substr(0, readable)};
    Faulty out{{}, 0, std::size_t{1} << 30};
    std::FILE* input = failingReader(in);
    std::FILE* output = failingWriter(out);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    Outcome outcome = convertWithin(input, output);
    EXPECT_FALSE(outcome.converted);
    std::fclose(input);
    std::fclose(output);
  }
}

TEST(ConvertPosixTest, WriteErrorPartWayFailsTheFlush) {
  for (std::size_t room : {std::size_t{0}, std::size_t{1} << 20, std::size_t{3} << 20}) {
    SCOPED_TRACE("bytes written before the error: " + std::to_string(room));
    std::string bookmarks = manyBookmarks();
    std::FILE* input = fmemopen(bookmarks.data(), bookmarks.size(), "rb");
    Faulty out{{}, 0, room};
    std::FILE* output = failingWriter(out);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    Outcome outcome = convertWithin(input, output);
    EXPECT_TRUE(outcome.converted);
    EXPECT_FALSE(outcome.flushed);
    std::fclose(input);
    std::fclose(output);
  }
}

TEST(ConvertPosixTest, WholePageWrittenWhenNothingFails) {
  std::string bookmarks = manyBookmarks();
  std::FILE* input = fmemopen(bookmarks.data(), bookmarks.size(), "rb");
  Faulty out{{}, 0, std::size_t{1} << 30};
  std::FILE* output = failingWriter(out);
  ASSERT_NE(input, nullptr);
  ASSERT_NE(output, nullptr);
  Outcome outcome = convertWithin(input, output);
  EXPECT_TRUE(outcome.converted);
  EXPECT_TRUE(outcome.flushed);
  // 200 folders of two lines, 60,000 links, 200 list ends and the trailer, each over 60 bytes.
  EXPECT_GT(out.at, std::size_t{60000} * 60);
  std::fclose(input);
  std::fclose(output);
}

}  // namespace
