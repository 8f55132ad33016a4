#include "discsplit/window/survey_run.h"

#include <utility>

namespace discsplit {

SurveyRun::SurveyRun(std::string dir, SurveySettings settings, QObject* parent)
    : QObject(parent),
      own_(std::make_unique<SurveyJob>(std::move(dir), std::move(settings))),
      job_(*own_) {}

SurveyRun::SurveyRun(SurveyJob& job, QObject* parent) : QObject(parent), job_(job) {}

SurveyRun::~SurveyRun() {
  // The survey's thread posts to this object; it must be gone before the object is.
  if (own_) {
    own_->Abandon();
  } else {
    job_.StopWaking();
  }
}

void SurveyRun::Start() {
  // A wake that arrives after this object is gone is dropped by Qt with it.
  job_.Start([this] { QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection); });
}

void SurveyRun::Deliver() {
  const SurveyJob::Mail mail = job_.TakeMail();
  if (mail.progress) emit progressed(*mail.progress);
  if (mail.ended) emit finished();
}

}  // namespace discsplit
