#pragma once
// The burn dialog (the drive, the discs, a simulation, the speed) and the box that asks for the
// next disc. What they say comes from burn_view.h; the burning is Form1Actions'.

#include <QDialog>

#include "discsplit/window/form_toolkit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace discsplit {

class BurnDialog final : public QDialog {
  Q_OBJECT

 public:
  // Offers the discs `proposed.firstDisc` to `proposed.lastDisc` and the drives of the system,
  // with `proposed.drive` (which may be a pseudo drive's address) chosen.
  BurnDialog(const BurnChoice& proposed, QWidget* parent);

  [[nodiscard]] BurnChoice Choice() const;

  // Lists the drives again, keeping the address shown.
  void RefreshDrives();

 private:
  void ShowMedium();

  QComboBox* drive_;
  QLabel* medium_;
  QSpinBox* first_;
  QSpinBox* last_;
  QCheckBox* dummy_;
  QComboBox* speed_;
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
