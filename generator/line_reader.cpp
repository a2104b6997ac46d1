// Line reading with text-mode rules done here rather than by the C runtime, so that Windows and
// Linux read the same file the same way.
#include "line_reader.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <thread>

#include "text_decoder.h"
#include "turns.h"

namespace {

constexpr char kEndOfFileByte = 0x1A;

// Reads go to a page boundary: the system copies whole pages into the buffer far faster than
// it copies them to an address inside a page.
constexpr std::size_t kPageSize = 4096;

// Room before each buffer's bytes for the unfinished line that the buffer before leaves, so
// that it and the new bytes lie together. A longer line is gathered apart (longLine_).
constexpr std::size_t kCarryRoom = 4 * kPageSize;

// Buffers in turn: the one being cut into lines, and two being read ahead.
constexpr std::size_t kBuffers = 3;

// Line ends are noted as 32-bit offsets into a read, so no read is larger than this.
constexpr std::size_t kLargestChunk = std::size_t{1} << 30;

// The line ends noted per buffer: those of a read of lines of 16 bytes on average. Should a
// read hold more, the rest are looked for as the lines are cut.
constexpr std::size_t kLineFeedRoom = std::size_t{1} << 15;

// Whether the processor has AVX2, which noteLineFeeds needs. Nearly every x86-64 processor of
// the last ten years has it; on the others the line ends are found with memchr.
bool canNoteLineFeeds() { return __builtin_cpu_supports("avx2") != 0; }

// Notes the offsets from `bytes` of the LFs among the bytes from `begin` to `end` in
// `lineFeeds`, after the `count` noted there before, as long as the room of `room` allows, and
// adds their number to `count`. False, with `count` telling nothing, when a zero byte or a 0x1A
// is among the bytes or the LFs are more than the room.
//
// It looks at 64 bytes at a time, as two 32-byte vectors, with a bit for each LF in one word:
// on a read of half a megabyte this is some three times faster than looking for each line end with
// memchr, which starts afresh for every line.
__attribute__((target("avx2"))) bool noteLineFeeds(const char* bytes, std::size_t begin,
                                                   std::size_t end, std::uint32_t* lineFeeds,
                                                   std::size_t room, std::size_t& count) {
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  const __m256i zero = _mm256_setzero_si256();
  const __m256i endOfFile = _mm256_set1_epi8(kEndOfFileByte);
  std::size_t at = begin;
  for (; end - at >= 64; at += 64) {
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 32));
    __m256i unusual = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(low, zero), _mm256_cmpeq_epi8(low, endOfFile)),
        _mm256_or_si256(_mm256_cmpeq_epi8(high, zero), _mm256_cmpeq_epi8(high, endOfFile)));
    if (_mm256_movemask_epi8(unusual) != 0) return false;
    auto lowBits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lineFeed)));
    auto highBits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lineFeed)));
    std::uint64_t bits = std::uint64_t{highBits} << 32 | lowBits;
    if (count + static_cast<std::size_t>(std::popcount(bits)) > room) return false;
    for (; bits != 0; bits &= bits - 1) {
      lineFeeds[count++] =
          static_cast<std::uint32_t>(at + static_cast<std::size_t>(std::countr_zero(bits)));
    }
  }
  for (; at < end; ++at) {
    char c = bytes[at];
    if (c == 0 || c == kEndOfFileByte) return false;
    if (c == '\n') {
      if (count == room) return false;
      lineFeeds[count++] = static_cast<std::uint32_t>(at);
    }
  }
  return true;
}

char* pageAligned(char* p) {
  auto address = reinterpret_cast<std::uintptr_t>(p);
  return p + (kPageSize - address % kPageSize) % kPageSize;
}

}  // namespace

// The buffers and the thread that fills them, in turn.
struct LineReader::ReadAhead {
  struct Buffer {
    std::unique_ptr<char[]> storage;
    char* bytes = nullptr;  // kCarryRoom into storage, on a page boundary
    std::size_t size = 0;   // bytes read into it
    bool last = false;      // nothing follows it: the end of the file, a 0x1A or a read error
    bool failed = false;    // a read error ended the input
    // Where its LFs are, from `bytes` on, found when it was read: all of them when
    // `allFound`, else as many as there is room for.
    std::unique_ptr<std::uint32_t[]> lineFeeds;
    std::size_t lineFeedCount = 0;
    bool allFound = false;
    bool holdsZero = false;  // a zero byte is among the bytes read
    // The bytes from after its first recorded LF up to its last are valid UTF-8, and so every
    // line between them.
    bool linesUtf8 = false;
    // When `decoded`, the lines between the recorded LFs decoded into UTF-8 on the reading
    // thread, one after another, each zero-terminated: line k (ended by LF k, k >= 1) starts
    // at decodedStarts[k] in decodedText and the next one at decodedStarts[k + 1].
    bool decoded = false;
    std::unique_ptr<char[]> decodedText;
    std::unique_ptr<std::uint32_t[]> decodedStarts;
  };

  ReadAhead(std::FILE* input, std::size_t chunkSize)
      : file(input),
        chunk(std::min(chunkSize, kLargestChunk)),
        lineFeedRoom(std::min(chunk, kLineFeedRoom)) {
    allocate(buffers[0]);
  }

  // The other buffers come with the reading thread: a file of one read needs neither.
  void allocate(Buffer& buffer) {
    buffer.storage.reset(new char[kPageSize + kCarryRoom + chunk + 1]);
    buffer.bytes = pageAligned(buffer.storage.get()) + kCarryRoom;
    buffer.lineFeeds.reset(new std::uint32_t[lineFeedRoom]);
  }

  ~ReadAhead() {
    turns.stop();
    if (reading.joinable()) reading.join();
  }

  // Reads the next chunk into `buffer`, stopping at a 0x1A.
  void fill(Buffer& buffer) {
    std::size_t got = std::fread(buffer.bytes, 1, chunk, file);
    // A short read is the end of the file or an error, and nothing more is read after it.
    buffer.last = got < chunk;
    buffer.failed = buffer.last && std::ferror(file) != 0;
    // Finding the line ends here, on the reading thread, leaves the lines to the other, and so
    // does checking the lines for UTF-8 (but for those of which the buffer holds a part, the
    // first and the last). The quick way does both in one go; a buffer it cannot settle is
    // looked at the plain way.
    bool checking = checkUtf8.load(std::memory_order_relaxed);
    buffer.decoded = false;
    if (quickLineEnds && noteLineEndsQuickly(buffer, got, checking)) {
      // Decoding costs more than classifying and laying out the lines, so this thread decodes
      // every other buffer and leaves the others to the thread that takes them: the two then
      // have about the same work.
      Encoding encoding = decodeFrom.load(std::memory_order_relaxed);
      if (encoding != Encoding::Utf8 && ++filledQuickly % 2 == 0) decodeLines(buffer, encoding);
      return;
    }
    noteLineEnds(buffer, got);
    std::size_t count = buffer.lineFeedCount;
    buffer.linesUtf8 = false;
    if (checking && count >= 2) {
      const char* from = buffer.bytes + buffer.lineFeeds[0] + 1;
      const char* to = buffer.bytes + buffer.lineFeeds[count - 1];
      buffer.linesUtf8 = allUtf8(from, to);
    }
  }

  // Cuts the `got` bytes read into `buffer` at a 0x1A, notes whether a zero byte is left among
  // them, and notes where their LFs are, as many as there is room for.
  void noteLineEnds(Buffer& buffer, std::size_t got) {
    if (void* stop = std::memchr(buffer.bytes, kEndOfFileByte, got)) {
      got = static_cast<std::size_t>(static_cast<char*>(stop) - buffer.bytes);
      buffer.last = true;
      buffer.failed = false;
    }
    buffer.size = got;
    // Zero bytes are all but unheard of in bookmark files: one look at the whole buffer spares
    // the lines of every one that has none a look of their own.
    buffer.holdsZero = std::memchr(buffer.bytes, 0, got) != nullptr;
    const char* at = buffer.bytes;
    const char* end = buffer.bytes + got;
    std::size_t count = 0;
    while (count < lineFeedRoom) {
      const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
      if (found == nullptr) break;
      at = static_cast<const char*>(found);
      buffer.lineFeeds[count++] = static_cast<std::uint32_t>(at - buffer.bytes);
      ++at;
    }
    buffer.lineFeedCount = count;
    buffer.allFound = count < lineFeedRoom;
  }

  // noteLineEnds, and the check of the lines for UTF-8 when `checking`, for a buffer without a
  // zero byte or a 0x1A whose LFs all fit in the room, as nearly every buffer of a bookmark
  // file is. False, with nothing settled, for any other. The buffer goes in pieces small
  // enough to stay in the processor's cache between finding their line ends and checking
  // their lines; each check runs from where the one before stopped up to the last LF found,
  // so that no character is cut in two.
  bool noteLineEndsQuickly(Buffer& buffer, std::size_t got, bool checking) {
    constexpr std::size_t kPiece = std::size_t{16} << 10;
    const char* bytes = buffer.bytes;
    const std::uint32_t* lineFeeds = buffer.lineFeeds.get();
    std::size_t count = 0;
    bool utf8 = true;
    const char* checkedTo = nullptr;  // where the check goes on, once the first LF is found
    for (std::size_t at = 0; at < got; at += kPiece) {
      std::size_t end = std::min(got, at + kPiece);
      if (!noteLineFeeds(bytes, at, end, buffer.lineFeeds.get(), lineFeedRoom, count)) {
        return false;
      }
      if (!checking || !utf8 || count == 0) continue;
      if (checkedTo == nullptr) checkedTo = bytes + lineFeeds[0] + 1;
      const char* to = bytes + lineFeeds[count - 1];
      if (checkedTo < to) {
        utf8 = allUtf8(checkedTo, to);
        checkedTo = to;
      }
    }
    buffer.size = got;
    buffer.holdsZero = false;
    buffer.lineFeedCount = count;
    buffer.allFound = true;
    buffer.linesUtf8 = checking && count >= 2 && utf8;
    return true;
  }

  // Decodes the lines of `buffer` between its recorded LFs from `encoding` (see Buffer). A
  // decoded character takes at most 3 bytes for every byte of it.
  void decodeLines(Buffer& buffer, Encoding encoding) {
    std::size_t count = buffer.lineFeedCount;
    if (count < 2) return;
    if (!buffer.decodedText) {
      buffer.decodedText.reset(new char[3 * chunk + lineFeedRoom]);
      buffer.decodedStarts.reset(new std::uint32_t[lineFeedRoom + 1]);
    }
    const std::uint32_t* lineFeeds = buffer.lineFeeds.get();
    char* const text = buffer.decodedText.get();
    char* out = text;
    for (std::size_t k = 1; k < count; ++k) {
      buffer.decodedStarts[k] = static_cast<std::uint32_t>(out - text);
      const char* line = buffer.bytes + lineFeeds[k - 1] + 1;
      const char* lineEnd = buffer.bytes + lineFeeds[k];
      if (lineEnd > line && lineEnd[-1] == '\r') --lineEnd;
      // A buffer whose line ends were noted quickly holds no zero byte.
      out = decodeZeroFreeToUtf8(encoding, {line, static_cast<std::size_t>(lineEnd - line)}, out);
      *out++ = '\0';
    }
    buffer.decodedStarts[count] = static_cast<std::uint32_t>(out - text);
    buffer.decoded = true;
  }

  // The reading thread: fills the buffers after the first in turn, until the input ends or the
  // reader goes.
  void readOn() {
    for (std::uint64_t n = 1; turns.awaitEmpty(n); ++n) {
      Buffer& buffer = buffers[n % kBuffers];
      fill(buffer);
      turns.filled(n);
      if (buffer.last) return;
    }
  }

  // The next buffer in turn, once it is filled; nullptr after the last one. The first is read
  // here; only an input longer than that one read gets the reading thread.
  Buffer* take() {
    if (lastTaken) return nullptr;
    Buffer* buffer = &buffers[taken % kBuffers];
    if (taken == 0) {
      fill(*buffer);
      if (!buffer->last) {
        for (std::size_t i = 1; i < kBuffers; ++i) allocate(buffers[i]);
        reading = std::thread(&ReadAhead::readOn, this);
      }
    } else {
      turns.awaitFull(taken);
    }
    ++taken;
    lastTaken = buffer->last;
    failedTaken = buffer->failed;
    return buffer;
  }

  // Gives back the oldest buffer taken, to be filled again.
  void giveBack() { turns.emptied(returned++); }

  std::FILE* file;
  std::size_t chunk;
  std::size_t lineFeedRoom;
  const bool quickLineEnds = canNoteLineFeeds();
  std::atomic<bool> checkUtf8{false};  // set once by the other thread; read by fill()
  // The encoding fill() decodes the lines from, once the other thread has set it; UTF-8 for
  // none.
  std::atomic<Encoding> decodeFrom{Encoding::Utf8};
  std::uint64_t filledQuickly = 0;  // buffers filled since, whose line ends were noted quickly
  Buffer buffers[kBuffers];
  Turns turns{kBuffers};
  std::uint64_t taken = 0;
  std::uint64_t returned = 0;
  bool lastTaken = false;    // the last buffer is taken
  bool failedTaken = false;  // and a read error ended it
  std::thread reading;
};

LineReader::LineReader(std::FILE* file, std::size_t chunkSize)
    : ahead_(std::make_unique<ReadAhead>(file, chunkSize == 0 ? 1 : chunkSize)) {}

LineReader::~LineReader() = default;

char* LineReader::nextAfterFill(std::size_t* length) {
  for (;;) {
    ReadAhead::Buffer* buffer = ahead_->take();
    if (buffer == nullptr) return lastLine(length);
    if (buffer->holdsZero) zeroSeen_ = true;
    linesUtf8_ = buffer->linesUtf8;
    lineUtf8_ = false;
    char* bytes = buffer->bytes;
    char* bytesEnd = bytes + buffer->size;
    lineFeedBase_ = bytes;
    nextLineFeed_ = buffer->lineFeeds.get();
    lineFeedsEnd_ = nextLineFeed_ + buffer->lineFeedCount;
    searchOn_ = !buffer->allFound;
    // The first line of the buffer is not among the decoded ones; its LF is taken below, and
    // the decoded lines then go in step with the LFs.
    if (buffer->decoded) {
      decodedText_ = buffer->decodedText.get();
      nextDecodedStart_ = buffer->decodedStarts.get() + 1;
    } else {
      nextDecodedStart_ = nullptr;
    }
    char* lineFeed = nullptr;
    if (nextLineFeed_ != lineFeedsEnd_) {
      lineFeed = bytes + *nextLineFeed_++;
    } else if (searchOn_) {
      lineFeed = static_cast<char*>(std::memchr(bytes, '\n', buffer->size));
    }
    auto carry = static_cast<std::size_t>(end_ - begin_);
    if (!inLongLine_ && carry <= kCarryRoom) {
      // The unfinished line moves into the room before the new bytes.
      std::memcpy(bytes - carry, begin_, carry);
      if (holding_) ahead_->giveBack();
      holding_ = true;
      begin_ = bytes - carry;
      end_ = bytesEnd;
      if (lineFeed != nullptr) return cutLine(lineFeed, length);
      continue;
    }
    if (!inLongLine_) {
      longLine_.assign(begin_, carry);
      inLongLine_ = true;
      if (holding_) ahead_->giveBack();
      holding_ = false;
    }
    begin_ = end_ = noBytes_;
    if (lineFeed == nullptr) {
      longLine_.append(bytes, buffer->size);
      ahead_->giveBack();
      continue;
    }
    // The long line ends in this buffer, whose other lines are read from it as usual.
    longLine_.append(bytes, static_cast<std::size_t>(lineFeed - bytes));
    inLongLine_ = false;
    holding_ = true;
    begin_ = lineFeed + 1;
    end_ = bytesEnd;
    if (!longLine_.empty() && longLine_.back() == '\r') longLine_.pop_back();
    *length = longLine_.size();
    return longLine_.data();
  }
}

void LineReader::checkUtf8Ahead() { ahead_->checkUtf8.store(true, std::memory_order_relaxed); }

void LineReader::decodeAhead(Encoding encoding) {
  ahead_->decodeFrom.store(encoding, std::memory_order_relaxed);
}

char* LineReader::lastLine(std::size_t* length) {
  lineUtf8_ = false;
  failed_ = ahead_->failedTaken;
  // A last line without a line end. A CR at its end is an ordinary byte: no LF follows it.
  char* line = nullptr;
  if (inLongLine_) {
    inLongLine_ = false;
    *length = longLine_.size();
    line = longLine_.data();
  } else if (begin_ != end_) {
    *end_ = '\0';
    *length = static_cast<std::size_t>(end_ - begin_);
    line = begin_;
  }
  begin_ = end_ = noBytes_;
  return failed_ ? nullptr : line;
}
