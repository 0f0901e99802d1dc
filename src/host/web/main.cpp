// The browser host's entry: the page (web/page.js) calls porutanga_run, which
// runs one fresh machine until the program exits, the page stops it or a
// replay ends, and reports how it ended. A replay's script reaches the
// machine as a file in Emscripten's file system, written there by the page:
// a long recording is far too large to pass as an argument. The run yields to the browser
// inside WebHost::advance through Asyncify, so the call returns to the page
// at every wait and its promise settles only at the end.
#include <emscripten.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "game/game.hpp"
#include "host/cli/options.hpp"
#include "host/common/duration.hpp"
#include "host/common/text_decode.hpp"
#include "host/headless/player.hpp"
#include "host/headless/runner.hpp"
#include "host/headless/scenario.hpp"
#include "host/web/web_host.hpp"

// ------------------------------------------------- the page's side (web/)

// clang-format off
EM_JS(double, web_now, (), { return performance.now(); });
EM_ASYNC_JS(void, web_wait, (double ms), { await Module.page.wait(ms); });
EM_JS(int, web_take_input, (uint8_t* out, int capacity), {
  return Module.page.takeInput(HEAPU8, out, capacity);
});
EM_JS(int, web_four_by_three, (), { return Module.page.fourByThree() ? 1 : 0; });
EM_JS(void, web_present, (const uint8_t* rgba, int width, int height), {
  Module.page.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(int, web_text_wanted, (), { return Module.page.textWanted() ? 1 : 0; });
EM_JS(void, web_show_text, (const char* rows), { Module.page.showText(UTF8ToString(rows)); });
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

// The largest script the page replays: the file, its text and the parsed
// commands all live in the page's memory at once.
constexpr uint64_t kReplayLimitBytes = 64ULL * 1024 * 1024;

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
  void present(const uint8_t* rgba, int width, int height) override {
    web_present(rgba, width, height);
  }
  bool text_wanted() override { return web_text_wanted() != 0; }
  void show_text(const std::string& rows) override { web_show_text(rows.c_str()); }
  bool sound_wanted() override { return web_sound_wanted() != 0; }
  void play(const int16_t* samples, size_t count) override {
    web_play(samples, static_cast<int>(count));
  }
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

// Reads the script file at `path` into `text`; false with `error` saying
// why it cannot be replayed.
bool read_script(const char* path, std::string& text, std::string& error) {
  std::error_code failure;
  const uintmax_t size = std::filesystem::file_size(path, failure);
  if (failure) {
    error = "cannot read the script: " + failure.message();
    return false;
  }
  if (size > kReplayLimitBytes) {
    error = "the script is too large to replay here: the page takes up to " +
            std::to_string(kReplayLimitBytes / (1024 * 1024)) + " MB";
    return false;
  }
  text.assign(static_cast<size_t>(size), '\0');
  std::ifstream in(path, std::ios::binary);
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    error = "cannot read the script";
    return false;
  }
  return true;
}

void end_run(const char* how, int status, const std::string& message,
             const std::string& screen = {}) {
  web_ended(how, status, message.c_str(), screen.c_str());
}

}  // namespace

// `args`: the executable's command line without the program name, one
// argument a line (machine options such as --timer-clock and the DOS
// program's arguments; the rest is the page's business). `replay`: the
// path of a scenario script in the file system, empty for live play;
// `replay_name` names it in messages; its dumps are written into
// `dump_dir`. `speed`: machine seconds a wall-clock second for a replay
// (0 as fast as the page allows). Returns the status the executable would
// exit with, and tells the page how the run ended.
// The largest script porutanga_run replays, in bytes.
extern "C" EMSCRIPTEN_KEEPALIVE double porutanga_replay_limit() {
  return static_cast<double>(kReplayLimitBytes);
}

extern "C" EMSCRIPTEN_KEEPALIVE int porutanga_run(const char* args, const char* replay,
                                                  const char* replay_name, double speed,
                                                  const char* dump_dir) {
  auto parsed = host::parse_options(split_lines(args));
  if (auto* error = std::get_if<host::OptionError>(&parsed)) {
    end_run("refused", host::kStatusUsage, error->message);
    return host::kStatusUsage;
  }
  const host::Options& options = std::get<host::Options>(parsed);

  std::optional<host::ScenarioPlayer> player;
  if (*replay != '\0') {
    std::string script, problem;
    if (!read_script(replay, script, problem)) {
      end_run("refused", host::kStatusUsage, std::string(replay_name) + ": " + problem);
      return host::kStatusUsage;
    }
    auto loaded = host::parse_scenario(script, replay_name);
    script = std::string();
    if (auto* error = std::get_if<host::ScenarioError>(&loaded)) {
      end_run("refused", host::kStatusUsage, error->message);
      return host::kStatusUsage;
    }
    player.emplace(std::move(std::get<host::Scenario>(loaded)));
    auto unsupported = player->unsupported();
    if (!unsupported.empty()) {
      end_run("refused", host::kStatusUsage, unsupported.front());
      return host::kStatusUsage;
    }
    std::error_code error;
    std::filesystem::create_directories(dump_dir, error);
    if (error || ::chdir(dump_dir) != 0) {
      end_run("refused", host::kStatusUsage,
              std::string("cannot make the folder for the replay's dumps: ") + dump_dir);
      return host::kStatusUsage;
    }
  }

  BrowserPage page;
  host::web::Pace pace;
  if (player) {
    pace.speed = speed;
    pace.max_time = options.max_time;
  }
  host::web::WebHost web(page, player ? &*player : nullptr, pace);
  pc98::Computer computer(options.settings);
  web.set_timer_clock(computer.panel().timer_clock_hz());
  const pc98::RunResult result =
      computer.run(web, porutanga::program_entry, options.command_line());
  pc98::Panel& panel = computer.panel();
  web.finish(panel);

  // The statuses and messages of the headless runner, so that a replay in
  // the page ends as it ends there.
  const bool exited = result.end == pc98::RunResult::End::Exit;
  std::string how = "exit";
  std::string message;
  int status = 0;
  if (web.script_failed()) {
    how = "refused";
    message = player->error();
    status = host::kStatusUsage;
  } else if (result.end == pc98::RunResult::End::Fault) {
    how = "fault";
    message = "machine fault: " + result.fault;
    status = host::kStatusFault;
  } else if (exited) {
    status = result.status;
    if (player && !player->run_at_exit(panel)) {
      how = "refused";
      message = player->error();
      status = host::kStatusUsage;
    }
  } else if (web.timed_out()) {
    how = "timeout";
    message = "--max-time " + host::format_duration(options.max_time) +
              " passed before the program exited";
    status = host::kStatusTimeout;
  } else {
    how = web.stopped() ? "stopped" : "ended";
  }
  if (player && !web.script_failed() && !web.stopped()) {
    for (const std::string& unreached : player->unreached(panel.now(), exited)) {
      message += (message.empty() ? "" : "\n") + unreached;
    }
  }
  std::string screen;
  if (result.end != pc98::RunResult::End::Fault && !web.script_failed()) {
    screen = host::screen_rows_text(panel.text_chars());
  }
  if (player) ::chdir("/");
  end_run(how.c_str(), status, message, screen);
  return status;
}
