// Soak run: seeded random key mashing on the virtual clock, for a long stretch
// of machine time, checking at every frame what must always hold on screen.
//
//   porutanga_soak [--minutes M] [--seed S]
//
// When the program ends (ESC on the title screen, XFER behind the prompt) a
// fresh machine is powered on and the mashing goes on until M minutes of
// machine time have passed in all. Exit status 0 when every check held.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>
#include <string>

#include "game/game.hpp"
#include "machine/host.hpp"

namespace {

constexpr uint8_t kKeys[] = {
    0x1C,  // RETURN
    0x34,  // SPACE
    0x34,  // SPACE again: it is the key that matters most in play
    0x3C,  // cursor right (fire)
    0x00,  // ESC
    0x35,  // XFER
    0x3A,  // cursor up, a neighbour of fire in its group
    0x33,  // _, a neighbour of SPACE
    0x1D,  // A, a neighbour of RETURN
    0x74,  // CTRL
    0x12,  // E
};
constexpr uint8_t kShipRowByte = 0x02;  // JIS 2228h (※) less 20h, left cell
constexpr uint8_t kShipCellByte = 0x28;

struct Failure {
  std::string what;
};

class Masher : public pc98::Host {
 public:
  Masher(uint64_t seed, uint64_t start) : rng_(seed), offset_(start) { schedule(0); }

  uint64_t next_event() override { return next_; }

  uint64_t advance(pc98::Panel& panel, uint64_t target) override {
    if (target < next_) return target;
    const uint64_t at = next_;
    uint8_t code = kKeys[pick(sizeof kKeys)];
    bool held = !panel.controls().key_held(code);
    // XFER ends the program behind the prompt; let it through only now and
    // then, so that most of the time is spent playing.
    if (code == 0x35 && held && pick(20) != 0) held = false;
    panel.controls().set_key(code, held);
    schedule(at);
    return at;
  }

  void frame(pc98::Panel& panel) override {
    ++frames_;
    check(panel);
  }

  uint64_t frames() const { return frames_; }
  uint64_t keys() const { return keys_; }

 private:
  size_t pick(size_t n) { return static_cast<size_t>(rng_() % n); }

  void schedule(uint64_t from) {
    // Gaps from a frame to over a second, most of them short.
    uint64_t gap_ms = 5 + pick(10) * pick(10) * 12;
    next_ = from + gap_ms * pc98::kNanosPerMilli;
    ++keys_;
  }

  std::string row(const pc98::Panel& panel, int r) {
    std::string out;
    const uint8_t* chars = panel.screen().chars;
    for (int c = 0; c < pc98::kTextColumns; ++c) {
      uint8_t b0 = chars[2 * (80 * r + c)];
      uint8_t b1 = chars[2 * (80 * r + c) + 1];
      out.push_back(b1 == 0 && b0 >= 0x20 && b0 < 0x7F ? static_cast<char>(b0) : ' ');
    }
    return out;
  }

  void check(const pc98::Panel& panel) {
    const uint8_t* chars = panel.screen().chars;
    for (int r = 0; r < pc98::kTextRows; ++r) {
      for (int c = 0; c < pc98::kTextColumns; ++c) {
        const uint8_t* cell = chars + 2 * (80 * r + c);
        if (cell[0] == kShipRowByte && cell[1] == kShipCellByte) {
          if (c != 14 || r < 6 || r > 18) {
            fail(panel, "ship at column " + std::to_string(c) + " row " + std::to_string(r));
          }
        }
      }
    }
    std::string status = row(panel, 4);
    if (status.compare(10, 6, "SCORE:") == 0) {
      static const std::regex kStatus(
          R"(SCORE:(-\d{4,}|\d{5,})0    HISCORE:(-\d{4,}|\d{5,})0( .*)?)");
      std::string text = status.substr(10);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      // The game-over text stands on the same row, further right.
      std::string head = text.substr(0, text.find("  ", 28));
      // A frame can fall in the middle of a print; a line still malformed a
      // frame later (a print takes a few milliseconds) is wrong.
      if (std::regex_match(head, kStatus)) {
        bad_status_ = 0;
      } else if (++bad_status_ > 1) {
        fail(panel, "status line \"" + text + "\"");
      }
    } else {
      bad_status_ = 0;
    }
  }

  [[noreturn]] void fail(const pc98::Panel& panel, const std::string& what) {
    char when[64];
    std::snprintf(when, sizeof when, " at %.3f s of machine time (this power-on %.3f s)",
                  static_cast<double>(offset_ + panel.now()) / 1e9,
                  static_cast<double>(panel.now()) / 1e9);
    throw Failure{what + when};
  }

  std::mt19937_64 rng_;
  uint64_t offset_;
  uint64_t next_ = 0;
  uint64_t frames_ = 0;
  uint64_t keys_ = 0;
  int bad_status_ = 0;
};

// Powers off when the run has had its share of machine time.
class Bounded : public Masher {
 public:
  Bounded(uint64_t seed, uint64_t start, uint64_t limit) : Masher(seed, start), limit_(limit) {}
  uint64_t advance(pc98::Panel& panel, uint64_t target) override {
    if (target >= limit_) {
      panel.controls().power_off();
      return limit_;
    }
    return Masher::advance(panel, target);
  }
  uint64_t next_event() override { return std::min(Masher::next_event(), limit_); }

 private:
  uint64_t limit_;
};

}  // namespace

int main(int argc, char** argv) {
  double minutes = 60;
  uint64_t seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--minutes") == 0) {
      minutes = std::atof(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: porutanga_soak [--minutes M] [--seed S]\n");
      return 2;
    }
  }
  const uint64_t total = static_cast<uint64_t>(minutes * 60 * 1e9);
  uint64_t done = 0;
  uint64_t frames = 0;
  uint64_t keys = 0;
  int runs = 0;
  try {
    while (done < total) {
      pc98::Computer computer{pc98::Settings{}};
      Bounded host(seed + static_cast<uint64_t>(runs), done, total - done);
      pc98::RunResult result = computer.run(host, porutanga::program_entry, "");
      ++runs;
      frames += host.frames();
      keys += host.keys();
      if (result.end == pc98::RunResult::End::Fault) {
        std::fprintf(stderr, "soak: machine fault after %.3f s: %s\n",
                     static_cast<double>(done + computer.panel().now()) / 1e9,
                     result.fault.c_str());
        return 1;
      }
      if (result.end == pc98::RunResult::End::Exit && result.status != 0) {
        std::fprintf(stderr, "soak: the program exited with status %d\n", result.status);
        return 1;
      }
      done += std::max<uint64_t>(computer.panel().now(), 1);
    }
  } catch (const Failure& f) {
    std::fprintf(stderr, "soak: %s\n", f.what.c_str());
    return 1;
  }
  std::printf("soak: %.1f min of machine time, %d power-ons, %llu frames checked, %llu keys\n",
              static_cast<double>(done) / 60e9, runs, static_cast<unsigned long long>(frames),
              static_cast<unsigned long long>(keys));
  return 0;
}
