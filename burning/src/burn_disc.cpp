#include "discsplit/burning/burn.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "burn_texts.h"
#include "discsplit/catalog/plan_catalog.h"
#include "discsplit/imaging/image_stream.h"
#include "discsplit/imaging/iso_disc_reader.h"
#include "libburn_session.h"

namespace discsplit {
namespace {

using namespace burning_detail;
using Clock = std::chrono::steady_clock;

constexpr int64_t Sector = 2048;
// The stream is read in pieces no larger than libisofs' ring holds at once.
constexpr size_t Piece = 1 << 20;
// libburn's own ring between the stream and the drive: 8 MiB of sectors.
constexpr int FifoChunks = 4096;
constexpr auto PollEvery = std::chrono::milliseconds(100);
constexpr auto ReportEvery = std::chrono::milliseconds(250);
// The speed shown is that of the last few seconds.
constexpr auto SpeedWindow = std::chrono::seconds(4);
// How long a writer thread may take to end after the drive went idle: a real drive may still
// empty its buffer onto the disc.
constexpr auto WriterEndWait = std::chrono::minutes(5);

// The 1x speed of a family of discs in kB/s (1000 bytes): what --speed multiplies.
double OneXSpeed(int profile) {
  if (profile >= 0x08 && profile <= 0x0a) return 176.4;
  if (profile >= 0x10 && profile <= 0x2b) return 1385;
  if (profile >= 0x40 && profile <= 0x43) return 4496;
  return 0;
}

// The image as libburn reads it, from the same stream an image file is written from. The
// stream checks every source file again once its last byte is read: the piece that holds that
// byte is handed over only when the check passes, so a burn of a file that changed fails
// before the disc is closed.
struct StreamFeed {
  DiscImageStream* stream = nullptr;
  int64_t size = 0;
  int64_t delivered = 0;
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::string failure;  // the stream's message; empty when it was stopped

  void Fail(std::string text) {
    const std::lock_guard lock(mutex);
    if (!failed.exchange(true)) failure = std::move(text);
  }
  std::string Failure() {
    const std::lock_guard lock(mutex);
    return failure;
  }
};

int ReadFeed(burn_source* source, unsigned char* buffer, int size) {
  auto* feed = static_cast<StreamFeed*>(source->data);
  if (feed->failed) return -1;
  try {
    const auto want = static_cast<size_t>(std::min<int64_t>(size, feed->size - feed->delivered));
    size_t got = 0;
    while (got < want) {
      const size_t piece = std::min(Piece, want - got);
      const size_t read = feed->stream->Read(std::span<unsigned char>(buffer + got, piece));
      if (read == 0) {  // stopped
        feed->Fail({});
        return -1;
      }
      got += read;
    }
    if (feed->delivered + static_cast<int64_t>(got) == feed->size) feed->stream->Finish();
    feed->delivered += static_cast<int64_t>(got);
    return static_cast<int>(got);
  } catch (const std::exception& error) {
    feed->Fail(error.what());
    return -1;
  }
}
off_t FeedSize(burn_source* source) { return static_cast<StreamFeed*>(source->data)->size; }
int SetFeedSize(burn_source*, off_t) { return 1; }
void FreeFeed(burn_source*) {}  // the feed belongs to BurnDisc
int CancelFeed(burn_source*) { return 1; }

// A burn_source over `feed`, allocated as libburn frees it.
burn_source* NewFeedSource(StreamFeed& feed) {
  auto* source = static_cast<burn_source*>(std::calloc(1, sizeof(burn_source)));
  if (source == nullptr) throw std::bad_alloc();
  source->refcount = 1;
  source->read = nullptr;  // version 1: read_xt
  source->get_size = FeedSize;
  source->set_size = SetFeedSize;
  source->free_data = FreeFeed;
  source->data = &feed;
  source->version = 1;
  source->read_xt = ReadFeed;
  source->cancel = CancelFeed;
  return source;
}

// One session of one data track, closed: the disc libburn writes.
class DiscModel {
 public:
  explicit DiscModel(StreamFeed& feed)
      : disc_(burn_disc_create()), session_(burn_session_create()), track_(burn_track_create()) {
    burn_disc_add_session(disc_, session_, BURN_POS_END);
    burn_track_define_data(track_, 0, 0, 1, BURN_MODE1);
    burn_source* source = NewFeedSource(feed);
    fifo_ = burn_fifo_source_new(source, static_cast<int>(Sector), FifoChunks, 1);
    burn_source_free(source);  // the fifo holds it
    if (fifo_ == nullptr) throw BurnError(texts::LibburnFailed());
    burn_track_set_source(track_, fifo_);
    burn_session_add_track(session_, track_, BURN_POS_END);
  }
  // Freeing the fifo ends its thread, the reader of the feed, so the feed must still be there.
  ~DiscModel() {
    burn_disc_free(disc_);
    burn_session_free(session_);
    burn_track_free(track_);
    if (fifo_ != nullptr) burn_source_free(fifo_);
  }
  DiscModel(const DiscModel&) = delete;
  DiscModel& operator=(const DiscModel&) = delete;
  [[nodiscard]] burn_disc* Disc() const { return disc_; }

 private:
  burn_disc* disc_;
  burn_session* session_;
  burn_track* track_;
  burn_source* fifo_ = nullptr;
};

struct WriteOptsDeleter {
  void operator()(burn_write_opts* opts) const { burn_write_opts_free(opts); }
};

// The speed of the last few seconds, from (time, bytes) samples.
class SpeedMeter {
 public:
  void Add(Clock::time_point at, int64_t bytes) {
    samples_.push_back({at, bytes});
    while (samples_.size() > 2 && at - samples_.front().at > SpeedWindow) samples_.pop_front();
  }
  [[nodiscard]] double BytesPerSecond() const {
    if (samples_.size() < 2) return 0;
    const double seconds = std::chrono::duration<double>(samples_.back().at - samples_.front().at).count();
    if (seconds < 0.5) return 0;
    return static_cast<double>(samples_.back().bytes - samples_.front().bytes) / seconds;
  }

 private:
  struct Sample {
    Clock::time_point at;
    int64_t bytes;
  };
  std::deque<Sample> samples_;
};

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// What libburn's writer did, watched from the calling thread.
struct WriteRun {
  bool wroteWell = false;
  bool cancelled = false;
  bool begun = false;  // bytes went to the drive
  LibburnMessages messages;
};

// Once the drive is idle, waits for the writer thread to end: after a cancel libburn reports
// the drive idle at once, while the thread goes on closing for a moment and a drive grabbed
// meanwhile cannot be written.
void AwaitWriterEnd(WriteRun& run) {
  const auto deadline = Clock::now() + WriterEndWait;
  DrainLibburnMessages(run.messages);
  while (!run.messages.writeThreadEnded && Clock::now() < deadline) {
    std::this_thread::sleep_for(PollEvery / 2);
    DrainLibburnMessages(run.messages);
  }
}

WriteRun RunWrite(burn_drive* drive, burn_write_opts* opts, burn_disc* disc, int64_t total,
                  double oneX, const BurnOptions& options) {
  burn_disc_write(opts, disc);
  WriteRun run;
  // A write libburn refused at once started no thread.
  const bool started = burn_drive_get_status(drive, nullptr) != BURN_DRIVE_IDLE;
  SpeedMeter meter;
  Clock::time_point reported{};
  burn_progress progress{};
  while (burn_drive_get_status(drive, nullptr) == BURN_DRIVE_SPAWNING) std::this_thread::sleep_for(PollEvery / 10);
  while (true) {
    const burn_drive_status status = burn_drive_get_status(drive, &progress);
    if (status == BURN_DRIVE_IDLE) break;
    const int64_t written = std::min<int64_t>(int64_t{progress.sector} * Sector, total);
    if (written > 0 || progress.buffered_bytes > 0) run.begun = true;
    if (options.stop.stop_requested() && !run.cancelled &&
        (status == BURN_DRIVE_WRITING || status == BURN_DRIVE_WRITING_SYNC)) {
      burn_drive_cancel(drive);
      run.cancelled = true;
    }
    const Clock::time_point now = Clock::now();
    meter.Add(now, written);
    if (options.progress && now - reported >= ReportEvery) {
      reported = now;
      BurnProgress shown;
      shown.phase = status == BURN_DRIVE_WRITING || status == BURN_DRIVE_WRITING_SYNC
                        ? BurnProgress::Phase::Writing
                        : BurnProgress::Phase::Closing;
      if (status == BURN_DRIVE_SPAWNING) shown.phase = BurnProgress::Phase::Writing;
      shown.bytesWritten = written;
      shown.bytesTotal = total;
      shown.bytesPerSecond = meter.BytesPerSecond();
      if (oneX > 0) shown.speedFactor = shown.bytesPerSecond / (oneX * 1000);
      if (shown.bytesPerSecond > 0)
        shown.secondsLeft = static_cast<int64_t>(std::ceil(static_cast<double>(total - written) / shown.bytesPerSecond));
      options.progress(shown);
    }
    std::this_thread::sleep_for(PollEvery);
  }
  if (started) AwaitWriterEnd(run);
  DrainLibburnMessages(run.messages);
  run.wroteWell = started && burn_drive_wrote_well(drive) == 1;
  if (progress.sector > 0 || progress.buffered_bytes > 0) run.begun = true;
  return run;
}

// Opens the drive again, tray closed, to see the disc just written; throws when it holds none.
void Reload(const std::string& address, int32_t disc) {
  GrabbedDrive again(address, true);
  if (MediumOf(again.Drive()).state == MediumState::None) throw BurnError(texts::NotReloaded(disc, address));
}

// Done with the disc: out of the tray, for the next one. A drive that cannot do it keeps it.
void EjectAtEnd(const std::string& address) {
  try {
    GrabbedDrive last(address, false);
    last.EjectOnRelease();
  } catch (const BurnError&) {
  }
}

// `plan` with every entry but those of disc `disc` on no disc.
DiscPlan OnlyDisc(DiscPlan plan, int32_t disc) {
  for (Entry& entry : plan.entries) {
    if (entry.disc != disc) entry.disc = 0;
  }
  for (SpannedFile& span : plan.spans) {
    for (FilePart& part : span.parts) {
      if (part.disc != disc) part.disc = 0;
    }
  }
  return plan;
}

}  // namespace

std::optional<Catalog> CatalogOfPlannedDisc(const std::string& chosenDir, const FolderTree& tree,
                                            const DiscPlan& plan, int32_t disc, CatalogOptions options) {
  options.checksums = true;
  std::optional<CatalogBuild> build = CatalogOfPlan(chosenDir, tree, OnlyDisc(plan, disc), std::move(options));
  if (!build) return std::nullopt;
  return std::move(build->catalog);
}

std::optional<Catalog> CatalogOfPlannedDisc(const std::string& chosenDir, const DiscPlan& plan,
                                            int32_t disc, CatalogOptions options) {
  options.checksums = true;
  std::optional<CatalogBuild> build = CatalogOfPlan(chosenDir, OnlyDisc(plan, disc), std::move(options));
  if (!build) return std::nullopt;
  return std::move(build->catalog);
}

BurnOutcome BurnDisc(const std::string& drive, const PlannedImage& image, const Medium& medium,
                     const Catalog& catalog, const BurnOptions& options) {
  BurnOutcome outcome;
  const int32_t disc = image.disc;
  const bool pseudo = IsPseudoDrive(drive);
  const std::string devicePath = DriveDevicePath(drive);
  const bool existedBefore = Exists(devicePath);

  auto grabbed = std::make_unique<GrabbedDrive>(drive, true);
  const DriveInfo info = Describe(*grabbed);

  // The stream stops on the caller's request, and once the writer is done with it.
  std::stop_source streamStop;
  const std::stop_callback forward(options.stop, [&streamStop] { streamStop.request_stop(); });
  DiscImageStream stream(image.layout, drive, streamStop.get_token(), DiscImageStream::Into::Disc);
  if (stream.Stopped() || options.stop.stop_requested()) {
    outcome.stopped = true;
    return outcome;
  }
  DiscNeeds needs;
  needs.disc = disc;
  needs.mediumName = medium.name;
  needs.family = FamilyOf(medium);
  needs.imageSectors = (stream.Size() + Sector - 1) / Sector;
  if (std::optional<std::string> refusal = MediumRefusal(info, needs)) throw MediumRefused(*refusal);

  burn_drive* handle = grabbed->Drive();
  std::unique_ptr<burn_write_opts, WriteOptsDeleter> opts(burn_write_opts_new(handle));
  if (opts == nullptr) throw BurnError(texts::LibburnFailed());
  burn_write_opts_set_simulate(opts.get(), options.dummy ? 1 : 0);
  burn_write_opts_set_multi(opts.get(), 0);  // closed: nothing is ever appended
  burn_write_opts_set_underrun_proof(opts.get(), 1);
  if (options.dummy) {
    burn_multi_caps* caps = nullptr;
    const bool simulates = burn_disc_get_multi_caps(handle, BURN_WRITE_NONE, &caps, 0) > 0 && caps != nullptr &&
                           caps->might_simulate != 0;
    burn_disc_free_multi_caps(&caps);
    if (!simulates) throw MediumRefused(texts::CannotSimulate(drive, info.medium.type));
  }
  const double oneX = OneXSpeed(info.medium.profile);
  if (options.speed > 0 && oneX > 0)
    burn_drive_set_speed(handle, 0, static_cast<int>(std::ceil(options.speed * oneX)));

  StreamFeed feed;
  feed.stream = &stream;
  feed.size = stream.Size();
  WriteRun run;
  {
    DiscModel model(feed);
    std::vector<char> reasons(BURN_REASONS_LEN, '\0');
    if (burn_write_opts_auto_write_type(opts.get(), model.Disc(), reasons.data(), 0) == BURN_WRITE_NONE) {
      (void)TakeLibburnProblem();
      throw MediumRefused(texts::NoWriteMode(drive, reasons.data()));
    }
    (void)TakeLibburnProblem();
    run = RunWrite(handle, opts.get(), model.Disc(), feed.size, oneX, options);
    streamStop.request_stop();  // a reader still waiting on the stream lets go
  }
  const std::string& problem = run.messages.problem;

  if (options.dummy && pseudo && !existedBefore) {
    // libburn makes the file of a pseudo drive even when it only simulates.
    struct stat st {};
    if (::stat(devicePath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) ::unlink(devicePath.c_str());
  }
  const std::string sourceFailure = feed.Failure();
  if (!run.wroteWell || run.cancelled || feed.failed) {
    outcome.state = run.begun && !options.dummy ? DiscState::PartlyWritten : DiscState::Untouched;
    if (options.stop.stop_requested() && sourceFailure.empty()) {
      outcome.stopped = true;
      return outcome;
    }
    const std::string reason =
        !sourceFailure.empty() ? sourceFailure : !problem.empty() ? problem : texts::UnknownWriteFailure();
    throw BurnError(texts::WriteFailed(disc, drive, reason, DiscStateText(outcome.state)));
  }
  if (options.dummy) {
    outcome.simulated = true;
    return outcome;
  }
  outcome.state = DiscState::Written;

  // The system sees the new disc only once it is loaded again; a pseudo drive is reopened.
  if (options.progress) {
    BurnProgress shown;
    shown.phase = BurnProgress::Phase::Reloading;
    shown.bytesWritten = shown.bytesTotal = feed.size;
    options.progress(shown);
  }
  grabbed->EjectOnRelease();
  grabbed.reset();
  Reload(drive, disc);

  try {
    IsoDiscReader reader(devicePath);
    VerifyOptions verifyOptions;
    verifyOptions.stop = options.stop;
    if (options.progress) {
      verifyOptions.progress = [&](const VerifyProgress& progress) {
        BurnProgress shown;
        shown.phase = BurnProgress::Phase::Verifying;
        shown.bytesWritten = shown.bytesTotal = feed.size;
        shown.verify = progress;
        options.progress(shown);
      };
    }
    outcome.verify = VerifyDisc(catalog, disc, reader, verifyOptions);
  } catch (const BurnError&) {
    throw;
  } catch (const std::exception& error) {
    throw BurnError(texts::ReadBackFailed(disc, drive, error.what()));
  }
  if (!outcome.verify) outcome.stopped = true;
  EjectAtEnd(drive);
  return outcome;
}

}  // namespace discsplit
