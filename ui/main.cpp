// The entry: the application object, its title, the main window and the message loop.
#include <cstdio>
#include <cstdlib>

#include "ui/FindTextApplication.h"
#include "ui/Unit1.h"
#include "platform/AnsiCodePage.h"

int main(int argc, char** argv) {
  FindTextApplication Application(argc, argv);
  try {
    AnsiCodec();  // the code page is read from the locale once, before any run
    TForm1 Form1;
    Form1.show();
    Application.exec();
    if (Form1.WorkerLeftRunning()) {
      // The window has closed over a worker or a drop's walk that cannot be interrupted: end
      // the process with it, without the destructors it could still race.
      std::fflush(nullptr);
      std::quick_exit(0);
    }
  } catch (...) {
    FindTextApplication::ShowCurrentException();
  }
  return 0;
}
