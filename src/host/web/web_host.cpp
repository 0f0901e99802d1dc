#include "host/web/web_host.hpp"

#include <algorithm>
#include <cmath>

#include "host/common/keys.hpp"
#include "host/common/text_decode.hpp"
#include "host/render/lit_panel.hpp"
#include "host/render/screen_looks.hpp"

namespace host::web {

namespace {

constexpr double kNanosPerMs = 1e6;

// The page's clock in the pacer's ns and back.
uint64_t to_ns(double ms) { return static_cast<uint64_t>(std::llround(ms * kNanosPerMs)); }
double to_ms(uint64_t ns) { return static_cast<double>(ns) / kNanosPerMs; }
// Faster than real time, pictures come far more often than anyone sees
// them: one every this many wall-clock ms is plenty.
constexpr double kFastPictureMs = 16.0;

}  // namespace

WebHost::WebHost(Page& page, ScenarioPlayer* player, Pace pace)
    : page_(page),
      player_(player),
      pace_(pace),
      pacer_(pace.speed, [&page] { return to_ns(page.now_ms()); }),
      frame_(kFrameBytes),
      four_by_three_(1, true),
      synth_(kAudioRate) {
  shaped_.resize(static_cast<size_t>(four_by_three_.width()) *
                 static_cast<size_t>(four_by_three_.height()) * kFrameBytesPerPixel);
}

// ------------------------------------------------------------------ time

void WebHost::give_turn(double ms) {
  page_.wait(std::max(0.0, ms));
  last_turn_ = page_.now_ms();
}

uint64_t WebHost::next_event() { return player_ != nullptr ? player_->next_time() : pc98::kNever; }

uint64_t WebHost::advance(pc98::Panel& panel, uint64_t target) {
  const uint64_t now = panel.now();
  if (!started_) {
    const double wall_ms = page_.now_ms();
    pacer_.anchor(now, to_ns(wall_ms));
    last_turn_ = wall_ms;
    started_ = true;
  }
  if (stopped_ || script_failed() || timed_out_) {
    panel.power_off();
    return target;
  }
  return player_ != nullptr ? replay_advance(panel, now, target) : live_advance(panel, now, target);
}

uint64_t WebHost::live_advance(pc98::Panel& panel, uint64_t now, uint64_t target) {
  for (;;) {
    const bool input = apply_input(panel, true);
    const double wall_ms = page_.now_ms();
    const uint64_t wall = to_ns(wall_ms);
    if (input) {
      // Acted on at the machine time the wall clock has reached.
      const uint64_t reached = pacer_.input_time(now, target, wall);
      feed_sound(reached);
      return reached;
    }
    if (pacer_.due(target, wall)) {
      if (wall_ms - last_turn_ >= kLongestBusyMs) {
        give_turn(0.0);
        continue;
      }
      feed_sound(target);
      return target;
    }
    give_turn(to_ms(pacer_.left_until(target, wall)));
  }
}

// The same times as the headless runner returns, so that the scenario's
// keys reach the machine exactly where they reach it there: the pace only
// decides how long each step takes on the wall clock.
uint64_t WebHost::replay_advance(pc98::Panel& panel, uint64_t now, uint64_t target) {
  if (!run_script(panel, now)) return target;
  if (player_->ended()) return target;  // switched off: the time no longer matters
  uint64_t reached = std::min({target, player_->next_time(), pace_.max_time});
  if (reached <= now) reached = std::min(target, now + 1);
  for (;;) {
    if (apply_input(panel, false)) return reached;  // only Stop counts here
    const double wall_ms = page_.now_ms();
    const bool busy = wall_ms - last_turn_ >= kLongestBusyMs;
    if (fast()) {
      if (!busy) break;
      give_turn(0.0);
      continue;
    }
    const uint64_t wall = to_ns(wall_ms);
    if (pacer_.due(reached, wall)) {
      if (!busy) break;
      give_turn(0.0);
      continue;
    }
    give_turn(to_ms(pacer_.left_until(reached, wall)));
  }
  feed_sound(reached);
  if (!run_script(panel, reached)) return reached;
  if (reached >= pace_.max_time && !player_->ended()) {
    timed_out_ = true;
    panel.power_off();
  }
  return reached;
}

bool WebHost::apply_input(pc98::Panel& panel, bool keys_count) {
  input_.clear();
  page_.take_input(input_);
  bool acted = false;
  for (const Input& input : input_) {
    switch (input.kind) {
      case Input::Kind::Key:
        if (!keys_count || input.code >= kKeyCodeLimit) break;
        panel.set_key(input.code, input.held);
        acted = true;
        break;
      case Input::Kind::ReleaseAll:
        if (!keys_count) break;
        panel.release_all_keys();
        acted = true;
        break;
      case Input::Kind::Stop:
        stopped_ = true;
        panel.power_off();
        acted = true;
        break;
    }
  }
  return acted;
}

bool WebHost::run_script(pc98::Panel& panel, uint64_t time) {
  return player_->run_due(panel, time);
}

// --------------------------------------------------------------- picture

void WebHost::frame(pc98::Panel& panel) {
  const bool shape = page_.four_by_three();
  const bool changed = key_.update(panel);
  if (!changed && !picture_pending_ && drawn_ && shape == drawn_four_by_three_) return;
  if (!pacer_.real_pace() && drawn_ && page_.now_ms() - last_present_ < kFastPictureMs) {
    picture_pending_ = true;
    return;
  }
  draw(panel);
}

void WebHost::draw(const pc98::Panel& panel) {
  const bool shape = page_.four_by_three();
  render_frame(panel, frame_.data());
  if (shape) {
    four_by_three_.scale(frame_.data(), shaped_.data(),
                         four_by_three_.width() * kFrameBytesPerPixel);
    page_.present(shaped_.data(), four_by_three_.width(), four_by_three_.height());
  } else {
    page_.present(frame_.data(), kFrameWidth, kFrameHeight);
  }
  if (shows_idle_prompt(panel) != disguised_) {
    disguised_ = !disguised_;
    page_.disguise(disguised_, kNeutralTitle);
  }
  if (page_.text_wanted()) {
    std::string rows;
    for (const std::string& row : decode_screen(panel.text_chars())) rows += row + '\n';
    page_.show_text(rows);
  }
  drawn_ = true;
  drawn_four_by_three_ = shape;
  picture_pending_ = false;
  last_present_ = page_.now_ms();
}

void WebHost::finish(pc98::Panel& panel) {
  feed_sound(panel.now());
  draw(LitPanel(panel));
}

// ----------------------------------------------------------------- sound

void WebHost::beeper(uint64_t time, bool on, uint16_t count) {
  synth_.change(time, on, count, clock_hz_);
}

void WebHost::feed_sound(uint64_t machine_time) {
  samples_.clear();
  // Rendered even when nobody listens, so that the wave runs on in time
  // and the first note after unmuting comes in its place.
  synth_.render_until(machine_time, samples_);
  if (samples_.empty() || !pacer_.real_pace() || !page_.sound_wanted()) return;
  page_.play(samples_.data(), samples_.size());
}

}  // namespace host::web
