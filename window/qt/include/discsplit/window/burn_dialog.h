#pragma once
// The burn dialog (the drive, the discs, a simulation, the speed) and the box that asks for the
// next disc. What they say comes from burn_view.h; the burning is Form1Actions'.

#include <QDialog>
#include <thread>

#include "discsplit/window/burn_view.h"
#include "discsplit/window/form_toolkit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace discsplit {

class BurnDialog final : public QDialog {
  Q_OBJECT

 public:
  // Offers the discs `proposed.firstDisc` to `proposed.lastDisc` and the drives of the system,
  // with `proposed.drive` (which may be a pseudo drive's address) chosen.
  BurnDialog(const BurnChoice& proposed, QWidget* parent);
  // Waits for a scan still under way: what comes after the dialog uses the drives too.
  ~BurnDialog() override;

  [[nodiscard]] BurnChoice Choice() const;

  // Lists the drives again, keeping the address shown. The scan runs off the window's thread
  // (a drive may take seconds to answer); the list fills when it ends.
  void RefreshDrives();
  // Whether the drives are being looked for.
  [[nodiscard]] bool Scanning() const { return scanning_; }

 signals:
  // The drives were listed (after the dialog opened, or after 刷新).
  void drivesListed();

 private:
  void ShowDrives(const DriveList& list);
  void ShowMedium();

  QComboBox* drive_;
  QPushButton* refresh_;
  QLabel* medium_;
  QSpinBox* first_;
  QSpinBox* last_;
  QCheckBox* dummy_;
  QComboBox* speed_;
  bool scanning_ = false;
  std::jthread scan_;
};

class InsertDiscBox final : public QDialog {
  Q_OBJECT

 public:
  InsertDiscBox(const DiscPrompt& prompt, QWidget* parent);

  [[nodiscard]] std::string Drive() const;

 private:
  QLineEdit* drive_;
};

}  // namespace discsplit
