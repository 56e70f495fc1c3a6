// "打开文件所在路径" through the desktop's file manager: org.freedesktop.FileManager1's
// ShowItems on the session bus, answered here by a stand-in on a connection of its own. It needs
// a session bus: ctest runs it under dbus-run-session.
#if FINDTEXT_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QTest>

#include "ui/PathUrl.h"
#include "tests/window/WindowTest.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

// Q_CLASSINFO names the D-Bus interface the exported slots appear under, so a ShowItems call
// addressed to org.freedesktop.FileManager1 lands in the slot below. QDBusContext is what lets
// that slot answer with an error.
class FakeFileManager : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  QStringList shown;
  bool fails = false;

 public slots:
  void ShowItems(const QStringList& uris, const QString&) {
    // sendErrorReply replaces the ordinary empty reply, and shown stays as it was.
    if (fails) {
      sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show"));
      return;
    }
    shown += uris;
  }
};

}  // namespace

class ShowItemsTest : public WindowTest {
 protected:
  void SetUp() override {
    // A skip here leaves bus_ null, and TearDown still runs afterwards.
    if (!QDBusConnection::sessionBus().isConnected())
      GTEST_SKIP() << "no session bus (ctest's ShowItemsTest.OnSessionBus has one)";
    WindowTest::SetUp();
    bus_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager")));
    // The object is registered before the service name, so whoever finds the name on the bus also
    // finds the object behind it.
    ASSERT_TRUE(bus_->registerObject(kPath, &fileManager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus_->registerService(kService));
  }
  void TearDown() override {
    // Undone in reverse order. The handle is dropped before disconnectFromBus, so that nothing
    // here holds the connection open and the next test can connect under the same name.
    if (bus_) {
      bus_->unregisterService(kService);
      bus_->unregisterObject(kPath);
      bus_.reset();
      QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    }
    WindowTest::TearDown();
  }

  std::string FindOne(const std::string& name) {
    const std::string path = Write("a/" + name, "a needle in it");
    Drop({path});
    Start(QStringLiteral("needle"));
    EXPECT_TRUE(WaitForRunEnd());
    EXPECT_EQ(ListB(), std::vector<std::string>{path});
    return path;
  }

  FakeFileManager fileManager;

 private:
  std::unique_ptr<QDBusConnection> bus_;
};

TEST_F(ShowItemsTest, TheFileManagerShowsTheFileItself) {
  const std::string path = FindOne("b c\xff.txt");  // a name that is not UTF-8, and a space
  SelectResult(0);
  form->N8->trigger();
  ASSERT_TRUE(WaitFor([this] { return !fileManager.shown.isEmpty(); }));
  ASSERT_EQ(fileManager.shown.size(), 1);
  std::string shownPath;
  // The URI is decoded and compared as bytes: the \xff must come back as the same single byte.
  // StrictMode refuses a malformed URI where the default mode would repair it.
  ASSERT_TRUE(PathOfFileUrl(QUrl(fileManager.shown[0], QUrl::StrictMode), shownPath));
  EXPECT_EQ(shownPath, path);
  EXPECT_TRUE(opened.urls.empty());  // the folder was not opened besides
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ShowItemsTest, WhenTheFileManagerFailsTheFolderOpens) {
  const std::string path = FindOne("b.txt");
  fileManager.fails = true;
  SelectResult(0);
  form->N8->trigger();
  // The folder is the fallback once the error reply has come back, hence the wait.
  ASSERT_TRUE(WaitFor([this] { return !opened.urls.empty(); }));
  std::string folder;
  ASSERT_TRUE(PathOfFileUrl(opened.urls[0], folder));
  EXPECT_EQ(folder, PathOf("a/"));
  EXPECT_TRUE(boxes.empty());
}

#include "ShowItemsTest.moc"
#endif
