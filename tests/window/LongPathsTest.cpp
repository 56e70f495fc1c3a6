// Long paths in the lists: the file name stays whole, the folder part gives way in its middle,
// and the tooltip keeps the whole path.
#include <QFontMetrics>
#include <QProxyStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include "ui/ElidedPath.h"
#include "ui/FileListView.h"
#include "tests/window/WindowTest.h"

namespace {

constexpr char16_t kEllipsis = 0x2026;

// Notes the text of every row the style is asked to draw: what the user sees, before the style's
// own cut at the row's right end, which must then have nothing left to cut.
class RowTextRecorder : public QProxyStyle {
 public:
  struct Row {
    QString text;
    int room;  // the width the text is drawn in
  };
  std::vector<Row> rows;

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (element == CE_ItemViewItem) {
      const auto* item = static_cast<const QStyleOptionViewItem*>(option);
      const int margin = pixelMetric(PM_FocusFrameHMargin, nullptr, widget) + 1;
      const QRect text = subElementRect(SE_ItemViewItemText, item, widget);
      const_cast<RowTextRecorder*>(this)->rows.push_back({item->text, text.width() - 2 * margin});
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

}  // namespace

TEST(ElidedPathTest, KeepsTheFileNameWholeAndCutsTheFolderInItsMiddle) {
  const QFontMetrics metrics(QApplication::font());
  const QString folder = QStringLiteral("/home/user/a_very_long_folder_name_number_1/"
                                        "a_very_long_folder_name_number_2/");
  const QString name = QStringLiteral("report_2024_final.txt");
  const QString path = folder + name;
  const int nameWidth = metrics.horizontalAdvance(name);
  const int pathWidth = metrics.horizontalAdvance(path);

  EXPECT_EQ(ElidedPath(path, metrics, pathWidth), path);
  for (int width : {pathWidth - 1, pathWidth / 2, nameWidth + metrics.horizontalAdvance(QStringLiteral("/h…/"))}) {
    SCOPED_TRACE(width);
    const QString shown = ElidedPath(path, metrics, width);
    EXPECT_LE(metrics.horizontalAdvance(shown), width);
    EXPECT_TRUE(shown.endsWith(u'/' + name)) << qPrintable(shown);
    EXPECT_TRUE(shown.startsWith(u'/')) << qPrintable(shown);
    EXPECT_TRUE(shown.contains(kEllipsis)) << qPrintable(shown);
  }
  // Too narrow for the name itself: its start and its extension stay.
  const QString shown = ElidedPath(path, metrics, nameWidth - 1);
  EXPECT_LE(metrics.horizontalAdvance(shown), nameWidth - 1);
  EXPECT_TRUE(shown.startsWith(u'r') && shown.endsWith(QStringLiteral(".txt")) &&
              shown.contains(kEllipsis) && !shown.contains(u'/'))
      << qPrintable(shown);
}

using LongPathsTest = WindowTest;

TEST_F(LongPathsTest, BothListsShowTheWholeFileNameAtTheWindowsSmallestWidth) {
  std::string folder;
  for (int i = 1; i <= 4; ++i) folder += "a_very_long_folder_name_number_" + std::to_string(i) + "/";
  const std::string path = Write(folder + "report_2024_final.txt", "needle");
  Drop({path});
  Start(QStringLiteral("needle"));
  ASSERT_TRUE(WaitForRunEnd());
  form->resize(1, 1);
  QTest::qWait(0);

  RowTextRecorder recorder;
  for (FileListView* list : {static_cast<FileListView*>(form->LISTA),
                             static_cast<FileListView*>(form->LISTB)}) {
    SCOPED_TRACE(qPrintable(list->objectName()));
    const QModelIndex row = list->model()->index(0, 0);
    EXPECT_EQ(list->model()->data(row, Qt::ToolTipRole).toString(),
              PlainToolTip(QFile::decodeName(path.c_str())));
    EXPECT_LE(list->visualRect(row).right(), list->viewport()->rect().right());

    recorder.rows.clear();
    list->setStyle(&recorder);
    list->viewport()->grab();
    list->setStyle(nullptr);
    ASSERT_EQ(recorder.rows.size(), 1u);
    const RowTextRecorder::Row& shown = recorder.rows[0];
    EXPECT_TRUE(shown.text.endsWith(QStringLiteral("/report_2024_final.txt"))) << qPrintable(shown.text);
    EXPECT_TRUE(shown.text.contains(kEllipsis)) << qPrintable(shown.text);
    EXPECT_LE(list->fontMetrics().horizontalAdvance(shown.text), shown.room);
  }
}
