// Which of Qt's platform plugins the Linux window asks for, decided from the session's
// environment before Qt starts. Plain C++, without Qt, so that the decision is tested on its own.
#pragma once

#include <string_view>

// The variables that decide it, as the environment has them; an unset variable is empty.
struct SessionEnvironment {
  std::string_view qtPlatform;      // QT_QPA_PLATFORM: the user's own choice of plugin
  std::string_view waylandDisplay;  // WAYLAND_DISPLAY: the Wayland compositor's socket
  std::string_view sessionType;     // XDG_SESSION_TYPE: "wayland", "x11", "tty", ...
  std::string_view x11Display;      // DISPLAY: an X server, in a Wayland session XWayland
};

// The session this process runs in. The views point into the environment and stay valid
// until it is changed.
SessionEnvironment currentSession();

// The platform to start Qt on, as its -platform option takes it, or empty to leave the choice
// to Qt. In a Wayland session with an X server at hand the answer is X11 ("xcb"): Wayland has
// no protocol for staying above other windows, and the compositors' window managers honour that
// request for X11 windows. In a Wayland session without an X server it is "wayland", which Qt
// would not pick by itself on every desktop. A QT_QPA_PLATFORM that is set and not empty is the
// user's choice and is kept.
std::string_view chooseQtPlatform(const SessionEnvironment& session);
