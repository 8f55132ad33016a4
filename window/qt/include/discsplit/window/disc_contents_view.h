#pragma once
// A disc's contents as a burning program's data view shows them: its entries and their files in
// a tree, with sizes, and the room left.

#include <QDialog>

#include "discsplit/window/plan_view.h"

class QTreeWidget;

namespace discsplit {

class DiscContentsView final : public QDialog {
  Q_OBJECT

 public:
  DiscContentsView(const DiscContents& contents, QWidget* parent);

  [[nodiscard]] QTreeWidget* Tree() const { return tree_; }

 private:
  QTreeWidget* tree_;
};

}  // namespace discsplit
