// The conversion loop. The lines are read ahead on one thread and the page is handed to the
// system on another; this one classifies each line and lays out its tree lines straight from
// the line, which costs less than passing the texts on to yet another thread: on a machine of
// two cores the work of all threads together sets the time.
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
  bool checkingAhead = false;
  bool decodingAhead = false;
  while (char* line = bookmarks.next(&length)) {
    // A zero byte ends what is seen of a line, before it is decoded. The reader tells whether
    // the file has any at all, so that the lines of the others need no look.
    if (bookmarks.zeroSeen()) {
      if (const void* zero = std::memchr(line, 0, length)) {
        length = static_cast<std::size_t>(static_cast<const char*>(zero) - line);
      }
    }
    const char* text =
        bookmarks.lineIsDecoded() ? line : decoder.decode(line, length, bookmarks.lineIsUtf8());
    if (text == nullptr) return false;
    // Once the file is known to be in another encoding than UTF-8, the reading thread decodes
    // the lines of the reads it has yet to make: the work is then shared between the threads.
    if (!decodingAhead && decoder.declaredOther()) {
      bookmarks.decodeAhead(decoder.declared());
      decodingAhead = true;
    }
    LineFinds finds;
    LineKind kind = classifyLineInPlace(finds, text, length);
    if ((kind == LineKind::Link || kind == LineKind::Folder) && !checkingAhead) {
      decoder.bookmarkSeen();
      // Every later line of an undeclared file is checked for UTF-8: the reading thread does
      // that for the lines of the reads it has yet to make.
      if (decoder.undeclared()) {
        bookmarks.checkUtf8Ahead();
        checkingAhead = true;
      }
    }
    if (kind == LineKind::Ignored) continue;
    std::string_view title = finds.title;
    if (kind == LineKind::Link && finds.titleIsAddress) {
      addressAsTitle(addressTitle, finds.url);
      title = addressTitle;
    }
    writeEntry(page, kind, finds.url, title, finds.depth, finds.urlQuoteFree);
  }
  if (bookmarks.failed()) return false;
  writeTrailer(page);
  return true;
}
