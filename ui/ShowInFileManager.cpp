#include "ui/ShowInFileManager.h"

#include <QCoreApplication>
#include <QUrl>

#include "platform/FileNames.h"
#include "ui/DesktopOpen.h"
#include "ui/PathUrl.h"

#if FINDTEXT_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");

// A file manager that is running, or that the bus starts on the first call.
bool FileManagerOffered(const QDBusConnection& bus) {
  const QDBusConnectionInterface* names = bus.interface();
  if (!names) return false;
  if (names->isServiceRegistered(kService).value()) return true;
  return names->activatableServiceNames().value().contains(kService);
}

}  // namespace
#endif

void ShowInFileManager(const std::string& path) {
  const QUrl folder = FileUrlOfPath(ExtractFilePath(path));
#if FINDTEXT_DBUS
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected() && FileManagerOffered(bus)) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/org/freedesktop/FileManager1"), kService,
        QStringLiteral("ShowItems"));
    call << QStringList{FileUrlOfPath(path).toString(QUrl::FullyEncoded)} << QString();
    // Answered later: a file manager started for the call may take a while to come up.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder] {
                       watcher->deleteLater();
                       if (watcher->isError()) OpenInDesktop(folder);
                     });
    return;
  }
#endif
  OpenInDesktop(folder);
}
