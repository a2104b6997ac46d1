// Cuts a byte stream into lines by the text-mode rules every platform gets alike: a CR LF pair
// or a lone LF ends a line, a lone CR is an ordinary byte, a byte 0x1A ends the input, and
// nothing else is translated.
//
// The file is read in chunks. A file longer than one chunk is read ahead on a thread of its
// own, which also finds the line ends of each chunk, into a few chunks in turn, while the caller
// works through the lines of the chunk before; the memory used stays the same whatever the size
// of the file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

class LineReader {
 public:
  // Half a megabyte: fewer reads cost the system less, and a read and the page buffer being
  // filled from it still fit together in a processor core's cache.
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
  // input and on a read error; failed() tells the two apart. Lines have no length limit: a
  // line that runs over from one chunk into the next is gathered apart.
  char* next(std::size_t* length);

  bool failed() const { return failed_; }

  // Whether a zero byte was among the bytes read so far. While none was, no line returned
  // holds one before its terminator.
  bool zeroSeen() const { return zeroSeen_; }

 private:
  struct Chunk;
  struct ReadAhead;

  // Ends `line` at `lineEnd` (its LF, or where it stood), drops a CR before it, and returns it.
  char* cutLine(char* line, char* lineEnd, std::size_t* length);

  std::unique_ptr<ReadAhead> ahead_;
  Chunk* chunk_ = nullptr;        // the chunk whose lines are being returned
  std::size_t nextLineFeed_ = 0;  // its first line end not yet reached
  char* begin_ = nullptr;         // its first byte not yet returned
  // The start of a line that runs over from the chunk before, or more than one.
  std::string carried_;
  bool carriedOut_ = false;  // the line last returned is carried_
  bool failed_ = false;
  bool zeroSeen_ = false;
};
