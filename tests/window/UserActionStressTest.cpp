// The user acting on the window at random moments of many runs: stop, clear results, clear all,
// a new drop, start again at once after stop, closing the window. Every run must end in the
// designed idle state with only real matches listed, in list order, and nothing reported.
// Run under the thread sanitizer too.
#include <QTest>
#include <algorithm>
#include <random>

#include "tests/window/WindowTest.h"

using UserActionStress = WindowTest;

namespace {

enum class Action { None, Stop, ClearResults, ClearAll, Drop, StopAndStart, Close, Count };

}  // namespace

TEST_F(UserActionStress, EveryRunEndsIdleWhateverTheUserDoes) {
  std::vector<std::string> files, matches;
  for (int i = 0; i < 60; ++i) {
    const bool hit = i % 3 == 1;
    std::string content(20000 + 997 * i, 'x');
    if (hit) content.insert(content.size() / 2, "needle");
    files.push_back(Write("f" + std::to_string(i), content));
    if (hit) matches.push_back(files.back());
  }
  const std::string folder = PathOf("");
  std::mt19937 random(20261215);
  const int rounds = 120;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    form->Button3->click();
    Drop({folder});
    const std::vector<std::string> listed = ListA();
    Start(QStringLiteral("needle"));
    // Let the run get somewhere: from nowhere to well into its files.
    QTest::qWait(int(random() % 6));
    const auto action = static_cast<Action>(random() % static_cast<int>(Action::Count));
    switch (action) {
      case Action::None: break;
      case Action::Stop: form->Button4->click(); break;
      case Action::ClearResults: form->Button2->click(); break;
      case Action::ClearAll: form->Button3->click(); break;
      case Action::Drop: Drop({files[random() % files.size()], folder}); break;
      case Action::StopAndStart:
        form->Button4->click();
        Start(QStringLiteral("needle"));  // refused while the stopped worker ends
        QTest::keyClick(form->SA, Qt::Key_Return);
        break;
      case Action::Close: {
        form->close();
        EXPECT_FALSE(form->Searching());
        EXPECT_TRUE(WaitForWhatWasLetGo());
        form = std::make_unique<TForm1>();
        form->show();
        continue;
      }
      case Action::Count: break;
    }
    ASSERT_TRUE(WaitForRunEnd());
    ExpectIdle();
    EXPECT_TRUE(boxes.empty());
    // Whatever was found is a real match, and in list order.
    const std::vector<std::string> found = ListB();
    for (const std::string& path : found)
      EXPECT_NE(std::find(matches.begin(), matches.end(), path), matches.end()) << path;
    if (action == Action::None) {
      EXPECT_EQ(found.size(), matches.size());
    }
    if (action != Action::Drop && action != Action::ClearAll) {
      const auto at = [&](const std::string& path) {
        return std::find(listed.begin(), listed.end(), path);
      };
      EXPECT_TRUE(std::is_sorted(found.begin(), found.end(),
                                 [&](const auto& a, const auto& b) { return at(a) < at(b); }));
    }
  }
}
