// Decoding of bookmark lines into UTF-8, by the Encoding Standard's decoders.
#include "text_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The bytes of a UTF-8 byte order mark, and the two orders of a UTF-16 one.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

bool isAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

bool equalsCaseless(std::string_view text, std::string_view lowerText) {
  if (text.size() != lowerText.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lowerCase(text[i]) != lowerText[i]) return false;
  }
  return true;
}

char* putUtf8(char* out, char32_t c) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Whether the eight bytes at `p` are all ASCII. Only their high bits are looked at, so the
// order in which the machine keeps the bytes of a word does not matter.
bool eightAscii(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & kHighBits) == 0;
}

// The first byte from `p` on that is not ASCII, or `end`. Most of a bookmark line is ASCII
// (addresses, attributes, favicon data), so it goes eight bytes at a time.
const unsigned char* firstNonAscii(const unsigned char* p, const unsigned char* end) {
  while (end - p >= 8 && eightAscii(p)) p += 8;
  while (p != end && *p < 0x80) ++p;
  return p;
}

// Copies the run of ASCII bytes at `p` to `out`, eight at a time while it can, and leaves `p`
// at the first byte that is not ASCII (or at `end`).
void copyAscii(const unsigned char*& p, const unsigned char* end, char*& out) {
  while (end - p >= 8 && eightAscii(p)) {
    std::memcpy(out, p, 8);
    p += 8;
    out += 8;
  }
  while (p != end && *p < 0x80) *out++ = static_cast<char>(*p++);
}

// The code point of `pointer` in an index, or 0 when it has none.
template <typename T>
char32_t indexed(const T* index, std::size_t size, std::size_t pointer) {
  return pointer < size ? static_cast<char32_t>(index[pointer]) : 0;
}

// Each decoder below follows the standard's decoder for its encoding over one line, whose end
// counts as the end of the stream. `p` runs over the bytes; "restoring" a byte to the stream,
// as the standard says, steps back over it. Bytes below 0x80 decode to themselves wherever no
// lead byte is pending, so a run of them is copied as it is (copyAscii).

char* decodeSingleByte(Encoding encoding, const unsigned char* p, const unsigned char* end,
                       char* out) {
  const std::uint16_t* table = kSingleByteTables[static_cast<std::size_t>(encoding)];
  for (;;) {
    copyAscii(p, end, out);
    if (p == end) return out;
    char32_t c = table[*p++ - 0x80];
    out = putUtf8(out, c != 0 ? c : kReplacement);
  }
}

char* decodeEucJp(const unsigned char* p, const unsigned char* end, char* out) {
  while (p != end) {
    copyAscii(p, end, out);
    if (p == end) break;
    unsigned lead = *p++;
    if (lead != 0x8E && lead != 0x8F && !(lead >= 0xA1 && lead <= 0xFE)) {
      out = putUtf8(out, kReplacement);
      continue;
    }
    if (p == end) {
      out = putUtf8(out, kReplacement);
      break;
    }
    unsigned byte = *p++;
    if (lead == 0x8E && byte >= 0xA1 && byte <= 0xDF) {
      out = putUtf8(out, 0xFF61 - 0xA1 + byte);
      continue;
    }
    bool jis0212 = false;
    if (lead == 0x8F && byte >= 0xA1 && byte <= 0xFE) {
      // A JIS X 0212 character: the lead of its pair follows.
      jis0212 = true;
      lead = byte;
      if (p == end) {
        out = putUtf8(out, kReplacement);
        break;
      }
      byte = *p++;
    }
    char32_t c = 0;
    if (lead >= 0xA1 && lead <= 0xFE && byte >= 0xA1 && byte <= 0xFE) {
      std::size_t pointer = (lead - 0xA1) * 94 + byte - 0xA1;
      c = jis0212 ? indexed(kIndexJis0212, kIndexJis0212Size, pointer)
                  : indexed(kIndexJis0208, kIndexJis0208Size, pointer);
    }
    if (c != 0) {
      out = putUtf8(out, c);
    } else {
      if (byte < 0x80) --p;
      out = putUtf8(out, kReplacement);
    }
  }
  return out;
}

// The code point of a gb18030 four-byte pointer, from the ranges; 0 when it has none.
char32_t gb18030RangeCodePoint(std::uint32_t pointer) {
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return 0;
  if (pointer == 7457) return 0xE7C7;
  const Gb18030Range* ranges = kGb18030Ranges;
  const Gb18030Range* after = std::upper_bound(
      ranges, ranges + kGb18030RangeCount, pointer,
      [](std::uint32_t value, const Gb18030Range& range) { return value < range.pointer; });
  const Gb18030Range& range = after[-1];  // the first range starts at pointer 0
  return static_cast<char32_t>(range.codePoint + pointer - range.pointer);
}

char* decodeGb18030(const unsigned char* p, const unsigned char* end, char* out) {
  while (p != end) {
    copyAscii(p, end, out);
    if (p == end) break;
    unsigned first = *p++;
    if (first == 0x80) {
      out = putUtf8(out, 0x20AC);
      continue;
    }
    if (first == 0xFF) {
      out = putUtf8(out, kReplacement);
      continue;
    }
    if (p == end) {
      out = putUtf8(out, kReplacement);
      break;
    }
    unsigned second = *p++;
    if (second >= 0x30 && second <= 0x39) {
      // A four-byte sequence: a byte 0x81-0xFE, then a digit.
      if (p == end) {
        out = putUtf8(out, kReplacement);
        break;
      }
      unsigned third = *p++;
      if (third < 0x81 || third > 0xFE) {
        p -= 2;  // the second and third bytes are read again
        out = putUtf8(out, kReplacement);
        continue;
      }
      if (p == end) {
        out = putUtf8(out, kReplacement);
        break;
      }
      unsigned fourth = *p++;
      if (fourth < 0x30 || fourth > 0x39) {
        p -= 3;  // the second, third and fourth bytes are read again
        out = putUtf8(out, kReplacement);
        continue;
      }
      std::uint32_t pointer = (first - 0x81) * (10 * 126 * 10) + (second - 0x30) * (10 * 126) +
                              (third - 0x81) * 10 + fourth - 0x30;
      char32_t c = gb18030RangeCodePoint(pointer);
      out = putUtf8(out, c != 0 ? c : kReplacement);
      continue;
    }
    unsigned offset = second < 0x7F ? 0x40 : 0x41;
    char32_t c = 0;
    if ((second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFE)) {
      c = indexed(kIndexGb18030, kIndexGb18030Size, (first - 0x81) * 190 + second - offset);
    }
    if (c != 0) {
      out = putUtf8(out, c);
    } else {
      if (second < 0x80) --p;
      out = putUtf8(out, kReplacement);
    }
  }
  return out;
}

// Shift_JIS, Big5 and EUC-KR: a byte decodes alone or leads a pair. `single(byte)` gives the
// code point of a byte that stands alone, kLead for a lead byte, or 0 when the byte decodes
// to nothing; `pair(lead, byte, out)` writes the character of a lead and the byte after it and
// returns where it ends, or nullptr when the pair is none. A lead without a pair gives U+FFFD,
// and the byte after it is read again when it is ASCII.
constexpr char32_t kLead = 0xFFFFFFFF;

template <typename Single, typename Pair>
char* decodePairs(const unsigned char* p, const unsigned char* end, char* out, Single single,
                  Pair pair) {
  while (p != end) {
    copyAscii(p, end, out);
    if (p == end) break;
    unsigned lead = *p++;
    char32_t c = single(lead);
    if (c != kLead) {
      out = putUtf8(out, c != 0 ? c : kReplacement);
      continue;
    }
    if (p == end) {
      out = putUtf8(out, kReplacement);
      break;
    }
    unsigned byte = *p++;
    if (char* after = pair(lead, byte, out)) {
      out = after;
    } else {
      if (byte < 0x80) --p;
      out = putUtf8(out, kReplacement);
    }
  }
  return out;
}

// A pair's character from an index, or nullptr when it has none.
char* putIndexed(char* out, char32_t c) { return c != 0 ? putUtf8(out, c) : nullptr; }

char* decodeShiftJis(const unsigned char* p, const unsigned char* end, char* out) {
  auto single = [](unsigned byte) -> char32_t {
    if (byte == 0x80) return 0x80;
    if (byte >= 0xA1 && byte <= 0xDF) return 0xFF61 - 0xA1 + byte;  // halfwidth katakana
    if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) return kLead;
    return 0;
  };
  auto pair = [](unsigned lead, unsigned byte, char* to) -> char* {
    if (!((byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC))) return nullptr;
    std::size_t pointer =
        (lead - (lead < 0xA0 ? 0x81 : 0xC1)) * 188 + byte - (byte < 0x7F ? 0x40 : 0x41);
    if (pointer >= 8836 && pointer <= 10715) {
      return putUtf8(to, static_cast<char32_t>(0xE000 - 8836 + pointer));  // user-defined
    }
    return putIndexed(to, indexed(kIndexJis0208, kIndexJis0208Size, pointer));
  };
  return decodePairs(p, end, out, single, pair);
}

char* decodeBig5(const unsigned char* p, const unsigned char* end, char* out) {
  auto single = [](unsigned byte) -> char32_t { return byte >= 0x81 && byte <= 0xFE ? kLead : 0; };
  auto pair = [](unsigned lead, unsigned byte, char* to) -> char* {
    if (!((byte >= 0x40 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xFE))) return nullptr;
    std::size_t pointer = (lead - 0x81) * 157 + byte - (byte < 0x7F ? 0x40 : 0x62);
    // Four pointers stand for a letter with a combining mark: two code points each.
    switch (pointer) {
      case 1133:
        return putUtf8(putUtf8(to, 0x00CA), 0x0304);
      case 1135:
        return putUtf8(putUtf8(to, 0x00CA), 0x030C);
      case 1164:
        return putUtf8(putUtf8(to, 0x00EA), 0x0304);
      case 1166:
        return putUtf8(putUtf8(to, 0x00EA), 0x030C);
      default:
        return putIndexed(to, indexed(kIndexBig5, kIndexBig5Size, pointer));
    }
  };
  return decodePairs(p, end, out, single, pair);
}

char* decodeEucKr(const unsigned char* p, const unsigned char* end, char* out) {
  auto single = [](unsigned byte) -> char32_t { return byte >= 0x81 && byte <= 0xFE ? kLead : 0; };
  auto pair = [](unsigned lead, unsigned byte, char* to) -> char* {
    if (byte < 0x41 || byte > 0xFE) return nullptr;
    return putIndexed(to,
                      indexed(kIndexEucKr, kIndexEucKrSize, (lead - 0x81) * 190 + (byte - 0x41)));
  };
  return decodePairs(p, end, out, single, pair);
}

// The label after "charset=" in a CONTENT value, as HTML's "extracting a character encoding
// from a meta element" finds it: blanks are allowed around "=", and the label is quoted or runs
// to a blank or ";". nullopt when there is none.
std::optional<std::string_view> charsetInContent(std::string_view content) {
  constexpr std::string_view kWord = "charset";
  std::size_t at = 0;
  for (;;) {
    std::size_t found = std::string_view::npos;
    for (std::size_t i = at; i + kWord.size() <= content.size(); ++i) {
      if (equalsCaseless(content.substr(i, kWord.size()), kWord)) {
        found = i;
        break;
      }
    }
    if (found == std::string_view::npos) return std::nullopt;
    std::size_t p = found + kWord.size();
    while (p < content.size() && isAsciiBlank(content[p])) ++p;
    if (p < content.size() && content[p] == '=') {
      ++p;
      while (p < content.size() && isAsciiBlank(content[p])) ++p;
      if (p == content.size()) return std::nullopt;
      char c = content[p];
      if (c == '"' || c == '\'') {
        std::size_t close = content.find(c, p + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return content.substr(p + 1, close - p - 1);
      }
      std::size_t stop = p;
      while (stop < content.size() && !isAsciiBlank(content[stop]) && content[stop] != ';') {
        ++stop;
      }
      return content.substr(p, stop - p);
    }
    at = p;  // no "=" after this "charset": look for the next one from here
  }
}

// Reads the attributes of the META start tag whose name ends at `p`, up to its ">" or the end
// of the line, as HTML's prescan does ("get an attribute"), and decides as the prescan decides
// what they declare; nullopt when they declare no known encoding. `after` is set to where the
// reading stopped.
std::optional<Encoding> metaEncoding(const char* p, const char*& after) {
  bool seenHttpEquiv = false, seenContent = false, seenCharset = false;
  bool gotPragma = false;
  bool needPragma = false, needPragmaSet = false;
  bool charsetSet = false;  // a charset was taken: `charset`, or a label that is not known
  std::optional<Encoding> charset;
  for (;;) {
    while (isAsciiBlank(*p) || *p == '/') ++p;
    if (*p == '>' || *p == '\0') break;
    const char* name = p++;
    while (*p != '\0' && *p != '=' && *p != '>' && *p != '/' && !isAsciiBlank(*p)) ++p;
    std::string_view attributeName(name, static_cast<std::size_t>(p - name));
    const char* equals = p;
    while (isAsciiBlank(*equals)) ++equals;
    std::string_view value;
    if (*equals == '=') {
      p = equals + 1;
      while (isAsciiBlank(*p)) ++p;
      if (*p == '"' || *p == '\'') {
        char mark = *p++;
        const char* start = p;
        while (*p != '\0' && *p != mark) ++p;
        value = {start, static_cast<std::size_t>(p - start)};
        if (*p == mark) ++p;
      } else {
        const char* start = p;
        while (*p != '\0' && *p != '>' && !isAsciiBlank(*p)) ++p;
        value = {start, static_cast<std::size_t>(p - start)};
      }
    } else {
      p = equals;
    }
    // Of attributes with the same name, the first counts.
    if (equalsCaseless(attributeName, "http-equiv") && !seenHttpEquiv) {
      seenHttpEquiv = true;
      gotPragma = equalsCaseless(value, "content-type");
    } else if (equalsCaseless(attributeName, "content") && !seenContent) {
      seenContent = true;
      if (!charsetSet) {
        if (std::optional<std::string_view> label = charsetInContent(value)) {
          if (std::optional<Encoding> encoding = encodingForLabel(*label)) {
            charset = encoding;
            charsetSet = true;
            needPragma = needPragmaSet = true;
          }
        }
      }
    } else if (equalsCaseless(attributeName, "charset") && !seenCharset) {
      seenCharset = true;
      if (!charsetSet) {
        charset = encodingForLabel(value);
        charsetSet = true;
        needPragma = false;
        needPragmaSet = true;
      }
    }
  }
  after = p;
  if (!needPragmaSet || (needPragma && !gotPragma)) return std::nullopt;
  return charset;
}

// What a UTF-8 lead byte asks of the bytes after it: how many follow (0 for a byte that leads
// no sequence) and the Encoding Standard's bounds for the first of them; later ones are 0x80
// to 0xBF.
struct Utf8Lead {
  unsigned char more;
  unsigned char low;
  unsigned char high;
};

constexpr std::array<Utf8Lead, 256> kUtf8Leads = [] {
  std::array<Utf8Lead, 256> table{};
  for (unsigned lead = 0; lead < 256; ++lead) {
    unsigned char more = lead >= 0xC2 && lead <= 0xDF   ? 1
                         : lead >= 0xE0 && lead <= 0xEF ? 2
                         : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                        : 0;
    table[lead] = {more, 0x80, 0xBF};
  }
  table[0xE0].low = 0xA0;
  table[0xED].high = 0x9F;
  table[0xF0].low = 0x90;
  table[0xF4].high = 0x8F;
  return table;
}();

// Whether the sequence at `p` (a byte of 0x80 or more) is one well-formed character; if so,
// moves `p` past it.
bool passUtf8Character(const unsigned char*& p, const unsigned char* end) {
  Utf8Lead lead = kUtf8Leads[*p];
  if (lead.more == 0 || end - p <= lead.more) return false;
  if (p[1] < lead.low || p[1] > lead.high) return false;
  for (int i = 2; i <= lead.more; ++i) {
    if ((p[i] & 0xC0) != 0x80) return false;
  }
  p += 1 + lead.more;
  return true;
}

}  // namespace

std::optional<Encoding> encodingForLabel(std::string_view label) {
  while (!label.empty() && isAsciiBlank(label.front())) label.remove_prefix(1);
  while (!label.empty() && isAsciiBlank(label.back())) label.remove_suffix(1);
  // The longest label has 19 characters.
  char lower[24];
  if (label.empty() || label.size() > sizeof lower) return std::nullopt;
  for (std::size_t i = 0; i < label.size(); ++i) lower[i] = lowerCase(label[i]);
  std::string_view key(lower, label.size());
  const EncodingLabel* end = kEncodingLabels + kEncodingLabelCount;
  const EncodingLabel* found = std::lower_bound(
      kEncodingLabels, end, key,
      [](const EncodingLabel& entry, std::string_view value) { return entry.label < value; });
  if (found == end || found->label != key) return std::nullopt;
  return found->encoding;
}

std::optional<Encoding> declaredEncoding(const char* line) {
  for (const char* p = std::strchr(line, '<'); p != nullptr; p = std::strchr(p + 1, '<')) {
    if (lowerCase(p[1]) != 'm' || lowerCase(p[2]) != 'e' || lowerCase(p[3]) != 't' ||
        lowerCase(p[4]) != 'a' || !(isAsciiBlank(p[5]) || p[5] == '/')) {
      continue;
    }
    const char* after = nullptr;
    if (std::optional<Encoding> encoding = metaEncoding(p + 5, after)) return encoding;
    if (*after == '\0') break;
    p = after;
  }
  return std::nullopt;
}

Encoding encodingForCodePage(unsigned codePage) {
  switch (codePage) {
    case 874:
      return Encoding::Windows874;
    case 932:
      return Encoding::ShiftJis;
    case 936:
      return Encoding::Gb18030;
    case 949:
      return Encoding::EucKr;
    case 950:
      return Encoding::Big5;
    case 1250:
      return Encoding::Windows1250;
    case 1251:
      return Encoding::Windows1251;
    case 1253:
      return Encoding::Windows1253;
    case 1254:
      return Encoding::Windows1254;
    case 1255:
      return Encoding::Windows1255;
    case 1256:
      return Encoding::Windows1256;
    case 1257:
      return Encoding::Windows1257;
    case 1258:
      return Encoding::Windows1258;
    default:
      return Encoding::Windows1252;
  }
}

const char* firstNotUtf8(const char* from, const char* to) {
  const auto* end = reinterpret_cast<const unsigned char*>(to);
  // ASCII is passed over many bytes at a time: only the high bits are looked at.
  for (const unsigned char* p = firstNonAscii(reinterpret_cast<const unsigned char*>(from), end);
       p != end; p = firstNonAscii(p, end)) {
    const unsigned char* at = p;
    if (!passUtf8Character(p, end)) return reinterpret_cast<const char*>(at);
  }
  return to;
}

bool isValidUtf8(std::string_view text) {
  const char* end = text.data() + text.size();
  const char* bad = firstNotUtf8(text.data(), end);
  // Bytes after a zero byte are not part of the line's text: what is not UTF-8 there does not
  // count.
  return bad == end ||
         std::memchr(text.data(), 0, static_cast<std::size_t>(bad - text.data())) != nullptr;
}

namespace {

// decodeToUtf8 for bytes known to hold no zero byte.
char* decodeBytes(Encoding encoding, const unsigned char* p, const unsigned char* end, char* out) {
  if (isSingleByte(encoding)) return decodeSingleByte(encoding, p, end, out);
  switch (encoding) {
    case Encoding::Gb18030:
      return decodeGb18030(p, end, out);
    case Encoding::Big5:
      return decodeBig5(p, end, out);
    case Encoding::EucJp:
      return decodeEucJp(p, end, out);
    case Encoding::ShiftJis:
      return decodeShiftJis(p, end, out);
    case Encoding::EucKr:
      return decodeEucKr(p, end, out);
    default:
      std::memcpy(out, p, static_cast<std::size_t>(end - p));
      return out + (end - p);
  }
}

// decodeToUtf8 for a text known to hold no zero byte, which is then not looked for.
char* decodeZeroFreeToUtf8(Encoding encoding, std::string_view text, char* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  return decodeBytes(encoding, p, p + text.size(), out);
}

}  // namespace

char* decodeToUtf8(Encoding encoding, std::string_view text, char* out) {
  if (const void* zero = std::memchr(text.data(), 0, text.size())) {
    text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - text.data()));
  }
  return decodeZeroFreeToUtf8(encoding, text, out);
}

TextDecoder::TextDecoder(Encoding fallback) : fallback_(fallback) {}

TextDecoder::~TextDecoder() = default;

const char* TextDecoder::decodeSlowly(char* line, std::size_t& length) {
  std::string_view text(line, length);
  switch (mode_) {
    case Mode::First:
      if (text.starts_with(kUtf16LeMark) || text.starts_with(kUtf16BeMark)) return nullptr;
      if (text.starts_with(kUtf8Mark)) {
        mode_ = Mode::Unchanged;
        return line;
      }
      mode_ = Mode::Looking;
      [[fallthrough]];
    case Mode::Looking:
      if (std::optional<Encoding> encoding = declaredEncoding(line)) {
        declared_ = *encoding;
        mode_ = declared_ == Encoding::Utf8 ? Mode::Unchanged : Mode::Declared;
        return decode(line, length);
      }
      return isValidUtf8(text) ? line : decodeAs(fallback_, line, length);
    case Mode::Declared:
      return decodeAs(declared_, line, length);
    case Mode::Undeclared:
      return isValidUtf8(text) ? line : decodeAs(fallback_, line, length);
    case Mode::Unchanged:
      break;
  }
  return line;
}

const char* TextDecoder::decodeAs(Encoding encoding, char* line, std::size_t& length) {
  if (encoding == Encoding::Utf8) return line;
  std::size_t needed = 3 * length + 1;
  if (needed > capacity_) {
    capacity_ = std::max(needed, 2 * capacity_);
    buffer_.reset(new char[capacity_]);
  }
  char* end = decodeZeroFreeToUtf8(encoding, {line, length}, buffer_.get());
  *end = '\0';
  length = static_cast<std::size_t>(end - buffer_.get());
  return buffer_.get();
}
