#include "host/run/recording.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "host/common/keys.hpp"
#include "host/common/output_path.hpp"
#include "host/common/output_write.hpp"
#include "host/common/quote.hpp"
#include "host/common/temp_files.hpp"

namespace host {

namespace {

std::string clock_text(pc98::TimerClock clock) {
  return clock == pc98::TimerClock::k1_9968MHz ? "1.9968" : "2.4576";
}

std::string date_time_text(const pc98::DateTime& t) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return buffer;
}

bool same_time(const pc98::DateTime& a, const pc98::DateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

}  // namespace

// The fraction is padded to nine digits so that it reads as nanoseconds: 1 s and 5 ns gives
// 1.000000005s, where a bare 5 would read as half a second.
std::string recording_time(uint64_t ns) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%llu.%09llus",
                static_cast<unsigned long long>(ns / pc98::kNanosPerSecond),
                static_cast<unsigned long long>(ns % pc98::kNanosPerSecond));
  return buffer;
}

Result<> apply_settings(const Scenario& scenario, Options& options) {
  for (const ScenarioSetting& s : scenario.settings) {
    auto error = [&](const std::string& what) {
      return Error{scenario.file_name + ":" + std::to_string(s.line) + ": " + what};
    };
    if (s.name == "format" || s.name == "made-by" || s.name == "timing") continue;
    // The value goes through the option parser, so a recording is held to
    // exactly the checks of the command line.
    std::vector<std::string> args;
    if (s.name == "program") {
      args.push_back("--");
      size_t at = 0;
      while (at < s.value.size()) {
        size_t next = s.value.find(' ', at);
        if (next == std::string::npos) next = s.value.size();
        if (next > at) args.push_back(s.value.substr(at, next - at));
        at = next + 1;
      }
    } else {
      args = {"--" + s.name, s.value};
    }
    auto parsed = parse_options(args);
    if (!parsed) return error(parsed.error().message);
    const Options& recorded = *parsed;
    auto conflict = [&](const std::string& option, const std::string& here) {
      return error("recorded with " + option + " " + quote_name(s.value) + ", but this run has " +
                   option + " " + here + ": the replay cannot reproduce the run");
    };
    if (s.name == "timer-clock") {
      if (options.gave("timer-clock") &&
          options.settings.timer_clock != recorded.settings.timer_clock) {
        return conflict("--timer-clock", clock_text(options.settings.timer_clock));
      }
      options.settings.timer_clock = recorded.settings.timer_clock;
    } else if (s.name == "dos-memory") {
      if (options.gave("dos-memory") &&
          options.settings.dos_free_kb != recorded.settings.dos_free_kb) {
        return conflict("--dos-memory", std::to_string(options.settings.dos_free_kb));
      }
      options.settings.dos_free_kb = recorded.settings.dos_free_kb;
    } else if (s.name == "start-time") {
      if (options.gave("start-time") &&
          !same_time(options.settings.start, recorded.settings.start)) {
        return conflict("--start-time", date_time_text(options.settings.start));
      }
      options.settings.start = recorded.settings.start;
    } else if (s.name == "program") {
      if (options.gave("program") && options.program_args != recorded.program_args) {
        return error("recorded with the program arguments " + quote(s.value) +
                     ", but this run has " + quote(options.program_text()) +
                     ": the replay cannot reproduce the run");
      }
      options.program_args = recorded.program_args;
    }
  }
  return {};
}

std::string timing_note(const Scenario& scenario) {
  const ScenarioSetting* timing = nullptr;
  const ScenarioSetting* made_by = nullptr;
  for (const ScenarioSetting& s : scenario.settings) {
    if (s.name == "timing") timing = &s;
    if (s.name == "made-by") made_by = &s;
  }
  // Older recordings do not say: nothing can be said of them.
  if (timing == nullptr || std::stoi(timing->value) == pc98::kTimingRevision) return "";
  std::string by = made_by != nullptr ? " by " + quote_name(made_by->value) : "";
  return scenario.file_name + ":" + std::to_string(timing->line) + ": recorded" + by +
         " with machine timing " + timing->value + ", this build has " +
         std::to_string(pc98::kTimingRevision) +
         ": a key pressed within microseconds of a key read may fall on the other side "
         "of it, so the replay may play another game from there";
}

Recorder::~Recorder() { close(); }

Result<> Recorder::open(const std::string& path, const Options& options, const std::string& version,
                        OutputErrorReport report) {
  close();
  path_ = path;
  report_ = std::move(report);
  failed_ = false;
  finished_ = false;
  events_ = false;
  written_ = 0;
  created_ = false;
  temp_.clear();
  // Written as it goes, whole lines only, so that a run cut short keeps
  // what it recorded. A new file is written under its own name; one that
  // replaces an older recording is written aside and renamed into place
  // at the end (or by an ending signal), so that a run that fails keeps
  // the old one whole.
  OutputPath out = resolve_output(path);
  if (!out.refusal.empty()) return Error{quote_name(path) + ": " + out.refusal};
  target_ = out.path;
  constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  if (out.in_place) {
    fd_ = open_in_place(out, path);
  } else if (out.exists) {
    temp_ = temp_name_beside(target_);
    slot_.hold(temp_);  // before it exists: a signal may come at any time
    fd_ = ::open(temp_.c_str(), kCreate, 0666);
    struct stat old;
    if (fd_ >= 0 && ::stat(target_.c_str(), &old) == 0) ::fchmod(fd_, old.st_mode & 07777);
  } else {
    fd_ = ::open(target_.c_str(), kCreate, 0666);
    created_ = fd_ >= 0;
  }
  if (fd_ < 0) {
    int error = errno;
    slot_.release();
    temp_.clear();
    return Error{quote_name(path) + ": " + std::strerror(error)};
  }
  std::time_t now = std::time(nullptr);
  char when[40];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  line("# porutanga recording: replay it with `porutanga --headless FILE` or");
  line("# `porutanga --script FILE`. Recorded " + std::string(when) + " by porutanga " + version +
       ".");
  line("0 set format " + std::to_string(kRecordingFormat));
  line("0 set made-by porutanga " + version);
  line("0 set timing " + std::to_string(pc98::kTimingRevision));
  line("0 set timer-clock " + clock_text(options.settings.timer_clock));
  line("0 set dos-memory " + std::to_string(options.settings.dos_free_kb));
  line("0 set start-time " + date_time_text(options.settings.start));
  line("0 set program " + options.program_text());
  // From here on a signal that ends the run keeps the run so far.
  if (!temp_.empty() && !failed_) slot_.keep_as(target_);
  return {};
}

void Recorder::fail(const std::string& why, size_t part) {
  failed_ = true;
  // Half a line would be misread: the file ends at its last whole line.
  struct stat file;
  off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (part > 0 && at >= static_cast<off_t>(part) && ::fstat(fd_, &file) == 0 &&
      S_ISREG(file.st_mode)) {
    int ignored = ::ftruncate(fd_, at - static_cast<off_t>(part));
    (void)ignored;
  }
  // A recording that replaces another is put in place whole or not at all.
  slot_.keep_as({});
  std::string kept = temp_.empty() ? "" : " (the old recording is kept)";
  if (report_) report_("cannot write " + quote_name(path_) + ": " + why + kept);
}

void Recorder::line(const std::string& text) {
  if (fd_ < 0 || failed_) return;
  // No longer than a script may be, so that it replays: what was recorded
  // up to there stays, and replays as cut short.
  if (text.size() + 1 > kMaxScriptBytes - written_) {
    return fail("the recording reached " + std::to_string(kMaxScriptBytes / (1024 * 1024)) +
                    " MB, the most a script may be; nothing more is recorded",
                0);
  }
  written_ += text.size() + 1;
  // One write for the whole line: it reaches the file at once, so a crash
  // loses nothing recorded.
  std::string bytes = text + '\n';
  std::string_view rest = bytes;
  while (!rest.empty()) {
    ssize_t n = write_output(fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(std::strerror(n < 0 ? errno : EIO), bytes.size() - rest.size());
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

void Recorder::close() {
  if (fd_ < 0) return;
  if (::close(fd_) != 0 && !failed_ && errno != EINTR) {
    int error = errno;
    fd_ = -1;
    failed_ = true;
    if (report_) report_("cannot write " + quote_name(path_) + ": " + std::strerror(error));
  }
  fd_ = -1;
  if (!temp_.empty()) {
    // Finished and whole: in place of the old one. Otherwise the old one
    // stays as it was.
    if (finished_ && !failed_ && std::rename(temp_.c_str(), target_.c_str()) != 0) {
      failed_ = true;
      if (report_) report_("cannot write " + quote_name(path_) + ": " + std::strerror(errno));
    }
    if (!finished_ || failed_) ::unlink(temp_.c_str());
    temp_.clear();
  } else if (created_ && !finished_ && !events_) {
    // The run never started: no file of its header alone.
    ::unlink(target_.c_str());
  }
  created_ = false;
  slot_.release();
}

void Recorder::set_key(pc98::Panel& panel, uint8_t code, bool held, uint64_t at) {
  if (panel.controls().key_held(code) == held) return;
  panel.controls().set_key(code, held);
  if (fd_ < 0) return;
  uint64_t t = at;
  if (t < last_) t = last_;
  last_ = t;
  events_ = true;
  line(recording_time(t) + (held ? " press " : " release ") + key_name(code));
}

void Recorder::release_all_keys(pc98::Panel& panel, uint64_t at) {
  for (uint8_t code = 0; code < kKeyCodeLimit; ++code) {
    if (panel.controls().key_held(code)) set_key(panel, code, false, at);
  }
}

void Recorder::finish(const pc98::RunResult& result, uint64_t time) {
  if (fd_ < 0) return;
  finished_ = true;
  if (result.end == pc98::RunResult::End::Exit) {
    line("# the program exited with status " + std::to_string(result.status) + " at " +
         recording_time(time));
    line("exit");
  } else {
    line(recording_time(std::max(time, last_)) + " end");
  }
  close();
}

}  // namespace host
