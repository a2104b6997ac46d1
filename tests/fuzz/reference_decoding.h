// The reference reading of how a bookmark file's lines become UTF-8 before they are
// classified: the byte order marks, the META declaration before the first bookmark, and the
// undeclared lines that are not UTF-8, decoded from a fallback encoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "encoding.h"

// Whether the file is refused: it starts with a UTF-16 byte order mark.
bool refusedByMark(std::string_view bookmarks);

class ReferenceDecoding {
 public:
  explicit ReferenceDecoding(Encoding fallback) : fallback_(fallback) {}
  void start(std::string_view bookmarks);
  // The next line, cut at its first zero byte, as UTF-8.
  std::string line(const std::string& line);
  // The line just decoded held a folder or a link.
  void bookmarkLine();

 private:
  Encoding fallback_;
  bool utf8Mark_ = false;
  bool looking_ = true;
  std::optional<Encoding> declared_;
};
