// Line reading with text-mode rules done here rather than by the C runtime, so that Windows and
// Linux read the same file the same way.
#include "line_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "turns.h"

namespace {

constexpr char kEndOfFileByte = 0x1A;

// Chunks in turn: the one being cut into lines, and two being read ahead.
constexpr std::size_t kChunks = 3;

// Line ends are noted as 32-bit offsets into a chunk, so no chunk is larger than this.
constexpr std::size_t kLargestChunk = std::size_t{1} << 30;

}  // namespace

// One read of the file, with what the reading thread found in it.
struct LineReader::Chunk {
  std::unique_ptr<char[]> bytes;  // the bytes read, and a spare byte after them
  std::size_t size = 0;
  std::vector<std::uint32_t> lineFeeds;  // where its LFs are
  bool last = false;       // nothing follows it: the end of the file, a 0x1A or a read error
  bool failed = false;     // a read error ended the input
  bool holdsZero = false;  // a zero byte is among the bytes
};

// The chunks and the thread that fills them, in turn.
struct LineReader::ReadAhead {
  ReadAhead(std::FILE* input, std::size_t chunkSize)
      : file(input), chunk(std::clamp<std::size_t>(chunkSize, 1, kLargestChunk)) {
    chunks[0].bytes = std::make_unique<char[]>(chunk + 1);
  }

  ~ReadAhead() {
    turns.stop();
    if (reading.joinable()) reading.join();
  }

  // Reads the next chunk of the file into `into`, up to a 0x1A, and finds its line ends.
  void fill(Chunk& into) {
    std::size_t got = std::fread(into.bytes.get(), 1, chunk, file);
    // A short read is the end of the file or an error, and nothing more is read after it.
    into.last = got < chunk;
    into.failed = into.last && std::ferror(file) != 0;
    const char* bytes = into.bytes.get();
    if (const void* stop = std::memchr(bytes, kEndOfFileByte, got)) {
      got = static_cast<std::size_t>(static_cast<const char*>(stop) - bytes);
      into.last = true;
      into.failed = false;
    }
    into.size = got;
    // Zero bytes are all but unheard of in bookmark files: one look at each chunk spares the
    // lines of every file that has none a look of their own.
    into.holdsZero = std::memchr(bytes, 0, got) != nullptr;
    into.lineFeeds.clear();
    const char* end = bytes + got;
    for (const char* at = bytes;; ++at) {
      at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
      if (at == nullptr) break;
      into.lineFeeds.push_back(static_cast<std::uint32_t>(at - bytes));
    }
  }

  // The reading thread: fills the chunks after the first in turn, until the input ends or the
  // reader goes.
  void readOn() {
    for (std::uint64_t n = 1; turns.awaitEmpty(n); ++n) {
      Chunk& into = chunks[n % kChunks];
      try {
        fill(into);
      } catch (...) {
        // Out of memory for the line ends of a chunk: the input ends there, as at a read error.
        into.last = into.failed = true;
      }
      turns.filled(n);
      if (into.last) return;
    }
  }

  // The next chunk in turn, once it is filled, and gives back the one taken before; nullptr
  // after the last one. The first is read here: only a file longer than that one read gets the
  // reading thread.
  Chunk* take() {
    if (taken > 0) {
      if (chunks[(taken - 1) % kChunks].last) return nullptr;
      turns.emptied(taken - 1);
    }
    Chunk& next = chunks[taken % kChunks];
    if (taken == 0) {
      fill(next);
      if (!next.last) {
        for (std::size_t i = 1; i < kChunks; ++i)
          chunks[i].bytes = std::make_unique<char[]>(chunk + 1);
        reading = std::thread(&ReadAhead::readOn, this);
      }
    } else {
      turns.awaitFull(taken);
    }
    ++taken;
    return &next;
  }

  std::FILE* file;
  std::size_t chunk;
  Chunk chunks[kChunks];
  Turns turns{kChunks};
  std::uint64_t taken = 0;
  std::thread reading;
};

LineReader::LineReader(std::FILE* file, std::size_t chunkSize)
    : ahead_(std::make_unique<ReadAhead>(file, chunkSize)) {}

LineReader::~LineReader() = default;

char* LineReader::next(std::size_t* length) {
  // A gathered line returned last time is done with now.
  if (carriedOut_) {
    carried_.clear();
    carriedOut_ = false;
  }
  for (;;) {
    if (chunk_ != nullptr && nextLineFeed_ < chunk_->lineFeeds.size()) {
      char* lineFeed = chunk_->bytes.get() + chunk_->lineFeeds[nextLineFeed_++];
      char* line = begin_;
      begin_ = lineFeed + 1;
      if (carried_.empty()) return cutLine(line, lineFeed, length);
      // The line started in a chunk before this one: its start and its end go together.
      carried_.append(line, lineFeed);
      carried_.push_back('\0');  // the place of the LF, so that a CR before it is found
      carriedOut_ = true;
      return cutLine(carried_.data(), carried_.data() + carried_.size() - 1, length);
    }
    // The rest of the chunk is the start of a line that goes on in the next one.
    if (chunk_ != nullptr) {
      carried_.append(begin_, chunk_->bytes.get() + chunk_->size);
      if (chunk_->last) break;
    }
    chunk_ = ahead_->take();
    if (chunk_ == nullptr) break;
    nextLineFeed_ = 0;
    begin_ = chunk_->bytes.get();
    if (chunk_->holdsZero) zeroSeen_ = true;
    failed_ = chunk_->failed;
  }
  // The last line, without a line end: a CR at its end is an ordinary byte, as no LF follows.
  chunk_ = nullptr;
  if (failed_ || carried_.empty()) return nullptr;
  carriedOut_ = true;
  *length = carried_.size();
  return carried_.data();
}

char* LineReader::cutLine(char* line, char* lineEnd, std::size_t* length) {
  if (lineEnd > line && lineEnd[-1] == '\r') --lineEnd;
  *lineEnd = '\0';
  *length = static_cast<std::size_t>(lineEnd - line);
  return line;
}
