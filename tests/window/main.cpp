// The window tests' entry: GoogleTest inside the program's own application object, headless.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/FindTextApplication.h"
#include "platform/AnsiCodePage.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  FindTextApplication application(argc, argv);
  SetAnsiCodePage("CP936");
  return RUN_ALL_TESTS();
}
