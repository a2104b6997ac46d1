// The page being written: a buffered sink over a C stream that turns every line end into CR LF
// and remembers whether any write failed, so that a full disk is noticed at the end.
//
// A page longer than one buffer is written on a thread of its own: each full buffer is handed
// to it while the next one fills, a few buffers in turn, so the memory used stays the same
// whatever the size of the page.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

class PageStream {
 public:
  // Half a megabyte, as the line reader's reads and for the same reason.
  static constexpr std::size_t kBufferSize = std::size_t{1} << 19;

  // Writes to `file` (opened in binary mode, nothing written to it yet, owned by the caller,
  // open until the stream is destroyed). The stream takes the C stream's own buffering away:
  // it would only copy the start of each of this stream's buffers and write that on its own.
  explicit PageStream(std::FILE* file);
  // Stops the writing thread; what it had not yet written is dropped (a page that is wanted is
  // flushed first).
  ~PageStream();
  PageStream(const PageStream&) = delete;
  PageStream& operator=(const PageStream&) = delete;

  // A page is written in many small pieces, so the common case, a piece that fits in the
  // buffer, is kept here where the compiler can inline it.
  void write(std::string_view text) {
    if (text.size() <= kBufferSize - used_) {
      std::memcpy(buffer_ + used_, text.data(), text.size());
      used_ += text.size();
    } else {
      writeOverflowing(text);
    }
  }
  void endLine() { write("\r\n"); }

  // Hands everything buffered to the C stream and flushes it. False when any write so far
  // failed.
  bool flush();

 private:
  struct WriteBehind;

  // Fills the buffer up with the start of `text`, writes it whole, and goes on with the rest.
  void writeOverflowing(std::string_view text);
  // Hands the filled part of the buffer on to be written and goes on with an empty buffer.
  void drain();

  std::FILE* file_;
  std::unique_ptr<WriteBehind> behind_;
  char* buffer_;  // the buffer being filled: kBufferSize bytes
  std::size_t used_ = 0;
};
