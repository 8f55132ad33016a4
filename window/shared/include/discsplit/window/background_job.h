#pragma once
// Long work on a thread of its own, for a window whose thread must keep answering: the folder
// survey, the search for the fewest discs, catalogues, images, path lists, checks of a disc.
// The work leaves its reports in a mailbox and wakes the window's thread (the face posts itself
// a message); the window's thread takes them from there, asks the work to stop when the user
// cancels, and takes the outcome once the work has ended.

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace discsplit {

// What the window's thread does to any job whatever it reports: stop it, or give it up when the
// window closes.
class JobControl {
 public:
  // Asks the work to stop; the end is woken as usual.
  virtual void RequestStop() = 0;
  // Stops the work, waits for its thread and forgets its outcome, failure included.
  virtual void Abandon() = 0;
  // True once the job's thread has nothing left to do.
  [[nodiscard]] virtual bool Done() const = 0;

 protected:
  ~JobControl() = default;
};

template <class Progress>
class BackgroundJob : public JobControl {
 public:
  using Report = std::function<void(const Progress&)>;
  // Runs on the job's thread; reports through `report` and gives up soon once `stop` is
  // requested. A throw ends the job and reaches the window's thread in Finish.
  using Work = std::function<void(std::stop_token stop, const Report& report)>;

  explicit BackgroundJob(Work work) : work_(std::move(work)) {}
  // Stops the work if it still runs and waits for its thread.
  virtual ~BackgroundJob() { Join(); }
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // `wake` is called on the job's thread when a report waits in the mailbox and once when the
  // work has ended; it must only post to the window's thread. Not again while a wake is still
  // untaken: the window's thread takes the mailbox with TakeMail.
  void Start(std::function<void()> wake) {
    wake_ = std::move(wake);
    thread_ = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
  }
  // No wake after this returns: whatever `wake` posts to is going away. The work goes on.
  void StopWaking() {
    const std::lock_guard lock(mailboxMutex_);
    wake_ = nullptr;
  }
  void RequestStop() override { thread_.request_stop(); }
  [[nodiscard]] bool StopRequested() const { return thread_.get_stop_token().stop_requested(); }
  void Abandon() override {
    Join();
    abandoned_ = true;
  }
  [[nodiscard]] bool Abandoned() const { return abandoned_; }
  [[nodiscard]] bool Done() const override { return done_.load(std::memory_order_acquire); }

  // What a wake brought: the newest report not yet taken (reports that came faster than the
  // window took them are merged into the latest one), and whether the work has ended. The end
  // is told once, with or after the last report.
  struct Mail {
    std::optional<Progress> progress;
    bool ended = false;
  };
  [[nodiscard]] Mail TakeMail() {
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

  // Waits for the job's thread. False when the job was abandoned; a failure of the work is
  // thrown here, on the caller's thread.
  bool Finish() {
    if (thread_.joinable()) thread_.join();
    if (abandoned_) return false;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return true;
  }

 private:
  void Join() {
    if (thread_.joinable()) {
      thread_.request_stop();
      thread_.join();
    }
  }

  void Run(std::stop_token stop) {
    try {
      work_(stop, [this](const Progress& progress) { Post(progress); });
    } catch (...) {
      failure_ = std::current_exception();
    }
    Post(std::nullopt);
  }

  void Post(const std::optional<Progress>& progress) {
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

  const Work work_;
  std::function<void()> wake_;

  std::mutex mailboxMutex_;
  std::optional<Progress> latest_;  // the newest report not yet taken
  bool wakePending_ = false;
  bool endTold_ = false;

  std::exception_ptr failure_;  // written by the job's thread, read after the join
  bool abandoned_ = false;
  std::atomic<bool> done_{false};

  // Last, so it is joined before anything it uses goes away.
  std::jthread thread_;
};

// A job whose work hands back a result: nothing when it was stopped before it had one.
template <class Progress, class Result>
class ResultJob : public BackgroundJob<Progress> {
 public:
  using typename BackgroundJob<Progress>::Report;
  using Work = std::function<std::optional<Result>(std::stop_token stop, const Report& report)>;

  explicit ResultJob(Work work) : ResultJob(std::make_shared<std::optional<Result>>(), std::move(work)) {}

  // Waits for the job's thread. The outcome: nothing when the work was stopped or the job
  // abandoned; a failure of the work is thrown here, on the caller's thread.
  [[nodiscard]] std::optional<Result> TakeResult() {
    if (!this->Finish()) return std::nullopt;
    return std::exchange(*result_, std::nullopt);
  }

 private:
  // The result lives apart from the job, shared with the work, so the thread never writes into
  // a member already destroyed.
  ResultJob(std::shared_ptr<std::optional<Result>> result, Work work)
      : BackgroundJob<Progress>(
            [result, work = std::move(work)](std::stop_token stop, const Report& report) {
              *result = work(std::move(stop), report);
            }),
        result_(std::move(result)) {}

  std::shared_ptr<std::optional<Result>> result_;
};

}  // namespace discsplit
