#pragma once
// The panel the window shows over its table while long work runs: how far a survey or other
// work has come and a button to stop it.

#include <QFrame>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>

#include "discsplit/survey/folder_survey.h"
#include "discsplit/window/plan_view.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace discsplit {

// "1,234,567".
[[nodiscard]] QString GroupedCount(int64_t count);
// Bytes in the unit that keeps three digits: "512 B", "1.00 KB", "12.3 MB", "123 GB" (units of
// 1024).
[[nodiscard]] QString HumanBytes(int64_t bytes);

// The panel's texts for one report.
[[nodiscard]] QString SurveyEntryText(const SurveyProgress& progress);
[[nodiscard]] QString SurveyEntriesText(const SurveyProgress& progress);
[[nodiscard]] QString SurveyFilesText(const SurveyProgress& progress);

class SurveyPanel final : public QFrame {
  Q_OBJECT

 public:
  explicit SurveyPanel(QWidget* parent);

  // Starts over for a new survey, centred on `area` of the parent. The panel appears after
  // `delay`, so a folder that lists at once does not flash it.
  void Begin(const QRect& area, std::chrono::milliseconds delay);
  void ShowProgress(const SurveyProgress& progress);
  // The same for other work: its title, its button's text, then its reports.
  void BeginWork(const QRect& area, std::chrono::milliseconds delay, const WorkBox& box);
  void ShowWork(const WorkStatus& status);
  // Hides the panel; a pending appearance is dropped.
  void End();
  // Asks to stop, as the button does; only the first time counts.
  void Cancel();

 signals:
  // The user asked to stop the survey, by the button or the Escape key.
  void cancelRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Appear();

  void Start(std::chrono::milliseconds delay, const QString& title,
             const QString& cancelText, bool survey);

  QLabel* title_;
  QString cancelText_;
  QLabel* entry_;
  QProgressBar* bar_;
  QLabel* entries_;
  QLabel* files_;
  QPushButton* cancel_;
  QTimer appearTimer_;
  QString entryText_;  // whole, before it is shortened to fit
};

}  // namespace discsplit
