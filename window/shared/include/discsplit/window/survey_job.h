#pragma once
// One folder survey on a thread of its own, for a window whose thread must keep answering. The
// survey's thread leaves its reports in a mailbox and wakes the window's thread (the face posts
// itself a message); the window's thread takes them from there.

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

class SurveyJob {
 public:
  SurveyJob(std::string dir, SurveySettings settings);
  // Stops the survey if it still runs and waits for its thread.
  ~SurveyJob();
  SurveyJob(const SurveyJob&) = delete;
  SurveyJob& operator=(const SurveyJob&) = delete;

  // `wake` is called on the survey's thread when a report waits in the mailbox and once when
  // the survey has ended; it must only post to the window's thread. Not again while a wake is
  // still untaken: the window's thread takes the mailbox with TakeMail.
  void Start(std::function<void()> wake);
  // No wake after this returns: whatever `wake` posts to is going away. The survey goes on.
  void StopWaking();
  // Asks the walk to stop; it ends within a few entries, and the end is woken as usual.
  void RequestStop();
  [[nodiscard]] bool StopRequested() const;
  // Stops the survey, waits for its thread and forgets its outcome, failure included.
  void Abandon();
  // True once the survey's thread has nothing left to do.
  [[nodiscard]] bool Done() const { return done_.load(std::memory_order_acquire); }

  // What a wake brought: the newest report not yet taken (reports that came faster than the
  // window took them are merged into the latest one), and whether the survey has ended. The
  // end is told once, with or after the last report.
  struct Mail {
    std::optional<SurveyProgress> progress;
    bool ended = false;
  };
  [[nodiscard]] Mail TakeMail();

  // Waits for the survey's thread. The outcome: the finished survey, nothing when it was
  // stopped or abandoned; a failure of the survey is thrown here, on the caller's thread.
  [[nodiscard]] std::optional<SurveyResult> TakeResult();

 private:
  void Walk(std::stop_token stop);
  void Post(const std::optional<SurveyProgress>& progress);

  const std::string dir_;
  const SurveySettings settings_;
  std::function<void()> wake_;

  std::mutex mailboxMutex_;
  std::optional<SurveyProgress> latest_;  // the newest report not yet taken
  bool wakePending_ = false;
  bool endTold_ = false;

  std::optional<SurveyResult> result_;  // written by the survey's thread, read after the join
  std::exception_ptr failure_;
  bool abandoned_ = false;
  std::atomic<bool> done_{false};

  // Last, so it is joined before anything it uses goes away.
  std::jthread thread_;
};

}  // namespace discsplit
