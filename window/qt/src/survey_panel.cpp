#include "discsplit/window/survey_panel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "discsplit/window/form_text.h"
#include "discsplit/window/toolkit.h"

namespace discsplit {

namespace {

constexpr int PanelWidth = 380;

// A progress bar counts in int; a folder may list more entries than that.
int BarValue(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, 0, std::numeric_limits<int>::max()));
}

}  // namespace

QString GroupedCount(int64_t count) { return FromUtf8(form::GroupedCount(count)); }

QString HumanBytes(int64_t bytes) { return FromUtf8(form::HumanBytes(bytes)); }

QString SurveyEntryText(const SurveyProgress& progress) {
  QString text = FromUtf8(form::SurveyEntryCaption(progress));
  if (form::SurveyEntryNamed(progress)) text += FromSystemText(progress.entry);
  return text;
}

QString SurveyEntriesText(const SurveyProgress& progress) {
  return FromUtf8(form::SurveyEntriesText(progress));
}

QString SurveyFilesText(const SurveyProgress& progress) {
  return FromUtf8(form::SurveyFilesText(progress));
}

SurveyPanel::SurveyPanel(QWidget* parent)
    : QFrame(parent),
      entry_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      entries_(new QLabel(this)),
      files_(new QLabel(this)),
      cancel_(new QPushButton(FromUtf8(form::Shown(form::CancelText)), this)) {
  setObjectName(QStringLiteral("SurveyPanel"));
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(2);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  // The window behind is busy; the panel is not.
  setCursor(Qt::ArrowCursor);

  title_ = new QLabel(FromUtf8(form::Shown(form::SurveyTitle)), this);
  title_->setObjectName(QStringLiteral("SurveyTitle"));
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  entry_->setObjectName(QStringLiteral("SurveyEntry"));
  entry_->setTextFormat(Qt::PlainText);
  bar_->setObjectName(QStringLiteral("SurveyBar"));
  bar_->setTextVisible(false);
  bar_->setFixedHeight(14);
  entries_->setObjectName(QStringLiteral("SurveyEntries"));
  files_->setObjectName(QStringLiteral("SurveyFiles"));
  cancel_->setObjectName(QStringLiteral("SurveyCancel"));
  cancel_->setMinimumWidth(73);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->setSpacing(6);
  layout->addWidget(title_);
  layout->addWidget(entry_);
  layout->addWidget(bar_);
  layout->addWidget(entries_);
  layout->addWidget(files_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  setFixedWidth(PanelWidth);

  appearTimer_.setSingleShot(true);
  connect(&appearTimer_, &QTimer::timeout, this, &SurveyPanel::Appear);
  connect(cancel_, &QPushButton::clicked, this, &SurveyPanel::Cancel);
  hide();
}

void SurveyPanel::Begin(const QRect& area, std::chrono::milliseconds delay) {
  Start(delay, FromUtf8(form::Shown(form::SurveyTitle)), FromUtf8(form::Shown(form::CancelText)),
        true);
  ShowProgress(SurveyProgress{});
  adjustSize();
  move(area.center() - rect().center());
}

void SurveyPanel::BeginWork(const QRect& area, std::chrono::milliseconds delay, const WorkBox& box) {
  Start(delay, FromUtf8(box.title), FromUtf8(box.cancelText), false);
  ShowWork(WorkStatus{});
  adjustSize();
  move(area.center() - rect().center());
}

void SurveyPanel::Start(std::chrono::milliseconds delay, const QString& title,
                        const QString& cancelText, bool survey) {
  title_->setText(title);
  cancelText_ = cancelText;
  cancel_->setEnabled(true);
  cancel_->setText(cancelText);
  entryText_.clear();
  entries_->setVisible(survey);
  files_->setVisible(survey);
  appearTimer_.start(delay);
}

void SurveyPanel::ShowWork(const WorkStatus& status) {
  const QString text = FromUtf8(status.text);
  const int room = PanelWidth - contentsMargins().left() - contentsMargins().right() -
                   layout()->contentsMargins().left() - layout()->contentsMargins().right();
  entry_->setText(entry_->fontMetrics().elidedText(text, Qt::ElideMiddle, room));
  entry_->setToolTip(text);
  if (const std::optional<int> fill = WorkFill(status)) {
    bar_->setRange(0, 1000);
    bar_->setValue(*fill);
  } else {
    bar_->setRange(0, 0);
  }
}

void SurveyPanel::ShowProgress(const SurveyProgress& progress) {
  const QString entry = SurveyEntryText(progress);
  if (entry != entryText_) {
    entryText_ = entry;
    const int room = PanelWidth - contentsMargins().left() - contentsMargins().right() -
                     layout()->contentsMargins().left() - layout()->contentsMargins().right();
    entry_->setText(entry_->fontMetrics().elidedText(entry, Qt::ElideMiddle, room));
    entry_->setToolTip(entry);
  }
  if (progress.entriesTotal == 0) {
    bar_->setRange(0, 0);  // nothing to count against yet: a busy bar
  } else {
    bar_->setRange(0, BarValue(progress.entriesTotal));
    bar_->setValue(BarValue(progress.entriesDone));
  }
  entries_->setText(SurveyEntriesText(progress));
  files_->setText(SurveyFilesText(progress));
}

void SurveyPanel::End() {
  appearTimer_.stop();
  hide();
}

void SurveyPanel::Appear() {
  raise();
  show();
  cancel_->setFocus();
}

void SurveyPanel::Cancel() {
  if (!cancel_->isEnabled()) return;
  cancel_->setEnabled(false);
  cancel_->setText(FromUtf8(form::Shown(form::CancellingText)));
  emit cancelRequested();
}

void SurveyPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Cancel();
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace discsplit
