#pragma once
// The plan's choices and summary, below the table: a panel that shows once the window is made
// taller than its stored form. Its defaults are the specified plan.

#include <QFrame>

#include "discsplit/planning/disc_plan.h"

class QCheckBox;
class QComboBox;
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

 private:
  QComboBox* medium_;
  QComboBox* strategy_;
  QCheckBox* split_;
  QLabel* verdict_;
  QLabel* tooBig_;
  QWidget* bars_;
  QVBoxLayout* barsLayout_;
};

// "第 1 盘" bar text: used and free, in the plan's unit (as in the table: KB, or MB of sectors).
[[nodiscard]] QString DiscBarText(const DiscPlan& plan, int disc);
// "共 3 张盘 — 已是最少" or "共 3 张盘 — 至少需要 2 张".
[[nodiscard]] QString PlanVerdictChinese(const DiscPlan& plan);

}  // namespace discsplit
