/*
 * Runs SurveyFolder on a worker thread and brings its reports back to the object's own thread.
 * Walk and Post queue calls there, so the signals need a running event loop. TakeResult joins the
 * worker before it reads result_ or failure_, which have no lock.
 */
#include "discsplit/window/survey_run.h"

#include <utility>

namespace discsplit {

SurveyRun::SurveyRun(std::string dir, SurveySettings settings, QObject* parent)
    : QObject(parent), dir_(std::move(dir)), settings_(std::move(settings)) {}

SurveyRun::~SurveyRun() {
  // The thread posts to this object; it must be gone before the object is.
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

void SurveyRun::Start() {
  thread_ = std::jthread([this](std::stop_token stop) { Walk(std::move(stop)); });
}

// Only asks, without waiting. Before Start there is no stop state, so the request is lost.
void SurveyRun::RequestStop() { thread_.request_stop(); }

bool SurveyRun::StopRequested() const { return thread_.get_stop_token().stop_requested(); }

void SurveyRun::Abandon() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
  // From now on TakeResult returns nothing, not even a failure.
  abandoned_ = true;
}

std::optional<SurveyResult> SurveyRun::TakeResult() {
  if (thread_.joinable()) thread_.join();
  if (abandoned_) return std::nullopt;
  // Emptied as it is thrown, so a second call does not throw it again.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return std::exchange(result_, std::nullopt);
}

void SurveyRun::Walk(std::stop_token stop) {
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
    // An exception leaving the thread's function would end the program.
    failure_ = std::current_exception();
  }
  // Set before finished is queued, so its slots already find the run done.
  done_.store(true, std::memory_order_release);
  QMetaObject::invokeMethod(this, [this] { emit finished(); }, Qt::QueuedConnection);
}

void SurveyRun::Post(const SurveyProgress& progress) {
  const std::lock_guard lock(mailboxMutex_);
  latest_ = progress;
  // Three reports before one delivery emit only the third.
  if (deliveryPosted_) return;
  deliveryPosted_ = true;
  QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
}

void SurveyRun::Deliver() {
  SurveyProgress progress;
  {
    const std::lock_guard lock(mailboxMutex_);
    progress = latest_;
    deliveryPosted_ = false;
  }
  // Emitted outside the lock, so slow slots do not block Post.
  emit progressed(progress);
}

}  // namespace discsplit
