// The Linux program: one window that hands every drop to the drop handling.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drop_handler.h"
#include "main_window.h"
#include "platform.h"
#include "qt_platform_choice.h"

// The command line is not read (Qt is given none of it either); the exit code is 0 however
// the window is closed.
int main(int, char** argv) {
  // Qt loads its platform plugin when the application is made, so the choice comes first.
  std::string platformOption = "-platform";
  std::string platformName{chooseQtPlatform(currentSession())};
  std::vector<char*> qtArgv{argv[0]};
  if (!platformName.empty()) {
    qtArgv.push_back(platformOption.data());
    qtArgv.push_back(platformName.data());
  }
  int qtArgc = static_cast<int>(qtArgv.size());
  qtArgv.push_back(nullptr);
  QApplication application(qtArgc, qtArgv.data());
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
