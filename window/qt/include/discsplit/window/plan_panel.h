#pragma once
// The plan's choices and summary, below the table: a panel that shows once the window is made
// taller than its stored form. Its defaults are the plan the compute button always made.

#include <QFrame>

#include "discsplit/planning/disc_plan.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace discsplit {

class PlanPanel final : public QFrame {
  Q_OBJECT

 public:
  explicit PlanPanel(QWidget* parent);

  // Medium, strategy and splitting as chosen, onto `options`; the rest stays.
  void ApplyChoices(PlanOptions& options) const;
  // One bar a disc with its used and free room, the count and whether it is the fewest, and
  // what fits on no disc.
  void ShowPlan(const DiscPlan& plan);
  // A row for the actions that work from a plan (catalogue, images, checks).
  [[nodiscard]] QHBoxLayout* Actions() const { return actions_; }

 private:
  QComboBox* medium_;
  QComboBox* strategy_;
  QCheckBox* split_;
  QLabel* verdict_;
  QLabel* tooBig_;
  QWidget* bars_;
  QVBoxLayout* barsLayout_;
  QHBoxLayout* actions_;
};

// "第 1 盘：3 项，已用 4,380.1 MB，剩余 0.2 MB": in MB whatever unit the plan counts in.
[[nodiscard]] QString DiscBarText(const DiscPlan& plan, int disc);

}  // namespace discsplit
