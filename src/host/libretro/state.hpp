// A save state. The machine is deterministic from power-on and its inputs,
// so a state is what decides the run up to a frame: the settings it was
// started with, the keys applied and when, and how many frames it had
// shown; loading it runs the machine again from power-on to that frame.
//
// The bytes: a magic line, the format, the length and a checksum of what
// follows, then that, then zeros up to the size the core announces. Every
// number is little-endian whatever the processor, so a state moves between
// systems; it is refused whole when it comes from another build of the
// game (which may play differently), is cut short or has been altered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host::libretro {

struct KeyChange {
  uint64_t time = 0;  // ns of machine time, when the machine saw it
  uint8_t code = 0;   // the PC-9801 key
  bool held = false;
  bool operator==(const KeyChange&) const = default;
};

struct SavedRun {
  std::string build;               // the game's version that made it
  std::vector<std::string> words;  // the run's options, as a command line gives them
  uint64_t frames = 0;             // frames handed to the frontend since power-on
  // A replay of content: the keys are the content's, which must be the
  // same file (by its hash) when the state is loaded.
  bool replay = false;
  uint64_t content_hash = 0;
  std::vector<KeyChange> keys;  // live play: every change, in time order
  bool operator==(const SavedRun&) const = default;
};

// What the core announces as its state size: room for tens of thousands
// of key changes, hours of play.
constexpr size_t kStateBytes = 256 * 1024;

// The most frames a state may claim: loading one runs the machine through
// all of them, so a state made up to claim more is refused rather than
// keep the frontend waiting (ten hours of play, about 10 s to load here).
constexpr uint64_t kMostFrames = 10ull * 3600 * 56;

// Writes `run` into `out` (`size` bytes, all of them written); false when
// it does not fit.
bool encode_state(const SavedRun& run, uint8_t* out, size_t size);
// The run a state holds, or nothing with `why` saying what is wrong.
std::optional<SavedRun> decode_state(const uint8_t* in, size_t size, std::string& why);

// A 64-bit FNV-1a hash, for the checksum and the content's identity.
uint64_t fnv1a(const uint8_t* data, size_t size);

}  // namespace host::libretro
