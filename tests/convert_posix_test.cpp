// The conversion loop over C streams that fail part way, long after the reading, classifying
// and writing have each gone on to a thread of their own: the loop must end with a failure,
// never hang, and never report a page that is not whole. (Streams that fail on demand need
// fopencookie, which only glibc has.)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include "convert.h"
#include "page_stream.h"

namespace {

// Several megabytes of bookmarks: more than a read and a buffer of the page each.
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

// A stream that reads `bytes` and then ends, or fails when `readFails`; or that writes `room`
// bytes and then fails.
struct Faulty {
  std::string bytes;
  bool readFails = false;
  std::size_t room = 0;
  std::size_t at = 0;
};

std::FILE* reading(Faulty& faulty) {
  cookie_io_functions_t functions{};
  functions.read = [](void* cookie, char* out, std::size_t size) -> ssize_t {
    auto& f = *static_cast<Faulty*>(cookie);
    if (f.at == f.bytes.size()) return f.readFails ? -1 : 0;
    std::size_t n = std::min(size, f.bytes.size() - f.at);
    f.bytes.copy(out, n, f.at);
    f.at += n;
    return static_cast<ssize_t>(n);
  };
  return fopencookie(&faulty, "rb", functions);
}

std::FILE* writing(Faulty& faulty) {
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
  bool converted = false;
  bool flushed = false;
  std::size_t written = 0;
};

// Converts from `in` to `out` on a thread of the test's own, and gives up the whole test
// program should that not end within a minute: a hang is the fault looked for.
Outcome convertWithin(Faulty& in, Faulty& out) {
  std::FILE* input = reading(in);
  std::FILE* output = writing(out);
  if (input == nullptr || output == nullptr) {
    ADD_FAILURE() << "no stream";
    return {};
  }
  auto run = std::async(std::launch::async, [&] {
    Outcome outcome;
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
  Outcome outcome = run.get();
  outcome.written = out.at;
  std::fclose(input);
  std::fclose(output);
  return outcome;
}

TEST(ConvertPosixTest, FailuresPartWay) {
  constexpr std::size_t kAll = std::size_t{1} << 30;
  const std::string bookmarks = manyBookmarks();
  struct Row {
    const char* name;
    std::size_t readable;  // bytes read before the input ends
    bool readFails;        // and then the read fails rather than ends
    std::size_t room;      // bytes written before a write fails
    bool converted;        // what convertLines returns
    bool flushed;          // what the page's flush returns
  } rows[] = {
      {"NothingFails", kAll, false, kAll, true, true},
      {"ReadFailsAtOnce", 0, true, kAll, false, true},
      {"ReadFailsInTheFirstRead", 100, true, kAll, false, true},
      {"ReadFailsAfterMegabytes", std::size_t{3} << 20, true, kAll, false, true},
      {"WriteFailsAtOnce", kAll, false, 0, true, false},
      {"WriteFailsAfterAMegabyte", kAll, false, std::size_t{1} << 20, true, false},
      {"WriteFailsAfterMegabytes", kAll, false, std::size_t{3} << 20, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Faulty in{bookmarks.substr(0, row.readable), row.readFails};
    Faulty out{{}, false, row.room};
    Outcome outcome = convertWithin(in, out);
    EXPECT_EQ(outcome.converted, row.converted);
    // A page whose conversion failed is never used, whatever its flush says.
    if (row.converted) {
      EXPECT_EQ(outcome.flushed, row.flushed);
    }
    if (row.flushed && row.converted) {
      // 200 folders of two lines, 60,000 links, 200 list ends and the trailer, each over 60
      // bytes: more than any row lets be written before its write fails.
      EXPECT_GT(outcome.written, std::size_t{60000} * 60);
    }
  }
}

}  // namespace
