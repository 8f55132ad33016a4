#include "discsplit/window/plan_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "discsplit/window/toolkit.h"

namespace discsplit {
namespace {

constexpr char DiscProperty[] = "disc";

}  // namespace

PlanPanel::PlanPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("PlanPanel"));
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  auto* choices = new QHBoxLayout;
  medium_ = new QComboBox(this);
  medium_->setObjectName(QStringLiteral("PlanMedium"));
  for (const MediumChoice& medium : MediumChoices()) {
    medium_->addItem(FromUtf8(medium.caption), FromUtf8(medium.name));
  }
  strategy_ = new QComboBox(this);
  strategy_->setObjectName(QStringLiteral("PlanStrategy"));
  for (const StrategyChoice& strategy : StrategyChoices()) {
    strategy_->addItem(FromUtf8(strategy.caption), static_cast<int>(strategy.strategy));
  }
  const PanelCaptions captions = PlanPanelCaptions();
  split_ = new QCheckBox(FromUtf8(captions.split), this);
  split_->setObjectName(QStringLiteral("PlanSplit"));
  splitFiles_ = new QCheckBox(FromUtf8(captions.splitFiles), this);
  splitFiles_->setObjectName(QStringLiteral("PlanSplitFiles"));
  splitFiles_->setToolTip(FromUtf8(captions.splitFilesTip));
  discIndex_ = new QCheckBox(FromUtf8(captions.discIndex), this);
  discIndex_->setObjectName(QStringLiteral("PlanDiscIndex"));
  discIndex_->setToolTip(FromUtf8(captions.discIndexTip));
  choices->addWidget(new QLabel(FromUtf8(captions.medium), this));
  choices->addWidget(medium_);
  choices->addWidget(new QLabel(FromUtf8(captions.packing), this));
  choices->addWidget(strategy_);
  choices->addWidget(split_);
  choices->addStretch();
  layout->addLayout(choices);
  // Only what the user does counts: SetChoices changes them without these signals.
  connect(medium_, &QComboBox::activated, this, &PlanPanel::choicesChanged);
  connect(strategy_, &QComboBox::activated, this, &PlanPanel::choicesChanged);
  connect(split_, &QCheckBox::clicked, this, &PlanPanel::choicesChanged);
  connect(splitFiles_, &QCheckBox::clicked, this, &PlanPanel::choicesChanged);
  connect(discIndex_, &QCheckBox::clicked, this, &PlanPanel::choicesChanged);

  onlyNew_ = new QCheckBox(FromUtf8(captions.onlyNew), this);
  onlyNew_->setObjectName(QStringLiteral("PlanOnlyNew"));
  chooseCatalogues_ = new QPushButton(FromUtf8(captions.chooseCatalogues), this);
  chooseCatalogues_->setObjectName(QStringLiteral("PlanChooseCatalogues"));
  catalogues_ = new QLabel(this);
  catalogues_->setObjectName(QStringLiteral("PlanCatalogues"));
  catalogues_->setTextFormat(Qt::PlainText);
  // On the second row, since the first is full in English; PlaceArchiveChoices moves the
  // archive's choices to the third where the second cannot hold them.
  onDiscs_ = new QHBoxLayout;
  onDiscs_->addWidget(splitFiles_);
  onDiscs_->addWidget(discIndex_);
  onDiscs_->addStretch();
  layout->addLayout(onDiscs_);
  archive_ = new QHBoxLayout;
  layout->addLayout(archive_);
  onDiscs_->addWidget(onlyNew_);
  onDiscs_->addWidget(chooseCatalogues_);
  onDiscs_->addWidget(catalogues_, 1);
  connect(onlyNew_, &QCheckBox::clicked, this, &PlanPanel::choicesChanged);
  connect(chooseCatalogues_, &QPushButton::clicked, this, &PlanPanel::cataloguesRequested);

  verdict_ = new QLabel(this);
  verdict_->setObjectName(QStringLiteral("PlanVerdict"));
  layout->addWidget(verdict_);
  auto* tooBigRow = new QHBoxLayout;
  tooBig_ = new QLabel(this);
  tooBig_->setObjectName(QStringLiteral("PlanTooBig"));
  tooBig_->setWordWrap(true);
  tooBig_->setTextFormat(Qt::PlainText);
  showTooBig_ = new QPushButton(FromUtf8(captions.showTooBig), this);
  showTooBig_->setObjectName(QStringLiteral("PlanShowTooBig"));
  connect(showTooBig_, &QPushButton::clicked, this, [this] { emit discClicked(0); });
  tooBigRow->addWidget(tooBig_, 1);
  tooBigRow->addWidget(showTooBig_, 0, Qt::AlignTop);
  layout->addLayout(tooBigRow);
  saved_ = new QLabel(this);
  saved_->setObjectName(QStringLiteral("PlanSaved"));
  saved_->setTextFormat(Qt::PlainText);
  saved_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(saved_);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  bars_ = new QWidget(scroll);
  barsLayout_ = new QVBoxLayout(bars_);
  barsLayout_->addStretch();
  scroll->setWidget(bars_);
  layout->addWidget(scroll, 1);

  actions_ = new QHBoxLayout;
  layout->addLayout(actions_);
  ShowPlan(nullptr);
}

void PlanPanel::PlaceArchiveChoices() {
  QWidget* const row[] = {splitFiles_, discIndex_, onlyNew_, chooseCatalogues_, catalogues_};
  const int spacing = std::max(0, onDiscs_->spacing());
  int needed = layout()->contentsMargins().left() + layout()->contentsMargins().right();
  for (QWidget* widget : row) needed += widget->sizeHint().width() + spacing;
  QHBoxLayout* const to = needed - spacing <= width() ? onDiscs_ : archive_;
  if (to->indexOf(onlyNew_) >= 0) return;
  for (QWidget* widget : {static_cast<QWidget*>(onlyNew_), static_cast<QWidget*>(chooseCatalogues_),
                          static_cast<QWidget*>(catalogues_)}) {
    onDiscs_->removeWidget(widget);
    archive_->removeWidget(widget);
    to->addWidget(widget, widget == catalogues_ ? 1 : 0);
  }
}

void PlanPanel::resizeEvent(QResizeEvent* event) {
  PlaceArchiveChoices();
  QFrame::resizeEvent(event);
}

void PlanPanel::SetChoices(const PlanChoices& choices) {
  medium_->setCurrentIndex(std::max(0, medium_->findData(FromUtf8(choices.medium))));
  strategy_->setCurrentIndex(std::max(0, strategy_->findData(static_cast<int>(choices.strategy))));
  split_->setChecked(choices.splitOversize);
  splitFiles_->setChecked(choices.splitFiles);
  discIndex_->setChecked(choices.discIndex);
  onlyNew_->setChecked(choices.onlyNew);
  after_ = choices.after;
  catalogues_->setText(FromUtf8(CataloguesSummary(after_)));
  QString all;
  for (const std::string& path : after_) all += (all.isEmpty() ? "" : "\n") + FromSystemText(path);
  catalogues_->setToolTip(all);
  PlaceArchiveChoices();
}

PlanChoices PlanPanel::Choices() const {
  PlanChoices choices;
  choices.medium = medium_->currentData().toString().toStdString();
  choices.strategy = static_cast<PackStrategy>(strategy_->currentData().toInt());
  choices.splitOversize = split_->isChecked();
  choices.splitFiles = splitFiles_->isChecked();
  choices.discIndex = discIndex_->isChecked();
  choices.onlyNew = onlyNew_->isChecked();
  choices.after = after_;
  return choices;
}

void PlanPanel::SetEnabled(bool enabled) {
  medium_->setEnabled(enabled);
  strategy_->setEnabled(enabled);
  split_->setEnabled(enabled);
  splitFiles_->setEnabled(enabled);
  discIndex_->setEnabled(enabled);
  onlyNew_->setEnabled(enabled);
  chooseCatalogues_->setEnabled(enabled);
  bars_->setEnabled(enabled);
  showTooBig_->setEnabled(enabled);
  for (int i = 0; i < actions_->count(); ++i) {
    if (QWidget* widget = actions_->itemAt(i)->widget()) widget->setEnabled(enabled);
  }
}

void PlanPanel::ShowPlan(const ShownPlan* shown) {
  while (QLayoutItem* item = barsLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const PanelView view = PanelViewOf(shown);
  const QString barTip = FromUtf8(PlanPanelCaptions().barTip);
  for (const DiscBar& disc : view.bars) {
    auto* bar = new QProgressBar(bars_);
    bar->setObjectName(QStringLiteral("PlanDisc%1").arg(disc.disc));
    bar->setRange(0, 1000);
    bar->setValue(disc.fill);
    bar->setFormat(FromUtf8(disc.text));
    bar->setTextVisible(true);
    bar->setCursor(Qt::PointingHandCursor);
    bar->setToolTip(barTip);
    bar->setProperty(DiscProperty, disc.disc);
    bar->installEventFilter(this);
    barsLayout_->addWidget(bar);
  }
  barsLayout_->addStretch();
  verdict_->setText(FromUtf8(view.verdict));
  tooBig_->setVisible(!view.tooBig.empty());
  showTooBig_->setVisible(!view.tooBig.empty());
  tooBig_->setText(FromSystemText(view.tooBig));
  saved_->setVisible(!view.savedScript.empty());
  saved_->setText(FromSystemText(view.savedScript));
}

bool PlanPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    const auto* widget = qobject_cast<QWidget*>(watched);
    const auto* click = static_cast<QMouseEvent*>(event);
    if (widget != nullptr && widget->isEnabled() && click->button() == Qt::LeftButton &&
        widget->rect().contains(click->position().toPoint())) {
      // After the click: what it starts may replace the bars.
      const int disc = watched->property(DiscProperty).toInt();
      QMetaObject::invokeMethod(this, [this, disc] { emit discClicked(disc); }, Qt::QueuedConnection);
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace discsplit
