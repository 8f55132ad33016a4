#include "discsplit/window/disc_contents_view.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "discsplit/platform/language.h"
#include "discsplit/window/form_text.h"
#include "discsplit/window/toolkit.h"

namespace discsplit {
namespace {

QString T(std::string_view chinese) { return FromUtf8(Tr("PlanPanel", chinese)); }

enum Column { NameColumnOf, SizeColumnOf, DiskColumnOf, FilesColumnOf };

void AddNodes(QTreeWidgetItem* parent, QTreeWidget* tree,
              const std::vector<DiscContentsNode>& nodes) {
  const QIcon folder = tree->style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon file = tree->style()->standardIcon(QStyle::SP_FileIcon);
  for (const DiscContentsNode& node : nodes) {
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(NameColumnOf, FromSystemText(node.name));
    item->setIcon(NameColumnOf, node.folder ? folder : file);
    item->setText(SizeColumnOf, FromUtf8(form::HumanBytes(node.bytes)));
    item->setText(DiskColumnOf, FromUtf8(form::GroupedCount(node.diskKB)));
    item->setText(FilesColumnOf, node.folder ? FromUtf8(form::GroupedCount(node.files)) : QString());
    for (int column : {SizeColumnOf, DiskColumnOf, FilesColumnOf}) {
      item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    AddNodes(item, tree, node.children);
  }
}

}  // namespace

QString DiscContentsTitle(int disc) {
  return disc > 0 ? T("第 %1 盘").arg(disc) : T("放不进任何一张光盘的项目");
}

DiscContentsView::DiscContentsView(const DiscContents& contents, QWidget* parent)
    : QDialog(parent), tree_(new QTreeWidget(this)) {
  setObjectName(QStringLiteral("DiscContents"));
  setWindowTitle(DiscContentsTitle(contents.disc));
  auto* heading = new QLabel(FromUtf8(contents.heading), this);
  heading->setObjectName(QStringLiteral("DiscContentsHeading"));
  heading->setWordWrap(true);
  tree_->setObjectName(QStringLiteral("DiscContentsTree"));
  tree_->setHeaderLabels({T("名称"), T("大小"), T("光盘中占用 (KB)"), T("文件数")});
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
