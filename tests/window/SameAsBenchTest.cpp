// findtext-bench and the window run the same code: for every text of a table, in both reading
// modes and under two code pages, the window lists exactly the results findtext-bench prints.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "tests/window/WindowTest.h"
#include "platform/AnsiCodePage.h"

namespace {

std::vector<std::string> BenchResults(const char* codePage, bool utf8, const QString& text,
                                      const std::string& folder, QString& error) {
  QStringList args{QStringLiteral("--codepage"), QString::fromLatin1(codePage)};
  if (utf8) args << QStringLiteral("--utf8");
  args << QStringLiteral("--text") << text << QFile::decodeName(folder.c_str());
  QProcess bench;
  bench.start(QStringLiteral(FINDTEXT_BENCH), args);
  bench.waitForFinished(120000);
  error = QString::fromUtf8(bench.readAllStandardError());
  std::vector<std::string> results;
  for (const QByteArray& line : bench.readAllStandardOutput().split('\n'))
    if (!line.isEmpty()) results.push_back(line.toStdString());
  return results;
}

// One of the two tools run from folder on relative paths; its results, one a line.
QByteArray ToolResults(const QString& tool, const QStringList& args, const QString& folder,
                       QString& error) {
  QProcess process;
  process.setWorkingDirectory(folder);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  process.setProcessEnvironment(environment);
  process.start(tool, args);
  process.waitForFinished(120000);
  error = QString::fromUtf8(process.readAllStandardError());
  return process.readAllStandardOutput();
}

}  // namespace

using SameAsBench = WindowTest;

// findtext-window-bench --print-results, given relative paths of a mixed tree, prints line by
// line what findtext-bench prints given the same paths made absolute, as a drop hands them over.
TEST_F(SameAsBench, TheWindowsListIsTheBenchsLineByLine) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "starts the tools, which ThreadSanitizer does not allow after threads";
#endif
  Write("m/a/one.txt", "a needle");
  Write("m/a/b/two.txt", "NEEDLE twice needle");
  Write("m/a/.hidden/three.txt", "needle");
  Write("m/\xff\xfe name.txt", "needle");
  Write("m/gbk.txt", "\xD6\xD0\xCE\xC4 needle");
  Write("m/none.txt", "nothing");
  Write("m/zero.bin", std::string("ab\0needle", 9));
  Write("single.txt", "needle at the top");
  const QString folder = QString::fromStdString(dir.path().toStdString());
  for (const QString& text : {QStringLiteral("needle"), QStringLiteral("n[e]+dle*"),
                              QStringLiteral("中文")}) {
    const QStringList args{QStringLiteral("--codepage"), QStringLiteral("CP936"),
                           QStringLiteral("--text"), text};
    QString benchError, windowError;
    const QByteArray bench = ToolResults(
        QStringLiteral(FINDTEXT_BENCH),
        args + QStringList{folder + QStringLiteral("/m"), folder + QStringLiteral("/single.txt")},
        folder, benchError);
    const QByteArray window = ToolResults(
        QStringLiteral(FINDTEXT_WINDOW_BENCH),
        QStringList{QStringLiteral("--print-results")} + args +
            QStringList{QStringLiteral("m"), QStringLiteral("single.txt")},
        folder, windowError);
    EXPECT_FALSE(bench.isEmpty()) << text.toStdString() << "\n" << benchError.toStdString();
    EXPECT_EQ(window.toStdString(), bench.toStdString())
        << text.toStdString() << "\n" << windowError.toStdString();
  }
}

TEST_F(SameAsBench, EveryTextGivesTheSameResults) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "starts findtext-bench, which ThreadSanitizer does not allow after threads";
#endif
  // Contents in both code pages and in UTF-8, with what transliteration makes of the texts.
  Write("t/latin.txt", "x\xE9 and xa and x? and \xC4rger");
  Write("t/gbk.txt", "\xD6\xD0\xCE\xC4 x?y");
  Write("t/utf8.txt", "\xE4\xB8\xAD\xE6\x96\x87 x\xC4\x81 \xC3\xA9t\xC3\xA9");
  Write("t/plain.txt", "Foo and bar\nline two ^b\n");
  Write("t/composed.txt", "AB\x81 end");
  const std::string folder = PathOf("t");
  const QString texts[] = {
      QStringLiteral("x\u0101"),  QStringLiteral("\u00E9t\u00E9"), QStringLiteral("中文"),
      QStringLiteral("X?"),       QStringLiteral("foo.*BAR"),      QStringLiteral("Foo.*bar"),
      QStringLiteral("^b"),       QStringLiteral("x\u0101*"),      QStringLiteral("\u00C4rger"),
      QStringLiteral("ab"),       QStringLiteral("*x"),            QStringLiteral("e\u0301"),
  };
  for (const char* codePage : {"CP1252", "CP936", "CP1258"}) {
    SetAnsiCodePage(codePage);
    for (bool utf8 : {false, true}) {
      (utf8 ? form->RadioButton1 : form->RadioButton2)->setChecked(true);
      for (const QString& text : texts) {
        form->Button3->click();
        Drop({folder});
        boxes.clear();
        Start(text);
        ASSERT_TRUE(WaitForRunEnd());
        QString error;
        const auto bench = BenchResults(codePage, utf8, text, folder, error);
        EXPECT_EQ(ListB(), bench) << codePage << (utf8 ? " UTF-8 " : " ANSI ")
                                  << text.toStdString() << "\n" << error.toStdString();
        // A rejected pattern: both report the engine's message.
        EXPECT_EQ(!boxes.empty(), error.contains(QStringLiteral("error: ")))
            << text.toStdString();
      }
    }
  }
  SetAnsiCodePage("CP936");
}
