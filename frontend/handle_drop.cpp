// The window's use of the drop handling: the checks, the page, and one of two messages in a box
// when something fails. Apart from the rest, so that the command links no message box.
#include "drop_handler.h"
#include "message_box.h"
#include "messages.h"

void handleDrop(WindowHandle window, DropHandle drop) {
  if (!getDroppedFile(drop) || !getHtmlFileDir(droppedPath)) {
    showErrorBox(window, kOpenFailedMessage);
    return;
  }
  if (makePage(droppedPath, "") != PageOutcome::Converted) {
    showErrorBox(window, kGenerateFailedMessage);
  }
}
