// The conversion loop: each line is read, decoded, classified and laid out as its tree lines
// before the next one is read.
#include "convert.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "classifier.h"
#include "page_writer.h"
#include "text_decoder.h"

bool convertLines(LineReader& bookmarks, PageStream& page, Encoding fallback) {
  TextDecoder decoder(fallback);
  std::string addressTitle;  // the title of a link whose own text is empty
  std::size_t length = 0;
  while (char* line = bookmarks.next(&length)) {
    // A zero byte ends what is seen of a line, before it is decoded. The reader tells whether
    // the file has any at all, so that the lines of the others need no look.
    if (bookmarks.zeroSeen()) {
      if (const void* zero = std::memchr(line, 0, length)) {
        length = static_cast<std::size_t>(static_cast<const char*>(zero) - line);
      }
    }
    const char* text = decoder.decode(line, length);
    if (text == nullptr) return false;
    LineFinds finds;
    LineKind kind = classifyLineInPlace(finds, text, length);
    if (kind == LineKind::Link || kind == LineKind::Folder) decoder.bookmarkSeen();
    if (kind == LineKind::Ignored) continue;
    std::string_view title = finds.title;
    if (kind == LineKind::Link && finds.titleIsAddress) {
      addressAsTitle(addressTitle, finds.url);
      title = addressTitle;
    }
    writeEntry(page, kind, finds.url, title, finds.depth);
  }
  if (bookmarks.failed()) return false;
  writeTrailer(page);
  return true;
}
