#include "discsplit/window/work_progress.h"

#include <QCoreApplication>
#include <algorithm>

namespace discsplit {

WorkProgress::WorkProgress(QWidget* parent, const QString& title, const QString& cancelText)
    : dialog_(QString(), cancelText, 0, 1000, parent) {
  if (!title.isEmpty()) dialog_.setWindowTitle(title);
  dialog_.setWindowModality(Qt::WindowModal);
  dialog_.setMinimumDuration(300);
  dialog_.setMinimumWidth(420);
}

void WorkProgress::Show(const QString& text, int64_t done, int64_t total) {
  dialog_.setLabelText(text);
  // Held below the end: a box at its maximum closes itself while the work goes on.
  dialog_.setValue(total > 0 ? static_cast<int>(std::clamp<int64_t>(done * 1000 / total, 0, 999)) : 0);
  QCoreApplication::processEvents();
  if (dialog_.wasCanceled()) stop_.request_stop();
}

}  // namespace discsplit
