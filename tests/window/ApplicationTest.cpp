// The standard exception box: its text, and notify() catching what a handler throws.
#include <QString>
#include <stdexcept>

#include "ui/FindTextApplication.h"
#include "tests/window/WindowTest.h"

TEST(ExceptionBoxText, APeriodFollowsAMessageEndingAboveThePeriod) {
  // The last character's code decides: `)` (0x29), `-` (0x2D) and `.` (0x2E) are not above the
  // period and get nothing, `7` (0x37) and `取` are and get one. An empty message stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"boom", "boom."},
      {"List index out of bounds (-1)", "List index out of bounds (-1)"},
      {"ends with a period.", "ends with a period."},
      {"ends with a dash -", "ends with a dash -"},
      {"ends in a digit 7", "ends in a digit 7."},
      {"无法读取", "无法读取."},
  };
  for (const auto& [message, text] : cases)
    EXPECT_EQ(ExceptionBoxText(QString::fromUtf8(message)), QString::fromUtf8(text)) << message;
}

using ApplicationTest = WindowTest;

TEST_F(ApplicationTest, WhatAHandlerThrowsIsShownAndTheLoopGoesOn) {
  FindTextApplication::Call(form.get(), [] { throw std::runtime_error("boom"); });
  // An int is no std::exception and carries no message, so its box is expected with empty text.
  FindTextApplication::Call(form.get(), [] { throw 42; });
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, FindTextApplication::kTitle);
  EXPECT_EQ(boxes[0].text, QStringLiteral("boom."));
  EXPECT_EQ(boxes[1].text, QString());

  // After two throws a handler that returns normally must still run, and add no box.
  bool ran = false;
  FindTextApplication::Call(form.get(), [&ran] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(boxes.size(), 2u);
}
