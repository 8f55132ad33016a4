// A survey on its own thread: the same table the listing makes, progress merged and brought to
// the starting thread, stop and failure carried back, and no thread left behind.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <memory>

#include "discsplit/survey/folder_listing.h"
#include "discsplit/window/survey_run.h"
#include "discsplit/window/toolkit.h"
#include "survey_gate.h"

using namespace discsplit;
using namespace std::chrono_literals;

namespace {

// `folders` top-level folders of `filesEach` files each (sizes 0, 1, 2, … bytes times 1000),
// two top-level files and an empty folder.
void MakeWideTree(const QString& root, int folders, int filesEach) {
  for (int folder = 0; folder < folders; ++folder) {
    const QString dir = root + QStringLiteral("/folder %1").arg(folder);
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/deeper")));
    for (int file = 0; file < filesEach; ++file) {
      QFile out(dir + (file % 2 == 0 ? QStringLiteral("/") : QStringLiteral("/deeper/")) +
                QStringLiteral("f%1").arg(file));
      QVERIFY(out.open(QIODevice::WriteOnly));
      QVERIFY(out.resize(int64_t{file} * 1000));
    }
  }
  QFile top(root + QStringLiteral("/top.bin"));
  QVERIFY(top.open(QIODevice::WriteOnly));
  QVERIFY(top.resize(5000));
  QFile empty(root + QStringLiteral("/empty.txt"));
  QVERIFY(empty.open(QIODevice::WriteOnly));
  QVERIFY(QDir().mkpath(root + QStringLiteral("/nothing here")));
}

QStringList Rows(const EntryTable& table) {
  QStringList rows;
  for (int row = 0; row < table.Count(); ++row) {
    QStringList cells;
    for (int column = 0; column < ColumnCount; ++column) {
      cells << FromSystemText(table.Cell(row, column));
    }
    rows << cells.join(QLatin1Char('|'));
  }
  return rows;
}

template <class Condition>
bool WaitWithoutEvents(Condition condition) {
  for (int waited = 0; waited < 20000; waited += 5) {
    if (condition()) return true;
    QThread::msleep(5);
  }
  return condition();
}

// Runs the event loop until `run` says it has finished, or fails after a long while.
bool WaitFinished(QSignalSpy& finished) { return finished.count() > 0 || finished.wait(20000); }

}  // namespace

class SurveyRunTest : public QObject {
  Q_OBJECT

 private slots:
  // Any number of threads gives the table the listing gives; the reports come on this thread,
  // the last one with the final figures, and the end is told once.
  void sameTableAsListing_data() {
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("two threads") << 2;
    QTest::newRow("machine's choice") << 0;
  }
  void sameTableAsListing() {
    QFETCH(int, threads);
    QTemporaryDir dir;
    MakeWideTree(dir.path(), 3, 40);
    EntryTable listed;
    SurveyReport listedReport;
    ListFolder(ToSystemPath(dir.path()), listed, listedReport);

    SurveyRun run(ToSystemPath(dir.path()), SurveySettings{threads, 0ms, {}});
    QList<SurveyProgress> reports;
    bool offThread = false;
    connect(&run, &SurveyRun::progressed, this, [&](const SurveyProgress& progress) {
      offThread = offThread || QThread::currentThread() != thread();
      reports << progress;
    });
    QSignalSpy finished(&run, &SurveyRun::finished);
    run.Start();
    QVERIFY(WaitFinished(finished));
    QVERIFY(run.Done());
    const std::optional<SurveyResult> result = run.TakeResult();
    QVERIFY(result.has_value());
    QCOMPARE(Rows(TableOf(result->entries)), Rows(listed));
    QCOMPARE(result->report.unreadable, listedReport.unreadable);

    QVERIFY(!offThread);
    QVERIFY(!reports.isEmpty());
    const SurveyProgress& last = reports.back();
    QCOMPARE(last.entriesTotal, int64_t{listed.Count()});
    QCOMPARE(last.entriesDone, last.entriesTotal);
    QCOMPARE(last.files, int64_t{3 * 40 + 2});
    QCOMPARE(last.bytes, int64_t{3 * (39 * 40 / 2) * 1000 + 5000});
    QVERIFY(last.entry.empty());
    QTest::qWait(20);
    QCOMPARE(finished.count(), 1);
  }

  // Reports that come while the loop is busy elsewhere reach it as one, the newest.
  void reportsAreMerged() {
    QTemporaryDir dir;
    MakeWideTree(dir.path(), 4, 400);
    SurveyGate gate;
    gate.Open();
    SurveyRun run(ToSystemPath(dir.path()), SurveySettings{1, 0ms, gate.Hook()});
    QList<SurveyProgress> delivered;
    connect(&run, &SurveyRun::progressed, this,
            [&](const SurveyProgress& progress) { delivered << progress; });
    QSignalSpy finished(&run, &SurveyRun::finished);
    run.Start();
    // No event is handled until the survey is over.
    while (!run.Done()) QThread::msleep(5);
    QVERIFY(WaitFinished(finished));

    const std::vector<SurveyProgress> reports = gate.Reports();
    QVERIFY2(reports.size() >= 4, qPrintable(QString::number(reports.size())));
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.front().files, reports.back().files);
    QCOMPARE(delivered.front().files, int64_t{4 * 400 + 2});
    QCOMPARE(delivered.front().entriesDone, reports.back().entriesDone);
    QVERIFY(run.TakeResult().has_value());
  }

  // A stop ends a held survey: nothing is handed out, and the end is still told.
  void stopLeavesNothing_data() {
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("two threads") << 2;
  }
  void stopLeavesNothing() {
    QFETCH(int, threads);
    QTemporaryDir dir;
    MakeWideTree(dir.path(), 4, 400);
    SurveyGate gate;
    SurveyRun run(ToSystemPath(dir.path()), SurveySettings{threads, 0ms, gate.Hook()});
    QSignalSpy finished(&run, &SurveyRun::finished);
    run.Start();
    QTRY_VERIFY_WITH_TIMEOUT(gate.Holding(), 20000);
    QVERIFY(!run.StopRequested());
    run.RequestStop();
    QVERIFY(run.StopRequested());
    QVERIFY(WaitFinished(finished));
    QVERIFY(gate.SawStop());
    QVERIFY(!run.TakeResult().has_value());
  }

  // A failure on the survey's thread is thrown on the thread that takes the result.
  void failureIsCarriedBack_data() {
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("failingReport");
    QTest::newRow("one thread, first report") << 1 << 1;
    QTest::newRow("one thread, later report") << 1 << 3;
    QTest::newRow("two threads, first report") << 2 << 1;
  }
  void failureIsCarriedBack() {
    QFETCH(int, threads);
    QFETCH(int, failingReport);
    QTemporaryDir dir;
    MakeWideTree(dir.path(), 4, 400);
    SurveyGate gate;
    gate.Open();
    gate.FailAt(static_cast<size_t>(failingReport), "Input/output error");
    SurveyRun run(ToSystemPath(dir.path()), SurveySettings{threads, 0ms, gate.Hook()});
    QSignalSpy finished(&run, &SurveyRun::finished);
    run.Start();
    QVERIFY(WaitFinished(finished));
    QCOMPARE(gate.Arrived(), static_cast<size_t>(failingReport));
    QString thrown;
    try {
      static_cast<void>(run.TakeResult());
    } catch (const std::runtime_error& failure) {
      thrown = QString::fromUtf8(failure.what());
    }
    QCOMPARE(thrown, QStringLiteral("Input/output error"));
    // Taken once; the run has nothing more to give.
    QVERIFY(!run.TakeResult().has_value());
  }

  // Abandoned, a survey gives nothing, not even its failure.
  void abandonForgetsTheOutcome_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("held") << false;
    QTest::newRow("failed") << true;
  }
  void abandonForgetsTheOutcome() {
    QFETCH(bool, fails);
    QTemporaryDir dir;
    MakeWideTree(dir.path(), 2, 300);
    SurveyGate gate;
    if (fails) gate.FailAt(1, "Input/output error");
    SurveyRun run(ToSystemPath(dir.path()), SurveySettings{1, 0ms, gate.Hook()});
    run.Start();
    QTRY_VERIFY_WITH_TIMEOUT(gate.Holding() || run.Done(), 20000);
    run.Abandon();
    QVERIFY(run.Done());
    QVERIFY(!run.TakeResult().has_value());
    QCOMPARE(gate.SawStop(), !fails);
  }

  // Going away mid-walk stops the thread and waits for it; what it posted is dropped.
  void destroyedWhileWalking() {
    QTemporaryDir dir;
    MakeWideTree(dir.path(), 4, 400);
    // The walkers may end while a report is held; the listing of the folder itself looks at the
    // clock every few hundred entries, so with this many a second report comes whatever the load.
    for (int file = 0; file < 1000; ++file) {
      QFile out(dir.path() + QStringLiteral("/top %1").arg(file));
      QVERIFY(out.open(QIODevice::WriteOnly));
    }
    SurveyGate gate;
    auto run = std::make_unique<SurveyRun>(ToSystemPath(dir.path()),
                                           SurveySettings{2, 0ms, gate.Hook()});
    int heard = 0;
    connect(run.get(), &SurveyRun::progressed, this, [&heard] { ++heard; });
    connect(run.get(), &SurveyRun::finished, this, [&heard] { ++heard; });
    run->Start();
    // Without handling any event, so what the run posts is still waiting when it goes.
    QVERIFY(WaitWithoutEvents([&] { return gate.Holding(); }));
    gate.Pass();  // one report gets posted, and the next one is held
    QVERIFY(WaitWithoutEvents([&] { return gate.Arrived() >= 2 && gate.Holding(); }));
    run.reset();
    QVERIFY(gate.SawStop());
    QTest::qWait(20);
    QCOMPARE(heard, 0);
  }

  // Never started, it has nothing to give and nothing to wait for.
  void neverStarted() {
    SurveyRun run("/nonexistent", SurveySettings{});
    QVERIFY(!run.Done());
    QVERIFY(!run.TakeResult().has_value());
  }
};

QTEST_MAIN(SurveyRunTest)
#include "survey_run_test.moc"
