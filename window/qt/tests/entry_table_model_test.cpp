// The model that shows the entry table: what a view reads from it, the indexes it refuses, and
// the signals it gives while the table changes under it.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include "discsplit/platform/convert.h"
#include "discsplit/window/entry_table_model.h"

using namespace discsplit;

namespace {

// The arguments follow the table's column order, so column 0 is the kind and column 3 the disc.
void AppendRow(EntryTable& table, const char* kind, const char* name, const char* size,
               const char* disc) {
  table.Append(kind, name, size, disc);
}

}  // namespace

// Each test declares its table before the model made from it: the model reads the table live, so
// the table must outlive it.
class EntryTableModelTest : public QObject {
  Q_OBJECT

 private slots:
  // The orientation travels as an int and is cast back in headers(). An empty QVariant stands for
  // "no header here"; with sections 0 to 3 in use, 4 and -1 are the nearest refused values on
  // either side.
  void headers_data() {
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("kind") << 0 << int(Qt::Horizontal) << QVariant(QStringLiteral("类型"));
    QTest::newRow("name") << 1 << int(Qt::Horizontal) << QVariant(QStringLiteral("名称"));
    QTest::newRow("size") << 2 << int(Qt::Horizontal)
                          << QVariant(QStringLiteral("光盘中占用大小(单位KB)"));
    QTest::newRow("disc") << 3 << int(Qt::Horizontal) << QVariant(QStringLiteral("盘号"));
    QTest::newRow("past the last") << 4 << int(Qt::Horizontal) << QVariant();
    QTest::newRow("negative") << -1 << int(Qt::Horizontal) << QVariant();
    QTest::newRow("no row numbers") << 0 << int(Qt::Vertical) << QVariant();
  }
  void headers() {
    QFETCH(int, section);
    QFETCH(int, orientation);
    QFETCH(QVariant, expected);
    EntryTable table;
    // With one row in the table, vertical section 0 names a real row, so its empty header is not
    // owed to an empty table.
    AppendRow(table, "文件", "a", "2", "    ");
    const EntryTableModel model(table);
    QCOMPARE(model.headerData(section, Qt::Orientation(orientation), Qt::DisplayRole), expected);
    QCOMPARE(model.headerData(section, Qt::Orientation(orientation), Qt::DecorationRole),
             QVariant());
  }

  // The cells as the view shows them, system text turned into the view's strings.
  void cells_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected");
    QTest::newRow("kind") << 0 << 0 << "目录";
    QTest::newRow("chinese name with a blank") << 0 << 1 << "电影 2019";
    QTest::newRow("size") << 0 << 2 << "4589844";
    // A blank disc cell comes through untrimmed, all four blanks of it.
    QTest::newRow("four blanks") << 0 << 3 << "    ";
    QTest::newRow("second row name") << 1 << 1 << "100% done.avi";
    QTest::newRow("second row disc") << 1 << 3 << "12";
  }
  void cells() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, expected);
    EntryTable table;
    AppendRow(table, "目录", "电影 2019", "4589844", "    ");
    AppendRow(table, "文件", "100% done.avi", "2", "12");
    const EntryTableModel model(table);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.data(model.index(row, column)), QVariant(expected));
    QCOMPARE(model.data(model.index(row, column), Qt::EditRole), QVariant());
    QCOMPARE(model.data(model.index(row, column), Qt::DecorationRole), QVariant());
    // Names can be wider than their column; the whole name shows as a tip.
    const QVariant tip = model.data(model.index(row, column), Qt::ToolTipRole);
    // For row 0, column 1 expects the tip "电影 2019", while columns 0, 2 and 3 expect none.
    QCOMPARE(tip, column == NameColumn ? QVariant(expected) : QVariant());
  }

  // A stale or foreign index must not reach the table: reading past its end would throw
  // inside a view's paint.
  void badIndexesAreRefused() {
    EntryTable table;
    AppendRow(table, "文件", "a", "2", "    ");
    AppendRow(table, "文件", "b", "4", "    ");
    AppendRow(table, "文件", "c", "6", "    ");
    EntryTableModel model(table);
    // A plain QModelIndex is not updated by a reset: after the Clear below it still says row 2, in
    // a table of no rows.
    const QModelIndex stale = model.index(2, 1);
    QCOMPARE(model.data(stale), QVariant(QStringLiteral("c")));
    {
      EntryTableModel::RowsReset reset(model);
      table.Clear();
    }
    // The expected warning has to be announced before the call that prints it; the test also fails
    // if it never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("out of range row"));
    QCOMPARE(model.data(stale), QVariant());

    // One row back in the table puts cell (0, 0) in range, so the other model's index can be
    // refused only for its owner.
    AppendRow(table, "文件", "a", "2", "    ");
    QStandardItemModel other(10, 10);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("different from this model"));
    QCOMPARE(model.data(other.index(0, 0)), QVariant());
    QCOMPARE(model.data(QModelIndex()), QVariant());
    QVERIFY(!model.index(0, 4).isValid());
    QVERIFY(!model.index(1, 0).isValid());
    // The table is flat: a cell used as a parent has no rows or columns below it.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QCOMPARE(model.columnCount(model.index(0, 0)), 0);
  }

  // The table changes only inside a RowsReset or before DiscCellsChanged; the tester checks
  // every signal and every answer along the way, including when the change fails part-way.
  void changesKeepTheModelConsistent() {
    EntryTable table;
    EntryTableModel model(table);
    // Attached while the table is still empty, so it follows the model from its first reset.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    {
      EntryTableModel::RowsReset reset(model);
      // Sizes run downwards, from n0 with 50 to n49 with 1, so sorting by size has to bring the
      // last row to the top.
      for (int i = 0; i < 50; ++i) table.Append("文件", "n" + IntToStr(i), IntToStr(50 - i), "    ");
    }
    QCOMPARE(model.rowCount(), 50);
    QCOMPARE(resets.count(), 1);

    {
      EntryTableModel::RowsReset reset(model);
      table.CustomSort(CompareColumnValues, SizeColumn);
    }
    QCOMPARE(model.data(model.index(0, SizeColumn)), QVariant(QStringLiteral("1")));
    QCOMPARE(resets.count(), 2);

    bool threw = false;
    try {
      EntryTableModel::RowsReset reset(model);
      // Four blanks are no number, so comparing disc cells throws. Unwinding destroys the
      // RowsReset before the catch is entered, which ends the reset: hence a third modelReset even
      // though the sort failed.
      table.CustomSort(CompareColumnValues, DiscColumn);
    } catch (const ConvertError&) {
      threw = true;
    }
    QVERIFY(threw);
    QCOMPARE(resets.count(), 3);
    QCOMPARE(model.rowCount(), 50);

    // SetCell tells the model nothing; the views hear of all fifty cells through the one call
    // after the loop.
    for (int row = 0; row < table.Count(); ++row) table.SetCell(row, DiscColumn, "1");
    model.DiscCellsChanged();
    QCOMPARE(changes.count(), 1);
    // Taking the signal out also empties the spy, which the count of 0 further down relies on.
    const QList<QVariant> signal = changes.takeFirst();
    QCOMPARE(signal.at(0).toModelIndex(), model.index(0, DiscColumn));
    QCOMPARE(signal.at(1).toModelIndex(), model.index(49, DiscColumn));

    {
      EntryTableModel::RowsReset reset(model);
      table.Clear();
    }
    // With no rows there is no first or last cell to name, so no dataChanged may be sent.
    model.DiscCellsChanged();
    QCOMPARE(changes.count(), 0);
    QCOMPARE(model.rowCount(), 0);
  }
};

QTEST_MAIN(EntryTableModelTest)
#include "entry_table_model_test.moc"
