#include "ui/DesktopOpen.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <memory>
#include <set>

#include "ui/ExceptionBox.h"
#include "ui/PathUrl.h"

namespace {

const QString kFileScheme = QStringLiteral("file");

// Where Qt itself would hand a file URL to xdg-open: a desktop platform of X11 or Wayland,
// outside a sandbox (there it asks the desktop portal), with xdg-open on the path.
QString XdgOpenThatQtWouldRun() {
  const QString platform = QGuiApplication::platformName();
  if (!platform.startsWith(QLatin1String("xcb")) && !platform.startsWith(QLatin1String("wayland")))
    return QString();
  if (QFile::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP"))
    return QString();
  return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

// xdg-open's exit statuses, as its manual gives them.
QString XdgOpenFailure(int status) {
  switch (status) {
    case 1:
      return QStringLiteral("xdg-open 不接受所给的参数");
    case 2:
      return QStringLiteral("文件不存在");
    case 3:
      return QStringLiteral("找不到打开它所需的程序");
    case 4:
      return QStringLiteral("没有能打开它的程序，或打开它的程序启动失败");
    default:
      return QStringLiteral("xdg-open 出错");
  }
}

// The processes of xdg-open still running. They are never destroyed while they run, not even as
// the program ends: destroying a QProcess kills its process, which may be the opened program.
std::set<QProcess*>& Running() {
  static auto* running = new std::set<QProcess*>;
  return *running;
}

}  // namespace

QString OpenFailedText(const QUrl& url, const QString& reason) {
  std::string path;
  if (!PathOfFileUrl(url, path)) path = url.toString().toStdString();
  const bool folder = !path.empty() && path.back() == '/';
  return (folder ? QStringLiteral("无法打开文件夹：\n") : QStringLiteral("无法打开文件：\n")) +
         QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))) +
         u'：' + reason;
}

void OpenInDesktop(const QUrl& url) {
  if (!QDesktopServices::openUrl(url))
    ShowNoticeBox(OpenFailedText(url, QStringLiteral("桌面没有能打开它的程序")));
}

void InstallDesktopOpener() {
  if (XdgOpenThatQtWouldRun().isEmpty()) return;
  // Never destroyed: QDesktopServices would otherwise hold a handler that has gone.
  static auto* opener = new DesktopOpener;
  QDesktopServices::setUrlHandler(kFileScheme, opener, "Open");
}

void DesktopOpener::Open(const QUrl& url) {
  const QString xdgOpen = XdgOpenThatQtWouldRun();
  auto* process = new QProcess;
  // What xdg-open says of its failure is kept in a file, not a pipe: the program it starts
  // inherits the stream and may outlive this one.
  auto errors = std::make_shared<QTemporaryFile>();
  if (errors->open()) process->setStandardErrorFile(errors->fileName());
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setProgram(xdgOpen);
  process->setArguments({url.toString(QUrl::FullyEncoded)});
  Running().insert(process);
  const auto finish = [process, url](const QString& failure) {
    Running().erase(process);
    process->deleteLater();
    if (!failure.isEmpty()) ShowNoticeBox(OpenFailedText(url, failure));
  };
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, finish](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;
                     finish(QStringLiteral("无法启动 xdg-open（%1）").arg(process->errorString()));
                   });
  QObject::connect(
      process, &QProcess::finished, process,
      [finish, errors](int status, QProcess::ExitStatus how) {
        if (how == QProcess::NormalExit && status == 0) return finish(QString());
        QString said;
        if (errors->isOpen()) {
          errors->seek(0);
          const QStringList lines =
              QString::fromLocal8Bit(errors->readAll()).trimmed().split(u'\n', Qt::SkipEmptyParts);
          if (!lines.isEmpty()) said = lines.back().trimmed();
        }
        QString failure = how == QProcess::NormalExit ? XdgOpenFailure(status)
                                                      : QStringLiteral("xdg-open 异常结束");
        failure += how == QProcess::NormalExit
                       ? QStringLiteral("（xdg-open 退出状态 %1").arg(status)
                       : QStringLiteral("（xdg-open");
        failure += said.isEmpty() ? QStringLiteral("）") : QStringLiteral("：%1）").arg(said);
        finish(failure);
      });
  // Once xdg-open holds the file, its name goes: a program left running keeps no file behind.
  QObject::connect(process, &QProcess::started, process,
                   [errors] { QFile::remove(errors->fileName()); });
  if (xdgOpen.isEmpty()) {
    finish(QStringLiteral("找不到 xdg-open"));
    return;
  }
  process->start();
}
