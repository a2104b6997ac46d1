// The Linux program: one window that hands every drop to the drop handling.
#include <QApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drop_handler.h"
#include "main_window.h"
#include "platform.h"
#include "qt_platform_choice.h"

namespace {

QtMessageHandler qtHandler = nullptr;

// In force while Qt connects to the display: Qt ends the process with abort() when its
// platform plugin cannot start, after a message that blames the installation. A user without
// a reachable display reads in plain words what is wrong instead, and the exit is an ordinary
// failure.
void startupMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Qt's own lines before the fatal one (qt.qpa.*) have said which display failed.
  if (type != QtFatalMsg) {
    if (qtHandler != nullptr) qtHandler(type, context, text);
    return;
  }
  std::fputs(kSessionUnreachableMessage, stderr);
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace

// The command line is not read (Qt is given none of it either); the exit code is 0 however
// the window is closed, and 1 when there is no session to show it in.
int main(int, char** argv) {
  const SessionEnvironment session = currentSession();
  if (!hasGraphicalSession(session)) {
    std::fputs(kNoSessionMessage, stderr);
    return 1;
  }
  // Qt loads its platform plugin when the application is made, so the choice comes first.
  std::string platformOption = "-platform";
  std::string platformName{chooseQtPlatform(session)};
  std::vector<char*> qtArgv{argv[0]};
  if (!platformName.empty()) {
    qtArgv.push_back(platformOption.data());
    qtArgv.push_back(platformName.data());
  }
  int qtArgc = static_cast<int>(qtArgv.size());
  qtArgv.push_back(nullptr);
  qtHandler = qInstallMessageHandler(startupMessages);
  QApplication application(qtArgc, qtArgv.data());
  qInstallMessageHandler(qtHandler);
  generatorPath = platform::libraryBesideProgram();
  MainWindow window;
  window.show();
  application.exec();
  // Qt's Wayland client can hang here for good: tearing the application down waits for its
  // event thread, which may still be blocked reading from the compositor. Nothing is left to
  // save once the window has closed (every drop closed its files and unloaded the library), so
  // on Wayland the process ends without that teardown.
  if (QGuiApplication::platformName() == QLatin1String("wayland")) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}
