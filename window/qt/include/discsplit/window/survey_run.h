#pragma once
// A folder survey (SurveyJob) whose progress and end come back to the thread that started it
// through that thread's event loop, as signals.

#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "discsplit/window/survey_job.h"

namespace discsplit {

class SurveyRun final : public QObject {
  Q_OBJECT

 public:
  // A survey of its own.
  SurveyRun(std::string dir, SurveySettings settings, QObject* parent = nullptr);
  // The signals of `job`, which outlives this object.
  explicit SurveyRun(SurveyJob& job, QObject* parent = nullptr);
  ~SurveyRun() override;
  SurveyRun(const SurveyRun&) = delete;
  SurveyRun& operator=(const SurveyRun&) = delete;

  void Start();
  // Asks the walk to stop; it ends within a few entries, and `finished` follows.
  void RequestStop() { job_.RequestStop(); }
  [[nodiscard]] bool StopRequested() const { return job_.StopRequested(); }
  // Stops the survey, waits for its thread and forgets its outcome, failure included.
  void Abandon() { job_.Abandon(); }
  // True once the survey's thread has nothing left to do.
  [[nodiscard]] bool Done() const { return job_.Done(); }
  // Waits for the survey's thread. The outcome: the finished survey, nothing when it was
  // stopped or abandoned; a failure of the survey is thrown here, on the caller's thread.
  [[nodiscard]] std::optional<SurveyResult> TakeResult() { return job_.TakeResult(); }

 signals:
  // On the starting thread, with the latest figures; reports that came faster than the loop
  // could take them are merged into the latest one.
  void progressed(const SurveyProgress& progress);
  // On the starting thread, once, after the last `progressed`.
  void finished();

 private:
  void Deliver();

  std::unique_ptr<SurveyJob> own_;
  SurveyJob& job_;
};

}  // namespace discsplit
