#include "discsplit/window/disc_contents_view.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "discsplit/window/toolkit.h"

namespace discsplit {
namespace {

enum Column { NameColumnOf, SizeColumnOf, DiskColumnOf, FilesColumnOf };

void AddNodes(QTreeWidgetItem* parent, QTreeWidget* tree,
              const std::vector<DiscContentsNode>& nodes) {
  const QIcon folder = tree->style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon file = tree->style()->standardIcon(QStyle::SP_FileIcon);
  for (const DiscContentsNode& node : nodes) {
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(NameColumnOf, FromSystemText(node.name));
    item->setIcon(NameColumnOf, node.folder ? folder : file);
    const auto cells = DiscContentsCells(node);
    item->setText(SizeColumnOf, FromUtf8(cells[0]));
    item->setText(DiskColumnOf, FromUtf8(cells[1]));
    item->setText(FilesColumnOf, FromUtf8(cells[2]));
    for (int column : {SizeColumnOf, DiskColumnOf, FilesColumnOf}) {
      item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    AddNodes(item, tree, node.children);
  }
}

}  // namespace

DiscContentsView::DiscContentsView(const DiscContents& contents, QWidget* parent)
    : QDialog(parent), tree_(new QTreeWidget(this)) {
  setObjectName(QStringLiteral("DiscContents"));
  setWindowTitle(FromUtf8(DiscContentsTitle(contents.disc)));
  auto* heading = new QLabel(FromUtf8(contents.heading), this);
  heading->setObjectName(QStringLiteral("DiscContentsHeading"));
  heading->setWordWrap(true);
  tree_->setObjectName(QStringLiteral("DiscContentsTree"));
  QStringList headers;
  for (const std::string& header : DiscContentsHeaders()) headers << FromUtf8(header);
  tree_->setHeaderLabels(headers);
  tree_->setUniformRowHeights(true);
  AddNodes(nullptr, tree_, contents.roots);
  tree_->header()->setStretchLastSection(false);
  tree_->header()->setSectionResizeMode(NameColumnOf, QHeaderView::Stretch);
  for (int column : {SizeColumnOf, DiskColumnOf, FilesColumnOf}) {
    tree_->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(tree_, 1);
  layout->addWidget(buttons);
  resize(620, 420);
}

}  // namespace discsplit
