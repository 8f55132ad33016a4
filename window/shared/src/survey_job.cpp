#include "discsplit/window/survey_job.h"

#include <utility>

namespace discsplit {

SurveyJob::SurveyJob(std::string dir, SurveySettings settings)
    : ResultJob([dir = std::move(dir), settings = std::move(settings)](
                    std::stop_token stop, const Report& report) {
        SurveyOptions options;
        options.threads = settings.threads;
        options.interval = settings.interval;
        options.stop = stop;
        options.progress = [&](const SurveyProgress& progress) {
          if (settings.progressHook) settings.progressHook(progress, stop);
          report(progress);
        };
        return SurveyFolder(dir, options);
      }) {}

}  // namespace discsplit
