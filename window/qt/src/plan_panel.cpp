#include "discsplit/window/plan_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "discsplit/planning/medium.h"
#include "discsplit/planning/packing.h"
#include "discsplit/platform/language.h"

namespace discsplit {
namespace {

constexpr PackStrategy Strategies[] = {PackStrategy::LargestFirst, PackStrategy::Fewest,
                                       PackStrategy::InOrder};

// A text of the panel in the chosen language; i18n/discsplit_en.ts holds its English.
QString T(std::string_view chinese) { return QString::fromStdString(Tr("PlanPanel", chinese)); }

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString MediumCaption(std::string_view name) {
  if (name == "dvd") return T("DVD 4589843 KB（默认）");
  return Utf8(name).toUpper();
}

QString Megabytes(int64_t bytes) {
  return QLocale::c().toString(static_cast<double>(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

}  // namespace

QString DiscBarText(const DiscPlan& plan, int disc) {
  const DiscUse& use = plan.discs[static_cast<size_t>(disc - 1)];
  const int64_t unitBytes = plan.inSectors ? SectorBytes : 1024;
  return T("第 %1 盘：%2 项，已用 %3，剩余 %4")
      .arg(disc)
      .arg(use.entries)
      .arg(Megabytes(use.used * unitBytes), Megabytes((plan.capacity - use.used) * unitBytes));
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
    medium_->addItem(MediumCaption(name), Utf8(name));
  }
  strategy_ = new QComboBox(this);
  strategy_->setObjectName(QStringLiteral("PlanStrategy"));
  strategy_->addItem(T("大者优先"));
  strategy_->addItem(T("盘数最少"));
  strategy_->addItem(T("按名称顺序"));
  split_ = new QCheckBox(T("拆分放不下的目录"), this);
  split_->setObjectName(QStringLiteral("PlanSplit"));
  choices->addWidget(new QLabel(T("光盘："), this));
  choices->addWidget(medium_);
  choices->addWidget(new QLabel(T("分配："), this));
  choices->addWidget(strategy_);
  choices->addWidget(split_);
  choices->addStretch();
  layout->addLayout(choices);

  verdict_ = new QLabel(T("尚未计算"), this);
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

  actions_ = new QHBoxLayout;
  layout->addLayout(actions_);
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
    bar->setObjectName(QStringLiteral("PlanDisc%1").arg(disc));
    bar->setRange(0, 1000);
    const int64_t used = plan.discs[static_cast<size_t>(disc - 1)].used;
    bar->setValue(plan.capacity > 0
                      ? static_cast<int>(std::clamp<int64_t>(used * 1000 / plan.capacity, 0, 1000))
                      : 0);
    bar->setFormat(DiscBarText(plan, disc));
    bar->setTextVisible(true);
    barsLayout_->addWidget(bar);
  }
  barsLayout_->addStretch();
  verdict_->setText(
      QString::fromStdString(PlanVerdictText({plan.discCount, plan.lowerBound, plan.proven})));
  if (plan.tooBig.empty()) {
    tooBig_->hide();
    return;
  }
  QStringList names;
  for (const std::string& name : plan.tooBig) names << QString::fromLocal8Bit(name.c_str());
  tooBig_->setText(T("放不进任何一张光盘的项目（%1 个，留在原处）：").arg(names.size()) +
                   names.join(T("、")));
  tooBig_->show();
}

}  // namespace discsplit
