#include "host/web/web_host.hpp"

#include <algorithm>
#include <cmath>

#include "host/common/keys.hpp"
#include "host/common/text_decode.hpp"
#include "host/render/lit_screen.hpp"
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

WebHost::WebHost(Page& page, ScenarioPlayer* player, Pace pace, Recorder* recorder)
    : LiveHost(
          pace, [&page] { return to_ns(page.now_ms()); }, player, recorder),
      page_(page),
      last_turn_(page.now_ms()),
      live_(PixelOrder::kRgbaBytes),
      four_by_three_(1, true),
      unscaled_(1, false),
      synth_(kAudioRate) {
  shaped_.resize(static_cast<size_t>(four_by_three_.width()) *
                 static_cast<size_t>(four_by_three_.height()) * kFrameBytesPerPixel);
}

// ------------------------------------------------------------------ time

void WebHost::give_turn(double ms) {
  page_.wait(std::max(0.0, ms));
  last_turn_ = page_.now_ms();
}

LiveHost::Turn WebHost::attend(pc98::Panel& /*panel*/) {
  if (!stopped_) page_.take_input(input_);
  for (const Input& input : input_) {
    if (input.kind == Input::Kind::Stop) stopped_ = true;
  }
  // A replay's keys are the script's alone.
  if (player() != nullptr) input_.clear();
  if (stopped_) return Turn::Off;
  // The machine has run this long without a wait: the browser's turn.
  if (page_.now_ms() - last_turn_ >= kLongestBusyMs) give_turn(0.0);
  return Turn::Go;
}

void WebHost::wait(uint64_t until, uint64_t wall) {
  give_turn(until > wall ? to_ms(until - wall) : 0.0);
}

bool WebHost::take_input(pc98::Panel& panel, uint64_t at, uint64_t /*wall*/) {
  bool acted = false;
  for (const Input& input : input_) {
    switch (input.kind) {
      case Input::Kind::Key:
        if (input.code >= kKeyCodeLimit) break;
        set_key(panel, input.code, input.held, at);
        acted = true;
        break;
      case Input::Kind::ReleaseAll:
        release_all_keys(panel, at);
        acted = true;
        break;
      case Input::Kind::Stop:
        break;
    }
  }
  input_.clear();
  return acted;
}

// --------------------------------------------------------------- picture

// Brings the kept picture, and the 4:3 copy while it is shown, up to date
// with the screen; what changed since the last draw is kept for it.
bool WebHost::follow(const pc98::Screen& screen) {
  if (!live_.update(screen)) return false;
  if (!page_.four_by_three()) shaped_current_ = false;
  if (shaped_current_) {
    live_.scale_changes(four_by_three_, shaped_.data(),
                        four_by_three_.width() * kFrameBytesPerPixel, shaped_changed_);
  }
  live_.changed_areas(unscaled_, changed_);
  return true;
}

bool WebHost::show(pc98::Panel& panel) {
  const bool shape = page_.four_by_three();
  // Whether to show is the screen's whole state, hidden text included, as
  // a page that follows the text screen wants it; what is drawn is only
  // what shows.
  const pc98::Screen screen = panel.screen();
  const bool changed = key_.update(screen);
  follow(screen);
  if (!changed && !picture_pending_ && drawn_ && shape == drawn_four_by_three_) return false;
  if (!pacer().real_pace() && drawn_ && page_.now_ms() - last_present_ < kFastPictureMs) {
    picture_pending_ = true;
    return changed;
  }
  draw(screen);
  return changed;
}

void WebHost::unseen(pc98::Panel& panel) {
  const pc98::Screen screen = panel.screen();
  if (key_.update(screen)) picture_pending_ = true;
  live_.unseen(screen);
}

void WebHost::draw(const pc98::Screen& screen) {
  const bool shape = page_.four_by_three();
  // The whole picture when the page has none of this shape yet.
  bool whole = !drawn_ || shape != drawn_four_by_three_;
  if (shape) {
    const int width = four_by_three_.width();
    if (!shaped_current_) {
      four_by_three_.scale(live_.frame(), shaped_.data(), width * kFrameBytesPerPixel);
      shaped_current_ = true;
      whole = true;
    }
    if (whole) shaped_changed_.assign(1, Area{0, 0, width, four_by_three_.height()});
    page_.present(shaped_.data(), width, four_by_three_.height(), shaped_changed_);
  } else {
    if (whole) changed_.assign(1, Area{0, 0, kFrameWidth, kFrameHeight});
    page_.present(live_.frame(), kFrameWidth, kFrameHeight, changed_);
  }
  changed_.clear();
  shaped_changed_.clear();
  if (shows_idle_prompt(screen) != disguised_) {
    disguised_ = !disguised_;
    page_.disguise(disguised_, kNeutralTitle);
  }
  if (page_.text_wanted()) {
    std::string rows;
    for (const std::string& row : decode_screen(screen.chars)) rows += row + '\n';
    page_.show_text(rows);
  }
  drawn_ = true;
  drawn_four_by_three_ = shape;
  picture_pending_ = false;
  last_present_ = page_.now_ms();
}

void WebHost::finish(pc98::Panel& panel) {
  feed_sound(panel.now());
  const pc98::Screen lit = lit_screen(panel.screen());
  follow(lit);
  draw(lit);
}

// ----------------------------------------------------------------- sound

void WebHost::beeper(uint64_t time, bool on, uint16_t count) {
  synth_.change(time, on, count, clock_hz_);
}

void WebHost::hand_sound(uint64_t horizon, uint64_t clock, uint64_t /*wall*/) {
  feed_sound(std::min(horizon, clock));
}

// The page's sound runs dry and starts again only once a lead has built
// up (web/sample-queue.js): while it can be heard, silence too is handed
// over on time, so that a note comes in its place.
bool WebHost::sounding() const { return pacer().real_pace() && page_.sound_wanted(); }

void WebHost::feed_sound(uint64_t machine_time) {
  samples_.clear();
  // Rendered even when nobody listens, so that the wave runs on in time
  // and the first note after unmuting comes in its place.
  synth_.render_until(machine_time, samples_);
  if (samples_.empty() || !pacer().real_pace() || !page_.sound_wanted()) return;
  page_.play(samples_.data(), samples_.size());
}

}  // namespace host::web
