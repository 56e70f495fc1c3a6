// The commands on the lists' items: copying names and paths, opening files and folders, and
// what they do with no item selected.
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>

#include "ui/FindTextApplication.h"
#include "ui/PathUrl.h"
#include "tests/window/WindowTest.h"

namespace {

// Gives the path as raw bytes, so that a name that is not valid UTF-8 can be compared exactly with
// the path that Write returned.
std::string PathOfUrl(const QUrl& url) {
  std::string path;
  PathOfFileUrl(url, path);
  return path;
}

// The point is in viewport coordinates, so clicks that use it have to be sent to the list's
// viewport and not to the list.
QPoint CentreOfRow(const QListView* list, int row) {
  return list->visualRect(list->model()->index(row, 0)).center();
}

// A right-click as the platform delivers it to the window: the press, and the context menu
// event that the press brings.
void RightClick(QListView* list, const QPoint& inViewport) {
  // The click goes to the native window because QTest's click on a widget delivers the mouse
  // events alone, without a context menu event. The point therefore has to be mapped from the
  // viewport to the window.
  QWidget* window = list->window();
  QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                    list->viewport()->mapTo(window, inViewport));
}

}  // namespace

// FindOne does a whole run and leaves one row in each list, both for the same file, with nothing
// selected. Tests that need a selection make it themselves.
class ListCommandsTest : public WindowTest {
 protected:
  // One result: name under a folder a/ of the temporary folder.
  std::string FindOne(const std::string& name) {
    const std::string path = Write("a/" + name, "a needle in it");
    Drop({path});
    Start(QStringLiteral("needle"));
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns a string.
    EXPECT_TRUE(WaitForRunEnd());
    EXPECT_EQ(ListB(), std::vector<std::string>{path});
    return path;
  }

  QString Clipboard() const { return QGuiApplication::clipboard()->text(); }
};

TEST_F(ListCommandsTest, CopyCommandsPutTheNameThePathOrTheFolderOnTheClipboard) {
  const std::string path = FindOne("b.txt");
  const QString shown = QFile::decodeName(path.c_str());
  SelectResult(0);

  form->N2->trigger();
  EXPECT_EQ(Clipboard(), QStringLiteral("b.txt"));
  form->N4->trigger();
  EXPECT_EQ(Clipboard(), shown);
  form->N6->trigger();
  // "b.txt" has 5 characters, so cutting 5 from the end leaves the folder with its closing slash.
  EXPECT_EQ(Clipboard(), shown.left(shown.size() - 5));
  EXPECT_TRUE(Clipboard().endsWith(QStringLiteral("/a/")));

  // Emptied first, so that the path found afterwards can only come from the key press.
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(form->LISTB, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Clipboard(), shown);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ListCommandsTest, ARightClickOnAResultSelectsItAndThePopupActsOnIt) {
  std::vector<std::string> paths;
  for (int i = 1; i <= 6; ++i) paths.push_back(Write("a/" + std::to_string(i) + ".txt", "needle"));
  Drop(paths);
  Start(QStringLiteral("needle"));
  ASSERT_TRUE(WaitForRunEnd());
  // Results keep the order of the drop, which lets row 5 stand for paths[5], the file 6.txt.
  ASSERT_EQ(ListB(), paths);
  // Selects row 0 first, so the right-click on row 5 has to move the selection and cannot pass by
  // finding it already there.
  QTest::mouseClick(form->LISTB->viewport(), Qt::LeftButton, {}, CentreOfRow(form->LISTB, 0));

  RightClick(form->LISTB, CentreOfRow(form->LISTB, 5));
  EXPECT_TRUE(form->PopupMenu1->isVisible());
  form->PopupMenu1->hide();
  EXPECT_EQ(form->LISTB->currentIndex().row(), 5);
  form->N4->trigger();
  EXPECT_EQ(Clipboard(), QFile::decodeName(paths[5].c_str()));

  // Below the last result: the selection stays, and so does what the popup acts on.
  const QPoint belowTheResults(5, form->LISTB->viewport()->height() - 5);
  // Precondition of the next step: the six rows must leave free space at the bottom of the
  // viewport.
  ASSERT_FALSE(form->LISTB->indexAt(belowTheResults).isValid());
  RightClick(form->LISTB, belowTheResults);
  EXPECT_TRUE(form->PopupMenu1->isVisible());
  form->PopupMenu1->hide();
  form->N2->trigger();
  EXPECT_EQ(Clipboard(), QStringLiteral("6.txt"));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ListCommandsTest, ARightClickBelowTheResultsWithNoneSelectedLeavesTheIndexError) {
  FindOne("b.txt");
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  RightClick(form->LISTB, QPoint(5, form->LISTB->viewport()->height() - 5));
  EXPECT_TRUE(form->PopupMenu1->isVisible());
  form->PopupMenu1->hide();
  EXPECT_TRUE(form->LISTB->selectionModel()->selectedRows().isEmpty());

  // N2 does nothing without a selection, while N4 reports index -1, the value for no selected
  // item. Neither touches the clipboard.
  form->N2->trigger();
  EXPECT_TRUE(boxes.empty());
  form->N4->trigger();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("List index out of bounds (-1)"));
  EXPECT_EQ(Clipboard(), QStringLiteral("before"));
}

TEST_F(ListCommandsTest, OpeningGoesToTheDesktopAsAFileUrlThatKeepsTheName) {
  // Names that a command line would misread (a leading dash, a substitution, spaces and quotes)
  // and one with a byte that is not UTF-8.
  for (const char* name : {"-rf", "$(touch x)", "a b;c\"d'", "\xff.txt"}) {
    SCOPED_TRACE(name);
    // Empties the lists left by the pass before, since FindOne expects exactly one result.
    form->Button3->click();
    opened.urls.clear();
    const std::string path = FindOne(name);

    SelectResult(0);
    QTest::mouseDClick(form->LISTB->viewport(), Qt::LeftButton, {}, CentreOfRow(form->LISTB, 0));
    // N8 opens the folder and not the file, so the URLs arrive as file, folder, file, the last
    // from LISTA.
    form->N8->trigger();
    form->LISTA->setCurrentIndex(form->LISTAItems()->index(0));
    QTest::mouseDClick(form->LISTA->viewport(), Qt::LeftButton, {}, CentreOfRow(form->LISTA, 0));

    ASSERT_EQ(opened.urls.size(), 3u);
    EXPECT_EQ(opened.urls[0].scheme(), QStringLiteral("file"));
    EXPECT_EQ(PathOfUrl(opened.urls[0]), path);
    EXPECT_EQ(PathOfUrl(opened.urls[1]), PathOf("a/"));
    EXPECT_EQ(PathOfUrl(opened.urls[2]), path);
    // Compares as QString only where the path survives decoding. The byte \xff does not come back
    // from toUtf8 unchanged, so for that name the byte comparison above has to do.
    if (QFile::decodeName(path.c_str()).toUtf8().toStdString() == path) {
      EXPECT_EQ(opened.urls[0].toLocalFile(), QFile::decodeName(path.c_str()));
    }
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ListCommandsTest, WithNothingSelectedTheCommandsShowTheListsIndexError) {
  FindOne("b.txt");
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  ASSERT_EQ(form->LISTB->selectionModel()->selectedRows().size(), 0);

  form->N2->trigger();
  EXPECT_TRUE(boxes.empty());
  form->N4->trigger();
  form->N6->trigger();
  form->N8->trigger();
  // A y of 150 lies below the single row, so the double-click hits no item.
  QTest::mouseDClick(form->LISTA->viewport(), Qt::LeftButton, {}, QPoint(5, 150));
  QTest::mouseDClick(form->LISTB->viewport(), Qt::LeftButton, {}, QPoint(5, 150));

  // One box each for N4, N6, N8 and the two double-clicks; N2 adds none.
  ASSERT_EQ(boxes.size(), 5u);
  for (const ShownBox& box : boxes) {
    EXPECT_EQ(box.caption, FindTextApplication::kTitle);
    EXPECT_EQ(box.text, QStringLiteral("List index out of bounds (-1)"));
  }
  EXPECT_EQ(Clipboard(), QStringLiteral("before"));
  EXPECT_TRUE(opened.urls.empty());

  // Ctrl+C has nothing to copy and says nothing.
  QTest::keyClick(form->LISTB, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(boxes.size(), 5u);
  EXPECT_EQ(Clipboard(), QStringLiteral("before"));
}

TEST_F(ListCommandsTest, ResultsDragOutAsFileUrls) {
  // The name is not valid UTF-8, so the URL must carry the raw byte for the path to come back
  // intact.
  const std::string path = FindOne("\xff.txt");
  EXPECT_TRUE(form->LISTB->dragEnabled());
  // The caller owns what mimeData() returns, hence the unique_ptr. This is the data a real drag
  // would carry.
  std::unique_ptr<QMimeData> mime(form->LISTBItems()->mimeData({form->LISTBItems()->index(0)}));
  ASSERT_TRUE(mime);
  ASSERT_EQ(mime->urls().size(), 1);
  EXPECT_EQ(PathOfUrl(mime->urls()[0]), path);
}
