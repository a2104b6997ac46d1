// The tree page writer.
#include "page_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "line_reader.h"
#include "page_file.h"

std::int32_t folderSerial = 0;

namespace {

// The pieces of the page, with %d standing for a number and %s for a text, filled in order.
constexpr std::string_view kFolderAnchor =
    "<A HREF=\"JavaScript:onClick=Display('display%d');ImageChange('img%d');\">"
    "<IMG SRC=\"folder1.gif\" ID=\"img%d\" BORDER=\"0\">%s</A><BR>";
constexpr std::string_view kFolderBlockStart = "<DIV ID=\"display%d\" STYLE=\"display:none\">";
constexpr std::string_view kLinkAnchor = "<A HREF=\"%s\">%s</A><BR>";
constexpr std::string_view kListEnd = "</DIV>";
constexpr std::string_view kTrailer = "</BODY></HTML>";

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// A page piece cut at its fill marks ("%d" or "%s") when the library is compiled: the `Fills`
// fills go between the `Fills + 1` texts, so writing a piece never searches it.
template <std::size_t Fills>
struct SplitPiece {
  std::array<std::string_view, Fills + 1> texts;
};

// Cuts `piece`, which must hold exactly `Fills` marks; anything else fails the compilation.
template <std::size_t Fills>
consteval SplitPiece<Fills> split(std::string_view piece) {
  SplitPiece<Fills> result{};
  std::size_t count = 0;
  std::size_t from = 0;
  for (std::size_t at = piece.find('%'); at != std::string_view::npos; at = piece.find('%', from)) {
    if (at + 1 == piece.size() || (piece[at + 1] != 'd' && piece[at + 1] != 's')) {
      throw "a page piece holds a '%' that is not a fill mark";
    }
    if (count == Fills) throw "a page piece holds more fill marks than it is given fills";
    result.texts[count++] = piece.substr(from, at - from);
    from = at + 2;
  }
  if (count != Fills) throw "a page piece holds fewer fill marks than it is given fills";
  result.texts[Fills] = piece.substr(from);
  return result;
}

constexpr auto kFolderAnchorPieces = split<4>(kFolderAnchor);
constexpr auto kFolderBlockStartPieces = split<1>(kFolderBlockStart);
constexpr auto kLinkAnchorPieces = split<2>(kLinkAnchor);

// Writes one tree line: `units` of indentation (64-bit, because a recorded depth may be near
// the 32-bit limit and the rules add one to it), then `piece` with its marks replaced by `fills`
// in order, then the line end.
template <std::size_t Fills>
void writeLine(PageStream& page, std::int64_t units, const SplitPiece<Fills>& piece,
               const std::array<std::string_view, Fills>& fills) {
  for (std::int64_t i = 0; i < units; ++i) page.write(IndentUnit);
  for (std::size_t i = 0; i < Fills; ++i) {
    page.write(piece.texts[i]);
    page.write(fills[i]);
  }
  page.write(piece.texts[Fills]);
  page.endLine();
}

// Whether `url` holds a character that cannot stand as it is inside the page's double-quoted
// address: a double quotation mark would end the address and turn the rest into attributes of
// the page's anchor, and a '<' or '>' could end the text that the page's lines arrive in.
//
// Every address is looked through, so eight bytes are looked at together: a byte is one of the
// three when it equals '"', or when, with its bit 0x02 set (which makes '<' a '>'), it equals
// '>'. A word of bytes v holds a zero byte when (v - 0x01...) & ~v has a high bit set, on any
// byte order.
bool needsReferences(std::string_view url) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = kOnes * 0x80;
  const char* p = url.data();
  std::size_t left = url.size();
  for (; left >= 8; p += 8, left -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    std::uint64_t quotes = word ^ (kOnes * '"');
    std::uint64_t brackets = (word | (kOnes * 0x02)) ^ (kOnes * '>');
    if ((((quotes - kOnes) & ~quotes) | ((brackets - kOnes) & ~brackets)) & kHighs) return true;
  }
  for (; left > 0; ++p, --left) {
    if (*p == '"' || *p == '<' || *p == '>') return true;
  }
  return false;
}

// `url` with those characters written as references, which a browser reads back as the same
// address.
std::string withReferences(std::string_view url) {
  std::string written;
  for (char c : url) {
    switch (c) {
      case '"':
        written += "&quot;";
        break;
      case '<':
        written += "&lt;";
        break;
      case '>':
        written += "&gt;";
        break;
      default:
        written += c;
        break;
    }
  }
  return written;
}

}  // namespace

bool copyTemplate(PageStream& page, const char* templatePath) {
  std::unique_ptr<std::FILE, FileCloser> file(openRegularFile(templatePath));
  if (!file) return false;
  LineReader reader(file.get());
  std::size_t length = 0;
  while (const char* line = reader.next(&length)) {
    page.write(std::string_view(line, std::strlen(line)));
    page.endLine();
  }
  return !reader.failed();
}

void writeEntry(PageStream& page, LineKind kind, const BookmarkEntry& entry) {
  writeEntry(page, kind, entry.url, entry.title, entry.depth);
}

void writeEntry(PageStream& page, LineKind kind, std::string_view url, std::string_view title,
                std::int32_t depth) {
  // An empty text may point nowhere (an HREF without a value), and memcpy may not be handed
  // that even for no bytes: such a text is given a place.
  if (url.data() == nullptr) url = std::string_view("", 0);
  if (title.data() == nullptr) title = std::string_view("", 0);
  switch (kind) {
    case LineKind::Folder: {
      folderSerial = static_cast<std::int32_t>(static_cast<std::uint32_t>(folderSerial) + 1);
      char digits[16];
      auto [end, error] = std::to_chars(digits, digits + sizeof digits, folderSerial);
      static_cast<void>(error);  // 16 bytes always hold a 32-bit number
      std::string_view n(digits, static_cast<std::size_t>(end - digits));
      writeLine(page, std::max<std::int64_t>(1, depth), kFolderAnchorPieces, {n, n, n, title});
      writeLine(page, 0, kFolderBlockStartPieces, {n});
      break;
    }
    case LineKind::Link: {
      std::int64_t units = 1 + std::max<std::int64_t>(0, depth);
      if (needsReferences(url)) {
        std::string written = withReferences(url);
        writeLine(page, units, kLinkAnchorPieces, {written, title});
      } else {
        writeLine(page, units, kLinkAnchorPieces, {url, title});
      }
      break;
    }
    case LineKind::ListClose:
      page.write(kListEnd);
      page.endLine();
      break;
    case LineKind::Ignored:
      break;
  }
}

void writeTrailer(PageStream& page) {
  page.write(kTrailer);
  page.endLine();
}
