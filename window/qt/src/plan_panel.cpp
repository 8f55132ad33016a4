#include "discsplit/window/plan_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace discsplit {
namespace {

// The window's own 32-bit read of sizes stays; only what the user chooses here changes.
constexpr PackStrategy Strategies[] = {PackStrategy::LargestFirst, PackStrategy::Fewest,
                                       PackStrategy::InOrder};

QString MediumCaption(std::string_view name) {
  if (name == "dvd") return QStringLiteral("DVD 4.7 GB（原样）");
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toUpper();
}

// Bytes shown as MB with one decimal: sizes of discs read well so.
QString Megabytes(int64_t bytes) {
  return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

}  // namespace

QString DiscBarText(const DiscPlan& plan, int disc) {
  const DiscUse& use = plan.discs[static_cast<size_t>(disc - 1)];
  const int64_t unitBytes = plan.inSectors ? SectorBytes : 1024;
  return QStringLiteral("第 %1 盘：%2 项，已用 %3，剩余 %4")
      .arg(disc)
      .arg(use.entries)
      .arg(Megabytes(use.used * unitBytes))
      .arg(Megabytes((plan.capacity - use.used) * unitBytes));
}

QString PlanVerdictChinese(const DiscPlan& plan) {
  const QString count = QStringLiteral("共 %1 张盘").arg(plan.discCount);
  if (plan.proven) return count + QStringLiteral(" — 已是最少");
  return count + QStringLiteral(" — 至少需要 %1 张").arg(plan.lowerBound);
}

PlanPanel::PlanPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("PlanPanel"));
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  auto* choices = new QHBoxLayout;
  medium_ = new QComboBox(this);
  medium_->setObjectName(QStringLiteral("PlanMedium"));
  for (const std::string_view name : MediumNames()) {
    if (name == "custom") continue;  // a capacity of one's own is the command line's
    medium_->addItem(MediumCaption(name), QString::fromUtf8(name.data(),
                                                            static_cast<qsizetype>(name.size())));
  }
  strategy_ = new QComboBox(this);
  strategy_->setObjectName(QStringLiteral("PlanStrategy"));
  strategy_->addItem(QStringLiteral("大者优先"));
  strategy_->addItem(QStringLiteral("盘数最少"));
  strategy_->addItem(QStringLiteral("按名称顺序"));
  split_ = new QCheckBox(QStringLiteral("拆分放不下的目录"), this);
  split_->setObjectName(QStringLiteral("PlanSplit"));
  choices->addWidget(new QLabel(QStringLiteral("光盘："), this));
  choices->addWidget(medium_);
  choices->addWidget(new QLabel(QStringLiteral("分配："), this));
  choices->addWidget(strategy_);
  choices->addWidget(split_);
  choices->addStretch();
  layout->addLayout(choices);

  verdict_ = new QLabel(QStringLiteral("尚未计算"), this);
  verdict_->setObjectName(QStringLiteral("PlanVerdict"));
  layout->addWidget(verdict_);
  tooBig_ = new QLabel(this);
  tooBig_->setObjectName(QStringLiteral("PlanTooBig"));
  tooBig_->setWordWrap(true);
  tooBig_->hide();
  layout->addWidget(tooBig_);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  bars_ = new QWidget(scroll);
  barsLayout_ = new QVBoxLayout(bars_);
  barsLayout_->addStretch();
  scroll->setWidget(bars_);
  layout->addWidget(scroll, 1);
}

void PlanPanel::ApplyChoices(PlanOptions& options) const {
  options.medium = MediumByName(medium_->currentData().toString().toStdString());
  options.strategy = Strategies[std::max(strategy_->currentIndex(), 0)];
  options.splitOversize = split_->isChecked();
}

void PlanPanel::ShowPlan(const DiscPlan& plan) {
  while (QLayoutItem* item = barsLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (int disc = 1; disc <= plan.discCount; ++disc) {
    auto* bar = new QProgressBar(bars_);
    bar->setRange(0, 1000);
    const int64_t used = plan.discs[static_cast<size_t>(disc - 1)].used;
    bar->setValue(plan.capacity > 0 ? static_cast<int>(std::min<int64_t>(
                                          used * 1000 / plan.capacity, 1000))
                                    : 0);
    bar->setFormat(DiscBarText(plan, disc));
    bar->setTextVisible(true);
    barsLayout_->addWidget(bar);
  }
  barsLayout_->addStretch();
  verdict_->setText(PlanVerdictChinese(plan));
  if (plan.tooBig.empty()) {
    tooBig_->hide();
    return;
  }
  QStringList names;
  for (const std::string& name : plan.tooBig) names << QString::fromLocal8Bit(name.c_str());
  tooBig_->setText(QStringLiteral("放不下的项目（%1 个，留在原处）：").arg(names.size()) +
                   names.join(QStringLiteral("、")));
  tooBig_->show();
}

}  // namespace discsplit
