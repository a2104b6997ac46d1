// The conversion loop.
#include "convert.h"

#include <cstddef>

#include "classifier.h"
#include "page_writer.h"
#include "text_decoder.h"

bool convertLines(LineReader& bookmarks, PageStream& page, Encoding fallback) {
  // One record for the whole bookmark file: a line overwrites only what its kind sets.
  BookmarkEntry entry;
  TextDecoder decoder(fallback);
  std::size_t length = 0;
  while (char* line = bookmarks.next(&length)) {
    const char* text = decoder.decode(line, length);
    if (text == nullptr) return false;
    LineKind kind = classifyLine(entry, text);
    if (kind == LineKind::Link || kind == LineKind::Folder) decoder.bookmarkSeen();
    writeEntry(page, kind, entry);
  }
  if (bookmarks.failed()) return false;
  writeTrailer(page);
  return true;
}
