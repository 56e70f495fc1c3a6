#pragma once
// The application's standard exception box: a critical message box captioned with the
// application title; and the notice box, the same with the warning icon, for what a run could
// not do. Both are shown through one reporter, which tests replace to read the boxes instead of
// a modal dialog. Every box shows its text as plain text: it quotes file names, paths, search
// texts and system messages.
#include <QMessageBox>
#include <QString>
#include <functional>

// The box's text for an error message: a period is added when the message is not empty and its
// last character's code is greater than that of "." (so "... (-1)" gets none).
QString ExceptionBoxText(const QString& message);

// A modal message box of the program, with one OK button, its text shown as plain text.
QMessageBox* NewMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                           QWidget* parent = nullptr);

using MessageReporter =
    std::function<void(QMessageBox::Icon icon, const QString& caption, const QString& text)>;
using ExceptionReporter = std::function<void(const QString& caption, const QString& text)>;

// Replace the reporter; an empty one restores the message boxes. Each returns the previous one
// (an ExceptionReporter returned for a MessageReporter leaves the icon out).
MessageReporter SetMessageReporter(MessageReporter reporter);
ExceptionReporter SetExceptionReporter(ExceptionReporter reporter);

// Shows message in the standard exception box (UI thread).
void ShowExceptionBox(const QString& message);
// Shows text as it is, with the warning icon and the application title (UI thread).
void ShowNoticeBox(const QString& text);
