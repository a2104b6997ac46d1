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

// Whether the session can show a window at all: an X server (DISPLAY), a Wayland compositor
// (WAYLAND_DISPLAY, or a Wayland session type whose compositor Qt finds under its default
// name), or a platform the user chose (QT_QPA_PLATFORM, which may need no display).
bool hasGraphicalSession(const SessionEnvironment& session);

// What the program says, on its standard error, where there is no session to show the window
// in, or where the one that the variables name cannot be reached.
inline constexpr const char* kNoSessionMessage =
    "quillmapgen: no graphical session: the window needs an X11 or Wayland session, and "
    "neither DISPLAY nor WAYLAND_DISPLAY is set. Start it from a desktop session.\n";
inline constexpr const char* kSessionUnreachableMessage =
    "quillmapgen: cannot open the window: the display that DISPLAY or WAYLAND_DISPLAY names "
    "cannot be reached (is the X server or the Wayland compositor running?).\n";
