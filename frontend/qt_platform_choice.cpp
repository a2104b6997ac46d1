// The Linux window's choice of Qt platform plugin.
#include "qt_platform_choice.h"

#include <cstdlib>

namespace {

std::string_view variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

SessionEnvironment currentSession() {
  return {variable("QT_QPA_PLATFORM"), variable("WAYLAND_DISPLAY"), variable("XDG_SESSION_TYPE"),
          variable("DISPLAY")};
}

std::string_view chooseQtPlatform(const SessionEnvironment& session) {
  // Qt itself takes an empty QT_QPA_PLATFORM as unset.
  if (!session.qtPlatform.empty()) return {};
  // A session started by a login manager says its type even where WAYLAND_DISPLAY has not been
  // passed on (Qt then finds the compositor under its default socket name).
  const bool wayland = !session.waylandDisplay.empty() || session.sessionType == "wayland";
  if (!wayland) return {};
  return session.x11Display.empty() ? "wayland" : "xcb";
}

bool hasGraphicalSession(const SessionEnvironment& session) {
  return !session.qtPlatform.empty() || !session.x11Display.empty() ||
         !session.waylandDisplay.empty() || session.sessionType == "wayland";
}
