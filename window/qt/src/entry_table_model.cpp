#include "discsplit/window/entry_table_model.h"

#include <array>

#include "discsplit/survey/folder_listing.h"
#include "discsplit/window/form_text.h"
#include "discsplit/window/toolkit.h"

namespace discsplit {

const QString& EntryTableModel::HeaderText(int column) {
  static const std::array<QString, ColumnCount> texts = {
      FromUtf8(ColumnHeader(KindColumn)), FromUtf8(ColumnHeader(NameColumn)),
      FromUtf8(ColumnHeader(SizeColumn)), FromUtf8(ColumnHeader(DiscColumn))};
  static const QString none;
  if (column < 0 || column >= ColumnCount) return none;
  return texts[static_cast<size_t>(column)];
}

EntryTableModel::EntryTableModel(const EntryTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {}

int EntryTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : table_.Count();
}

int EntryTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant EntryTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() ||
      !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  const bool wholeName = role == Qt::ToolTipRole && index.column() == NameColumn;
  if (role != Qt::DisplayRole && !wholeName) return {};
  return FromSystemText(ShownCell(table_, index.row(), index.column()));
}

QVariant EntryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= ColumnCount) return {};
  return HeaderText(section);
}

EntryTableModel::RowsReset::RowsReset(EntryTableModel& model) : model_(model) {
  model_.beginResetModel();
}

EntryTableModel::RowsReset::~RowsReset() { model_.endResetModel(); }

void EntryTableModel::DiscCellsChanged() {
  if (table_.Count() == 0) return;
  emit dataChanged(index(0, DiscColumn), index(table_.Count() - 1, DiscColumn),
                   {Qt::DisplayRole});
}

}  // namespace discsplit
