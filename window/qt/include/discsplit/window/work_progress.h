#pragma once
// A modal progress box with a cancel button, kept up to date by work that runs on the window's
// thread between its steps; the window's events run meanwhile.

#include <QProgressDialog>
#include <cstdint>
#include <stop_token>

namespace discsplit {

class WorkProgress {
 public:
  // Shows itself only when the work takes longer than a moment. An empty title leaves the
  // box's own.
  WorkProgress(QWidget* parent, const QString& title, const QString& cancelText);

  // `done` of `total` (nothing known when total is 0), and lets the window's events run; a
  // click on cancel asks Token() to stop.
  void Show(const QString& text, int64_t done, int64_t total);
  [[nodiscard]] std::stop_token Token() const { return stop_.get_token(); }

 private:
  QProgressDialog dialog_;
  std::stop_source stop_;
};

}  // namespace discsplit
