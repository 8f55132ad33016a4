#pragma once
// One folder survey on a thread of its own. Its progress and its end come back to the thread
// that started it through that thread's event loop, so the window keeps painting and answering
// while a large tree is walked.

#include <QObject>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "discsplit/survey/folder_survey.h"

namespace discsplit {

// How the window surveys a folder.
struct SurveySettings {
  int threads = 0;  // as SurveyOptions::threads: 0 picks what suits the machine
  // Between two progress reports; the window repaints the figures no more often than this.
  std::chrono::milliseconds interval{100};
  // Runs on the survey's thread with each report before the window hears of it. A test slows
  // the survey down here (it should give up once `stop` is requested); a throw ends the survey
  // and reaches the window as its failure.
  std::function<void(const SurveyProgress& progress, std::stop_token stop)> progressHook;
};

class SurveyRun final : public QObject {
  Q_OBJECT

 public:
  SurveyRun(std::string dir, SurveySettings settings, QObject* parent = nullptr);
  // Stops the survey if it still runs and waits for its thread.
  ~SurveyRun() override;
  SurveyRun(const SurveyRun&) = delete;
  SurveyRun& operator=(const SurveyRun&) = delete;

  void Start();
  // Asks the walk to stop; it ends within a few entries, and `finished` follows.
  void RequestStop();
  [[nodiscard]] bool StopRequested() const;
  // Stops the survey, waits for its thread and forgets its outcome, failure included.
  void Abandon();
  // True once the survey's thread has nothing left to do.
  [[nodiscard]] bool Done() const { return done_.load(std::memory_order_acquire); }
  // Waits for the survey's thread. The outcome: the finished survey, nothing when it was
  // stopped or abandoned; a failure of the survey is thrown here, on the caller's thread.
  [[nodiscard]] std::optional<SurveyResult> TakeResult();

 signals:
  // On the starting thread, with the latest figures; reports that came faster than the loop
  // could take them are merged into the latest one.
  void progressed(const SurveyProgress& progress);
  // On the starting thread, once, after the last `progressed`.
  void finished();

 private:
  void Walk(std::stop_token stop);
  void Post(const SurveyProgress& progress);
  void Deliver();

  const std::string dir_;
  const SurveySettings settings_;

  std::mutex mailboxMutex_;
  SurveyProgress latest_;      // the newest report not yet delivered
  bool deliveryPosted_ = false;

  std::optional<SurveyResult> result_;  // written by the survey's thread, read after the join
  std::exception_ptr failure_;
  bool abandoned_ = false;
  std::atomic<bool> done_{false};

  // Last, so it is joined before anything it uses goes away.
  std::jthread thread_;
};

}  // namespace discsplit
