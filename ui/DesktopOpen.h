#pragma once
// Opening a file or a folder in the desktop, and a notice when that fails. Qt hands a file URL to
// xdg-open where there is no desktop of its own to ask (X11 and Wayland outside a sandbox), but
// reports only that xdg-open started, not that it found no program for the file (its exit
// status 3 or 4): there the program runs xdg-open itself, the URL its one argument (never a
// command line), and watches how it ends. Elsewhere QDesktopServices opens the URL, and its
// answer is what the notice goes by.
#include <QObject>
#include <QString>
#include <QUrl>

// Opens a local file URL; when the desktop cannot, a notice says so and why (UI thread).
void OpenInDesktop(const QUrl& url);

// Makes the program's opener handle file URLs for QDesktopServices where xdg-open opens them.
// The application installs it once; a test that has set a handler of its own sets it again.
void InstallDesktopOpener();

// The notice for a URL that could not be opened: "无法打开文件：" (or "文件夹") and a line
// "<path>：<reason>", as the other notices list their files.
QString OpenFailedText(const QUrl& url, const QString& reason);

// Receives the file URLs that QDesktopServices is asked to open, and runs xdg-open for each.
class DesktopOpener : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 public slots:
  void Open(const QUrl& url);
};
