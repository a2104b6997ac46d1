// The conversion rules once more, with plain loops and std::string.
#include "reference_converter.h"

#include "reference_decoding.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

const std::string kIndentUnit = "&#160; &#160; &#160;";
const std::string kCrLf = "\r\n";

// The input cut into lines: LF or CR LF ends a line, a lone CR is kept, a byte 0x1A ends the
// input, and a last line without a line end counts when it holds anything.
std::vector<std::string> splitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string current;
  for (char c : bytes) {
    if (c == '\x1A') break;
    if (c == '\n') {
      if (!current.empty() && current.back() == '\r') current.pop_back();
      lines.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\r'; }

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerCase(std::string text) {
  for (char& c : text) c = lowerCase(c);
  return text;
}

// A start tag as the rules read it: its attributes in order, names in lower case, and where
// the text after it starts (past its ">", or the line's length when no ">" ends it).
struct Tag {
  std::vector<std::pair<std::string, std::string>> attributes;
  std::size_t textStart = 0;
};

Tag readTag(const std::string& line, std::size_t at) {
  Tag tag;
  std::size_t n = line.size();
  while (true) {
    while (at < n && blank(line[at])) ++at;
    if (at == n) {
      tag.textStart = n;
      return tag;
    }
    if (line[at] == '>') {
      tag.textStart = at + 1;
      return tag;
    }
    std::string name(1, line[at++]);
    while (at < n && line[at] != '=' && line[at] != '>' && !blank(line[at])) name += line[at++];
    std::size_t look = at;
    while (look < n && blank(line[look])) ++look;
    std::string value;
    if (look < n && line[look] == '=') {
      at = look + 1;
      while (at < n && blank(line[at])) ++at;
      if (at < n && (line[at] == '"' || line[at] == '\'')) {
        char mark = line[at++];
        while (at < n && line[at] != mark) value += line[at++];
        if (at < n) ++at;  // the closing mark
      } else {
        while (at < n && line[at] != '>' && !blank(line[at])) value += line[at++];
      }
    }
    tag.attributes.emplace_back(lowerCase(name), value);
  }
}

// Whether the element named `name` (lower case) starts at `at` in `lowered`, the line in lower
// case: "<", the name, then a blank, ">" or the end of the line.
bool startTagAt(const std::string& lowered, std::size_t at, const std::string& name) {
  if (lowered.compare(at, name.size() + 1, "<" + name) != 0) return false;
  std::size_t after = at + 1 + name.size();
  return after == lowered.size() || lowered[after] == '>' || blank(lowered[after]);
}

// The text from `at` up to the next "<" that starts a tag, or to the end of the line.
std::string textFrom(const std::string& line, std::size_t at) {
  std::string text;
  for (; at < line.size(); ++at) {
    if (line[at] == '<' && at + 1 < line.size()) {
      char next = line[at + 1];
      bool letter = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
      if (letter || next == '/' || next == '!' || next == '?') break;
    }
    text += line[at];
  }
  return text;
}

std::string indent(std::int64_t units) {
  std::string text;
  for (std::int64_t i = 0; i < units; ++i) text += kIndentUnit;
  return text;
}

}  // namespace

std::optional<std::string> referenceTreeLines(std::string_view bookmarks, Encoding fallback) {
  if (refusedByMark(bookmarks)) return std::nullopt;
  ReferenceDecoding decoding(fallback);
  decoding.start(bookmarks);
  std::string page;
  std::int64_t depth = 1;
  std::int64_t folders = 0;
  for (std::string line : splitLines(bookmarks)) {
    // A zero byte ends the line for everything that reads it; the rest is read as UTF-8.
    line = decoding.line(line.substr(0, line.find('\0')));

    std::string lowered = lowerCase(line);

    // The first anchor with an HREF attribute; an anchor without one is passed over, and the
    // next is looked for after its start tag.
    bool isLink = false;
    std::string url, title;
    for (std::size_t at = 0; at < line.size() && !isLink; ++at) {
      if (!startTagAt(lowered, at, "a")) continue;
      Tag tag = readTag(line, at + 2);
      for (const auto& [name, value] : tag.attributes) {
        if (name == "href") {
          url = value;
          isLink = true;
          break;
        }
      }
      if (isLink) {
        title = textFrom(line, tag.textStart);
      } else {
        at = tag.textStart - 1;  // the loop's step lands on textStart
      }
    }
    std::size_t heading = std::string::npos;
    for (std::size_t at = 0; at < line.size(); ++at) {
      if (startTagAt(lowered, at, "h3")) {
        heading = at;
        break;
      }
    }

    if (isLink || heading != std::string::npos) decoding.bookmarkLine();

    if (isLink) {
      if (title.empty()) {
        // An untitled link shows its address, with its angle brackets as references.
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
      std::string written;
      for (char c : url) {
        written += c == '"'   ? std::string("&quot;")
                   : c == '<' ? std::string("&lt;")
                   : c == '>' ? std::string("&gt;")
                              : std::string(1, c);
      }
      page += indent(1 + std::max<std::int64_t>(0, depth)) + "<A HREF=\"" + written + "\">" +
              title + "</A><BR>" + kCrLf;
    } else if (heading != std::string::npos) {
      depth = depth + 1;
      folders = folders + 1;
      std::string name = textFrom(line, readTag(line, heading + 3).textStart);
      std::string n = std::to_string(folders);
      page += indent(std::max<std::int64_t>(1, depth)) +
              "<A HREF=\"JavaScript:onClick=Display('display" + n + "');ImageChange('img" + n +
              "');\"><IMG SRC=\"folder1.gif\" ID=\"img" + n + "\" BORDER=\"0\">" + name +
              "</A><BR>" + kCrLf;
      page += "<DIV ID=\"display" + n + "\" STYLE=\"display:none\">" + kCrLf;
    } else if (lowered.find("<dl>") != std::string::npos) {
      // A list start, even when the line also holds a list end: nothing to write.
    } else if (lowered.find("</dl>") != std::string::npos) {
      depth = depth - 1;
      page += "</DIV>" + kCrLf;
    }
  }
  page += "</BODY></HTML>" + kCrLf;
  return page;
}
