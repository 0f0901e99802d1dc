#include "host/run/outcome.hpp"

#include "host/common/duration.hpp"
#include "host/common/text_decode.hpp"
#include "host/run/status.hpp"

namespace host {

Outcome end_of_run(const pc98::RunResult& result, const pc98::Panel& panel, const RunEnd& end) {
  using End = pc98::RunResult::End;
  ScenarioPlayer* player = end.player;
  const bool exited = result.end == End::Exit;
  const bool failed = player != nullptr && player->failed();
  Outcome outcome;
  if (failed) {
    outcome.how = Outcome::How::Refused;
    outcome.status = kStatusUsage;
    outcome.messages.push_back(player->error());
  } else if (result.end == End::Fault) {
    outcome.how = Outcome::How::Fault;
    outcome.status = kStatusFault;
    outcome.messages.push_back("machine fault: " + result.fault);
  } else if (exited) {
    outcome.how = Outcome::How::Exit;
    outcome.status = result.status;
    if (player != nullptr && !player->run_at_exit(panel)) {
      outcome.how = Outcome::How::Refused;
      outcome.status = kStatusUsage;
      outcome.messages.push_back(player->error());
    }
  } else if (end.timed_out) {
    outcome.how = Outcome::How::Timeout;
    outcome.status = kStatusTimeout;
    outcome.messages.push_back("--max-time " + format_duration(end.max_time) +
                               " passed before the program exited");
  } else {
    outcome.how = end.switched_off ? Outcome::How::Stopped : Outcome::How::Ended;
  }
  if (player != nullptr && !failed && !end.switched_off) {
    for (std::string& message : player->unreached(panel.now(), exited)) {
      outcome.messages.push_back(std::move(message));
      // A dump asked for and never written is not a success.
      if (outcome.status == 0) outcome.status = kStatusUsage;
    }
  }
  // What stays on the screen, as DOS would leave it; not after a fault or a
  // script that could not be carried out, whose messages matter more, nor
  // when the person switched off in the middle.
  if (result.end != End::Fault && !failed && (exited || !end.switched_off)) {
    outcome.screen = screen_rows_text(panel.screen().chars);
  }
  return outcome;
}

const char* how_name(Outcome::How how) {
  switch (how) {
    case Outcome::How::Exit:
      return "exit";
    case Outcome::How::Fault:
      return "fault";
    case Outcome::How::Refused:
      return "refused";
    case Outcome::How::Timeout:
      return "timeout";
    case Outcome::How::Stopped:
      return "stopped";
    case Outcome::How::Ended:
      return "ended";
  }
  return "ended";
}

}  // namespace host
