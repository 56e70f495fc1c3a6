#pragma once
// The application object. An exception that escapes a handler is shown in the standard
// exception box, and the message loop goes on.
//
// Qt's widget code is not built to let exceptions pass through it, so the window's handlers
// are not called from inside a widget's event code: they run as a HandlerCall delivered through
// notify(), which calls them itself and catches what they throw.
#include <QApplication>
#include <QEvent>
#include <functional>

class FindTextApplication : public QApplication {
  Q_OBJECT

 public:
  static const QString kTitle;

  FindTextApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // Runs handler for receiver through notify(): what it throws goes to the exception box.
  static void Call(QObject* receiver, std::function<void()> handler);

  // Shows the standard exception box for the exception being handled.
  static void ShowCurrentException();
};
