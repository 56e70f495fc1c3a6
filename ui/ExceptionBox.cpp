#include "ExceptionBox.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace {

void ShowMessageBox(const QString& caption, const QString& text) {
  QMessageBox::critical(QApplication::activeWindow(), caption, text);
}

ExceptionReporter& CurrentReporter() {
  static ExceptionReporter reporter = ShowMessageBox;
  return reporter;
}

}  // namespace

QString ExceptionBoxText(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
  return message;
}

ExceptionReporter SetExceptionReporter(ExceptionReporter reporter) {
  ExceptionReporter previous = std::move(CurrentReporter());
  CurrentReporter() = reporter ? std::move(reporter) : ExceptionReporter(ShowMessageBox);
  return previous;
}

void ShowExceptionBox(const QString& message) {
  CurrentReporter()(QGuiApplication::applicationDisplayName(), ExceptionBoxText(message));
}
