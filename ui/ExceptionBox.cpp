#include "ui/ExceptionBox.h"

#include <QApplication>
#include <QPointer>
#include <utility>

namespace {

// The window a box belongs to, over which it is centred: the program's main window, also when
// another window, or none, is active as a run ends.
QWidget* BoxParent() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->inherits("TForm1") && widget->isVisible()) return widget;
  return QApplication::activeWindow();
}

void ShowMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
  QPointer<QMessageBox> box = NewMessageBox(icon, caption, text, BoxParent());
  box->exec();
  delete box;  // unless its parent went while it was open
}

MessageReporter& CurrentReporter() {
  static MessageReporter reporter;  // empty: the message boxes
  return reporter;
}

void Report(QMessageBox::Icon icon, const QString& text) {
  const QString caption = QGuiApplication::applicationDisplayName();
  if (CurrentReporter())
    CurrentReporter()(icon, caption, text);
  else
    ShowMessageBox(icon, caption, text);
}

}  // namespace

QString ExceptionBoxText(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
  return message;
}

QMessageBox* NewMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                           QWidget* parent) {
  auto* box = new QMessageBox(icon, caption, QString(), QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);  // before the text, which would otherwise be sniffed as HTML
  box->setText(text);
  return box;
}

MessageReporter SetMessageReporter(MessageReporter reporter) {
  return std::exchange(CurrentReporter(), std::move(reporter));
}

ExceptionReporter SetExceptionReporter(ExceptionReporter reporter) {
  MessageReporter previous =
      reporter ? SetMessageReporter([reporter = std::move(reporter)](
                     QMessageBox::Icon, const QString& caption,
                     const QString& text) { reporter(caption, text); })
               : SetMessageReporter({});
  if (!previous) return {};
  return [previous](const QString& caption, const QString& text) {
    previous(QMessageBox::Critical, caption, text);
  };
}

void ShowExceptionBox(const QString& message) {
  Report(QMessageBox::Critical, ExceptionBoxText(message));
}

void ShowNoticeBox(const QString& text) { Report(QMessageBox::Warning, text); }
