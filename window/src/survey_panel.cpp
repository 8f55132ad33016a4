/*
 * Turns survey progress into texts, a bar and a cancel button on a panel laid over the window.
 * Begin resets the panel and starts a timer, ShowProgress redraws it from each snapshot even while
 * hidden, and Appear shows it once the timer runs out. Cancel only emits cancelRequested; the
 * panel stays up until End.
 */
#include "discsplit/window/survey_panel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "discsplit/window/toolkit.h"

namespace discsplit {

namespace {

// ShowProgress works out the room for the entry's text from this constant, so it must stay the
// width the constructor fixes.
constexpr int PanelWidth = 380;

// A progress bar counts in int; a folder may list more entries than that.
int BarValue(int64_t value) {
  // Total and done are clamped separately: 2.5 of 3 billion entries both become 2147483647, a full
  // bar.
  return static_cast<int>(std::clamp<int64_t>(value, 0, std::numeric_limits<int>::max()));
}

}  // namespace

QString GroupedCount(int64_t count) {
  const bool negative = count < 0;
  // Through the unsigned type, so the most negative count has a magnitude too.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
  QString digits;
  int written = 0;
  // Runs at least once, so zero gives "0". For 1234 the comma goes in after 4, 3 and 2, just
  // before the 1: "1,234".
  do {
    if (written > 0 && written % 3 == 0) digits.prepend(QLatin1Char(','));
    digits.prepend(QLatin1Char(static_cast<char>('0' + magnitude % 10)));
    magnitude /= 10;
    ++written;
  } while (magnitude != 0);
  if (negative) digits.prepend(QLatin1Char('-'));
  return digits;
}

QString HumanBytes(int64_t bytes) {
  static const char* const units[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
  if (bytes < 1024) return QString::number(std::max<int64_t>(bytes, 0)) + QStringLiteral(" B");
  auto value = static_cast<double>(bytes);
  size_t unit = 0;
  // 999.5 and up would print as four digits: the next unit shows it as 0.98 or 1.00.
  while (value >= 999.5 && unit + 1 < std::size(units)) {
    value /= 1024.0;
    ++unit;
  }
  // Keeps three significant digits; the limits sit where rounding would add one. 1536 gives "1.50
  // KB", and 9.996 prints as "10.0", not "10.00".
  const int decimals = value < 9.995 ? 2 : value < 99.95 ? 1 : 0;
  return QString::number(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString SurveyEntryText(const SurveyProgress& progress) {
  // Tested first, so a finished snapshot that still names an entry reads as done.
  if (progress.finished) return QStringLiteral("统计完成");
  if (progress.entry.empty()) return QStringLiteral("正在读取目录…");
  return QStringLiteral("正在测量：") + FromSystemText(progress.entry);
}

QString SurveyEntriesText(const SurveyProgress& progress) {
  return QStringLiteral("已完成 %1 / %2 项")
      .arg(GroupedCount(progress.entriesDone), GroupedCount(progress.entriesTotal));
}

QString SurveyFilesText(const SurveyProgress& progress) {
  return QStringLiteral("已发现 %1 个文件，共 %2")
      .arg(GroupedCount(progress.files), HumanBytes(progress.bytes));
}

SurveyPanel::SurveyPanel(QWidget* parent)
    : QFrame(parent),
      entry_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      entries_(new QLabel(this)),
      files_(new QLabel(this)),
      cancel_(new QPushButton(QStringLiteral("取消"), this)) {
  setObjectName(QStringLiteral("SurveyPanel"));
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(2);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  // The window behind is busy; the panel is not.
  setCursor(Qt::ArrowCursor);

  auto* title = new QLabel(QStringLiteral("正在统计…"), this);
  title->setObjectName(QStringLiteral("SurveyTitle"));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  entry_->setObjectName(QStringLiteral("SurveyEntry"));
  // Left to detect the format itself, the label could render a file name containing tags as rich
  // text.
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
  layout->addWidget(title);
  layout->addWidget(entry_);
  layout->addWidget(bar_);
  layout->addWidget(entries_);
  layout->addWidget(files_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  setFixedWidth(PanelWidth);

  // A repeating timer would keep raising the panel and taking the focus.
  appearTimer_.setSingleShot(true);
  connect(&appearTimer_, &QTimer::timeout, this, &SurveyPanel::Appear);
  connect(cancel_, &QPushButton::clicked, this, &SurveyPanel::Cancel);
  // A child not hidden explicitly would appear together with its parent.
  hide();
}

void SurveyPanel::Begin(const QRect& area, std::chrono::milliseconds delay) {
  // Cancel leaves the button disabled and relabelled, so each run has to restore it.
  cancel_->setEnabled(true);
  cancel_->setText(QStringLiteral("取消"));
  // Clears the previous run's texts before the panel is measured; the size must be settled before
  // the centring below uses it.
  ShowProgress(SurveyProgress{});
  adjustSize();
  move(area.center() - rect().center());
  appearTimer_.start(delay);
}

void SurveyPanel::ShowProgress(const SurveyProgress& progress) {
  const QString entry = SurveyEntryText(progress);
  // Compared with the full text, since the label holds only the shortened one; an unchanged entry
  // is not measured again.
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
    // The range goes first: the bar ignores a value outside its current range.
    bar_->setRange(0, BarValue(progress.entriesTotal));
    bar_->setValue(BarValue(progress.entriesDone));
  }
  entries_->setText(SurveyEntriesText(progress));
  files_->setText(SurveyFilesText(progress));
}

void SurveyPanel::End() {
  // A timeout still pending would show the panel after the survey is over. Calling End twice does
  // no harm.
  appearTimer_.stop();
  hide();
}

void SurveyPanel::Appear() {
  raise();
  show();
  // With the focus here, Escape reaches the panel's own key handler.
  cancel_->setFocus();
}

void SurveyPanel::Cancel() {
  // The disabled button marks a request already made, so clicks and Escape together emit only one
  // signal per Begin.
  if (!cancel_->isEnabled()) return;
  cancel_->setEnabled(false);
  cancel_->setText(QStringLiteral("正在取消…"));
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
