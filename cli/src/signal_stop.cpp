/*
 * Turns SIGINT and SIGTERM into a stop request: the handler only stores the signal number, a
 * watcher thread polls for it and requests the stop, and the destructor joins that thread before
 * putting the earlier handlers back.
 */
#include <chrono>
#include <csignal>
#include <ostream>

#include "cli_text.h"
#include "commands.h"
#include "discsplit/cli/cli.h"

namespace discsplit::cli {
namespace {

volatile std::sig_atomic_t caught = 0;

void Note(int signal) {
  caught = signal;
  // Back to the default action, so a second signal ends a program that is slow to stop.
  std::signal(signal, SIG_DFL);
}

}  // namespace

SignalStop::SignalStop()
    : beforeInt_(std::signal(SIGINT, Note)),
      beforeTerm_(std::signal(SIGTERM, Note)),
      // A handler may do next to nothing: this thread turns what it noted into a stop.
      watcher_([this](const std::stop_token& own) {
        while (!own.stop_requested()) {
          if (caught != 0) {
            stop_.request_stop();
            return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }) {}

SignalStop::~SignalStop() {
  watcher_.request_stop();
  watcher_.join();
  std::signal(SIGINT, beforeInt_);
  std::signal(SIGTERM, beforeTerm_);
}

int SignalStop::Caught() { return caught; }

int Signalled(std::ostream& err) {
  err << ProgramName << ": " << Text("已取消") << '\n';
  return ExitSignalled(SignalStop::Caught());
}

}  // namespace discsplit::cli
