// A file manager's part in a drag, as a program of its own: a window that, when pressed, drags
// the file URLs of its arguments. It writes "ready" once it is shown, "at X Y" wherever the
// pointer moves in it (so that a test moving the pointer from outside can find the window),
// "pressed" when its drag begins and "dropped ACTION" when the drag has ended.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class FileDragSource : public QWidget {
 public:
  explicit FileDragSource(QList<QUrl> urls) : urls_(std::move(urls)) {
    setMouseTracking(true);
    setWindowTitle(QStringLiteral("file drag source"));
    resize(200, 150);
  }

 protected:
  void showEvent(QShowEvent*) override { Say("ready"); }
  void mouseMoveEvent(QMouseEvent* event) override { SayWhere(event->position().toPoint()); }
  void mousePressEvent(QMouseEvent*) override {
    Say("pressed");
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setUrls(urls_);
    drag->setMimeData(mime);
    const Qt::DropAction action = drag->exec(Qt::CopyAction);
    Say(QStringLiteral("dropped %1").arg(int(action)));
  }

 private:
  static void Say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
  }
  static void SayWhere(const QPoint& at) { Say(QStringLiteral("at %1 %2").arg(at.x()).arg(at.y())); }

  const QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QList<QUrl> urls;
  for (int i = 1; i < argc; ++i) urls.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
  FileDragSource source(urls);
  source.show();
  return application.exec();
}
