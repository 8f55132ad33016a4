#pragma once
// Shows the entry table in a view. Holds a reference to the table, never a copy: whoever changes
// the table says so through RowsReset or DiscCellsChanged.

#include <QAbstractTableModel>

#include "discsplit/survey/entry_table.h"

namespace discsplit {

class EntryTableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The header texts, in column order.
  static const QString& HeaderText(int column);

  explicit EntryTableModel(const EntryTable& table, QObject* parent = nullptr);

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                    int role = Qt::DisplayRole) const override;

  // Brackets any change of the rows' number or order; the views forget their rows at the start
  // and read them again at the end, even when the change fails part-way.
  class RowsReset {
   public:
    explicit RowsReset(EntryTableModel& model);
    ~RowsReset();
    RowsReset(const RowsReset&) = delete;
    RowsReset& operator=(const RowsReset&) = delete;

   private:
    EntryTableModel& model_;
  };

  // Every disc cell may have been rewritten.
  void DiscCellsChanged();

 private:
  const EntryTable& table_;
};

}  // namespace discsplit
