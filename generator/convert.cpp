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
  bool encodingSettled = false;  // a folder or link was read: no later META counts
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
    LineFinds finds;
    LineKind kind = classifyLineInPlace(finds, text, length);
    if ((kind == LineKind::Link || kind == LineKind::Folder) && !encodingSettled) {
      decoder.bookmarkSeen();
      encodingSettled = true;
      // The encoding is settled now, and the reading thread takes a share of what every later
      // line needs, for the reads it has yet to make: the check for UTF-8 in an undeclared
      // file, the decoding in a file declared in another encoding.
      if (decoder.undeclared()) bookmarks.checkUtf8Ahead();
      if (decoder.declaredOther()) bookmarks.decodeAhead(decoder.declared());
    }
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
