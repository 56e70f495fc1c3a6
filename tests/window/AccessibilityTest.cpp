// What a screen reader meets: the window as a window, the groups of its controls under names of
// their own, and the run's progress as the "i / n" the bar holds, at a pace a reader can follow.
#include <QAccessible>
#include <QElapsedTimer>
#include <set>

#include "ui/FindTextApplication.h"
#include "ui/ProgressBar.h"
#include "tests/window/WindowTest.h"

namespace {

// The names of every interface below accessible that holds others, lists' rows aside.
void CollectGroupNames(QAccessibleInterface* accessible, std::vector<QString>& names) {
  for (int i = 0; i < accessible->childCount(); ++i) {
    QAccessibleInterface* child = accessible->child(i);
    if (child->childCount() == 0 || child->role() == QAccessible::List) continue;
    names.push_back(child->text(QAccessible::Name));
    CollectGroupNames(child, names);
  }
}

}  // namespace

using AccessibilityTest = WindowTest;

TEST_F(AccessibilityTest, TheWindowIsAWindowAndEachGroupHasANameOfItsOwn) {
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
  ASSERT_TRUE(window);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), FindTextApplication::kTitle);

  std::vector<QString> names;
  CollectGroupNames(window, names);
  EXPECT_GE(names.size(), 6u);  // three group boxes, two panels, the reading mode
  const std::set<QString> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), names.size()) << qPrintable(QStringList(names.begin(), names.end()).join(u','));
  EXPECT_EQ(distinct.count(QString()), 0u);

  // The reading mode's two buttons are one group, and the group is named.
  QAccessibleInterface* group = QAccessible::queryAccessibleInterface(form->RadioButton1)->parent();
  EXPECT_EQ(group, QAccessible::queryAccessibleInterface(form->RadioButton2)->parent());
  EXPECT_EQ(group->role(), QAccessible::Grouping);
  EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("文件编码"));
  EXPECT_EQ(group->childCount(), 2);
}

TEST_F(AccessibilityTest, TheBarsDescriptionFollowsItsTextAtMostOnceAnInterval) {
  const auto description = [this] {
    return QAccessible::queryAccessibleInterface(form->JDT)->text(QAccessible::Description);
  };
  const auto says = [](const char* text) { return ProgressBar::kDescriptionLead + QString::fromUtf8(text); };
  form->JDT->SetProgress(10, 3);
  EXPECT_EQ(description(), says("3 / 10"));
  QElapsedTimer since;
  since.start();
  form->JDT->SetProgress(10, 4);
  form->JDT->SetProgress(12, 5);
  EXPECT_EQ(description(), says("3 / 10"));
  ASSERT_TRUE(WaitFor([&] { return description() == says("5 / 12"); }));
  // A coarse timer may be early by a twentieth.
  EXPECT_GE(since.elapsed(), ProgressBar::kDescriptionInterval.count() * 9 / 10);

  // A run's end is told too: its outcome, not the empty bar's "0 / 0".
  Drop({Write("a.txt", "needle")});
  Start(QStringLiteral("needle"));
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(WaitFor([&] { return description() == QStringLiteral("查找完毕：共查找 1 个文件，找到 1 个"); }))
      << qPrintable(description());
}
