// The encoding rules once more, plainly: each decoder is the Encoding Standard's decoder written
// out step by step over a queue of bytes, with the standard's own names, and the META prescan
// walks the line by index. Only the tables (the standard's data) are shared with the library.
#include "reference_decoding.h"

#include <deque>
#include <optional>
#include <vector>

#include "encoding.h"

namespace {

constexpr char32_t kError = 0xFFFFFFFF;  // a decoder's "error": U+FFFD in the output

bool asciiWhitespace(char c) {
  return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

std::string asciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c == kError) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 + (c >> 6));
    out += static_cast<char>(0x80 + (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 + (c >> 12));
    out += static_cast<char>(0x80 + ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 + (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 + (c >> 18));
    out += static_cast<char>(0x80 + ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 + ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 + (c & 0x3F));
  }
}

// "index code point for pointer": nothing (0) past the end of the index.
template <typename T>
char32_t indexCodePoint(const T* index, std::size_t size, long pointer) {
  if (pointer < 0 || static_cast<std::size_t>(pointer) >= size) return 0;
  return index[pointer];
}

char32_t gb18030RangesCodePoint(long pointer) {
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return 0;
  if (pointer == 7457) return 0xE7C7;
  std::size_t last = 0;
  for (std::size_t i = 0; i < kGb18030RangeCount; ++i) {
    if (kGb18030Ranges[i].pointer <= static_cast<std::uint32_t>(pointer)) last = i;
  }
  return static_cast<char32_t>(
      kGb18030Ranges[last].codePoint +
      (static_cast<std::uint32_t>(pointer) - kGb18030Ranges[last].pointer));
}

// One decoder over a whole line: `stream` holds its bytes; the end of the queue is the end of
// the stream. Each step reads one byte (or the end) and gives code points, an error, or nothing.
class Decoder {
 public:
  Decoder(Encoding encoding, const std::string& bytes) : encoding_(encoding) {
    for (char c : bytes) stream_.push_back(static_cast<unsigned char>(c));
  }

  std::string run() {
    std::string out;
    for (;;) {
      int byte = -1;  // the end of the stream
      if (!stream_.empty()) {
        byte = stream_.front();
        stream_.pop_front();
      }
      std::vector<char32_t> result;
      bool finished = step(byte, result);
      for (char32_t c : result) appendUtf8(out, c);
      if (finished) return out;
    }
  }

 private:
  void restore(std::initializer_list<int> bytes) {
    stream_.insert(stream_.begin(), bytes.begin(), bytes.end());
  }

  // True when the decoder is finished.
  bool step(int byte, std::vector<char32_t>& out) {
    if (isSingleByte(encoding_)) {
      if (byte < 0) return true;
      if (byte < 0x80) {
        out.push_back(static_cast<char32_t>(byte));
      } else {
        char32_t c = kSingleByteTables[static_cast<std::size_t>(encoding_)][byte - 0x80];
        out.push_back(c == 0 ? kError : c);
      }
      return false;
    }
    switch (encoding_) {
      case Encoding::ShiftJis:
        return shiftJis(byte, out);
      case Encoding::EucJp:
        return eucJp(byte, out);
      case Encoding::Gb18030:
        return gb18030(byte, out);
      case Encoding::Big5:
        return big5(byte, out);
      case Encoding::EucKr:
        return eucKr(byte, out);
      default:
        return true;
    }
  }

  bool shiftJis(int byte, std::vector<char32_t>& out) {
    if (byte < 0 && lead_ != 0) {
      lead_ = 0;
      out.push_back(kError);
      return false;
    }
    if (byte < 0) return true;
    if (lead_ != 0) {
      int lead = lead_;
      long pointer = -1;
      lead_ = 0;
      int offset = byte < 0x7F ? 0x40 : 0x41;
      int leadOffset = lead < 0xA0 ? 0x81 : 0xC1;
      if ((byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC)) {
        pointer = (lead - leadOffset) * 188 + byte - offset;
      }
      if (pointer >= 8836 && pointer <= 10715) {
        out.push_back(static_cast<char32_t>(0xE000 - 8836 + pointer));
        return false;
      }
      char32_t c = pointer < 0 ? 0 : indexCodePoint(kIndexJis0208, kIndexJis0208Size, pointer);
      if (c != 0) {
        out.push_back(c);
        return false;
      }
      if (byte < 0x80) restore({byte});
      out.push_back(kError);
      return false;
    }
    if (byte <= 0x80) {
      out.push_back(static_cast<char32_t>(byte));
    } else if (byte >= 0xA1 && byte <= 0xDF) {
      out.push_back(static_cast<char32_t>(0xFF61 - 0xA1 + byte));
    } else if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) {
      lead_ = byte;
    } else {
      out.push_back(kError);
    }
    return false;
  }

  bool eucJp(int byte, std::vector<char32_t>& out) {
    if (byte < 0 && lead_ != 0) {
      lead_ = 0;
      out.push_back(kError);
      return false;
    }
    if (byte < 0) return true;
    if (lead_ == 0x8E && byte >= 0xA1 && byte <= 0xDF) {
      lead_ = 0;
      out.push_back(static_cast<char32_t>(0xFF61 - 0xA1 + byte));
      return false;
    }
    if (lead_ == 0x8F && byte >= 0xA1 && byte <= 0xFE) {
      jis0212_ = true;
      lead_ = byte;
      return false;
    }
    if (lead_ != 0) {
      int lead = lead_;
      lead_ = 0;
      char32_t c = 0;
      if (lead >= 0xA1 && lead <= 0xFE && byte >= 0xA1 && byte <= 0xFE) {
        long pointer = (lead - 0xA1) * 94 + byte - 0xA1;
        c = jis0212_ ? indexCodePoint(kIndexJis0212, kIndexJis0212Size, pointer)
                     : indexCodePoint(kIndexJis0208, kIndexJis0208Size, pointer);
      }
      jis0212_ = false;
      if (c != 0) {
        out.push_back(c);
        return false;
      }
      if (byte < 0x80) restore({byte});
      out.push_back(kError);
      return false;
    }
    if (byte < 0x80) {
      out.push_back(static_cast<char32_t>(byte));
    } else if (byte == 0x8E || byte == 0x8F || (byte >= 0xA1 && byte <= 0xFE)) {
      lead_ = byte;
    } else {
      out.push_back(kError);
    }
    return false;
  }

  bool gb18030(int byte, std::vector<char32_t>& out) {
    if (byte < 0 && first_ == 0 && second_ == 0 && third_ == 0) return true;
    if (byte < 0) {
      first_ = second_ = third_ = 0;
      out.push_back(kError);
      return false;
    }
    if (third_ != 0) {
      if (byte < 0x30 || byte > 0x39) {
        restore({second_, third_, byte});
        first_ = second_ = third_ = 0;
        out.push_back(kError);
        return false;
      }
      char32_t c =
          gb18030RangesCodePoint((first_ - 0x81) * (10 * 126 * 10) + (second_ - 0x30) * (10 * 126) +
                                 (third_ - 0x81) * 10 + byte - 0x30);
      first_ = second_ = third_ = 0;
      out.push_back(c == 0 ? kError : c);
      return false;
    }
    if (second_ != 0) {
      if (byte >= 0x81 && byte <= 0xFE) {
        third_ = byte;
        return false;
      }
      restore({second_, byte});
      first_ = second_ = 0;
      out.push_back(kError);
      return false;
    }
    if (first_ != 0) {
      if (byte >= 0x30 && byte <= 0x39) {
        second_ = byte;
        return false;
      }
      int lead = first_;
      long pointer = -1;
      first_ = 0;
      int offset = byte < 0x7F ? 0x40 : 0x41;
      if ((byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE)) {
        pointer = (lead - 0x81) * 190 + (byte - offset);
      }
      char32_t c = pointer < 0 ? 0 : indexCodePoint(kIndexGb18030, kIndexGb18030Size, pointer);
      if (c != 0) {
        out.push_back(c);
        return false;
      }
      if (byte < 0x80) restore({byte});
      out.push_back(kError);
      return false;
    }
    if (byte < 0x80) {
      out.push_back(static_cast<char32_t>(byte));
    } else if (byte == 0x80) {
      out.push_back(0x20AC);
    } else if (byte >= 0x81 && byte <= 0xFE) {
      first_ = byte;
    } else {
      out.push_back(kError);
    }
    return false;
  }

  bool big5(int byte, std::vector<char32_t>& out) {
    if (byte < 0 && lead_ != 0) {
      lead_ = 0;
      out.push_back(kError);
      return false;
    }
    if (byte < 0) return true;
    if (lead_ != 0) {
      int lead = lead_;
      long pointer = -1;
      lead_ = 0;
      int offset = byte < 0x7F ? 0x40 : 0x62;
      if ((byte >= 0x40 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xFE)) {
        pointer = (lead - 0x81) * 157 + (byte - offset);
      }
      if (pointer == 1133) {
        out.insert(out.end(), {0x00CA, 0x0304});
        return false;
      }
      if (pointer == 1135) {
        out.insert(out.end(), {0x00CA, 0x030C});
        return false;
      }
      if (pointer == 1164) {
        out.insert(out.end(), {0x00EA, 0x0304});
        return false;
      }
      if (pointer == 1166) {
        out.insert(out.end(), {0x00EA, 0x030C});
        return false;
      }
      char32_t c = pointer < 0 ? 0 : indexCodePoint(kIndexBig5, kIndexBig5Size, pointer);
      if (c != 0) {
        out.push_back(c);
        return false;
      }
      if (byte < 0x80) restore({byte});
      out.push_back(kError);
      return false;
    }
    if (byte < 0x80) {
      out.push_back(static_cast<char32_t>(byte));
    } else if (byte >= 0x81 && byte <= 0xFE) {
      lead_ = byte;
    } else {
      out.push_back(kError);
    }
    return false;
  }

  bool eucKr(int byte, std::vector<char32_t>& out) {
    if (byte < 0 && lead_ != 0) {
      lead_ = 0;
      out.push_back(kError);
      return false;
    }
    if (byte < 0) return true;
    if (lead_ != 0) {
      int lead = lead_;
      long pointer = -1;
      lead_ = 0;
      if (byte >= 0x41 && byte <= 0xFE) pointer = (lead - 0x81) * 190 + (byte - 0x41);
      char32_t c = pointer < 0 ? 0 : indexCodePoint(kIndexEucKr, kIndexEucKrSize, pointer);
      if (c != 0) {
        out.push_back(c);
        return false;
      }
      if (byte < 0x80) restore({byte});
      out.push_back(kError);
      return false;
    }
    if (byte < 0x80) {
      out.push_back(static_cast<char32_t>(byte));
    } else if (byte >= 0x81 && byte <= 0xFE) {
      lead_ = byte;
    } else {
      out.push_back(kError);
    }
    return false;
  }

  Encoding encoding_;
  std::deque<int> stream_;
  int lead_ = 0;
  bool jis0212_ = false;
  int first_ = 0, second_ = 0, third_ = 0;
};

// Whether `bytes` decode as UTF-8 without an error, by the standard's UTF-8 decoder.
bool validUtf8(const std::string& bytes) {
  int needed = 0, seen = 0;
  int lower = 0x80, upper = 0xBF;
  for (char ch : bytes) {
    int byte = static_cast<unsigned char>(ch);
    if (needed == 0) {
      if (byte <= 0x7F) continue;
      if (byte >= 0xC2 && byte <= 0xDF) {
        needed = 1;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        if (byte == 0xE0) lower = 0xA0;
        if (byte == 0xED) upper = 0x9F;
        needed = 2;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0) lower = 0x90;
        if (byte == 0xF4) upper = 0x8F;
        needed = 3;
      } else {
        return false;
      }
      continue;
    }
    if (byte < lower || byte > upper) return false;
    lower = 0x80;
    upper = 0xBF;
    if (++seen == needed) needed = seen = 0;
  }
  return needed == 0;
}

// "get an encoding": nullopt for a label the table does not know.
std::optional<Encoding> getAnEncoding(std::string label) {
  while (!label.empty() && asciiWhitespace(label.front())) label.erase(0, 1);
  while (!label.empty() && asciiWhitespace(label.back())) label.pop_back();
  label = asciiLower(label);
  for (std::size_t i = 0; i < kEncodingLabelCount; ++i) {
    if (kEncodingLabels[i].label == label) return kEncodingLabels[i].encoding;
  }
  return std::nullopt;
}

// "extracting a character encoding from a meta element"; `s` in lower case.
std::optional<Encoding> extractFromContent(const std::string& s) {
  std::size_t position = 0;
  for (;;) {
    std::size_t found = s.find("charset", position);
    if (found == std::string::npos) return std::nullopt;
    position = found + 7;
    while (position < s.size() && asciiWhitespace(s[position])) ++position;
    if (position >= s.size() || s[position] != '=') continue;
    ++position;
    while (position < s.size() && asciiWhitespace(s[position])) ++position;
    if (position >= s.size()) return std::nullopt;
    char c = s[position];
    if (c == '"' || c == '\'') {
      std::size_t close = s.find(c, position + 1);
      if (close == std::string::npos) return std::nullopt;
      return getAnEncoding(s.substr(position + 1, close - position - 1));
    }
    std::size_t end = position;
    while (end < s.size() && !asciiWhitespace(s[end]) && s[end] != ';') ++end;
    return getAnEncoding(s.substr(position, end - position));
  }
}

// The prescan's handling of META start tags on one line; nullopt when none declares.
std::optional<Encoding> metaDeclaration(const std::string& line) {
  std::string lower = asciiLower(line);
  std::size_t n = lower.size();
  for (std::size_t at = 0; at + 5 < n + 1; ++at) {
    if (lower.compare(at, 5, "<meta") != 0 || at + 5 >= n) continue;
    if (!asciiWhitespace(lower[at + 5]) && lower[at + 5] != '/') continue;
    std::size_t p = at + 5;
    std::vector<std::string> names;
    bool gotPragma = false;
    int needPragma = -1;  // -1 null, 0 false, 1 true
    bool charsetTaken = false;
    std::optional<Encoding> charset;
    for (;;) {
      // "get an attribute"
      while (p < n && (asciiWhitespace(lower[p]) || lower[p] == '/')) ++p;
      if (p >= n || lower[p] == '>') break;
      std::string name(1, lower[p++]);
      while (p < n && lower[p] != '=' && lower[p] != '>' && lower[p] != '/' &&
             !asciiWhitespace(lower[p])) {
        name += lower[p++];
      }
      std::size_t q = p;
      while (q < n && asciiWhitespace(lower[q])) ++q;
      std::string value;
      if (q < n && lower[q] == '=') {
        p = q + 1;
        while (p < n && asciiWhitespace(lower[p])) ++p;
        if (p < n && (lower[p] == '"' || lower[p] == '\'')) {
          char mark = lower[p++];
          while (p < n && lower[p] != mark) value += lower[p++];
          if (p < n) ++p;
        } else {
          while (p < n && lower[p] != '>' && !asciiWhitespace(lower[p])) value += lower[p++];
        }
      } else {
        p = q;
      }
      bool seen = false;
      for (const std::string& earlier : names) seen = seen || earlier == name;
      if (seen) continue;
      names.push_back(name);
      if (name == "http-equiv") {
        if (value == "content-type") gotPragma = true;
      } else if (name == "content") {
        std::optional<Encoding> found = extractFromContent(value);
        if (found && !charsetTaken) {
          charset = found;
          charsetTaken = true;
          needPragma = 1;
        }
      } else if (name == "charset") {
        if (!charsetTaken) {
          charset = getAnEncoding(value);
          charsetTaken = true;
          needPragma = 0;
        }
      }
    }
    // The next META is looked for after this one's attributes.
    at = p;
    if (needPragma == -1) continue;
    if (needPragma == 1 && !gotPragma) continue;
    if (!charset) continue;
    return charset;
  }
  return std::nullopt;
}

}  // namespace

bool refusedByMark(std::string_view bookmarks) {
  return bookmarks.starts_with("\xFF\xFE") || bookmarks.starts_with("\xFE\xFF");
}

void ReferenceDecoding::start(std::string_view bookmarks) {
  utf8Mark_ = bookmarks.starts_with("\xEF\xBB\xBF");
  declared_.reset();
  looking_ = true;
}

std::string ReferenceDecoding::line(const std::string& line) {
  if (utf8Mark_) return line;
  if (looking_ && !declared_) {
    declared_ = metaDeclaration(line);
    if (declared_) looking_ = false;
  }
  if (declared_) {
    if (*declared_ == Encoding::Utf8) return line;
    return Decoder(*declared_, line).run();
  }
  if (validUtf8(line)) return line;
  return Decoder(fallback_, line).run();
}

void ReferenceDecoding::bookmarkLine() { looking_ = false; }
