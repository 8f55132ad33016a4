#pragma once
// The plan's choices and the plan on show, below the table: a panel that the form's toggle
// opens. What it offers and says comes from plan_choices.h and plan_view.h; it only draws.

#include <QFrame>
#include <string>
#include <vector>

#include "discsplit/window/plan_choices.h"
#include "discsplit/window/plan_view.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace discsplit {

class PlanPanel final : public QFrame {
  Q_OBJECT

 public:
  explicit PlanPanel(QWidget* parent);

  // Shows `choices` without telling anyone.
  void SetChoices(const PlanChoices& choices);
  [[nodiscard]] PlanChoices Choices() const;
  // One bar a disc with its used and free room, the count and whether it is the fewest, what
  // fits on no disc and where the script went; "not computed" for none.
  void ShowPlan(const ShownPlan* shown);
  // A row for the actions that work from a plan (catalogue, images, checks).
  [[nodiscard]] QHBoxLayout* Actions() const { return actions_; }
  // The choices and the actions take no clicks while work runs.
  void SetEnabled(bool enabled);

 signals:
  // The user changed a choice.
  void choicesChanged();
  // The user asked to choose the catalogues of the discs an archive has.
  void cataloguesRequested();
  // The user clicked disc `disc`'s bar (0: the entries on no disc).
  void discClicked(int disc);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The archive's choices beside the others on the second row where it holds them all (as in
  // Chinese), else on a row of their own below.
  void PlaceArchiveChoices();

  QComboBox* medium_;
  QComboBox* strategy_;
  QCheckBox* split_;
  QCheckBox* splitFiles_;
  QCheckBox* discIndex_;
  QCheckBox* onlyNew_;
  QPushButton* chooseCatalogues_;
  QLabel* catalogues_;
  QHBoxLayout* onDiscs_;   // the second row
  QHBoxLayout* archive_;   // the row below it, empty while the second holds the archive's choices
  std::vector<std::string> after_;  // the catalogues chosen
  QLabel* verdict_;
  QLabel* tooBig_;
  QPushButton* showTooBig_;
  QLabel* saved_;
  QWidget* bars_;
  QVBoxLayout* barsLayout_;
  QHBoxLayout* actions_;
};

}  // namespace discsplit
