// Buffered page output.
#include "page_stream.h"

#include <cstdint>
#include <memory>
#include <thread>

#include "turns.h"

namespace {

// Buffers in turn: the one being filled, and two waiting for or being written.
constexpr std::size_t kBuffers = 3;

}  // namespace

// The buffers and the thread that writes them, in turn.
struct PageStream::WriteBehind {
  explicit WriteBehind(std::FILE* output) : file(output) { allocate(0); }

  // The other buffers come with the writing thread: a page of one buffer needs neither.
  void allocate(std::size_t i) { buffers[i].reset(new char[kBufferSize]); }

  ~WriteBehind() {
    if (turns) turns->stop();
    if (writing.joinable()) writing.join();
  }

  // Writes `size` bytes of `bytes`, unless a write failed before.
  void write(const char* bytes, std::size_t size) {
    if (size > 0 && !failed && std::fwrite(bytes, 1, size, file) != size) failed = true;
  }

  // Buffer `n` of the writing thread's run.
  std::size_t at(std::uint64_t n) const { return static_cast<std::size_t>((first + n) % kBuffers); }

  // The writing thread: writes every buffer handed over, in turn, until there are no more.
  void writeOn() {
    for (std::uint64_t n = 0; turns->awaitFull(n); ++n) {
      write(buffers[at(n)].get(), sizes[at(n)]);
      turns->emptied(n);
    }
  }

  // Hands the buffer in turn, `size` bytes of it filled, to the writing thread (started the
  // first time) and returns the next buffer to fill, once it is free.
  char* handOver(std::size_t size) {
    if (!writing.joinable()) {
      for (std::size_t i = 0; i < kBuffers; ++i) {
        if (!buffers[i]) allocate(i);
      }
      first = current;
      handed = 0;
      turns = std::make_unique<Turns>(kBuffers);
      writing = std::thread(&WriteBehind::writeOn, this);
    }
    sizes[current] = size;
    turns->filled(handed);
    ++handed;
    turns->awaitEmpty(handed);
    current = at(handed);
    return buffers[current].get();
  }

  // Waits until every buffer handed over is written and ends the writing thread.
  void finish() {
    if (!writing.joinable()) return;
    turns->end();
    writing.join();
  }

  std::FILE* file;
  std::unique_ptr<char[]> buffers[kBuffers];
  std::size_t sizes[kBuffers] = {};
  bool failed = false;      // the writing thread's while it runs
  std::size_t current = 0;  // the buffer being filled
  // One run of the writing thread, from the first buffer handed over to the flush: the buffer
  // it began with, the buffers handed over, and their turns.
  std::size_t first = 0;
  std::uint64_t handed = 0;
  std::unique_ptr<Turns> turns;
  std::thread writing;
};

PageStream::PageStream(std::FILE* file)
    : file_(file),
      behind_(std::make_unique<WriteBehind>(file)),
      buffer_(behind_->buffers[0].get()) {
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

PageStream::~PageStream() = default;

void PageStream::writeOverflowing(std::string_view text) {
  while (text.size() > kBufferSize - used_) {
    std::size_t part = kBufferSize - used_;
    std::memcpy(buffer_ + used_, text.data(), part);
    used_ += part;
    drain();
    text.remove_prefix(part);
  }
  std::memcpy(buffer_ + used_, text.data(), text.size());
  used_ += text.size();
}

void PageStream::drain() {
  buffer_ = behind_->handOver(used_);
  used_ = 0;
}

bool PageStream::flush() {
  // The rest of the page is written here, after everything handed over before it.
  behind_->finish();
  behind_->write(buffer_, used_);
  used_ = 0;
  if (!behind_->failed && std::fflush(file_) != 0) behind_->failed = true;
  return !behind_->failed;
}
