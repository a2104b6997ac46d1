// The bookmark line classifier.
#include "classifier.h"

#include <cstring>

std::int32_t nestingDepth = 1;

namespace {

// The blanks that separate a tag's name and attributes. A line holds no LF, and a CR in it is
// one that stood alone in the file.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\r'; }

bool isAsciiLetter(char c) {
  char lower = static_cast<char>(c | 0x20);
  return lower >= 'a' && lower <= 'z';
}

// Whether `text` starts with `lowerText`, whatever the case of the ASCII letters in `text`.
// `lowerText` holds no upper-case letter and no zero byte, so the comparison stops at the end
// of `text`.
bool startsCaseless(const char* text, std::string_view lowerText) {
  for (std::size_t i = 0; i < lowerText.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
    if (c != lowerText[i]) return false;
  }
  return true;
}

// Whether a start tag of the element `lowerName` ("a", "h3") begins at `at`, a "<": the name
// in any case, then a blank, ">" or the end of the line, so that "<ABBR" or "<H30>" is not one.
bool isStartTag(const char* at, std::string_view lowerName) {
  if (!startsCaseless(at + 1, lowerName)) return false;
  char after = at[1 + lowerName.size()];
  return after == '\0' || after == '>' || isBlank(after);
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

const char* skipBlanks(const char* p) {
  while (isBlank(*p)) ++p;
  return p;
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
    p = skipBlanks(p);
    if (*p == '\0') {
      tag.contentStart = p;
      return tag;
    }
    if (*p == '>') {
      tag.contentStart = p + 1;
      return tag;
    }
    const char* name = p++;
    while (*p != '\0' && *p != '=' && *p != '>' && !isBlank(*p)) ++p;
    bool isHref = p - name == 4 && startsCaseless(name, "href");
    std::string_view value;
    if (const char* equals = skipBlanks(p); *equals == '=') {
      value = quotedValue(skipBlanks(equals + 1), p);
    }
    if (isHref && !tag.hasHref) {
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

// The title of a link whose own text is empty: its address, with the angle brackets written as
// references so that it always shows as text.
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

}  // namespace

std::string_view quotedValue(const char* at, const char*& after) {
  if (*at == '"' || *at == '\'') {
    const char* start = at + 1;
    const char* end = std::strchr(start, *at);
    if (end == nullptr) {
      end = start + std::strlen(start);
      after = end;
    } else {
      after = end + 1;
    }
    return {start, static_cast<std::size_t>(end - start)};
  }
  const char* end = at;
  while (*end != '\0' && *end != '>' && !isBlank(*end)) ++end;
  after = end;
  return {at, static_cast<std::size_t>(end - at)};
}

std::string_view elementText(const char* at) {
  for (const char* p = at;;) {
    const char* open = std::strchr(p, '<');
    if (open == nullptr) return {at, static_cast<std::size_t>(p - at) + std::strlen(p)};
    char next = open[1];
    if (isAsciiLetter(next) || next == '/' || next == '!' || next == '?') {
      return {at, static_cast<std::size_t>(open - at)};
    }
    p = open + 1;
  }
}

LineKind classifyLine(BookmarkEntry& entry, const char* line) {
  // One walk from '<' to '<'. The first anchor with an HREF decides at once; otherwise the
  // walk notes the first heading and whether the line opens or closes a list. An anchor
  // without HREF is passed over whole, so that the next anchor is looked for after its start
  // tag, but the other tags are still looked for inside it.
  const char* heading = nullptr;
  bool opensList = false;
  bool closesList = false;
  const char* nextAnchorFrom = line;
  for (const char* p = std::strchr(line, '<'); p != nullptr; p = nextBracket(p + 1)) {
    if (p >= nextAnchorFrom && isStartTag(p, "a")) {
      StartTag tag = readStartTag(p + 2);
      if (tag.hasHref) {
        entry.url.assign(tag.href);
        std::string_view text = elementText(tag.contentStart);
        if (text.empty()) {
          addressAsTitle(entry.title, entry.url);
        } else {
          entry.title.assign(text);
        }
        entry.depth = nestingDepth;
        return LineKind::Link;
      }
      nextAnchorFrom = tag.contentStart;
    }
    if (heading == nullptr && isStartTag(p, "h3")) heading = p;
    if (!opensList && startsCaseless(p, "<dl>")) opensList = true;
    if (!closesList && startsCaseless(p, "</dl>")) closesList = true;
  }
  if (heading != nullptr) {
    nestingDepth = stepped(nestingDepth, 1);
    entry.title.assign(elementText(readStartTag(heading + 3).contentStart));
    entry.depth = nestingDepth;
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
