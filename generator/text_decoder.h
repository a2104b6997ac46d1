// Turns the lines of a bookmark file into UTF-8 before they are classified, whatever encoding
// the file was written in.
//
// The encoding is decided once per file, from its start: a UTF-8 byte order mark means UTF-8;
// otherwise the first META tag that declares a known encoding decides, for its own line and
// every later one, as long as it stands before the first folder or link. A file without either
// is undeclared: each of its lines that is valid UTF-8 stays as it is, and any other line is
// decoded from a fallback encoding (the system's legacy code page). Declared UTF-8 lines pass
// unchanged, invalid bytes and all. A file that starts with a UTF-16 byte order mark is refused.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "encoding.h"

// The encoding a label names, looked up as the Encoding Standard does (blanks around it
// trimmed, any case), as a META declaration stands for it; nullopt for an unknown label.
std::optional<Encoding> encodingForLabel(std::string_view label);

// The encoding that the first META start tag on `line` (a zero-terminated text) declares,
// read as HTML's prescan reads it: its CHARSET attribute, or the "charset=" in its CONTENT
// attribute when it also has HTTP-EQUIV="Content-Type". A META without a declaration, or with
// an unknown label, is passed over for the next one on the line. nullopt when none declares.
std::optional<Encoding> declaredEncoding(const char* line);

// The encoding that stands for a Windows ANSI code page: the Japanese, Chinese and Korean code
// pages decode as Shift_JIS, GBK, EUC-KR and Big5, the Thai and windows-125x ones as
// themselves; any other as windows-1252.
Encoding encodingForCodePage(unsigned codePage);

// Whether `text` up to its first zero byte or its end is valid UTF-8.
bool isValidUtf8(std::string_view text);

// The first byte in [from, to) that begins no well-formed UTF-8 character, zero bytes
// included as ASCII; `to` when there is none.
const char* firstNotUtf8(const char* from, const char* to);

// Decodes `text` up to its first zero byte or its end from `encoding` into UTF-8 at `out`,
// which must have room for 3 bytes for every byte of `text`, and returns where the decoded
// text ends. A byte sequence that does not decode gives U+FFFD where the standard's decoder
// gives one. UTF-8 is copied unchanged.
char* decodeToUtf8(Encoding encoding, std::string_view text, char* out);

class TextDecoder {
 public:
  // `fallback` is the encoding of the lines of an undeclared file that are not UTF-8.
  explicit TextDecoder(Encoding fallback);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  // The next line of the file (in the reader's writable buffer, zero-terminated, `length` bytes
  // before the terminator, none of them zero: a line is cut at its first zero byte before it
  // comes here) as UTF-8 and zero-terminated: the line itself, or a decoded copy
  // that stays valid until the next call, whose length then replaces `length`. nullptr when
  // the file is refused: its first line starts with a UTF-16 byte order mark.
  const char* decode(char* line, std::size_t& length) {
    if (mode_ == Mode::Unchanged) return line;
    return decodeSlowly(line, length);
  }

  // Tells that the line just decoded held a folder or a link: no later META counts.
  void bookmarkSeen() {
    if (mode_ == Mode::Looking) mode_ = Mode::Undeclared;
  }

 private:
  enum class Mode {
    First,       // nothing read yet: the byte order mark is looked for
    Looking,     // before the first bookmark, no declaration yet
    Unchanged,   // declared UTF-8
    Declared,    // declared another encoding
    Undeclared,  // no declaration: UTF-8 lines stay, others are decoded from the fallback
  };

  const char* decodeSlowly(char* line, std::size_t& length);
  // `line` decoded from `encoding` into the buffer, or `line` itself when it is UTF-8.
  const char* decodeAs(Encoding encoding, char* line, std::size_t& length);

  Encoding fallback_;
  Encoding declared_ = Encoding::Utf8;
  Mode mode_ = Mode::First;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
};
