// The bookmark line classifier.
#include "classifier.h"

#include <array>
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

// The first '<' from `from` on, or nullptr. After one '<' the next is mostly a few bytes on, as
// in "<DT><A HREF=", so those few are looked at here before strchr is asked.
const char* nextBracket(const char* from) {
  constexpr int kLookHere = 8;
  for (int i = 0; i < kLookHere; ++i) {
    if (from[i] == '<') return from + i;
    if (from[i] == '\0') return nullptr;
  }
  return std::strchr(from + kLookHere, '<');
}

// The first `wanted` byte from `from` on, or the zero byte that ends the line.
const char* findOrEnd(const char* from, char wanted) {
  const char* found = std::strchr(from, wanted);
  return found != nullptr ? found : from + std::strlen(from);
}

// The mark that closes a quoted value begun just before `from`, or the end of the line. Dates
// and numbers, the commonest values after the address, are passed over here; the rest is left
// to strchr.
const char* closingMark(const char* from, char mark) {
  const char* p = from;
  while (static_cast<unsigned char>(*p - '0') < 10) ++p;
  return *p == mark ? p : findOrEnd(p, mark);
}

// What the classifier needs of a start tag.
struct StartTag {
  const char* contentStart;  // the first byte after the ">" that ends it, or the line's end
  bool hasHref = false;
  std::string_view href;  // the first HREF attribute's value, when it has one
};

// Reads a start tag's attributes as an HTML parser does, from `p`, the first byte after the
// tag's name, up to the first ">" outside a quoted value or the end of the line. A name runs
// from its first byte (which may be "=") to a blank, "=" or ">"; an "=" after it, with blanks
// allowed around it, brings its value. Names are compared without regard to case, and of two
// HREF attributes the first counts.
StartTag readStartTag(const char* p) {
  StartTag tag{};
  for (;;) {
    while (is(*p, kBlank)) ++p;
    if (is(*p, kEndsUnquoted)) {  // ">" or the end of the line
      tag.contentStart = *p == '>' ? p + 1 : p;
      return tag;
    }
    const char* name = p++;
    while (!is(*p, kEndsName)) ++p;
    bool isHref = p - name == 4 && !tag.hasHref && startsCaseless(name, "href");
    std::string_view value;  // none without "=": for HREF an empty address
    const char* equals = p;
    while (is(*equals, kBlank)) ++equals;
    if (*equals == '=') {
      const char* start = equals + 1;
      while (is(*start, kBlank)) ++start;
      value = quotedValue(start, p);
    }
    if (isHref) {
      tag.hasHref = true;
      tag.href = value;
    }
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
  if (*at == '"' || *at == '\'') {
    const char* start = at + 1;
    const char* end = closingMark(start, *at);
    after = *end == '\0' ? end : end + 1;
    return {start, static_cast<std::size_t>(end - start)};
  }
  const char* end = at;
  while (!is(*end, kEndsUnquoted)) ++end;
  after = end;
  return {at, static_cast<std::size_t>(end - at)};
}

std::string_view elementText(const char* at) {
  for (const char* p = at;;) {
    const char* open = findOrEnd(p, '<');
    if (*open == '\0') return {at, static_cast<std::size_t>(open - at)};
    char next = open[1];
    if (isAsciiLetter(next) || next == '/' || next == '!' || next == '?') {
      return {at, static_cast<std::size_t>(open - at)};
    }
    p = open + 1;
  }
}

LineKind classifyLineInPlace(LineFinds& finds, const char* line) {
  // One walk from '<' to '<'. The first anchor with an HREF decides at once; otherwise the
  // walk notes the first heading and whether the line opens or closes a list. An anchor
  // without HREF is passed over whole, so that the next anchor is looked for after its start
  // tag, but the other tags are still looked for inside it.
  const char* heading = nullptr;
  bool opensList = false;
  bool closesList = false;
  const char* nextAnchorFrom = line;
  for (const char* p = std::strchr(line, '<'); p != nullptr; p = nextBracket(p + 1)) {
    switch (lowerCase(p[1])) {
      case 'a':
        if (p >= nextAnchorFrom && isTagName(p + 1, "a")) {
          StartTag tag = readStartTag(p + 2);
          if (tag.hasHref) {
            finds.url = tag.href;
            finds.title = elementText(tag.contentStart);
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
    finds.title = elementText(readStartTag(heading + 3).contentStart);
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
