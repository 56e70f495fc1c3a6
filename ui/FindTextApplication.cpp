/*
 * Sets up the application's identity and catches what handlers throw. Call wraps a handler in an
 * event and sends it, notify recognises that event and runs the handler inside its try block, and
 * ShowCurrentException turns whatever escaped into a message box.
 */
#include "ui/FindTextApplication.h"

#include <QIcon>
#include <exception>
#include <utility>

#include "ui/DesktopOpen.h"
#include "ui/ExceptionBox.h"

namespace {

class HandlerCall : public QEvent {
 public:
  // Registered once, on first use, so that every HandlerCall carries the number notify compares
  // with.
  static QEvent::Type Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  explicit HandlerCall(std::function<void()> handler) : QEvent(Type()), handler_(std::move(handler)) {}
  void Run() const { handler_(); }

 private:
  std::function<void()> handler_;
};

}  // namespace

const QString FindTextApplication::kTitle = QStringLiteral("查找包含字符的文件");

FindTextApplication::FindTextApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("findtext"));
  setApplicationDisplayName(kTitle);
  setDesktopFileName(QStringLiteral(FINDTEXT_APP_ID));
  QIcon icon;
  for (int size : {128, 96, 64, 48, 32})
    icon.addFile(QStringLiteral(":/icons/findtext-%1.png").arg(size), QSize(size, size));
  setWindowIcon(icon);
  InstallDesktopOpener();
}

bool FindTextApplication::notify(QObject* receiver, QEvent* event) {
  try {
    // Taken before QApplication::notify, so no event filter and no event() of the receiver comes
    // between the handler and the catch below.
    if (event->type() == HandlerCall::Type()) {
      static_cast<HandlerCall*>(event)->Run();
      return true;
    }
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException();
  }
  return false;
}

void FindTextApplication::Call(QObject* receiver, std::function<void()> handler) {
  // Can live on the stack, because sendEvent returns only after the handler has run.
  HandlerCall call(std::move(handler));
  if (qobject_cast<FindTextApplication*>(QCoreApplication::instance()))
    QCoreApplication::sendEvent(receiver, &call);
  else
    call.Run();  // another application object: the caller's own catch applies
}

void FindTextApplication::ShowCurrentException() {
  try {
    // Rethrows to sort by type, so call this only while an exception is being handled: otherwise
    // throw ends the program.
    throw;
  } catch (const std::exception& error) {
    ShowExceptionBox(QString::fromUtf8(error.what()));
  } catch (...) {
    // Anything that is not an error of ours is shown as one with no message.
    ShowExceptionBox(QString());
  }
}
