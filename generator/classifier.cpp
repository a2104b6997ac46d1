// The bookmark line classifier.
#include "classifier.h"

#include <emmintrin.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

std::int32_t nestingDepth = 1;

namespace {

// What the start tag reader asks of a byte, one bit each, looked up in a table so that every
// byte of a name or an unquoted value costs one load and one test.
enum : unsigned char {
  kBlank = 1,        // separates names and attributes: space, tab, form feed, a lone CR
  kEndsName = 2,     // ends an attribute's name: a blank, "=", ">" or the line's end
  kEndsUnquoted = 4  // ends an unquoted value: a blank, ">" or the line's end
};

constexpr std::array<unsigned char, 256> kByteClass = [] {
  std::array<unsigned char, 256> table{};
  for (char c : {' ', '\t', '\f', '\r'}) {
    table[static_cast<unsigned char>(c)] = kBlank | kEndsName | kEndsUnquoted;
  }
  for (char c : {'>', '\0'}) table[static_cast<unsigned char>(c)] = kEndsName | kEndsUnquoted;
  table[static_cast<unsigned char>('=')] = kEndsName;
  return table;
}();

bool is(char c, unsigned char what) {
  return (kByteClass[static_cast<unsigned char>(c)] & what) != 0;
}

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

bool isAsciiLetter(char c) {
  char lower = static_cast<char>(c | 0x20);
  return lower >= 'a' && lower <= 'z';
}

// Whether `text` starts with `lowerText`, whatever the case of the ASCII letters in `text`.
// `lowerText` holds no upper-case letter and no zero byte, so the comparison stops at the end
// of `text`.
bool startsCaseless(const char* text, std::string_view lowerText) {
  for (std::size_t i = 0; i < lowerText.size(); ++i) {
    if (lowerCase(text[i]) != lowerText[i]) return false;
  }
  return true;
}

// Whether the name of a start tag, `lowerName` in any case, stands at `at`, followed by a
// blank, ">" or the end of the line, so that "<ABBR" or "<H30>" is not taken for "<A" or "<H3".
bool isTagName(const char* at, std::string_view lowerName) {
  return startsCaseless(at, lowerName) && is(at[lowerName.size()], kEndsUnquoted);
}

// Bytes are read as 64-bit words in the order they stand in memory, as on every machine the
// library is built for.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint64_t kEveryByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

std::uint64_t load8(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The number of bytes from `from` on, up to `end`, that lie between 0x41 and 0x7F: upper- and
// lower-case letters, "_" and a few signs. None of them ends an attribute's name, and the names
// bookmark files use (HREF, ADD_DATE, LAST_MODIFIED, ICON_URI) are made of nothing else, so they
// are passed over eight bytes at a time.
const char* pastNameLetters(const char* from, const char* end) {
  const char* p = from;
  while (end - p >= 8) {
    std::uint64_t word = load8(p);
    // A byte below 0x80 reaches 0x80 when 0x3F is added only if it is 0x41 or more; a byte of
    // 0x80 or more is flagged by its own high bit. A carry out of such a byte only disturbs the
    // bytes after it, never the first one flagged.
    std::uint64_t outside = (~(word + 0x3F * kEveryByte) | word) & kHighBits;
    if (outside != 0) return p + std::countr_zero(outside) / 8;
    p += 8;
  }
  return p;
}

// The place of the first `wanted` byte among the 16 at `at`, or 16. SSE2 is part of every
// x86-64 processor, the only kind the library is built for.
int firstOf16(const char* at, char wanted) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  auto bits =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(wanted))));
  return bits != 0 ? std::countr_zero(bits) : 16;
}

// The first `wanted` byte in [from, end), or nullptr. Most of what is searched is short (a date,
// a title, the indentation before the first tag), so the first 32 bytes are looked at here, 16
// at a time, before memchr is asked, which costs more to start than to go on.
const char* findNear(const char* from, const char* end, char wanted) {
  const char* p = from;
  for (int i = 0; i < 2 && end - p >= 16; ++i, p += 16) {
    int at = firstOf16(p, wanted);
    if (at < 16) return p + at;
  }
  return static_cast<const char*>(std::memchr(p, wanted, static_cast<std::size_t>(end - p)));
}

// The first `wanted` byte in [from, end), or `end`.
const char* findOrEnd(const char* from, const char* end, char wanted) {
  const char* found = findNear(from, end, wanted);
  return found != nullptr ? found : end;
}

// The first '<' in [from, end), or nullptr.
const char* nextBracket(const char* from, const char* end) { return findNear(from, end, '<'); }

// Whether the four bytes at `name` spell "href" in any case. Or-ing 0x20 into each byte maps
// only "H", "R", "E" and "F" onto the lower-case letters compared with.
bool isHrefName(const char* name) {
  std::uint32_t word;
  std::memcpy(&word, name, sizeof word);
  constexpr std::uint32_t kHref = 'h' | 'r' << 8 | 'e' << 16 | std::uint32_t{'f'} << 24;
  return (word | 0x20202020) == kHref;
}

// quotedValue with the line's end known: the closing mark is looked for with memchr.
std::string_view attributeValue(const char* at, const char* end, const char*& after) {
  if (*at == '"' || *at == '\'') {
    const char* start = at + 1;
    const char* close = findOrEnd(start, end, *at);
    after = close == end ? end : close + 1;
    return {start, static_cast<std::size_t>(close - start)};
  }
  const char* close = at;
  while (!is(*close, kEndsUnquoted)) ++close;
  after = close;
  return {at, static_cast<std::size_t>(close - at)};
}

// The first eight bytes of `text` (zero bytes after its end) as one word, read as load8 reads
// memory.
template <std::size_t Size>
constexpr std::uint64_t wordOf(const char (&text)[Size]) {
  static_assert(Size <= 9);
  std::uint64_t value = 0;
  for (std::size_t i = Size - 1; i-- > 0;) value = value << 8 | static_cast<unsigned char>(text[i]);
  return value;
}

// Whether the line at `at`, with at least 13 bytes to its end, starts a link as browsers write
// it: "<DT><A HREF=" and the quotation mark of the address, in any case. Two overlapping words
// are compared; or-ing 0x20 into the bytes that hold letters maps only the two cases of each
// letter onto its lower case.
bool isCommonLinkStart(const char* at) {
  constexpr std::uint64_t kFirst = wordOf("<dt><a h");
  constexpr std::uint64_t kFirstLetters = wordOf("\0  \0\0 \0 ");
  constexpr std::uint64_t kSecond = wordOf("a href=\"");
  constexpr std::uint64_t kSecondLetters = wordOf(" \0    \0\0");
  return (load8(at) | kFirstLetters) == kFirst && (load8(at + 5) | kSecondLetters) == kSecond;
}

// An attribute as browsers write those after an anchor's address, at `p`: one space, a name of
// up to 15 bytes between 0x41 and 0x7F (see pastNameLetters), "=" and a value in double
// quotation marks. Sets `name`, its `nameSize` and `value`, and returns the first byte after the
// value's closing mark (or `end` when the line ends first); nullptr when the bytes at `p` are
// not of that form or lie too near the line's end to be looked at 16 at a time, and the
// general steps then read them. The two 16-byte looks, at the name and at the value, settle
// nearly every such attribute without a loop.
const char* pastPlainAttribute(const char* p, const char* end, const char*& name,
                               std::size_t& nameSize, std::string_view& value) {
  if (*p != ' ' || end - p < 33) return nullptr;
  __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
  auto equals = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(head, _mm_set1_epi8('='))));
  // Bytes of 0x80 and more are negative as signed bytes, and so never greater than 0x40.
  auto letters =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(head, _mm_set1_epi8(0x40))));
  if (equals == 0) return nullptr;
  auto size = static_cast<std::size_t>(std::countr_zero(equals));
  unsigned before = (1u << size) - 1;
  if (size == 0 || (letters & before) != before || p[size + 2] != '"') return nullptr;
  const char* start = p + size + 3;
  int at = firstOf16(start, '"');
  const char* close = at < 16 ? start + at : findOrEnd(start + 16, end, '"');
  name = p + 1;
  nameSize = size;
  value = {start, static_cast<std::size_t>(close - start)};
  return close == end ? end : close + 1;
}

// Whether the line from `at` on, `size` bytes followed by its terminating zero byte, is the
// start of a list, "<DL><p>", or its end, "</DL><p>", as browsers write them in a line of their
// own, in any case. A third of the lines of some exports are such lines, which are then
// settled with one comparison instead of a walk from tag to tag.
bool isListStartLine(const char* at, std::size_t size) {
  constexpr std::uint64_t kListStart = wordOf("<dl><p>");
  constexpr std::uint64_t kLetters = wordOf("\0  \0\0 \0");
  return size == 7 && (load8(at) | kLetters) == kListStart;
}

bool isListEndLine(const char* at, std::size_t size) {
  constexpr std::uint64_t kListEnd = wordOf("</dl><p>");
  constexpr std::uint64_t kLetters = wordOf("\0\0  \0\0 \0");
  return size == 8 && (load8(at) | kLetters) == kListEnd;
}

// What the classifier needs of a start tag.
struct StartTag {
  const char* contentStart;  // the first byte after the ">" that ends it, or the line's end
  bool hasHref = false;
  std::string_view href;  // the first HREF attribute's value, when it has one
};

// Reads a start tag's attributes as an HTML parser does, from `p`, the first byte after the
// tag's name, up to the first ">" outside a quoted value or `end`, the line's end (a zero
// byte). A name runs from its first byte (which may be "=") to a blank, "=" or ">"; an "="
// after it, with blanks allowed around it, brings its value. Names are compared without regard
// to case, and of two HREF attributes the first counts.
StartTag readStartTag(const char* p, const char* end, bool hrefSeen = false) {
  StartTag tag{};
  tag.hasHref = hrefSeen;
  for (;;) {
    const char* name;
    std::size_t nameSize;
    std::string_view value;  // none without "=": for HREF an empty address
    if (const char* after = pastPlainAttribute(p, end, name, nameSize, value)) {
      p = after;
    } else {
      while (is(*p, kBlank)) ++p;
      if (is(*p, kEndsUnquoted)) {  // ">" or the end of the line
        tag.contentStart = *p == '>' ? p + 1 : p;
        return tag;
      }
      name = p++;
      p = pastNameLetters(p, end);
      while (!is(*p, kEndsName)) ++p;
      nameSize = static_cast<std::size_t>(p - name);
      if (p[0] == '=' && p[1] == '"') {
        // The commonest form, NAME="value", read without the general steps below.
        const char* close = findOrEnd(p + 2, end, '"');
        value = {p + 2, static_cast<std::size_t>(close - (p + 2))};
        p = close == end ? end : close + 1;
      } else {
        const char* equals = p;
        while (is(*equals, kBlank)) ++equals;
        if (*equals == '=') {
          const char* start = equals + 1;
          while (is(*start, kBlank)) ++start;
          // The end goes through a variable of its own: were `p` handed over by reference, it
          // would be kept in memory rather than in a register throughout the loop.
          const char* valueEnd = p;
          value = attributeValue(start, end, valueEnd);
          p = valueEnd;
        }
      }
    }
    if (!tag.hasHref && nameSize == 4 && isHrefName(name)) {
      tag.hasHref = true;
      tag.href = value;
    }
  }
}

// The element's own text from `at` (see elementText), with the line's end known.
std::string_view textUpTo(const char* at, const char* end) {
  for (const char* p = at;;) {
    const char* open = findOrEnd(p, end, '<');
    if (open == end) return {at, static_cast<std::size_t>(open - at)};
    char next = open[1];
    if (isAsciiLetter(next) || next == '/' || next == '!' || next == '?') {
      return {at, static_cast<std::size_t>(open - at)};
    }
    p = open + 1;
  }
}

// Depth arithmetic wraps instead of overflowing: a file of billions of list ends is odd, not
// undefined.
std::int32_t stepped(std::int32_t value, std::int32_t by) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) +
                                   static_cast<std::uint32_t>(by));
}

}  // namespace

void addressAsTitle(std::string& title, std::string_view url) {
  title.clear();
  for (char c : url) {
    if (c == '<') {
      title += "&lt;";
    } else if (c == '>') {
      title += "&gt;";
    } else {
      title += c;
    }
  }
}

std::string_view quotedValue(const char* at, const char*& after) {
  return attributeValue(at, at + std::strlen(at), after);
}

std::string_view elementText(const char* at) { return textUpTo(at, at + std::strlen(at)); }

LineKind classifyLineInPlace(LineFinds& finds, const char* line, std::size_t length) {
  // Every search below is bounded by the line's end, and the byte loops stop at the zero byte
  // that stands there.
  const char* end = line + length;

  // One walk from '<' to '<'. The first anchor with an HREF decides at once; otherwise the
  // walk notes the first heading and whether the line opens or closes a list. An anchor
  // without HREF is passed over whole, so that the next anchor is looked for after its start
  // tag, but the other tags are still looked for inside it.
  const char* first = nextBracket(line, end);
  if (first == nullptr) return LineKind::Ignored;
  auto rest = static_cast<std::size_t>(end - first);
  if (rest >= 13 && isCommonLinkStart(first)) {
    // The walk below would pass over "<DT>" and take the anchor's first attribute, HREF, whose
    // quoted value runs to the next quotation mark; the rest of its start tag is read as usual.
    const char* url = first + 13;
    const char* close = findOrEnd(url, end, '"');
    StartTag tag = readStartTag(close == end ? end : close + 1, end, true);
    finds.url = {url, static_cast<std::size_t>(close - url)};
    finds.title = textUpTo(tag.contentStart, end);
    finds.titleIsAddress = finds.title.empty();
    finds.depth = nestingDepth;
    return LineKind::Link;
  }

  if (isListStartLine(first, rest)) return LineKind::Ignored;
  if (isListEndLine(first, rest)) {
    nestingDepth = stepped(nestingDepth, -1);
    return LineKind::ListClose;
  }

  const char* heading = nullptr;
  bool opensList = false;
  bool closesList = false;
  const char* nextAnchorFrom = line;
  for (const char* p = first; p != nullptr; p = nextBracket(p + 1, end)) {
    switch (lowerCase(p[1])) {
      case 'a':
        if (p >= nextAnchorFrom && isTagName(p + 1, "a")) {
          StartTag tag = readStartTag(p + 2, end);
          if (tag.hasHref) {
            finds.url = tag.href;
            finds.title = textUpTo(tag.contentStart, end);
            finds.titleIsAddress = finds.title.empty();
            finds.depth = nestingDepth;
            return LineKind::Link;
          }
          nextAnchorFrom = tag.contentStart;
        }
        break;
      case 'h':
        if (heading == nullptr && isTagName(p + 1, "h3")) heading = p;
        break;
      case 'd':
        if (startsCaseless(p + 1, "dl>")) opensList = true;
        break;
      case '/':
        if (startsCaseless(p + 2, "dl>")) closesList = true;
        break;
      default:
        break;
    }
  }
  if (heading != nullptr) {
    nestingDepth = stepped(nestingDepth, 1);
    finds.title = textUpTo(readStartTag(heading + 3, end).contentStart, end);
    finds.depth = nestingDepth;
    return LineKind::Folder;
  }
  // A line that opens a list is never a list end, even if it closes one as well.
  if (opensList) return LineKind::Ignored;
  if (closesList) {
    nestingDepth = stepped(nestingDepth, -1);
    return LineKind::ListClose;
  }
  return LineKind::Ignored;
}

LineKind classifyLineInPlace(LineFinds& finds, const char* line) {
  return classifyLineInPlace(finds, line, std::strlen(line));
}

LineKind classifyLine(BookmarkEntry& entry, const char* line) {
  LineFinds finds;
  LineKind kind = classifyLineInPlace(finds, line);
  if (kind == LineKind::Link) {
    entry.url.assign(finds.url);
    if (finds.titleIsAddress) {
      addressAsTitle(entry.title, entry.url);
    } else {
      entry.title.assign(finds.title);
    }
    entry.depth = finds.depth;
  } else if (kind == LineKind::Folder) {
    entry.title.assign(finds.title);
    entry.depth = finds.depth;
  }
  return kind;
}
