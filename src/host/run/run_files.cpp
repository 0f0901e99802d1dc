#include "host/run/run_files.hpp"

#include <utility>
#include <variant>

#include "host/common/atomic_file.hpp"
#include "host/common/player_settings.hpp"
#include "host/common/quote.hpp"
#include "host/run/output_check.hpp"
#include "host/run/status.hpp"

namespace host {

namespace {

#ifdef PORUTANGA_VERSION
constexpr char kVersion[] = PORUTANGA_VERSION;
#else
constexpr char kVersion[] = "unknown";
#endif

bool fail(RunFiles& files, const std::string& message) {
  files.say(message);
  return false;
}

OutputErrorReport reporter(const std::string& option, RunFiles& files) {
  return [option, &files](const std::string& message) {
    files.write_errors.push_back(option + ": " + message);
    files.say(files.write_errors.back());
  };
}

// Every file the run reads and writes, for check_overwritten().
Result<> check_outputs(const Options& options, const std::string& script,
                       const Scenario* scenario) {
  std::vector<RunFile> inputs;
  if (!script.empty()) inputs.push_back({"the script " + quote_name(script), script});
  // The player's settings, read by the window and the terminal (and written
  // back by the window) whatever else the run does.
  const std::string settings = settings_path();
  if (!settings.empty()) {
    inputs.push_back({"the settings file " + quote_name(settings), settings});
  }
  std::vector<RunFile> outputs;
  auto option = [&](const char* name, const std::string& file) {
    if (!file.empty()) outputs.push_back({std::string(name) + " " + quote_name(file), file});
  };
  option("--trace", options.trace_file);
  option("--record", options.record_file);
  option("--wav", options.wav_file);
  if (scenario != nullptr) {
    for (const ScenarioCommand& command : scenario->commands) {
      if (command.file.empty()) continue;
      outputs.push_back({scenario->file_name + ":" + std::to_string(command.line) + ": " +
                             op_name(command.op) + " " + quote_name(command.file),
                         command.file});
    }
  }
  return check_overwritten(inputs, outputs);
}

}  // namespace

bool open_run_files(Options& options, RunScript script, RunFiles& files) {
  std::optional<Scenario> scenario;
  if (!script.path.empty() || script.loaded) {
    auto loaded = script.loaded ? Result<Scenario>(std::move(*script.loaded))
                                : load_scenario(script.path, script.name);
    if (!loaded) return fail(files, loaded.error().message);
    // A recording brings the settings it was made with.
    if (auto applied = apply_settings(*loaded, options); !applied) {
      return fail(files, applied.error().message);
    }
    if (std::string note = timing_note(*loaded); !note.empty()) files.say(note);
    scenario = std::move(*loaded);
  }
  // Nothing is opened (and so nothing truncated) before every output is
  // known to be safe to write.
  if (auto safe = check_outputs(options, script.path, scenario ? &*scenario : nullptr); !safe) {
    return fail(files, safe.error().message);
  }
  if (scenario) {
    if (!scenario->cut_short.empty()) {
      files.say(scenario->cut_short);
    }
    files.player.emplace(std::move(*scenario));
    auto unsupported = files.player->unsupported();
    if (!unsupported.empty()) return fail(files, unsupported.front());
  }
  // Found out now; opened only when the run can start.
  for (const auto& [option, file] :
       {std::pair{"--trace", &options.trace_file}, std::pair{"--record", &options.record_file}}) {
    if (file->empty()) continue;
    if (auto writable = check_writable(*file); !writable) {
      return fail(files, std::string(option) + ": " + writable.error().message);
    }
  }
  if (files.player && !options.record_file.empty()) files.player->set_recorder(&files.recorder);
  return true;
}

bool start_run_files(const Options& options, RunFiles& files) {
  if (!options.trace_file.empty()) {
    auto opened = files.trace.open(options.trace_file, reporter("--trace", files));
    if (!opened) return fail(files, "--trace: " + opened.error().message);
  }
  if (!options.record_file.empty()) {
    auto opened =
        files.recorder.open(options.record_file, options, kVersion, reporter("--record", files));
    if (!opened) return fail(files, "--record: " + opened.error().message);
  }
  return true;
}

int close_run_files(const Options& options, RunFiles& files, int status) {
  // Each failed write has said so as it happened; the run still fails.
  bool written = options.trace_file.empty() || files.trace.finish().ok();
  if (files.recorder.failed()) written = false;
  if (!written && status == 0) status = kStatusUsage;
  return status;
}

}  // namespace host
