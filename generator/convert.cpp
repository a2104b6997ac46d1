// The conversion loop, with the tree lines written on a thread of their own.
#include "convert.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "classifier.h"
#include "page_writer.h"
#include "text_decoder.h"
#include "turns.h"

namespace {

// Takes the records of the classified lines and writes their tree lines to the page, in order.
// The records are gathered in a few buffers in turn; once the first is full, a thread of its
// own writes the tree lines of each full buffer while the next one fills, so that reading and
// classifying the lines and writing the page share the machine's cores. Whatever the size of
// the file, the buffers stay the same, but for one record longer than a buffer, which gets a
// buffer that holds it.
class TreeWriter {
 public:
  // The other buffers come with the thread: a file of few records needs neither.
  explicit TreeWriter(PageStream& page) : page_(page) {
    buffers_[0].bytes.reset(new char[kBufferSize]);
  }

  // Stops the thread; the tree lines of records not yet written are dropped.
  ~TreeWriter() {
    turns_.stop();
    if (writing_.joinable()) writing_.join();
  }

  TreeWriter(const TreeWriter&) = delete;
  TreeWriter& operator=(const TreeWriter&) = delete;

  // Adds the record of a link, a folder or a list end, copying its texts.
  void add(LineKind kind, const LineFinds& finds) {
    std::string_view url = kind == LineKind::Link ? finds.url : "";
    std::string_view title = kind == LineKind::ListClose ? "" : finds.title;
    bool titleIsAddress = kind == LineKind::Link && finds.titleIsAddress;
    Header header{kind, finds.depth, titleIsAddress, finds.urlQuoteFree, url.size(), title.size()};
    std::size_t size = sizeof header + url.size() + title.size();
    Buffer* buffer = current_;
    if (size > buffer->capacity - buffer->used) {
      if (buffer->used > 0) buffer = handOver();
      if (size > buffer->capacity) {
        buffer->bytes.reset(new char[size]);
        buffer->capacity = size;
      }
    }
    char* out = buffer->bytes.get() + buffer->used;
    std::memcpy(out, &header, sizeof header);
    // An empty text may have no bytes at all to copy from (an HREF without a value).
    if (!url.empty()) std::memcpy(out + sizeof header, url.data(), url.size());
    if (!title.empty()) std::memcpy(out + sizeof header + url.size(), title.data(), title.size());
    buffer->used += size;
  }

  // Writes the tree lines of every record still waiting, after those written before. False
  // when writing them failed (there was no memory for a line).
  bool finish() {
    Buffer& rest = *current_;
    if (writing_.joinable()) {
      if (rest.used > 0) handOver();
      turns_.end();
      writing_.join();
    } else {
      writeRecords(rest);
    }
    return !failed_;
  }

 private:
  static constexpr std::size_t kBuffers = 3;
  static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

  struct Header {
    LineKind kind;
    std::int32_t depth;
    bool titleIsAddress;
    bool urlQuoteFree;
    std::size_t urlSize;
    std::size_t titleSize;
  };

  struct Buffer {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = kBufferSize;
    std::size_t used = 0;
  };

  // Hands the buffer in turn to the thread (started the first time) and returns the next one,
  // once the thread is done with it.
  Buffer* handOver() {
    if (!writing_.joinable()) {
      for (Buffer& buffer : buffers_) {
        if (!buffer.bytes) buffer.bytes.reset(new char[buffer.capacity]);
      }
      writing_ = std::thread(&TreeWriter::writeOn, this);
    }
    turns_.filled(handed_++);
    turns_.awaitEmpty(handed_);
    current_ = &buffers_[handed_ % kBuffers];
    return current_;
  }

  // The thread: writes the tree lines of every buffer handed over, in turn. Should a line find
  // no memory, the rest is passed over and the failure reported by finish().
  void writeOn() {
    for (std::uint64_t n = 0; turns_.awaitFull(n); ++n) {
      Buffer& buffer = buffers_[n % kBuffers];
      if (!failed_) {
        try {
          writeRecords(buffer);
        } catch (...) {
          failed_ = true;
        }
      }
      buffer.used = 0;
      turns_.emptied(n);
    }
  }

  void writeRecords(Buffer& buffer) {
    std::string addressTitle;
    const char* p = buffer.bytes.get();
    const char* end = p + buffer.used;
    while (p != end) {
      Header header;
      std::memcpy(&header, p, sizeof header);
      p += sizeof header;
      std::string_view url(p, header.urlSize);
      std::string_view title(p + header.urlSize, header.titleSize);
      p += header.urlSize + header.titleSize;
      if (header.titleIsAddress) {
        addressAsTitle(addressTitle, url);
        title = addressTitle;
      }
      writeEntry(page_, header.kind, url, title, header.depth, header.urlQuoteFree);
    }
    buffer.used = 0;
  }

  PageStream& page_;
  Buffer buffers_[kBuffers];
  Buffer* current_ = &buffers_[0];  // the one being filled: buffers_[handed_ % kBuffers]
  Turns turns_{kBuffers};
  std::uint64_t handed_ = 0;
  bool failed_ = false;  // the thread's while it runs
  std::thread writing_;
};

}  // namespace

bool convertLines(LineReader& bookmarks, PageStream& page, Encoding fallback) {
  TextDecoder decoder(fallback);
  TreeWriter tree(page);
  std::size_t length = 0;
  bool checkingAhead = false;
  while (char* line = bookmarks.next(&length)) {
    const char* text = decoder.decode(line, length, bookmarks.lineIsUtf8());
    if (text == nullptr) return false;
    // A zero byte ends what is seen of a line. The reader tells whether the file has any at
    // all, so that the lines of the others need no look.
    if (bookmarks.zeroSeen()) {
      if (const void* zero = std::memchr(text, 0, length)) {
        length = static_cast<std::size_t>(static_cast<const char*>(zero) - text);
      }
    }
    LineFinds finds;
    LineKind kind = classifyLineInPlace(finds, text, length);
    if ((kind == LineKind::Link || kind == LineKind::Folder) && !checkingAhead) {
      decoder.bookmarkSeen();
      // Every later line of an undeclared file is checked for UTF-8: the reading thread does
      // that for the lines of the reads it has yet to make.
      if (decoder.undeclared()) {
        bookmarks.checkUtf8Ahead();
        checkingAhead = true;
      }
    }
    if (kind != LineKind::Ignored) tree.add(kind, finds);
  }
  if (bookmarks.failed() || !tree.finish()) return false;
  writeTrailer(page);
  return true;
}
