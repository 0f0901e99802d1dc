// One run in the browser page: the page (web/page.js) calls porutanga_run
// (src/web_main.cpp), which runs one fresh machine here until the program
// exits, the page stops it or a replay ends, and reports how it ended. The
// run yields to the browser inside WebHost::advance through Asyncify, so the
// call returns to the page at every wait and its promise settles only at
// the end. A replay's script reaches the machine as a file in Emscripten's
// file system, written there by the page: a long recording is far too
// large to pass as an argument.
#include "host/web/page_run.hpp"

#include <emscripten.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "host/cli/options.hpp"
#include "host/common/gamepad_keys.hpp"
#include "host/run/session.hpp"
#include "host/run/status.hpp"
#include "host/web/web_host.hpp"

// ------------------------------------------------- the page's side (web/)

// clang-format off
EM_JS(double, web_now, (), { return performance.now(); });
EM_ASYNC_JS(void, web_wait, (double ms), { await Module.page.wait(ms); });
EM_JS(int, web_take_input, (uint8_t* out, int capacity), {
  return Module.page.takeInput(HEAPU8, out, capacity);
});
EM_JS(int, web_four_by_three, (), { return Module.page.fourByThree() ? 1 : 0; });
EM_JS(void, web_present, (const uint8_t* rgba, int width, int height, const int* areas, int count), {
  Module.page.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height,
                      HEAP32.subarray(areas >> 2, (areas >> 2) + count * 4));
});
EM_JS(int, web_text_wanted, (), { return Module.page.textWanted() ? 1 : 0; });
EM_JS(void, web_show_text, (const char* rows), { Module.page.showText(UTF8ToString(rows)); });
EM_JS(void, web_disguise, (int on, const char* title), {
  Module.page.disguise(on !== 0, UTF8ToString(title));
});
EM_JS(int, web_sound_wanted, (), { return Module.page.soundWanted() ? 1 : 0; });
EM_JS(void, web_play, (const int16_t* samples, int count), {
  Module.page.play(HEAP16.subarray(samples >> 1, (samples >> 1) + count));
});
EM_JS(void, web_ended, (const char* how, int status, const char* message, const char* screen), {
  Module.page.ended(UTF8ToString(how), status, UTF8ToString(message), UTF8ToString(screen));
});
// clang-format on

namespace {

using host::web::Input;

// Bytes of one input record from the page: kind, key code, held.
constexpr int kInputRecord = 3;
constexpr int kInputBatch = 64;

class BrowserPage final : public host::web::Page {
 public:
  double now_ms() override { return web_now(); }
  void wait(double ms) override { web_wait(ms); }
  void take_input(std::vector<Input>& out) override {
    uint8_t records[kInputRecord * kInputBatch];
    for (;;) {
      const int count = web_take_input(records, kInputBatch);
      for (int i = 0; i < count; ++i) {
        const uint8_t* r = &records[i * kInputRecord];
        out.push_back(Input{static_cast<Input::Kind>(r[0]), r[1], r[2] != 0});
      }
      if (count < kInputBatch) return;
    }
  }
  bool four_by_three() override { return web_four_by_three() != 0; }
  void present(const uint8_t* rgba, int width, int height,
               const std::vector<host::Area>& changed) override {
    areas_.clear();
    for (const host::Area& a : changed) areas_.insert(areas_.end(), {a.x, a.y, a.w, a.h});
    web_present(rgba, width, height, areas_.data(), static_cast<int>(changed.size()));
  }
  bool text_wanted() override { return web_text_wanted() != 0; }
  void show_text(const std::string& rows) override { web_show_text(rows.c_str()); }
  void disguise(bool on, const char* title) override { web_disguise(on ? 1 : 0, title); }
  bool sound_wanted() override { return web_sound_wanted() != 0; }
  void play(const int16_t* samples, size_t count) override {
    web_play(samples, static_cast<int>(count));
  }

 private:
  std::vector<int> areas_;  // x, y, w, h of each changed area, for the page
};

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Whether the script at `path` can be replayed here: the page holds the
// file, its text and the parsed commands in its memory at once.
host::Result<> fits(const char* path) {
  std::error_code failure;
  const uintmax_t size = std::filesystem::file_size(path, failure);
  if (failure || size <= host::web::kReplayLimitBytes) return {};
  return host::Error{"the script is too large to replay here: the page takes up to " +
                     std::to_string(host::web::kReplayLimitBytes / (1024 * 1024)) + " MB"};
}

void end_run(const char* how, int status, const std::string& message,
             const std::string& screen = {}) {
  web_ended(how, status, message.c_str(), screen.c_str());
}

// The page as a run's host: what the run says goes into the page's end
// text rather than to the console.
class PageRun final : public host::RunHost {
 public:
  PageRun(BrowserPage& page, double speed) : page_(page), speed_(speed) {}

  bool open(const host::Options& options, host::RunFiles& files, double timer_clock_hz) override {
    host::ScenarioPlayer* player = files.player ? &*files.player : nullptr;
    // A replay's keys are the script's; live, the person's taps as the
    // player's settings say.
    host::web::Pace pace{host::kRealSpeed, pc98::kNever, options.player.taps};
    if (player != nullptr) pace = host::web::Pace{speed_, options.max_time};
    host_.emplace(page_, player, pace, &files.recorder);
    host_->set_timer_clock(timer_clock_hz);
    return true;
  }
  pc98::Host& machine_host() override { return *host_; }
  void close(const pc98::RunResult& /*result*/, pc98::Panel& panel) override {
    host_->finish(panel);
  }
  bool switched_off() const override { return host_ && host_->stopped(); }
  bool timed_out() const override { return host_ && host_->timed_out(); }

  void say(const std::string& line) override { message_ += (message_.empty() ? "" : "\n") + line; }
  // The headless runner's statuses and messages, so that a replay in the
  // page ends as it ends there.
  void ended(const host::Outcome& outcome) override {
    end_run(host::how_name(outcome.how), outcome.status, message_, outcome.screen);
  }

 private:
  BrowserPage& page_;
  double speed_;
  std::optional<host::web::WebHost> host_;
  std::string message_;
};

}  // namespace

namespace host::web {

const char* pad_table_json() {
  static const std::string table = [] {
    std::string json = "{\"press\":" + std::to_string(kPadPress) +
                       ",\"release\":" + std::to_string(kPadRelease) + ",\"keys\":[";
    const char* comma = "";
    for (const PadMapping& m : pad_mappings()) {
      json += std::string(comma) + "{\"name\":\"" + m.name + "\",\"key\":" + std::to_string(m.key) +
              "}";
      comma = ",";
    }
    return json + "]}";
  }();
  return table.c_str();
}

int run_in_page(const char* args, const char* replay, const char* replay_name, double speed,
                const char* dump_dir, pc98::ProgramEntry entry) {
  auto parsed = host::parse_options(split_lines(args));
  if (!parsed) {
    end_run("refused", host::kStatusUsage, parsed.error().message);
    return host::kStatusUsage;
  }
  const host::Options& options = *parsed;

  const bool replaying = *replay != '\0';
  if (replaying) {
    if (auto fitting = fits(replay); !fitting) {
      end_run("refused", host::kStatusUsage,
              std::string(replay_name) + ": " + fitting.error().message);
      return host::kStatusUsage;
    }
    // The replay's dumps, and its trace when asked for, are written there.
    std::error_code error;
    std::filesystem::create_directories(dump_dir, error);
    if (error || ::chdir(dump_dir) != 0) {
      end_run("refused", host::kStatusUsage,
              std::string("cannot make the folder for the replay's dumps: ") + dump_dir);
      return host::kStatusUsage;
    }
  }
  BrowserPage page;
  PageRun run(page, speed);
  const int status = host::run_session(options, replaying ? replay : "", run, entry, replay_name);
  if (replaying) ::chdir("/");
  return status;
}

}  // namespace host::web
