#include "host/run/live_host.hpp"

#include <algorithm>
#include <utility>

#include "host/run/blink_flip.hpp"

namespace host {

LiveHost::LiveHost(Pace pace, Pacer::Clock clock, ScenarioPlayer* player, Recorder* recorder)
    : pace_(pace), pacer_(pace.speed, std::move(clock)), player_(player), recorder_(recorder) {
  released_at_.fill(pc98::kNever);
}

uint64_t LiveHost::next_event() {
  return player_ != nullptr ? std::min(player_->next_time(), pace_.limit) : pc98::kNever;
}

uint64_t LiveHost::advance(pc98::Panel& panel, uint64_t target) {
  if (timed_out_ || (player_ != nullptr && player_->failed())) {
    panel.controls().power_off();
    return target;
  }
  const uint64_t now = panel.now();
  pacer_.start(now);
  // Commands the machine ran past take effect now, before time moves on.
  if (!run_script(panel, now)) return target;
  if (player_ != nullptr) target = player_->stop_for(now, target, pace_.limit);

  for (;;) {
    switch (attend(panel)) {
      case Turn::Off: {
        // Switched off where the clock stands.
        const uint64_t off = flat_out() ? target : pacer_.input_time(now, target, pacer_.now());
        panel.controls().power_off();
        return off;
      }
      case Turn::Resumed:
        pacer_.anchor(panel.now(), pacer_.now());
        break;
      case Turn::Go:
        break;
    }
    const uint64_t wall = pacer_.now();
    // What fell due runs first, in one go; input that woke the host is
    // taken after it, at the time it came.
    if (flat_out() || pacer_.due(target, wall)) return finish(panel, target, wall);
    const uint64_t reached = pacer_.input_time(now, target, wall);
    if (take_input(panel, reached, wall)) {
      wakes_.input(reached);
      return finish(panel, reached, wall);
    }
    // Asleep until the next thing to see or hear, or input; what falls due
    // meanwhile then runs in one go.
    const uint64_t clock = pacer_.machine_at(wall);
    const uint64_t next_command = player_ != nullptr ? player_->next_time() : pc98::kNever;
    const uint64_t end =
        player_ != nullptr ? std::min(player_->next_end(), pace_.limit) : pc98::kNever;
    const uint64_t until = wakes_.until(now, std::clamp(clock, now, target), target,
                                        sound_by(target), next_command, end);
    pacer_.plan(until);
    // Nothing happens in the machine before `target`, and input read later
    // acts later than the sound that plays meanwhile.
    hand_sound(target, clock, wall);
    wait(pacer_.deadline_for(until), wall);
  }
}

uint64_t LiveHost::sound_by(uint64_t horizon) const {
  if (!sounding()) return pc98::kNever;
  const uint64_t wall = sound_needed_by(horizon);
  return wall != pc98::kNever ? pacer_.machine_at(wall) : horizon + WakePlan::kSoundingLate;
}

uint64_t LiveHost::finish(pc98::Panel& panel, uint64_t reached, uint64_t wall) {
  if (holding_) release_read_taps(panel, reached);
  hand_sound(reached, flat_out() ? pc98::kNever : pacer_.machine_at(wall), wall);
  if (!run_script(panel, reached)) return reached;
  if (player_ != nullptr && reached >= pace_.limit && !player_->ended()) {
    timed_out_ = true;
    panel.controls().power_off();
  }
  return reached;
}

void LiveHost::frame(pc98::Panel& panel) {
  const uint64_t time = panel.now();
  const pc98::Screen screen = panel.screen();
  // A picture replaced before it could be seen is not shown, unless the
  // graphics scrolled in it: a kept picture moves with every scroll.
  if (!flat_out() && screen.scrolls.count == 0 &&
      wakes_.superseded(time, pacer_.machine_at(pacer_.now()))) {
    wakes_.unseen_frame(time, screen.frames);
    unseen(panel);
    return;
  }
  wakes_.frame(time, screen.frames, show(panel), next_blink_flip(screen));
}

bool LiveHost::run_script(pc98::Panel& panel, uint64_t time) {
  return player_ == nullptr || player_->run_due(panel, time);
}

// The program only polls: a key pressed and released between two of its
// reads of the key's group would never be seen. Held until the program has
// read the group once, the tap reaches it, and the recording has the
// release where the machine saw it, so that a replay stays exact.
void LiveHost::set_key(pc98::Panel& panel, uint8_t code, bool held, uint64_t at) {
  if (pace_.taps == Taps::kHold && code < kKeyCodeLimit) {
    const uint64_t reads = panel.controls().key_reads(code >> 3);
    if (held) {
      released_at_[code] = pc98::kNever;
      reads_at_press_[code] = reads;
    } else if (panel.controls().key_held(code) && reads == reads_at_press_[code]) {
      released_at_[code] = at;
      holding_ = true;
      return;
    }
  }
  apply_key(panel, code, held, at);
}

void LiveHost::release_read_taps(pc98::Panel& panel, uint64_t at) {
  holding_ = false;
  for (uint8_t code = 0; code < kKeyCodeLimit; ++code) {
    if (released_at_[code] == pc98::kNever) continue;
    if (panel.controls().key_reads(code >> 3) == reads_at_press_[code] &&
        at < released_at_[code] + kLongestTapHold) {
      holding_ = true;
      continue;
    }
    released_at_[code] = pc98::kNever;
    apply_key(panel, code, false, at);
    wakes_.input(at);
  }
}

void LiveHost::apply_key(pc98::Panel& panel, uint8_t code, bool held, uint64_t at) {
  if (recorder_ != nullptr) {
    recorder_->set_key(panel, code, held, at);
  } else {
    panel.controls().set_key(code, held);
  }
}

void LiveHost::release_all_keys(pc98::Panel& panel, uint64_t at) {
  released_at_.fill(pc98::kNever);
  holding_ = false;
  if (recorder_ != nullptr) {
    recorder_->release_all_keys(panel, at);
  } else {
    panel.controls().release_all_keys();
  }
}

}  // namespace host
