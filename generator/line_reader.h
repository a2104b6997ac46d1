// Cuts a byte stream into lines by the text-mode rules every platform gets alike: a CR LF pair
// or a lone LF ends a line, a lone CR is an ordinary byte, a byte 0x1A ends the input, and
// nothing else is translated.
//
// A file longer than one read is read ahead on a thread of its own, into a few buffers of one
// read each, while the caller works through the lines of the buffer before; the memory used
// stays the same whatever the size of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "encoding.h"

class LineReader {
 public:
  // Half a megabyte: a read and the page buffer being filled from it fit together in the
  // megabyte of cache a processor core commonly has to itself. A 200 MB export converts about a
  // tenth faster than with reads of a megabyte.
  static constexpr std::size_t kDefaultChunk = std::size_t{1} << 19;

  // Reads from `file` (opened in binary mode, owned by the caller, open until the reader is
  // destroyed) `chunkSize` bytes at a time.
  explicit LineReader(std::FILE* file, std::size_t chunkSize = kDefaultChunk);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line without its line end, zero-terminated in a writable buffer that stays valid
  // until the next call, its length in `length`. A zero byte inside the line is kept (and so
  // ends the line for anything that reads it as a C string). Returns nullptr at the end of the
  // input and on a read error; failed() tells the two apart. Lines have no length limit: the
  // buffer grows with the longest line and never with the size of the input.
  char* next(std::size_t* length) {
    // Almost every line lies whole in the bytes already read, its end already found.
    if (nextLineFeed_ != lineFeedsEnd_) {
      lineUtf8_ = linesUtf8_;
      if (nextDecodedStart_ != nullptr) return nextDecoded(length);
      return cutLine(lineFeedBase_ + *nextLineFeed_++, length);
    }
    lineUtf8_ = false;
    lineDecoded_ = false;
    if (searchOn_) {
      if (void* found = std::memchr(begin_, '\n', static_cast<std::size_t>(end_ - begin_))) {
        return cutLine(static_cast<char*>(found), length);
      }
    }
    return nextAfterFill(length);
  }

  bool failed() const { return failed_; }

  // Whether a zero byte was among the bytes read so far. While none was, no line returned
  // holds one before its terminator.
  bool zeroSeen() const { return zeroSeen_; }

  // From now on the reading thread also checks whether the lines of each buffer it reads are
  // UTF-8, for lineIsUtf8. A conversion asks for it once it knows it checks every line.
  void checkUtf8Ahead();

  // Whether the line last returned is known to be valid UTF-8, checked on the reading thread
  // (the first and last lines of each read, and lines read before checkUtf8Ahead, are not).
  // False tells nothing.
  bool lineIsUtf8() const { return lineUtf8_; }

  // From now on the reading thread also decodes the lines of some of the buffers it reads from
  // `encoding` into UTF-8, as decodeToUtf8 does, for next() to return instead of the bytes
  // read (see lineIsDecoded); the caller decodes the others. A conversion asks for it once it
  // knows the file's encoding.
  void decodeAhead(Encoding encoding);

  // Whether the line last returned is the decoded text of the line read (see decodeAhead),
  // rather than the bytes read.
  bool lineIsDecoded() const { return lineDecoded_; }

 private:
  struct ReadAhead;

  // Ends the line that starts at begin_ at the LF at `lineFeed`.
  char* cutLine(char* lineFeed, std::size_t* length) {
    char* line = begin_;
    char* lineEnd = lineFeed;
    // The CR of a CR LF pair belongs to the line end; the reader keeps a pair together even
    // when it arrived split over two reads, since the partial line is carried over whole.
    if (lineEnd > line && lineEnd[-1] == '\r') --lineEnd;
    *lineEnd = '\0';
    *length = static_cast<std::size_t>(lineEnd - line);
    begin_ = lineFeed + 1;
    return line;
  }

  // next() for a line decoded on the reading thread: passes over the bytes read and returns
  // the decoded text instead.
  char* nextDecoded(std::size_t* length) {
    ++nextLineFeed_;
    begin_ = lineFeedBase_ + nextLineFeed_[-1] + 1;
    std::uint32_t start = *nextDecodedStart_++;
    *length = *nextDecodedStart_ - start - 1;
    lineDecoded_ = true;
    return decodedText_ + start;
  }

  // next() for a line that is not yet read whole: reads on until it is, or the input ends.
  char* nextAfterFill(std::size_t* length);
  // The unfinished line, the last of the input, or nullptr when there is none or a read failed.
  char* lastLine(std::size_t* length);

  std::unique_ptr<ReadAhead> ahead_;
  // A line longer than the room for carrying it over is gathered here; it also holds the last
  // line of the input when that one is so long.
  std::string longLine_;
  bool inLongLine_ = false;  // the unfinished line is longLine_, and no buffer is held
  bool holding_ = false;     // begin_ and end_ lie in a buffer taken and not yet given back
  char noBytes_[1] = {};     // stands for a buffer before the first read
  char* begin_ = noBytes_;   // first unread byte of the buffer in hand
  char* end_ = noBytes_;     // one past its last byte read; a spare byte always follows it
  // The LFs of the buffer in hand not yet reached, as offsets from lineFeedBase_; when
  // searchOn_, more may follow the last of them.
  char* lineFeedBase_ = noBytes_;
  const std::uint32_t* nextLineFeed_ = nullptr;
  const std::uint32_t* lineFeedsEnd_ = nullptr;
  bool searchOn_ = false;
  bool failed_ = false;
  bool zeroSeen_ = false;
  bool linesUtf8_ = false;  // the lines between the recorded LFs are valid UTF-8
  bool lineUtf8_ = false;   // the line last returned is one of them
  // The decoded lines of the buffer in hand, when it has them: where each starts, in step with
  // nextLineFeed_, in decodedText_.
  const std::uint32_t* nextDecodedStart_ = nullptr;
  char* decodedText_ = nullptr;
  bool lineDecoded_ = false;  // the line last returned is decoded text
};
