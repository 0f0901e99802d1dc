#include "host/libretro/session.hpp"

#include <algorithm>
#include <variant>

#include "host/render/lit_screen.hpp"
#include "host/run/outcome.hpp"
#include "host/run/session.hpp"

#ifndef PORUTANGA_VERSION
#define PORUTANGA_VERSION "unknown"
#endif

namespace host::libretro {

const char* build_version() { return PORUTANGA_VERSION; }

Result<std::unique_ptr<Session>> Session::open(pc98::ProgramEntry entry, Start start) {
  Result<Options> parsed = parse_options(start.words);
  if (!parsed) return parsed.error();
  Options options = *std::move(parsed);
  if (start.content) {
    // A frontend has no folder for the dumps; but the machine is asked at
    // their times as it is in the headless runner, so that the replay
    // leaves the same trace. They become presses of no key.
    CommandList asked;
    for (ScenarioCommand command : start.content->commands) {
      if (command.at_exit && is_dump(command.op)) continue;
      if (is_dump(command.op)) {
        command.op = ScenarioCommand::Op::Press;
        command.keys.clear();
        command.file.clear();
      }
      asked.push_back(command);
    }
    start.content->commands = std::move(asked);
  }
  options.trace_file = start.trace_file;
  // The frontend is answered now, in the words the run's set-up
  // (session.hpp) would refuse it with when the first frame starts it.
  if (auto can = check_run(options, RunScript{{}, {}, start.content}); !can) return can.error();
  return std::unique_ptr<Session>(new Session(entry, std::move(start), std::move(options)));
}

// The core as a run's host for the set-up every host shares (run_session),
// which takes the script, the content or the keys a restore runs through,
// in memory; what the run says goes to the frontend's log.
class Session::Run final : public RunHost {
 public:
  explicit Run(Session& session) : session_(session) {}

  bool prepare(const Options& /*options*/, RunFiles& files) override {
    if (files.player) session_.player_ = &*files.player;
    session_.files_ = &files;
    return true;
  }
  bool open(const Options& /*options*/, RunFiles& /*files*/, double timer_clock_hz) override {
    session_.clock_hz_ = timer_clock_hz;
    return true;
  }
  pc98::Host& machine_host() override { return session_; }
  void close(const pc98::RunResult& result, pc98::Panel& panel) override {
    session_.result_ = result;
    session_.now_ = panel.now();
    // What the program left on the screen stays there, lit.
    render_frame(lit_screen(panel.screen()), reinterpret_cast<uint8_t*>(session_.picture_.data()),
                 PixelOrder::kXrgbWord);
    ++session_.pictures_;
    session_.sound_.clear();
    session_.synth_.render_until(session_.now_, session_.sound_);
  }
  bool switched_off() const override { return session_.stop_; }
  void say(const std::string& line) override { session_.messages_.push_back(line); }
  // The frontend shows the picture; there is no standard output to print to.
  void ended(const Outcome& /*outcome*/) override {}

 private:
  Session& session_;
};

Session::Session(pc98::ProgramEntry entry, Start start, Options options)
    : entry_(entry),
      start_(std::move(start)),
      options_(std::move(options)),
      picture_(static_cast<size_t>(kFrameWidth) * kFrameHeight, 0xFF000000u) {
  if (start_.content) script_ = *start_.content;
  // Live play: the keys held at the first frame reach the machine at once.
  keys_due_ = !start_.content;
  thread_ = std::thread([this] { machine_thread(); });
}

Session::~Session() {
  stop_ = true;
  handoff_.run_machine();
  thread_.join();
}

void Session::machine_thread() {
  handoff_.wait_for_turn();
  if (!stop_) {
    Run run(*this);
    run_session(options_, RunScript{{}, {}, std::move(script_)}, run, entry_);
    script_.reset();
  }
  player_ = nullptr;
  files_ = nullptr;
  over_ = true;
  handoff_.finish();
}

void Session::run_frame(const HeldKeys& held) {
  if (over_) {
    sound_.clear();
    return;
  }
  wanted_ = held;
  started_ = true;
  handoff_.run_machine();
}

bool Session::restore(const SavedRun& saved) {
  if (started_) return false;
  started_ = true;
  if (saved.frames == 0) return true;
  if (!saved.replay) {
    Scenario keys;
    keys.file_name = "the save state";
    for (const KeyChange& key : saved.keys) {
      ScenarioCommand command;
      command.time = key.time;
      command.op = key.held ? ScenarioCommand::Op::Press : ScenarioCommand::Op::Release;
      command.keys = {key.code};
      keys.commands.push_back(std::move(command));
    }
    script_ = std::move(keys);
    keys_ = saved.keys;
  }
  restoring_ = true;
  restore_frames_ = saved.frames;
  handoff_.run_machine();
  return !over_ && frames_ == saved.frames;
}

std::optional<SavedRun> Session::saved() const {
  if (over_) return std::nullopt;
  SavedRun run;
  run.build = build_version();
  run.words = start_.words;
  run.frames = frames_;
  run.replay = start_.content.has_value();
  run.content_hash = start_.content_hash;
  if (!run.replay) run.keys = keys_;
  return run;
}

// ------------------------------------------------- the machine's thread

uint64_t Session::next_event() { return player_ != nullptr ? player_->next_time() : pc98::kNever; }

void Session::frame(pc98::Panel& panel) {
  frame_due_ = true;
  const bool shown = !restoring_ || frames_ + 1 >= restore_frames_;
  if (!shown) {
    picture_stale_ = true;
    return;
  }
  const pc98::Screen screen = panel.screen();
  if (picture_key_.update(screen) || picture_stale_) {
    render_frame(screen, reinterpret_cast<uint8_t*>(picture_.data()), PixelOrder::kXrgbWord);
    picture_stale_ = false;
    ++pictures_;
  }
}

void Session::beeper(uint64_t time, bool on, uint16_t count) {
  synth_.change(time, on, count, clock_hz_);
}

void Session::end_turn(pc98::Panel& panel) {
  now_ = panel.now();
  sound_.clear();
  if (restoring_ && frames_ < restore_frames_) {
    synth_.skip_until(now_);  // nobody hears the way there
    return;
  }
  synth_.render_until(now_, sound_);
  if (restoring_) {
    restoring_ = false;
    // Restored: live play goes on from the frontend's keys, a replay from
    // its script, which has played up to here.
    if (!start_.content) {
      files_->player.reset();
      player_ = nullptr;
    }
  }
  handoff_.yield();
  keys_due_ = player_ == nullptr;
}

uint64_t Session::apply_keys(pc98::Panel& panel, uint64_t target) {
  const uint64_t now = panel.now();
  if (target <= now) return target;  // no time to put them at: the next ask
  keys_due_ = false;
  const uint64_t at = now + 1;
  bool changed = false;
  for (uint8_t code = 0; code < kKeyCodeLimit; ++code) {
    const bool held = wanted_[code];
    if (panel.controls().key_held(code) == held) continue;
    panel.controls().set_key(code, held);
    keys_.push_back(KeyChange{at, code, held});
    changed = true;
  }
  // An ask that changed nothing returns where it was asked to, as a
  // replay of the keys will.
  return changed ? at : target;
}

uint64_t Session::advance(pc98::Panel& panel, uint64_t target) {
  if (stop_) {
    panel.controls().power_off();
    return target;
  }
  if (frame_due_) {
    frame_due_ = false;
    ++frames_;
    end_turn(panel);
    if (stop_) {
      panel.controls().power_off();
      return target;
    }
  }
  if (player_ != nullptr) {
    return player_->advance(panel, target);
  }
  return keys_due_ ? apply_keys(panel, target) : target;
}

}  // namespace host::libretro
