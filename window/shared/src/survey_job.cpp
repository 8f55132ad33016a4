#include "discsplit/window/survey_job.h"

#include <utility>

namespace discsplit {

SurveyJob::SurveyJob(std::string dir, SurveySettings settings)
    : dir_(std::move(dir)), settings_(std::move(settings)) {}

SurveyJob::~SurveyJob() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

void SurveyJob::Start(std::function<void()> wake) {
  wake_ = std::move(wake);
  thread_ = std::jthread([this](std::stop_token stop) { Walk(std::move(stop)); });
}

void SurveyJob::StopWaking() {
  const std::lock_guard lock(mailboxMutex_);
  wake_ = nullptr;
}

void SurveyJob::RequestStop() { thread_.request_stop(); }

bool SurveyJob::StopRequested() const { return thread_.get_stop_token().stop_requested(); }

void SurveyJob::Abandon() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
  abandoned_ = true;
}

std::optional<SurveyResult> SurveyJob::TakeResult() {
  if (thread_.joinable()) thread_.join();
  if (abandoned_) return std::nullopt;
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return std::exchange(result_, std::nullopt);
}

SurveyJob::Mail SurveyJob::TakeMail() {
  const std::lock_guard lock(mailboxMutex_);
  Mail mail;
  mail.progress = std::exchange(latest_, std::nullopt);
  // Under the lock that the end is posted with, so every report made before it is taken here.
  if (Done() && !endTold_) {
    endTold_ = true;
    mail.ended = true;
  }
  wakePending_ = false;
  return mail;
}

void SurveyJob::Walk(std::stop_token stop) {
  try {
    SurveyOptions options;
    options.threads = settings_.threads;
    options.interval = settings_.interval;
    options.stop = stop;
    options.progress = [this, &stop](const SurveyProgress& progress) {
      if (settings_.progressHook) settings_.progressHook(progress, stop);
      Post(progress);
    };
    result_ = SurveyFolder(dir_, options);
  } catch (...) {
    failure_ = std::current_exception();
  }
  Post(std::nullopt);
}

void SurveyJob::Post(const std::optional<SurveyProgress>& progress) {
  const std::lock_guard lock(mailboxMutex_);
  if (progress) {
    latest_ = progress;
  } else {
    done_.store(true, std::memory_order_release);
  }
  if (wakePending_ || !wake_) return;
  wakePending_ = true;
  wake_();
}

}  // namespace discsplit
