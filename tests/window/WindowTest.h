#pragma once
// A fresh window per test, shown offscreen, with the exception box read through its reporter,
// shell opens caught, and fixture files made in a temporary folder.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "ui/ExceptionBox.h"
#include "ui/FileListModel.h"
#include "ui/Unit1.h"

// Receives what the window asks the desktop to open.
class OpenedUrls : public QObject {
  Q_OBJECT

 public:
  std::vector<QUrl> urls;

 public slots:
  void open(const QUrl& url) { urls.push_back(url); }
};

struct ShownBox {
  QString caption;
  QString text;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file (parent folders made) under the temporary folder; returns its path.
  std::string Write(const std::string& name, const std::string& content);
  std::string PathOf(const std::string& name) const;
  // A large file without the fixture's search texts, made once for all tests.
  static const std::string& BigFile();

  // Drops local file URLs of paths onto the window, in this order, and waits until the window
  // has taken them in.
  void Drop(const std::vector<std::string>& paths);
  // The same without waiting: the drop is walked while the test goes on.
  void DropAndGoOn(const std::vector<std::string>& paths);
  void Start(const QString& text);
  // Waits (events processed) until the run's worker has ended and the window has ended the run.
  bool WaitForRunEnd();
  bool WaitFor(const std::function<bool()>& condition);
  // Waits for the runs, plans and walks a close let go to end on their own. A close waits a
  // bounded time for them, then lets them go (the process would end with them): on a loaded
  // machine any of them may be let go, but none may hang.
  bool WaitForWhatWasLetGo();

  static std::vector<std::string> Items(const FileListModel* model);
  std::vector<std::string> ListA() const { return Items(form->LISTAItems()); }
  std::vector<std::string> ListB() const { return Items(form->LISTBItems()); }
  void SelectResult(int row);
  // The designed end state of every run.
  void ExpectIdle() const;

  QTemporaryDir dir;
  std::unique_ptr<TForm1> form;
  std::vector<ShownBox> boxes;
  OpenedUrls opened;

 private:
  ExceptionReporter previousReporter_;
};
