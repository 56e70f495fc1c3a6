#pragma once
// The application's standard exception box: a critical message box captioned with the
// application title. It is shown through one reporter, which tests replace to read the box
// instead of a modal dialog.
#include <QString>
#include <functional>

// The box's text for an error message: a period is added when the message is not empty and its
// last character's code is greater than that of "." (so "... (-1)" gets none).
QString ExceptionBoxText(const QString& message);

using ExceptionReporter = std::function<void(const QString& caption, const QString& text)>;

// Replaces the reporter; an empty one restores the message box. Returns the previous one.
ExceptionReporter SetExceptionReporter(ExceptionReporter reporter);

// Shows message in the standard exception box (UI thread).
void ShowExceptionBox(const QString& message);
