#include "discsplit/window/burn_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <exception>

#include "discsplit/window/burn_view.h"
#include "discsplit/window/toolkit.h"

namespace discsplit {
namespace {

// The speeds offered, as multiples of the medium's 1x; 0 the drive's fastest.
constexpr double Speeds[] = {0, 1, 2, 4, 8, 16, 24, 48};

}  // namespace

BurnDialog::BurnDialog(const BurnChoice& proposed, QWidget* parent) : QDialog(parent) {
  const BurnDialogTexts texts = BurnDialogCaptions();
  setObjectName(QStringLiteral("BurnDialog"));
  setWindowTitle(FromUtf8(texts.title));
  auto* form = new QFormLayout;

  auto* driveRow = new QHBoxLayout;
  drive_ = new QComboBox(this);
  drive_->setObjectName(QStringLiteral("BurnDrive"));
  drive_->setEditable(true);
  drive_->setInsertPolicy(QComboBox::NoInsert);
  drive_->setMinimumContentsLength(36);
  drive_->setToolTip(FromUtf8(texts.driveTip));
  refresh_ = new QPushButton(FromUtf8(texts.refresh), this);
  refresh_->setObjectName(QStringLiteral("BurnRefresh"));
  // Enter burns, wherever the focus is.
  refresh_->setAutoDefault(false);
  driveRow->addWidget(drive_, 1);
  driveRow->addWidget(refresh_);
  form->addRow(FromUtf8(texts.drive), driveRow);
  medium_ = new QLabel(this);
  medium_->setObjectName(QStringLiteral("BurnMedium"));
  medium_->setTextFormat(Qt::PlainText);
  medium_->setWordWrap(true);
  form->addRow(QString(), medium_);

  auto* discRow = new QHBoxLayout;
  first_ = new QSpinBox(this);
  first_->setObjectName(QStringLiteral("BurnFirst"));
  last_ = new QSpinBox(this);
  last_->setObjectName(QStringLiteral("BurnLast"));
  for (QSpinBox* box : {first_, last_}) box->setRange(proposed.firstDisc, std::max(proposed.firstDisc, proposed.lastDisc));
  first_->setValue(proposed.firstDisc);
  last_->setValue(proposed.lastDisc);
  discRow->addWidget(first_);
  discRow->addWidget(new QLabel(FromUtf8(texts.to), this));
  discRow->addWidget(last_);
  discRow->addStretch();
  form->addRow(FromUtf8(texts.discs), discRow);
  // The range stays a range whichever end moves.
  connect(first_, &QSpinBox::valueChanged, this, [this](int value) {
    if (last_->value() < value) last_->setValue(value);
  });
  connect(last_, &QSpinBox::valueChanged, this, [this](int value) {
    if (first_->value() > value) first_->setValue(value);
  });

  speed_ = new QComboBox(this);
  speed_->setObjectName(QStringLiteral("BurnSpeed"));
  for (const double speed : Speeds) {
    speed_->addItem(speed == 0 ? FromUtf8(texts.fastest) : QStringLiteral("%1x").arg(speed), speed);
  }
  speed_->setCurrentIndex(std::max(0, speed_->findData(proposed.speed)));
  form->addRow(FromUtf8(texts.speed), speed_);
  dummy_ = new QCheckBox(FromUtf8(texts.dummy), this);
  dummy_->setObjectName(QStringLiteral("BurnDummy"));
  dummy_->setChecked(proposed.dummy);
  form->addRow(QString(), dummy_);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* burn = buttons->addButton(FromUtf8(texts.burn), QDialogButtonBox::AcceptRole);
  burn->setObjectName(QStringLiteral("BurnStart"));
  burn->setDefault(true);
  buttons->addButton(FromUtf8(texts.cancel), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);

  connect(refresh_, &QPushButton::clicked, this, &BurnDialog::RefreshDrives);
  connect(drive_, &QComboBox::activated, this, [this] { ShowMedium(); });
  connect(drive_->lineEdit(), &QLineEdit::editingFinished, this, [this] { ShowMedium(); });
  if (!proposed.drive.empty()) drive_->setEditText(FromSystemText(proposed.drive));
  RefreshDrives();
}

BurnDialog::~BurnDialog() {
  if (scan_.joinable()) scan_.join();
}

void BurnDialog::RefreshDrives() {
  if (scanning_) return;
  // The scan before has ended: its result is on its way or shown.
  if (scan_.joinable()) scan_.join();
  scanning_ = true;
  refresh_->setEnabled(false);
  medium_->setText(FromUtf8(BurnDialogCaptions().scanning));
  scan_ = std::jthread([this] {
    DriveList list;
    try {
      list = DriveChoices();
    } catch (const std::exception& failure) {
      list.problem = failure.what();
    }
    // Posted to the dialog: dropped if the dialog is gone by then (it waits for this thread).
    QMetaObject::invokeMethod(this, [this, list = std::move(list)] { ShowDrives(list); }, Qt::QueuedConnection);
  });
}

void BurnDialog::ShowDrives(const DriveList& list) {
  scanning_ = false;
  refresh_->setEnabled(true);
  const QString typed = drive_->currentText();
  drive_->clear();
  for (const DriveChoice& drive : list.drives) {
    drive_->addItem(FromSystemText(drive.address), FromSystemText(drive.address));
    drive_->setItemData(drive_->count() - 1, FromUtf8(drive.caption), Qt::ToolTipRole);
  }
  if (!typed.isEmpty()) drive_->setEditText(typed);
  // With no drive listed the label says why; the address of a pseudo drive can still be typed.
  if (list.drives.empty() && drive_->currentText().trimmed().isEmpty()) {
    medium_->setText(FromUtf8(list.problem));
  } else {
    ShowMedium();
  }
  emit drivesListed();
}

void BurnDialog::ShowMedium() {
  const QString address = drive_->currentText().trimmed();
  // One question to the drives at a time: the list's end shows it.
  if (address.isEmpty() || scanning_) return;
  const int listed = drive_->findText(address);
  medium_->setText(listed >= 0 ? drive_->itemData(listed, Qt::ToolTipRole).toString()
                               : FromUtf8(MediumSummary(ToSystemPath(address))));
}

BurnChoice BurnDialog::Choice() const {
  BurnChoice choice;
  choice.drive = ToSystemPath(drive_->currentText().trimmed());
  choice.firstDisc = first_->value();
  choice.lastDisc = last_->value();
  choice.dummy = dummy_->isChecked();
  choice.speed = speed_->currentData().toDouble();
  return choice;
}

InsertDiscBox::InsertDiscBox(const DiscPrompt& prompt, QWidget* parent) : QDialog(parent) {
  const InsertDiscTexts texts = InsertDiscCaptions();
  setObjectName(QStringLiteral("InsertDiscBox"));
  setWindowTitle(FromUtf8(texts.title));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(FromUtf8(prompt.text), this);
  text->setObjectName(QStringLiteral("InsertDiscText"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setMinimumWidth(420);
  layout->addWidget(text);
  auto* row = new QHBoxLayout;
  drive_ = new QLineEdit(FromSystemText(prompt.drive), this);
  drive_->setObjectName(QStringLiteral("InsertDiscDrive"));
  drive_->setToolTip(FromUtf8(BurnDialogCaptions().driveTip));
  row->addWidget(new QLabel(FromUtf8(texts.drive), this));
  row->addWidget(drive_, 1);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* burn = buttons->addButton(FromUtf8(texts.burn), QDialogButtonBox::AcceptRole);
  burn->setObjectName(QStringLiteral("InsertDiscBurn"));
  burn->setDefault(true);
  QPushButton* stop = buttons->addButton(FromUtf8(texts.stop), QDialogButtonBox::RejectRole);
  stop->setObjectName(QStringLiteral("InsertDiscStop"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

std::string InsertDiscBox::Drive() const { return ToSystemPath(drive_->text().trimmed()); }

}  // namespace discsplit
