// Times a search run in the real window, offscreen or on a display: drops the paths, types the
// text, presses Enter and waits for the run to end, while a probe thread measures how long the
// event loop takes to answer an event posted every 10 ms.
//   findtext-window-bench [--utf8] [--codepage NAME] [--grab PNG] [--grab-popup PNG]
//                         [--grab-report PNG] [--close-after MS] [--window-size WxH]
//                         [--print-results] [--print-status] [--stop-after MS]
//                         --text TEXT PATH...
// stderr: files listed, seconds dropping and from Enter to run end, results, and the worst and
// median latency of the event loop during the run. With --close-after, the window is closed that
// long after Enter, and the time the close took is printed instead; the program then ends as
// findtext does. --grab-popup opens the popup menu on the first result after the run and grabs
// it; --grab-report grabs the last message box the run showed (instead of waiting for a click).
// --window-size resizes the window (a size below its minimum gives the minimum) before the drop.
// --print-results prints the results list once the run has ended, one path a line, as
// findtext-bench prints its results. --print-status then prints, as a line "status: TEXT", what
// the window's status line says of the run's outcome. A relative PATH is taken from the working
// folder.
// --stop-after presses Stop that long after Enter and prints, once the run has ended:
//   stop pressed after Enter: MS ms
//   run end after stop: T ms
//       or: run end after stop: none, ended before stop | none, not within S s
//   next search: started, ended in T s, results N
//       or: next search: not started | started, not ended within S s
// The next search is started as soon as the run has ended, over a file of the bench's own that
// holds the text (the list is cleared first, as with the clear command); the exit status is 1
// when the run did not end after Stop or the next search did not start or end.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QTest>
#include <memory>

#include "ui/ExceptionBox.h"
#include "ui/FileListModel.h"
#include "ui/FindTextApplication.h"
#include "ui/PathUrl.h"
#include "ui/Unit1.h"
#include "platform/AnsiCodePage.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long --stop-after waits for the run to end after Stop, and for the next search.
constexpr std::chrono::milliseconds kStopBound{30000};

class ProbeEvent : public QEvent {
 public:
  static QEvent::Type Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  ProbeEvent() : QEvent(Type()), posted(Clock::now()) {}
  const Clock::time_point posted;
};

// Lives on the UI thread and notes how long each probe waited for the event loop.
class LatencyProbe : public QObject {
 public:
  std::vector<double> latenciesMs;
  bool recording = false;

 protected:
  bool event(QEvent* event) override {
    if (event->type() != ProbeEvent::Type()) return QObject::event(event);
    if (recording) {
      const auto waited = Clock::now() - static_cast<ProbeEvent*>(event)->posted;
      latenciesMs.push_back(std::chrono::duration<double, std::milli>(waited).count());
    }
    return true;
  }
};

class RunEndWatch : public QObject {
 public:
  RunEndWatch(const TForm1& form, std::function<void()> ended)
      : form_(form), ended_(std::move(ended)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MetaCall)
      QTimer::singleShot(0, this, [this] {
        if (!form_.Searching()) ended_();
      });
    return false;
  }

 private:
  const TForm1& form_;
  std::function<void()> ended_;
};

// Drops paths as the desktop delivers them, and waits until the window has taken them in (it
// walks them on a thread of its own). Asleep between events, as in the window's own loop: with a
// time limit processEvents does not wait but spins, and takes a core from the walk it times.
void Drop(TForm1& form, const std::vector<std::string>& paths) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const std::string& path : paths) urls.append(FileUrlOfPath(path));
  mime.setUrls(urls);
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &drop);
  while (form.Dropping()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::string WorkingFolder() {
  std::string folder(4096, '\0');
  while (!getcwd(folder.data(), folder.size())) {
    if (errno != ERANGE) return ".";
    folder.resize(folder.size() * 2);
  }
  folder.resize(std::strlen(folder.c_str()));
  return folder;
}

int Usage() {
  std::fprintf(stderr,
               "usage: findtext-window-bench [--utf8] [--codepage NAME] [--grab PNG] "
               "[--grab-popup PNG] [--grab-report PNG] [--close-after MS] [--window-size WxH] "
               "[--print-results] [--print-status] [--stop-after MS] "
               "--text TEXT PATH...\n");
  return 2;
}

// Qt aborts where it finds no display; without one the benchmark says what it needs instead.
bool HasDisplay(int argc, char** argv) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (!HasDisplay(argc, argv)) {
    std::fprintf(stderr,
                 "findtext-window-bench: no display: run it in a desktop session, under "
                 "xvfb-run -a, or offscreen with QT_QPA_PLATFORM=offscreen\n");
    return 2;
  }
  FindTextApplication application(argc, argv);
  bool utf8 = false;
  bool haveText = false;
  bool printResults = false;
  bool printStatus = false;
  QString text;
  QString grab, grabPopup, grabReport;
  int closeAfterMs = -1;
  int stopAfterMs = -1;
  QSize windowSize;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--print-results") {
      printResults = true;
    } else if (arg == "--print-status") {
      printStatus = true;
    } else if (arg == "--utf8") {
      utf8 = true;
    } else if (arg == "--codepage" || arg == "--text" || arg == "--grab" ||
               arg == "--grab-popup" || arg == "--grab-report" || arg == "--close-after" ||
               arg == "--window-size" || arg == "--stop-after") {
      if (i + 1 >= argc) return Usage();
      const char* value = argv[++i];
      if (arg == "--text") {
        text = QString::fromUtf8(value);
        haveText = true;
      } else if (arg == "--grab") {
        grab = QString::fromLocal8Bit(value);
      } else if (arg == "--grab-popup") {
        grabPopup = QString::fromLocal8Bit(value);
      } else if (arg == "--grab-report") {
        grabReport = QString::fromLocal8Bit(value);
      } else if (arg == "--close-after") {
        closeAfterMs = std::atoi(value);
      } else if (arg == "--stop-after") {
        stopAfterMs = std::atoi(value);
      } else if (arg == "--window-size") {
        int width = 0, height = 0;
        if (std::sscanf(value, "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
          return Usage();
        windowSize = QSize(width, height);
      } else {
        try {
          SetAnsiCodePage(value);
        } catch (const std::exception& error) {
          std::fprintf(stderr, "findtext-window-bench: %s\n", error.what());
          return 2;
        }
      }
    } else if (arg.rfind("--", 0) == 0) {
      return Usage();
    } else {
      // A drop names its files by absolute URLs: a relative path is the working folder's.
      paths.push_back(arg[0] == '/' ? arg : WorkingFolder() + "/" + arg);
    }
  }
  if (!haveText || paths.empty()) return Usage();
  AnsiCodec();

  bool grabFailed = false;
  SetMessageReporter([&](QMessageBox::Icon icon, const QString& caption, const QString& message) {
    std::fprintf(stderr, "%s box: %s\n", icon == QMessageBox::Warning ? "notice" : "exception",
                 message.toUtf8().constData());
    if (grabReport.isEmpty()) return;
    // The box as it would show, grabbed once it is on the screen.
    std::unique_ptr<QMessageBox> box(NewMessageBox(icon, caption, message));
    box->show();
    (void)QTest::qWaitForWindowExposed(box.get(), 1000);
    QTest::qWait(100);
    if (!box->grab().save(grabReport)) grabFailed = true;
  });

  TForm1 form;
  if (windowSize.isValid()) form.resize(windowSize);
  form.show();
  QCoreApplication::processEvents();

  // The drop, as the desktop delivers it.
  QElapsedTimer dropping;
  dropping.start();
  Drop(form, paths);
  const double dropSeconds = dropping.nsecsElapsed() / 1e9;

  if (utf8) form.RadioButton1->setChecked(true);
  form.SA->setFocus();
  form.SA->setText(text);

  LatencyProbe probe;
  std::atomic<bool> probing{true};
  std::thread poster([&] {
    while (probing.load()) {
      QCoreApplication::postEvent(&probe, new ProbeEvent);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });

  QElapsedTimer searching;
  probe.recording = true;
  searching.start();
  QKeyEvent enterKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(form.SA, &enterKey);
  // The run's end reaches the window as a queued call; right after each call the window takes,
  // see whether the run has ended. Polling on a timer would wake the window's thread a thousand
  // times a second, which the window itself never does.
  Clock::time_point runEnd;
  RunEndWatch watch(form, [&] {
    runEnd = Clock::now();
    application.quit();
  });
  form.installEventFilter(&watch);
  // Stop, pressed as the user presses it; a run that does not end after it is given up on.
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, &application, [&] { application.quit(); });
  bool stopPressed = false;
  Clock::time_point stopTime;
  if (stopAfterMs >= 0) {
    QTimer::singleShot(stopAfterMs, &form, [&] {
      if (!form.Searching()) return;
      stopPressed = true;
      stopTime = Clock::now();
      form.Button4->click();
      giveUp.start(kStopBound);
    });
  }
  double closeMs = -1;
  if (closeAfterMs >= 0) {
    QTimer::singleShot(closeAfterMs, &form, [&] {
      QElapsedTimer closing;
      closing.start();
      form.close();
      closeMs = closing.nsecsElapsed() / 1e6;
      application.quit();
    });
  }
  if (form.Searching()) application.exec();
  giveUp.stop();
  const double searchSeconds = searching.nsecsElapsed() / 1e9;
  probe.recording = false;
  form.removeEventFilter(&watch);
  probing.store(false);
  poster.join();

  if (closeMs >= 0) {
    std::fprintf(stderr, "dropping: %.3f s\n", dropSeconds);
    std::fprintf(stderr, "closing during the run: %.1f ms, worker %s\n", closeMs,
                 form.WorkerLeftRunning() ? "left running" : "ended");
    std::fflush(nullptr);
    if (form.WorkerLeftRunning()) std::quick_exit(0);
    return 0;
  }

  std::vector<double> latencies = probe.latenciesMs;
  std::sort(latencies.begin(), latencies.end());
  std::fprintf(stderr, "files listed: %d\n", form.LISTAItems()->Count());
  std::fprintf(stderr, "dropping: %.3f s\n", dropSeconds);
  std::fprintf(stderr, "Enter to run end: %.3f s\n", searchSeconds);
  std::fprintf(stderr, "results: %d\n", form.LISTBItems()->Count());
  if (latencies.empty()) {
    std::fprintf(stderr, "event loop latency: no probe during the run\n");
  } else {
    std::fprintf(stderr, "event loop latency: worst %.2f ms, median %.2f ms (%zu probes)\n",
                 latencies.back(), latencies[latencies.size() / 2], latencies.size());
  }
  if (printResults) {
    for (int row = 0; row < form.LISTBItems()->Count(); ++row) {
      const std::string path = form.LISTBItems()->Item(row);
      std::fwrite(path.data(), 1, path.size(), stdout);
      std::fputc('\n', stdout);
    }
    std::fflush(stdout);
  }
  if (printStatus) {
    std::printf("status: %s\n", form.StatusText().toUtf8().constData());
    std::fflush(stdout);
  }
  if (!grab.isEmpty() && !form.grab().save(grab)) {
    std::fprintf(stderr, "findtext-window-bench: cannot write %s\n", qPrintable(grab));
    return 1;
  }
  if (!grabPopup.isEmpty()) {
    // As a right-click on the first result does, with that result selected.
    const QModelIndex first = form.LISTBItems()->index(0);
    if (first.isValid()) form.LISTB->setCurrentIndex(first);
    const QRect row = first.isValid() ? form.LISTB->visualRect(first) : QRect(0, 0, 10, 10);
    form.PopupMenu1->popup(form.LISTB->viewport()->mapToGlobal(row.center()));
    (void)QTest::qWaitForWindowExposed(form.PopupMenu1, 1000);
    QTest::qWait(100);
    if (!form.PopupMenu1->grab().save(grabPopup)) grabFailed = true;
    form.PopupMenu1->hide();
  }
  if (grabFailed) {
    std::fprintf(stderr, "findtext-window-bench: cannot write a grabbed picture\n");
    return 1;
  }
  if (stopAfterMs < 0) return 0;

  bool stopFailed = false;
  std::fprintf(stderr, "stop pressed after Enter: %d ms\n", stopAfterMs);
  if (!stopPressed) {
    std::fprintf(stderr, "run end after stop: none, ended before stop\n");
  } else if (form.Searching()) {
    std::fprintf(stderr, "run end after stop: none, not within %lld s\n",
                 static_cast<long long>(kStopBound.count() / 1000));
    stopFailed = true;
  } else {
    std::fprintf(stderr, "run end after stop: %.1f ms\n",
                 std::chrono::duration<double, std::milli>(runEnd - stopTime).count());
  }
  // The next search, as soon as the run has ended: over a file of our own that holds the text.
  QTemporaryDir scratch;
  const std::string next = QFile::encodeName(scratch.path()).toStdString() + "/next.txt";
  if (FILE* file = std::fopen(next.c_str(), "wb")) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file);
    std::fclose(file);
  }
  bool started = false;
  if (!form.Searching()) {
    form.Button3->click();
    Drop(form, {next});
    const Clock::time_point nextStart = Clock::now();
    QCoreApplication::sendEvent(form.SA, &enterKey);
    started = form.Searching();
    if (started) {
      form.installEventFilter(&watch);
      giveUp.start(kStopBound);
      if (form.Searching()) application.exec();
      giveUp.stop();
      form.removeEventFilter(&watch);
    }
    if (!started) {
      std::fprintf(stderr, "next search: not started\n");
    } else if (form.Searching()) {
      std::fprintf(stderr, "next search: started, not ended within %lld s\n",
                   static_cast<long long>(kStopBound.count() / 1000));
    } else {
      std::fprintf(stderr, "next search: started, ended in %.3f s, results %d\n",
                   std::chrono::duration<double>(runEnd - nextStart).count(),
                   form.LISTBItems()->Count());
    }
  } else {
    std::fprintf(stderr, "next search: not started\n");
  }
  const int status = stopFailed || !started || form.Searching() ? 1 : 0;
  std::fflush(nullptr);
  // A read let go at the stop may still wait for its file system: end as findtext does.
  if (form.WorkerLeftRunning()) std::quick_exit(status);
  return status;
}
