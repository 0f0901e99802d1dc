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
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "host/cli/options.hpp"
#include "host/common/gamepad_keys.hpp"
#include "host/run/outcome.hpp"
#include "host/run/player.hpp"
#include "host/run/scenario.hpp"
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
EM_JS(void, web_present, (const uint8_t* rgba, int width, int height), {
  Module.page.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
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
  void present(const uint8_t* rgba, int width, int height) override {
    web_present(rgba, width, height);
  }
  bool text_wanted() override { return web_text_wanted() != 0; }
  void show_text(const std::string& rows) override { web_show_text(rows.c_str()); }
  void disguise(bool on, const char* title) override { web_disguise(on ? 1 : 0, title); }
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

// The script file at `path`, or why it cannot be replayed.
host::Result<std::string> read_script(const char* path) {
  std::error_code failure;
  const uintmax_t size = std::filesystem::file_size(path, failure);
  if (failure) return host::Error{"cannot read the script: " + failure.message()};
  if (size > host::web::kReplayLimitBytes) {
    return host::Error{"the script is too large to replay here: the page takes up to " +
                       std::to_string(host::web::kReplayLimitBytes / (1024 * 1024)) + " MB"};
  }
  std::string text(static_cast<size_t>(size), '\0');
  std::ifstream in(path, std::ios::binary);
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    return host::Error{"cannot read the script"};
  }
  return text;
}

void end_run(const char* how, int status, const std::string& message,
             const std::string& screen = {}) {
  web_ended(how, status, message.c_str(), screen.c_str());
}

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

  std::optional<host::ScenarioPlayer> player;
  if (*replay != '\0') {
    auto script = read_script(replay);
    if (!script) {
      end_run("refused", host::kStatusUsage,
              std::string(replay_name) + ": " + script.error().message);
      return host::kStatusUsage;
    }
    auto loaded = host::parse_scenario(*script, replay_name);
    script = std::string();
    if (!loaded) {
      end_run("refused", host::kStatusUsage, loaded.error().message);
      return host::kStatusUsage;
    }
    player.emplace(std::move(*loaded));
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
  const pc98::RunResult result = computer.run(web, entry, options.command_line());
  pc98::Panel& panel = computer.panel();
  web.finish(panel);

  // The headless runner's statuses and messages, so that a replay in the
  // page ends as it ends there.
  host::Outcome outcome = host::end_of_run(
      result, panel,
      host::RunEnd{player ? &*player : nullptr, web.stopped(), web.timed_out(), options.max_time});
  std::string message;
  for (const std::string& line : outcome.messages) message += (message.empty() ? "" : "\n") + line;
  if (player) ::chdir("/");
  end_run(host::how_name(outcome.how), outcome.status, message, outcome.screen);
  return outcome.status;
}

}  // namespace host::web
