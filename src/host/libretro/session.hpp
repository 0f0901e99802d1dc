// One run of the game inside a libretro frontend: the machine on a thread
// of its own, taking turns with the frontend (handoff.hpp), one frame of
// machine time each turn.
//
// A turn ends at the first time the machine asks its host after a retrace,
// with the picture of that retrace and the sound up to there. The keys the
// frontend holds for the next frame reach the machine 1 ns later, at the
// time the host returns from that ask, so the run is a pure function of
// its settings and the keys of each frame: a headless replay of its key
// log (recording.hpp's rule) meets the program at the same points, and so
// does a run restored from a save state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/synth.hpp"
#include "host/cli/options.hpp"
#include "host/common/result.hpp"
#include "host/libretro/handoff.hpp"
#include "host/libretro/input.hpp"
#include "host/libretro/state.hpp"
#include "host/render/render.hpp"
#include "host/run/player.hpp"
#include "host/run/run_files.hpp"
#include "host/run/scenario.hpp"
#include "machine/host.hpp"

namespace host::libretro {

// What a run starts from.
struct Start {
  // The run's options as a command line gives them ("--timer-clock",
  // "2.4576", "-S", ...): they decide the run, and a state keeps them.
  std::vector<std::string> words;
  // A recording or scenario loaded as content, replayed as --script does
  // (without writing its dumps: a frontend has no folder for them). The
  // keys are then the script's, and the frontend's are not looked at.
  std::optional<Scenario> content;
  uint64_t content_hash = 0;
  // --trace for the run (tests compare it with the headless runner's).
  std::string trace_file;
};

class Session final : private pc98::Host {
 public:
  // A run ready to start: nothing runs until the first frame (or a
  // restore), or why not: the options do not parse, or the run's set-up
  // would refuse them, the content or the trace (run_session's checks).
  static Result<std::unique_ptr<Session>> open(pc98::ProgramEntry entry, Start start);
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // One turn: the machine runs one frame with `held` held (for live play).
  void run_frame(const HeldKeys& held);
  // Runs the machine, without showing anything, to where `saved` was made;
  // only on a run that has not started. False when it never got there.
  bool restore(const SavedRun& saved);

  // 640 x 400 XRGB8888 words of the last frame.
  const uint32_t* picture() const { return picture_.data(); }
  // Counts the pictures drawn: the same count, the same picture.
  uint64_t picture_count() const { return pictures_; }
  // The mono samples of the last frame, at kAudioRate.
  const std::vector<int16_t>& sound() const { return sound_; }
  // The program exited or the content's replay ended.
  bool over() const { return over_; }
  uint64_t frames() const { return frames_; }
  uint64_t machine_time() const { return now_; }
  // What decides the run up to now; nothing once it is over.
  std::optional<SavedRun> saved() const;
  // How the run ended, in the executable's words (outcome.hpp).
  const pc98::RunResult& result() const { return result_; }
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  Session(pc98::ProgramEntry entry, Start start, Options options);
  void machine_thread();
  uint64_t next_event() override;
  uint64_t advance(pc98::Panel& panel, uint64_t target) override;
  void frame(pc98::Panel& panel) override;
  void beeper(uint64_t time, bool on, uint16_t count) override;
  void end_turn(pc98::Panel& panel);
  uint64_t apply_keys(pc98::Panel& panel, uint64_t target);

  pc98::ProgramEntry entry_;
  Start start_;
  Options options_;
  Handoff handoff_;
  std::thread thread_;
  bool started_ = false;
  bool stop_ = false;

  // The machine's side; the frontend reads them only between turns.
  class Run;
  // The content, or the keys a restore runs through, until the run takes
  // it; then the run's player, null in live play.
  std::optional<Scenario> script_;
  ScenarioPlayer* player_ = nullptr;
  RunFiles* files_ = nullptr;
  uint64_t restore_frames_ = 0;  // frames the restore runs through
  bool restoring_ = false;
  bool frame_due_ = false;  // a retrace since the last turn ended
  bool keys_due_ = false;   // the frontend's keys are to reach the machine
  HeldKeys wanted_;         // what the frontend holds
  std::vector<KeyChange> keys_;
  uint64_t frames_ = 0;
  uint64_t now_ = 0;
  bool over_ = false;
  pc98::RunResult result_;
  std::vector<std::string> messages_;

  PictureKey picture_key_;
  bool picture_stale_ = true;
  std::vector<uint32_t> picture_;
  uint64_t pictures_ = 0;
  double clock_hz_ = 0.0;
  BeeperSynth synth_;
  std::vector<int16_t> sound_;
};

// The build's version, which a state must have been made by.
const char* build_version();

}  // namespace host::libretro
