// The bookmark line classifier.
#include "classifier.h"

#include <array>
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

// The first `wanted` byte in [from, end), or `end`.
const char* findOrEnd(const char* from, const char* end, char wanted) {
  const void* found = std::memchr(from, wanted, static_cast<std::size_t>(end - from));
  return found != nullptr ? static_cast<const char*>(found) : end;
}

// The first '<' in [from, end), or nullptr.
const char* nextBracket(const char* from, const char* end) {
  return static_cast<const char*>(std::memchr(from, '<', static_cast<std::size_t>(end - from)));
}

// An attribute value as an HTML parser reads it, from `at`, the first byte after the "=" and
// the blanks that follow it, up to `end`, the line's end: a value in double or single quotation
// marks runs to the same mark (looked for with memchr) or to the end of the line, any other value
// up to a blank or ">". Returns the value, without its quotation marks, and sets `after` to the
// first byte after it (after its closing mark).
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

// Whether the line from `at` on, `size` bytes followed by its terminating zero byte, is
// `lowerText` in any case.
bool isCaseless(const char* at, std::size_t size, std::string_view lowerText) {
  return size == lowerText.size() && startsCaseless(at, lowerText);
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
    std::string_view value;  // none without "=": for HREF an empty address
    while (is(*p, kBlank)) ++p;
    if (is(*p, kEndsUnquoted)) {  // ">" or the end of the line
      tag.contentStart = *p == '>' ? p + 1 : p;
      return tag;
    }
    const char* name = p++;
    while (!is(*p, kEndsName)) ++p;
    std::size_t nameSize = static_cast<std::size_t>(p - name);
    const char* equals = p;
    while (is(*equals, kBlank)) ++equals;
    if (*equals == '=') {
      const char* start = equals + 1;
      while (is(*start, kBlank)) ++start;
      value = attributeValue(start, end, p);
    }
    if (!tag.hasHref && nameSize == 4 && startsCaseless(name, "href")) {
      tag.hasHref = true;
      tag.href = value;
    }
  }
}

// An element's own text, from `at`, the first byte after its start tag, up to `end`, the line's
// end: the bytes up to the next tag ("<" followed by an ASCII letter, "/", "!" or "?") or the end
// of the line. Any other "<" is text.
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
  if (startsCaseless(first, "<dt><a href=\"")) {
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

  // A third of the lines of some exports are a list's start or end alone, as browsers write
  // them; they are settled here without a walk from tag to tag.
  if (isCaseless(first, rest, "<dl><p>")) return LineKind::Ignored;
  if (isCaseless(first, rest, "</dl><p>")) {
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
