#include "host/run/run_files.hpp"

#include <cstdio>
#include <variant>

#include "host/common/say.hpp"
#include "host/run/status.hpp"

namespace host {

namespace {

#ifdef PORUTANGA_VERSION
constexpr char kVersion[] = PORUTANGA_VERSION;
#else
constexpr char kVersion[] = "unknown";
#endif

bool fail(const std::string& message) {
  say(message);
  return false;
}

}  // namespace

bool open_run_files(Options& options, const std::string& script, RunFiles& files) {
  if (!script.empty()) {
    auto loaded = load_scenario(script);
    if (auto* error = std::get_if<ScenarioError>(&loaded)) return fail(error->message);
    // A recording brings the settings it was made with.
    if (auto error = apply_settings(std::get<Scenario>(loaded), options)) {
      return fail(error->message);
    }
    files.player.emplace(std::move(std::get<Scenario>(loaded)));
    auto unsupported = files.player->unsupported();
    if (!unsupported.empty()) return fail(unsupported.front());
  }
  if (!options.trace_file.empty()) {
    std::string error = files.trace.open(options.trace_file);
    if (!error.empty()) return fail("--trace: " + error);
  }
  if (!options.record_file.empty()) {
    std::string error = files.recorder.open(options.record_file, options, kVersion);
    if (!error.empty()) return fail("--record: " + error);
    if (files.player) files.player->set_recorder(&files.recorder);
  }
  return true;
}

int close_run_files(const Options& options, RunFiles& files, int status,
                    const std::string& final_rows) {
  if (!options.trace_file.empty()) {
    std::string error = files.trace.finish();
    if (!error.empty()) {
      fail("--trace: " + error);
      if (status == 0) status = kStatusUsage;
    }
  }
  std::fwrite(final_rows.data(), 1, final_rows.size(), stdout);
  std::fflush(stdout);
  return status;
}

}  // namespace host
