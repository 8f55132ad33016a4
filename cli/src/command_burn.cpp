// burn and drives: the plan's discs burned one after another (burn_command.cpp), and the drives.

#include <iostream>

#include "burn_command.h"
#include "cli_text.h"
#include "commands.h"
#include "discsplit/cli/cli.h"

namespace discsplit::cli {

int RunBurn(const Options& options, std::ostream& out, std::ostream& err) {
  const bool interactive = InputIsTerminal();
  if (const Problem problem = BurnUsageProblem(options.burn, interactive)) {
    err << ProgramName << ": " << *problem << Text("；用法见 '%1 --help'", {ProgramName}) << '\n';
    return ExitBadUsage;
  }
  BurnRun run;
  run.drive = CheckedDrive(options.burn);
  // One walk: the plan's shapes and each disc's catalogue come from the survey's tree.
  CommandSurvey survey = SurveyForCommand(options, true, err);
  const DiscsForCommand discs = PlanDiscsForCommand(options, survey, !options.noDiscIndex);
  const DiscPlan& plan = discs.plan;
  const SignalStop signals;
  run.dir = options.dir;
  run.followLinks = options.followLinks;
  run.interactive = interactive;
  run.stop = signals.Token();
  run.index = discs.index ? &*discs.index : nullptr;
  const int status = BurnPlannedDiscs(options.burn, run, plan, *survey.tree, std::cin, out, err);
  if (SignalStop::Caught() != 0) return Signalled(err);
  return status;
}

int RunDrives(const Options& options, std::ostream& out, std::ostream& err) {
  return ListDrivesCommand(options.burn, out, err);
}

}  // namespace discsplit::cli
