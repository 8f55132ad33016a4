#pragma once
// Holds a survey at each progress report until the test lets it go on, so a test can look at
// the window in the middle of a walk for as long as it likes. A held survey gives up waiting
// once it is asked to stop.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "discsplit/survey/folder_survey.h"

namespace discsplit {

class SurveyGate {
 public:
  // For SurveySettings::progressHook.
  auto Hook() {
    return [this](const SurveyProgress& progress, std::stop_token stop) { Arrive(progress, stop); };
  }

  // Lets `count` more reports through.
  void Pass(int count = 1) {
    const std::lock_guard lock(mutex_);
    passes_ += count;
    changed_.notify_all();
  }
  // Lets every report through from now on.
  void Open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // The report with this number (from 1) throws instead of going on.
  void FailAt(size_t report, std::string message) {
    const std::lock_guard lock(mutex_);
    failAt_ = report;
    failure_ = std::move(message);
  }

  [[nodiscard]] std::vector<SurveyProgress> Reports() const {
    const std::lock_guard lock(mutex_);
    return reports_;
  }
  [[nodiscard]] size_t Arrived() const {
    const std::lock_guard lock(mutex_);
    return reports_.size();
  }
  // A report is held now.
  [[nodiscard]] bool Holding() const {
    const std::lock_guard lock(mutex_);
    return holding_;
  }
  // A held report gave up because the survey was asked to stop.
  [[nodiscard]] bool SawStop() const {
    const std::lock_guard lock(mutex_);
    return sawStop_;
  }

 private:
  void Arrive(const SurveyProgress& progress, const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    reports_.push_back(progress);
    if (reports_.size() == failAt_) throw std::runtime_error(failure_);
    holding_ = true;
    const bool passed = changed_.wait(lock, stop, [this] { return open_ || passes_ > 0; });
    holding_ = false;
    if (!passed) {
      sawStop_ = true;
      return;
    }
    if (!open_) --passes_;
  }

  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::vector<SurveyProgress> reports_;
  int passes_ = 0;
  bool open_ = false;
  bool holding_ = false;
  bool sawStop_ = false;
  size_t failAt_ = 0;
  std::string failure_;
};

}  // namespace discsplit
