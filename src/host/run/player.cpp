/*
 * Plays a scenario's commands on the machine in list order. One command is held read ahead in
 * next_, with after_ as the place behind it; next_time() and stop_for() tell the caller how far
 * the machine may go, and run_due() then carries out what has come due. An at-exit command at the
 * front stops run_due(), and run_at_exit() handles those once the program has exited. A failed
 * dump sets failed_ and error_ and switches the machine off, after which run_due() does nothing
 * more.
 */
#include "host/run/player.hpp"

#include <algorithm>

#include "host/common/duration.hpp"
#include "host/run/dumps.hpp"

namespace host {

using Op = ScenarioCommand::Op;

ScenarioPlayer::ScenarioPlayer(Scenario scenario) : scenario_(std::move(scenario)) { read_next(); }

void ScenarioPlayer::read_next() {
  has_next_ = after_.index < scenario_.commands.size();
  if (has_next_) next_ = scenario_.commands.read(after_);
}

uint64_t ScenarioPlayer::next_time() const {
  if (ended_ || !has_next_) return pc98::kNever;
  return next_.at_exit ? pc98::kNever : next_.time;
}

uint64_t ScenarioPlayer::next_end() const {
  // next_time() is asked first because next_ keeps old contents once the list is used up, and an
  // at-exit command has no time of its own.
  return next_time() != pc98::kNever && next_.op == ScenarioCommand::Op::End ? next_.time
                                                                             : pc98::kNever;
}

bool ScenarioPlayer::dump(const pc98::Panel& panel, const ScenarioCommand& command) {
  auto written = write_dump(panel.screen(), command.op, command.file);
  if (written) return true;
  error_ =
      scenario_.file_name + ":" + std::to_string(command.line) + ": " + written.error().message;
  return false;
}

bool ScenarioPlayer::run_due(pc98::Panel& panel, uint64_t time) {
  if (failed_) return false;
  while (!ended_ && has_next_) {
    if (next_.at_exit || next_.time > time) break;
    // Moved out before read_next() overwrites next_; next_time() is thus already right while the
    // command runs.
    const ScenarioCommand command = std::move(next_);
    read_next();
    switch (command.op) {
      case Op::Press:
      case Op::Release:
        for (uint8_t key : command.keys) {
          if (recorder_ != nullptr) {
            // Recorded at `time`, when the machine sees the key, not at command.time: a press due
            // at 0 but run at 5 is recorded at 5.
            recorder_->set_key(panel, key, command.op == Op::Press, time);
          } else {
            panel.controls().set_key(key, command.op == Op::Press);
          }
        }
        break;
      case Op::End:
        // Ends the loop, so commands behind the end stay unrun even when due at the same time; the
        // result is still true, as this is no failure.
        ended_ = true;
        panel.controls().power_off();
        break;
      default:
        if (!dump(panel, command)) {
          failed_ = true;
          panel.controls().power_off();
          return false;
        }
        break;
    }
  }
  return true;
}

uint64_t ScenarioPlayer::advance(pc98::Panel& panel, uint64_t target, uint64_t limit) {
  const uint64_t now = panel.now();
  // Commands the machine ran past (it may first ask after time 0) take
  // effect now, before time moves on.
  if (!run_due(panel, now)) return target;
  const uint64_t reached = stop_for(now, target, limit);
  run_due(panel, reached);
  return reached;
}

uint64_t ScenarioPlayer::stop_for(uint64_t now, uint64_t target, uint64_t limit) const {
  const uint64_t reached = std::min({target, next_time(), limit});
  // Machine time has to move on even when a command or the limit lies at or before `now`. With now
  // 100 and target 500, a command at 300 gives 300, while a limit of 100 gives 101.
  return reached > now ? reached : std::min(target, now + 1);
}

bool ScenarioPlayer::run_at_exit(const pc98::Panel& panel) {
  // Goes through the whole list rather than from after_, so timed commands left over in front do
  // not matter; the first dump that fails ends it.
  for (const ScenarioCommand& command : scenario_.commands) {
    if (command.at_exit && !dump(panel, command)) return false;
  }
  return true;
}

std::vector<std::string> ScenarioPlayer::unreached(uint64_t run_end, bool exited) const {
  std::vector<std::string> messages;
  auto note = [&](const ScenarioCommand& command) {
    // A key or an end that the run never reached changes nothing anyone
    // looks at; a missing dump file would puzzle.
    if (command.op == Op::Press || command.op == Op::Release || command.op == Op::End) return;
    if (command.at_exit) {
      if (!exited) {
        messages.push_back(scenario_.file_name + ":" + std::to_string(command.line) + ": " +
                           op_name(command.op) + " at exit not reached: the program did not exit");
      }
      return;
    }
    messages.push_back(scenario_.file_name + ":" + std::to_string(command.line) + ": " +
                       op_name(command.op) + " at " + format_duration(command.time) +
                       " not reached: the run ended at " + format_duration(run_end));
  };
  // next_ has already been read out of the list, so the loop below, starting at after_, would miss
  // it.
  if (has_next_) note(next_);
  // read() moves `place` on, hence no step in the loop header; working on a copy leaves the player
  // where it stands.
  for (CommandList::Place place = after_; place.index < scenario_.commands.size();) {
    note(scenario_.commands.read(place));
  }
  return messages;
}

std::vector<std::string> ScenarioPlayer::unsupported() const {
  std::vector<std::string> messages;
  if (png_available()) return messages;
  // Gathers a line for each png command, at-exit ones included, where run_due() would stop at the
  // first.
  for (const ScenarioCommand& command : scenario_.commands) {
    if (command.op == Op::Png) {
      messages.push_back(scenario_.file_name + ":" + std::to_string(command.line) +
                         ": png: screenshots are not available in this build");
    }
  }
  return messages;
}

}  // namespace host
