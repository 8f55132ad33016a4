// The window while a folder is surveyed: responsive, its rows only once complete, the survey
// cancelled, failed, or ended by closing the window or the program.
#include "form1_fixture.h"

using namespace form1_fixture;

class Form1SurveyTest : public QObject, protected Form1Fixture {
  Q_OBJECT

 private slots:
  void initTestCase() { InitTestCase(); }
  void init() { Init(); }
  void cleanup() { Cleanup(); }

  // The walk runs while the window goes on: the figures move on, the window paints and moves,
  // the other actions wait, and cancelling leaves the folder and the rows as they were.
  void surveyKeepsWindowResponsive() {
    HeldSurvey scene({"old one.bin=1", "old two.bin=5000"});
    auto& [first, second, shown, form, gate, before] = scene;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ListFirst(scene);
    const std::string chosenBefore = form.ChosenDir();
    QCOMPARE(before.size(), 2);

    PaintCounter panelPaints(Panel(form));
    QHeaderView* header = View(form)->horizontalHeader();
    QStringList texts;  // the panel's figures, once for each report it was shown
    bool actionsOff = true;
    bool listingKept = true;
    int paintsDuringSurvey = 0;
    enum class Stage { Watching, Moving, Cancelled } stage = Stage::Watching;
    const QPoint moveTo = form.pos() + QPoint(40, 30);
    ChooseNext(second.path());
    QVERIFY(WhileClicking(form, gate, Button(form, "Button1"), [&] {
      if (!form.Surveying()) return;
      actionsOff = actionsOff && !Button(form, "Button1")->isEnabled() &&
                   !Button(form, "Button2")->isEnabled() && !header->sectionsClickable();
      listingKept = listingKept && ShownRows(form) == before && form.ChosenDir() == chosenBefore;
      paintsDuringSurvey = panelPaints.paints;
      if (!Panel(form)->isVisible() || !gate.Holding()) return;
      switch (stage) {
        case Stage::Watching: {
          const QString text = PanelText(form);
          if (!texts.isEmpty() && texts.back() == text) return;  // the last report not shown yet
          texts << text;
          if (texts.size() < 4) {
            gate.Pass();
            return;
          }
          // Neither a click nor an event that got through anyway may act now.
          ClickHeader(form, NameColumn);
          emit header->sectionClicked(NameColumn);
          QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
          emit Button(form, "Button2")->clicked();
          form.move(moveTo);
          stage = Stage::Moving;
          return;
        }
        case Stage::Moving:
          if (form.pos() != moveTo) return;
          QTest::mouseClick(Panel(form)->findChild<QPushButton*>(QStringLiteral("SurveyCancel")),
                            Qt::LeftButton);
          stage = Stage::Cancelled;
          return;
        case Stage::Cancelled:
          return;
      }
    }));

    QVERIFY(stage == Stage::Cancelled);
    QVERIFY(gate.SawStop());
    QVERIFY(actionsOff);
    QVERIFY(listingKept);
    QVERIFY(paintsDuringSurvey > 0);
    QVERIFY2(texts.size() >= 4, qPrintable(texts.join(QLatin1Char('\n'))));
    for (qsizetype i = 1; i < texts.size(); ++i) {
      QVERIFY2(FilesFigure(texts[i]) > FilesFigure(texts[i - 1]),
               qPrintable(texts.join(QLatin1Char('\n'))));
    }
    QVERIFY2(texts.filter(QRegularExpression(QStringLiteral("^正在测量：dir [1-5]\\|"))).size() > 0,
             qPrintable(texts.join(QLatin1Char('\n'))));

    QCOMPARE(ShownRows(form), before);
    QCOMPARE(form.ChosenDir(), chosenBefore);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QVERIFY(notices_.isEmpty());
    QCOMPARE(saveAsked_, 0);
    QVERIFY(!form.Surveying());
    QVERIFY(!Panel(form)->isVisible());
    QVERIFY(Button(form, "Button1")->isEnabled());
    QVERIFY(Button(form, "Button2")->isEnabled());
    QVERIFY(header->sectionsClickable());

    // Nothing of the cancelled survey lingers: the same folder lists in full.
    form.Survey() = SurveySettings{};
    ChooseFolder(form, second.path());
    QCOMPARE(ShownRows(form).size(), 5);
    QCOMPARE(FromSystemText(form.ChosenDir()), second.path());
  }

  // The folder and the rows change together, when the survey is complete.
  void rowsAppearWhenComplete() {
    HeldSurvey scene;
    auto& [first, second, shown, form, gate, before] = scene;
    ListFirst(scene);
    int looks = 0;
    bool listingKept = true;
    ChooseNext(second.path());
    QVERIFY(WhileClicking(form, gate, Button(form, "Button1"), [&] {
      if (!gate.Holding()) return;
      listingKept = listingKept && ShownRows(form) == before &&
                    FromSystemText(form.ChosenDir()) == first.path();
      if (++looks < 3) {
        gate.Pass();
      } else {
        gate.Open();
      }
    }));
    QVERIFY(looks >= 3);
    QVERIFY(listingKept);
    QCOMPARE(FromSystemText(form.ChosenDir()), second.path());
    QCOMPARE(Sorted(ShownColumn(form, NameColumn)),
             (QStringList{"dir 1", "dir 2", "dir 3", "dir 4", "dir 5"}));
    QCOMPARE(ShownColumn(form, NameColumn), ListingOrder(second.path()));
    // 0 + 1000 + … + 299000 bytes, a block of 2048 for each file but the empty one.
    qint64 kb = 0;
    for (int file = 1; file < 300; ++file) kb += 2 * ((1000 * file + 2047) / 2048);
    QCOMPARE(ShownColumn(form, SizeColumn), QStringList(5, QString::number(kb)));
    QVERIFY(errors_.isEmpty());
    QVERIFY(notices_.isEmpty());
  }

  // Escape cancels wherever the focus is, as the panel's button does.
  void escapeCancelsSurvey() {
    HeldSurvey scene;
    auto& [first, second, shown, form, gate, before] = scene;
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    ListFirst(scene);
    bool pressed = false;
    ChooseNext(second.path());
    QVERIFY(WhileClicking(form, gate, Button(form, "Button1"), [&] {
      if (pressed || !gate.Holding()) return;
      View(form)->setFocus();
      QTest::keyClick(View(form), Qt::Key_Escape);
      pressed = true;
    }));
    QVERIFY(pressed);
    QVERIFY(gate.SawStop());
    QCOMPARE(ShownRows(form), before);
    QCOMPARE(FromSystemText(form.ChosenDir()), first.path());
    QVERIFY(notices_.isEmpty());

    // Idle, Escape does nothing at all.
    QTest::keyClick(View(form), Qt::Key_Escape);
    QCOMPARE(ShownRows(form), before);
  }

  // A failure inside the survey reaches the error box; the folder and the rows stay.
  void surveyFailureIsShown_data() {
    QTest::addColumn<int>("failingReport");
    QTest::newRow("first report") << 1;
    QTest::newRow("later report") << 3;
  }

  void surveyFailureIsShown() {
    QFETCH(int, failingReport);
    HeldSurvey scene;
    auto& [first, second, shown, form, gate, before] = scene;
    ListFirst(scene);
    gate.Open();
    gate.FailAt(static_cast<size_t>(failingReport), "Input/output error");
    ChooseFolder(form, second.path());
    QCOMPARE(errors_, QStringList{"Input/output error"});
    QCOMPARE(gate.Arrived(), static_cast<size_t>(failingReport));
    QCOMPARE(ShownRows(form), before);
    QCOMPARE(FromSystemText(form.ChosenDir()), first.path());
    QVERIFY(notices_.isEmpty());
    QVERIFY(!form.Surveying());
    QVERIFY(Button(form, "Button1")->isEnabled());
    QVERIFY(Button(form, "Button2")->isEnabled());
    QVERIFY(View(form)->horizontalHeader()->sectionsClickable());
  }

  // Closed mid-walk, the window stops the survey, waits for it and keeps nothing of it.
  void closeDuringSurvey() {
    HeldSurvey scene;
    auto& [first, second, shown, form, gate, before] = scene;
    ListFirst(scene);
    bool closedWhileSurveying = false;
    ChooseNext(second.path());
    QVERIFY(WhileClicking(form, gate, Button(form, "Button1"), [&] {
      if (!gate.Holding() || !form.isVisible()) return;
      closedWhileSurveying = form.Surveying();
      QVERIFY(form.close());
    }));
    QVERIFY(closedWhileSurveying);
    QVERIFY(!form.isVisible());
    QVERIFY(gate.SawStop());
    QVERIFY(!form.Surveying());
    QCOMPARE(ShownRows(form), before);
    QCOMPARE(FromSystemText(form.ChosenDir()), first.path());
    QVERIFY(errors_.isEmpty());
    QVERIFY(notices_.isEmpty());
  }

  // The program itself, closed mid-walk, ends on its own with code 0 (and, in the sanitizer
  // build, without a leak).
  void programEndsWhenClosedDuringSurvey() {
    QTemporaryDir dir;
    MakeTree(dir.path(), BusyTree());
    QProcess program;
    program.start(QStringLiteral(CLOSE_DURING_SURVEY), {dir.path()});
    QVERIFY(program.waitForStarted());
    const bool ended = program.waitForFinished(60000);
    if (!ended) program.kill();
    const QString output =
        QString::fromLocal8Bit(program.readAllStandardOutput() + program.readAllStandardError());
    QVERIFY2(ended, qPrintable(output));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("closed during the survey and ended")),
             qPrintable(output));
  }
};

QTEST_MAIN(Form1SurveyTest)
#include "form1_survey_test.moc"
