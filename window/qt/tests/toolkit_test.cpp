// The toolkit layer: filter and extension handling of the save dialog, the folder chooser's
// memory, the script buffer and its save, the form's font.
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

#include "discsplit/platform/files.h"
#include "discsplit/window/toolkit.h"

using namespace discsplit;

namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
  return file.readAll();
}

std::string Std(const QString& text) { return text.toStdString(); }

}  // namespace

class ToolkitTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    Seams() = ToolkitSeams{};
    ForgetLastDirectory();
  }

  void qtFilter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sh") << "SH|*.sh" << "SH (*.sh)";
    QTest::newRow("bat") << "BAT|*.bat" << "BAT (*.bat)";
    QTest::newRow("two filters, two patterns") << "Text|*.txt;*.log|All|*.*"
                                               << "Text (*.txt *.log);;All (*.*)";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("label without pattern") << "Scripts" << "";
    QTest::newRow("trailing label dropped") << "A|*.a|B" << "A (*.a)";
    QTest::newRow("empty pattern skipped") << "Empty||B|*.b" << "B (*.b)";
    QTest::newRow("empty pattern parts") << "A|;*.a;" << "A (*.a)";
    QTest::newRow("chinese label") << "脚本|*.sh" << "脚本 (*.sh)";
  }
  void qtFilter() {
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(QtFilter(Std(filter)), expected);
  }

  void defaultSuffix_data() {
    QTest::addColumn<QString>("defaultExt");
    QTest::addColumn<QString>("expected");
    QTest::newRow("star dot") << "*.sh" << "sh";
    QTest::newRow("dot") << ".bat" << "bat";
    QTest::newRow("bare") << "bat" << "bat";
    QTest::newRow("empty") << "" << "";
  }
  void defaultSuffix() {
    QFETCH(QString, defaultExt);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(DefaultSuffix(Std(defaultExt))), expected);
  }

  void withDefaultExt_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("defaultExt");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no extension") << "/tmp/plan" << "*.sh" << "/tmp/plan.sh";
    QTest::newRow("same extension") << "/tmp/plan.sh" << "*.sh" << "/tmp/plan.sh";
    QTest::newRow("other extension kept") << "/tmp/plan.txt" << "*.sh" << "/tmp/plan.txt";
    QTest::newRow("dot in a folder only") << "/tmp/my.dir/plan" << "*.sh" << "/tmp/my.dir/plan.sh";
    QTest::newRow("trailing dot") << "/tmp/plan." << "*.sh" << "/tmp/plan.";
    QTest::newRow("no default") << "/tmp/plan" << "" << "/tmp/plan";
    QTest::newRow("relative") << "plan" << "bat" << "plan.bat";
    QTest::newRow("chinese") << "/tmp/分盘" << "*.sh" << "/tmp/分盘.sh";
  }
  void withDefaultExt() {
    QFETCH(QString, fileName);
    QFETCH(QString, defaultExt);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(WithDefaultExt(Std(fileName), Std(defaultExt))), expected);
  }

  void memoText_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << QStringList{} << "\r\n" << QByteArray();
    QTest::newRow("one crlf") << QStringList{"md 0001"} << "\r\n" << QByteArray("md 0001\r\n");
    QTest::newRow("two lf") << QStringList{"a", "b"} << "\n" << QByteArray("a\nb\n");
    QTest::newRow("empty line kept") << QStringList{"", "x"} << "\r\n" << QByteArray("\r\nx\r\n");
  }
  void memoText() {
    QFETCH(QStringList, lines);
    QFETCH(QString, lineEnd);
    QFETCH(QByteArray, expected);
    TMemoLines memo(Std(lineEnd));
    for (const QString& line : lines) memo.Add(Std(line));
    QCOMPARE(memo.Count(), lines.size());
    QCOMPARE(QByteArray::fromStdString(memo.Text()), expected);
    memo.Clear();
    QCOMPARE(memo.Count(), 0);
    QVERIFY(memo.Text().empty());
  }

  // Bytes that are not UTF-8 and CR LF pairs go to the file unchanged; an existing longer file
  // is replaced whole, not overwritten in part.
  void saveToFileWritesExactBytes() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plan.bat"));
    {
      QFile old(path);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write(QByteArray(4096, 'x'));
    }
    TMemoLines memo("\r\n");
    memo.Add("md 0001");
    memo.Add("move \"D:\\\xB5\xE7\xD3\xB0\" \"D:\\0001\"");
    memo.SaveToFile(ToSystemPath(path), false);
    QCOMPARE(ReadAll(path), QByteArray("md 0001\r\nmove \"D:\\\xB5\xE7\xD3\xB0\" \"D:\\0001\"\r\n"));
  }

  void saveToFileExecutable_data() {
    QTest::addColumn<bool>("executable");
    QTest::newRow("plain") << false;
    QTest::newRow("executable") << true;
  }
  void saveToFileExecutable() {
#ifdef _WIN32
    QSKIP("no execute permission bits");
#else
    QFETCH(bool, executable);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.sh"));
    TMemoLines memo("\n");
    memo.Add("#!/bin/sh");
    memo.SaveToFile(ToSystemPath(path), executable);
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
    QCOMPARE((status.st_mode & S_IXUSR) != 0, executable);
#endif
  }

  void saveToFileFailureNamesTheFile() {
    QTemporaryDir dir;
    const std::string path = ToSystemPath(dir.filePath(QStringLiteral("missing/plan.sh")));
    TMemoLines memo("\n");
    memo.Add("x");
    try {
      memo.SaveToFile(path, false);
      QFAIL("saving into a missing folder succeeded");
    } catch (const FileCreateError& failure) {
      const std::string start = "Cannot create file \"" + path + "\". ";
      QVERIFY2(std::string_view(failure.what()).starts_with(start), failure.what());
      QVERIFY(std::string_view(failure.what()).size() > start.size());
    }
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing"))));
  }

  // The chooser opens at the current folder first, then wherever the last confirmed choice
  // was; a cancel neither moves it nor touches the caller's value.
  void selectDirectoryRemembersLastChoice() {
    std::vector<std::string> startedAt;
    std::vector<std::optional<std::string>> answers = {"/srv/one", std::nullopt, "/srv/two"};
    Seams().selectDirectory = [&](const std::string& start) {
      startedAt.push_back(start);
      std::optional<std::string> answer = answers[startedAt.size() - 1];
      return answer;
    };
    std::string directory = "unchanged";
    QVERIFY(SelectDirectory(directory, nullptr));
    QCOMPARE(QString::fromStdString(directory), QStringLiteral("/srv/one"));
    directory = "unchanged";
    QVERIFY(!SelectDirectory(directory, nullptr));
    QCOMPARE(QString::fromStdString(directory), QStringLiteral("unchanged"));
    QVERIFY(SelectDirectory(directory, nullptr));
    QCOMPARE(QString::fromStdString(directory), QStringLiteral("/srv/two"));

    const std::vector<std::string> expected = {ToSystemPath(QDir::currentPath()), "/srv/one",
                                               "/srv/one"};
    QCOMPARE(startedAt, expected);

    ForgetLastDirectory();
    answers.push_back(std::nullopt);
    QVERIFY(!SelectDirectory(directory, nullptr));
    QCOMPARE(startedAt.back(), ToSystemPath(QDir::currentPath()));
  }

  void saveDialogAnswers_data() {
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("expectedResult");
    QTest::addColumn<QString>("expectedFileName");
    QTest::newRow("name without extension") << true << "/tmp/plan" << true << "/tmp/plan.sh";
    QTest::newRow("name with extension") << true << "/tmp/plan.txt" << true << "/tmp/plan.txt";
    QTest::newRow("cancel") << false << "" << false << "before";
    QTest::newRow("empty name") << true << "" << false << "before";
  }
  void saveDialogAnswers() {
    QFETCH(bool, confirmed);
    QFETCH(QString, answer);
    QFETCH(bool, expectedResult);
    QFETCH(QString, expectedFileName);
    TSaveDialog dialog;
    dialog.Filter = "SH|*.sh";
    dialog.DefaultExt = "*.sh";
    dialog.FileName = "before";
    int asked = 0;
    Seams().saveDialog = [&](const TSaveDialog& shown) -> std::optional<std::string> {
      ++asked;
      if (shown.Filter != "SH|*.sh" || shown.DefaultExt != "*.sh") return "wrong settings";
      if (!confirmed) return std::nullopt;
      return Std(answer);
    };
    QCOMPARE(Execute(dialog, nullptr), expectedResult);
    QCOMPARE(asked, 1);
    QCOMPARE(QString::fromStdString(dialog.FileName), expectedFileName);
  }

  void boxesGoThroughTheirSeams() {
    std::vector<std::string> errors;
    std::vector<std::string> notices;
    Seams().errorBox = [&](const std::string& message) { errors.push_back(message); };
    Seams().messageBox = [&](const std::string& message) { notices.push_back(message); };
    ShowErrorBox(nullptr, "List index out of bounds (-1)");
    ShowMessage(nullptr, "有 1 项无法读取");
    QCOMPARE(errors, std::vector<std::string>{"List index out of bounds (-1)"});
    QCOMPARE(notices, std::vector<std::string>{"有 1 项无法读取"});
  }

  void systemTextRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << "clip one.avi";
    QTest::newRow("chinese") << "电影 2019";
    QTest::newRow("percent and quotes") << "100% \"done\" 'x'";
  }
  void systemTextRoundTrip() {
    QFETCH(QString, text);
    const std::string bytes = ToSystemPath(text);
    QCOMPARE(FromSystemText(bytes), text);
  }

  // Eleven pixels as on the original platform, and Chinese text must have glyphs.
  void formFont() {
    const QFont font = FormFont();
    QCOMPARE(font.pixelSize(), 11);
    QCOMPARE(QFontInfo(font).pixelSize(), 11);
    QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("目录")) > 0);
    const QFontInfo info(font);
    if (!QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
      QVERIFY2(QFontMetrics(font).inFont(QChar(0x76EE)), qPrintable(info.family()));
    } else {
      QCOMPARE(info.family(), QStringLiteral("Tahoma"));
    }
  }
};

QTEST_MAIN(ToolkitTest)
#include "toolkit_test.moc"
