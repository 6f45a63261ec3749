#include "platform/terminate.h"
#include "platform/ui/qt_platform.h"
#include "reaction/main_r.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::ui::installQtPlatform(app);
  TMainForm MainForm;
  // A second copy, or no free port, ends the program before its window is shown.
  if (platform::terminateRequested()) return 0;
  MainForm.show();
  return platform::ui::runEventLoop();
}
