#pragma once
// One folder survey on a thread of its own (a BackgroundJob), for a window whose thread must
// keep answering.

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>

#include "discsplit/survey/folder_survey.h"
#include "discsplit/window/background_job.h"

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

// TakeResult gives the finished survey, nothing when it was stopped or abandoned.
class SurveyJob final : public ResultJob<SurveyProgress, SurveyResult> {
 public:
  SurveyJob(std::string dir, SurveySettings settings);
};

}  // namespace discsplit
