// A few buffers passed in turn between two threads: one fills buffer n (at n % count), the
// other empties it, and buffer n is filled again as n + count only once it was emptied. The
// memory in play stays that of the buffers, however much passes through them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

class Turns {
 public:
  explicit Turns(std::size_t count) : count_(count) {}

  std::size_t count() const { return count_; }

  // The filling side: waits until buffer `n` may be filled. False when the turns are stopped.
  bool awaitEmpty(std::uint64_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || n - emptied_ < count_; });
    return !stopped_;
  }

  // The filling side: buffer `n` is full and the other side may have it.
  void filled(std::uint64_t n) { set(filled_, n + 1); }

  // The filling side: no buffer follows those filled; the emptying side empties them all.
  void end() { set(ended_, true); }

  // The emptying side: waits until buffer `n` is full. False when the turns are stopped, or
  // ended before buffer `n`.
  bool awaitFull(std::uint64_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || ended_ || filled_ > n; });
    return !stopped_ && filled_ > n;
  }

  // The emptying side: buffer `n` is empty again.
  void emptied(std::uint64_t n) { set(emptied_, n + 1); }

  // Either side: both give up; every wait ends.
  void stop() { set(stopped_, true); }

 private:
  template <typename T>
  void set(T& field, T value) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      field = value;
    }
    changed_.notify_all();
  }

  std::size_t count_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t filled_ = 0;
  std::uint64_t emptied_ = 0;
  bool ended_ = false;
  bool stopped_ = false;
};
