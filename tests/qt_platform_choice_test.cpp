// The Linux window's choice of Qt platform: a table of sessions, and the reading of the real
// environment.
#include "qt_platform_choice.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>

namespace {

TEST(QtPlatformChoiceTest, Table) {
  struct Row {
    const char* name;
    SessionEnvironment session;  // QT_QPA_PLATFORM, WAYLAND_DISPLAY, XDG_SESSION_TYPE, DISPLAY
    std::string_view expected;
  } rows[] = {
      {"NothingSet", {"", "", "", ""}, ""},
      {"X11Session", {"", "", "x11", ":0"}, ""},
      {"X11WithoutSessionType", {"", "", "", ":0"}, ""},
      {"WaylandWithXWayland", {"", "wayland-0", "wayland", ":0"}, "xcb"},
      {"WaylandDisplayOnlyWithXWayland", {"", "wayland-0", "", ":1"}, "xcb"},
      // A login manager's session type, with WAYLAND_DISPLAY not passed on to this process.
      {"WaylandSessionTypeOnlyWithXWayland", {"", "", "wayland", ":0"}, "xcb"},
      {"WaylandWithoutX", {"", "wayland-0", "wayland", ""}, "wayland"},
      {"WaylandSessionTypeOnlyWithoutX", {"", "", "wayland", ""}, "wayland"},
      // A compositor nested in an X11 session: X11 is what Qt would take there anyway.
      {"NestedCompositorInX11", {"", "wayland-1", "x11", ":0"}, "xcb"},
      {"TtySession", {"", "", "tty", ""}, ""},
      {"UserChoseWayland", {"wayland", "wayland-0", "wayland", ":0"}, ""},
      {"UserChoseXcb", {"xcb", "wayland-0", "wayland", ""}, ""},
      {"UserChoseOffscreen", {"offscreen", "", "", ""}, ""},
      {"UserChoiceWithArguments", {"wayland:nodecorations", "wayland-0", "", ":0"}, ""},
      // Qt takes an empty QT_QPA_PLATFORM as unset, and so does the choice.
      {"EmptyUserChoice", {"", "wayland-0", "wayland", ":0"}, "xcb"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(chooseQtPlatform(row.session), row.expected);
  }
}

TEST(QtPlatformChoiceTest, GraphicalSession) {
  struct Row {
    const char* name;
    SessionEnvironment session;  // QT_QPA_PLATFORM, WAYLAND_DISPLAY, XDG_SESSION_TYPE, DISPLAY
    bool expected;
  } rows[] = {
      {"NothingSet", {"", "", "", ""}, false},
      {"TtySession", {"", "", "tty", ""}, false},
      {"X11SessionTypeWithoutDisplay", {"", "", "x11", ""}, false},
      {"X11", {"", "", "", ":0"}, true},
      {"WaylandDisplay", {"", "wayland-0", "", ""}, true},
      // Qt looks for the compositor under its default name.
      {"WaylandSessionTypeOnly", {"", "", "wayland", ""}, true},
      // offscreen, vnc and the like show no window on a display: the user's choice stands.
      {"UserChoseOffscreen", {"offscreen", "", "", ""}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(hasGraphicalSession(row.session), row.expected);
  }
}

// Sets or unsets one environment variable for the life of the object, then puts back what was
// there.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(QtPlatformChoiceTest, ReadsTheEnvironment) {
  ScopedVariable platform("QT_QPA_PLATFORM", std::nullopt);
  ScopedVariable wayland("WAYLAND_DISPLAY", "wayland-7");
  ScopedVariable session("XDG_SESSION_TYPE", std::nullopt);
  {
    ScopedVariable x11("DISPLAY", ":3");
    SessionEnvironment read = currentSession();
    EXPECT_EQ(read.qtPlatform, "");
    EXPECT_EQ(read.waylandDisplay, "wayland-7");
    EXPECT_EQ(read.sessionType, "");
    EXPECT_EQ(read.x11Display, ":3");
    EXPECT_EQ(chooseQtPlatform(read), "xcb");
  }
  ScopedVariable x11("DISPLAY", std::nullopt);
  EXPECT_EQ(chooseQtPlatform(currentSession()), "wayland");
  ScopedVariable chosen("QT_QPA_PLATFORM", "offscreen");
  EXPECT_EQ(currentSession().qtPlatform, "offscreen");
  EXPECT_EQ(chooseQtPlatform(currentSession()), "");
}

}  // namespace
