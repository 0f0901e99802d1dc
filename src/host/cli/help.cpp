// The texts of --help and --version, apart from the parsing of the options
// they describe.
#include <cstdio>
#include <string>
#include <string_view>

#include "host/cli/options.hpp"
#include "host/common/gamepad_keys.hpp"
#include "host/common/keys.hpp"
#include "host/common/play_hint.hpp"
#include "host/common/player_settings.hpp"

namespace host {

namespace {

// Counted in bytes, and kept to by paragraph alone: entry does not wrap, so a setting's help text
// has to bring its own line breaks.
constexpr size_t kColumns = 78;
// Counted from 0. The option lists typed out in help_text stand at this column too, so another
// value here would leave them out of line with the entries made by entry.
constexpr size_t kDescriptionColumn = 24;

// "  TERM  DESCRIPTION" with the description's lines at its column, and
// the term on a line of its own when it reaches that far.
std::string entry(const std::string& term, std::string_view description) {
  std::string text = "  " + term;
  // The 2 keeps at least two blanks between term and description. A term of 20 characters makes 22
  // with its indent and still fits; one of 21 makes 23, and its description starts on the next
  // line.
  if (text.size() + 2 > kDescriptionColumn) {
    text += '\n';
    text.append(kDescriptionColumn, ' ');
  } else {
    // Cannot wrap below zero: the test above leaves at most 22 characters here, so at least two
    // blanks are added.
    text.append(kDescriptionColumn - text.size(), ' ');
  }
  for (char c : description) {
    text += c;
    // The indent follows every line break at once, so a description should not end in one: that
    // would leave a line of 24 blanks before the final newline.
    if (c == '\n') text.append(kDescriptionColumn, ' ');
  }
  return text + '\n';
}

// The player's settings that have an option: those the file keeps, or
// those for one run only.
std::string setting_options(bool kept) {
  std::string text;
  for (const PlayerSetting& setting : player_setting_table()) {
    // Settings without an option are passed over here, yet settings_file_help still names them
    // when they are kept, since the file can hold them.
    if (!setting.option || setting.kept != kept) continue;
    // The table's keys carry no dashes. The parser does the reverse: it takes "--" off an argument
    // and looks up the rest.
    std::string term = "--" + std::string(setting.key);
    // Appended piece by piece: GCC 12 at -O3 misreads " " + std::string(...)
    // as an overlapping copy (-Wrestrict), which breaks the plain Release build.
    if (!setting.value_name.empty()) {
      // An empty value_name marks a switch, which the parser reads as "yes" when it stands alone;
      // only the others show a placeholder for their value.
      term += ' ';
      term += setting.value_name;
    }
    text += entry(term, setting.help);
  }
  return text;
}

// Running text broken into lines of at most kColumns.
std::string paragraph(std::string_view words) {
  // Fills each line greedily, word by word; `line` is the length of the line so far. A line break
  // inside `words` would not reset it, so the text should hold none.
  std::string text;
  size_t line = 0;
  while (!words.empty()) {
    const size_t space = words.find(' ');
    // At the last word `space` is npos, and substr then gives all that is left; the next statement
    // empties `words`, which ends the loop.
    const std::string_view word = words.substr(0, space);
    words = space == std::string_view::npos ? std::string_view{} : words.substr(space + 1);
    // The 1 is the blank before the word: at 70, a word of 7 makes 78 and stays, one of 8 goes to
    // the next line. Testing line > 0 keeps a word longer than kColumns from leaving an empty line
    // before it; it simply runs over.
    if (line > 0 && line + 1 + word.size() > kColumns) {
      text += '\n';
      line = 0;
    } else if (line > 0) {
      text += ' ';
      ++line;
    }
    text += word;
    line += word.size();
  }
  return text + '\n';
}

// The keys and both limits come from the table and the constants the text is about, so it follows
// when they change. As the length of the key list is not fixed, the whole goes through paragraph
// instead of being broken by hand.
std::string settings_file_help() {
  std::string keys;
  for (const PlayerSetting& setting : player_setting_table()) {
    if (!setting.kept) continue;
    // An empty `keys` means the first key, which gets no comma before it.
    keys += keys.empty() ? "" : ", ";
    keys += setting.key;
  }
  return paragraph(
      "Settings file: $XDG_CONFIG_HOME/porutanga/settings (~/.config/porutanga/settings "
      "without it), \"key = value\" lines: " +
      keys +
      ". When the window closes, what was changed in it (F11, a resize, the volume and mute keys) "
      "is "
      "written into the file as it is then; every other line stays. A line it cannot read is "
      "reported with its number (the first " +
      std::to_string(kMaxSettingsProblemsSaid) + ") and left out. Only a regular file of at most " +
      std::to_string(kMaxSettingsBytes / 1024) +
      " kilobytes is read; one that cannot be read is never written.");
}

}  // namespace

std::string version_text(std::string_view version) {
  return "porutanga " + std::string(version) +
         "\nA native reimplementation of a PC-9801 MS-DOS game, on an emulated PC-9801.\n";
}

// Joins fixed text with parts made from tables. Player settings and key names appear by themselves
// once they are in their tables, but the flags and run options of options.cpp are typed out here:
// one added or changed there needs its lines changed here as well.
std::string help_text() {
  std::string text = R"(Usage: porutanga [HOST OPTIONS] [--] [PROGRAM ARGUMENTS]

How to play: )" + std::string(kPlayHint) +
                     R"(; RETURN starts.

Runs the game on an emulated NEC PC-9801 under MS-DOS. Host options begin
with "--" and come first; the first argument that does not begin with "--",
and everything after a lone "--", is the DOS program's command line, read by
the program as on DOS: "porutanga -S" and "porutanga --headless x.scn -- -S"
both switch the sound off.

Hosts (without one: the window when a display can be opened, otherwise the
terminal when standard input and output are terminals):
  --headless SCRIPT     run the scenario SCRIPT on the virtual clock, with no
                        window, terminal or sound device
  --window              a window (640 x 400 picture, beeper through the sound
                        device)
  --terminal            an 80 x 24 UTF-8 terminal
  --script FILE         window, terminal: play the scenario FILE against the
                        real clock

Machine:
  --timer-clock MHZ     1.9968 (default) or 2.4576: the machine's timer
                        clock, as port 42h reports it
  --dos-memory KB       free memory in the DOS arena, 0..640 (default 560,
                        what a PC-9801 with 640 KB leaves)
  --start-time "YYYY-MM-DD HH:MM:SS"
                        the DOS clock at power-on (default 1994-04-01
                        12:00:00)
  --max-time DURATION   headless: bound on machine time (default 1h)
  --trace FILE          write every service call of the program to FILE

Presentation (the window and the terminal; each also kept in the settings
file, see below, and given here for this run only):
)";
  // These entries go straight on under the heading that ends the text above, so no blank line may
  // come between.
  text += setting_options(true);
  // The 12 h 25 min is worked out by hand from the WAV limit: 2147483629 samples of two bytes, at
  // 48000 a second, last 44739 seconds, or 12 h 25 min 39 s. Another kAudioRate changes it.
  text += R"(
Runs (for this run only, never kept):
  --record FILE         write the keys pressed and released as a scenario
                        that replays the run (see Recordings below)
  --wav FILE            write the beeper's sound over machine time to
                        FILE (at most 12 h 25 min of it)
)";
  // The settings for one run only continue the list that --record and --wav begin.
  text += setting_options(false);
  text += R"(
  --help                this text
  --version             the version

Exit status: the program's own (0 after the farewell, 1 after it refused to
start); 2 for a bad host option or a bad script (one line on standard error
naming the option, or the script's file and line), for an output that would
overwrite the script, the settings file or another output (refused before
anything is written), for a dump that could not be written or that the run
never reached, and for a trace or recording whose writing failed (said at
once; the game plays on); 3 for a machine fault (its message on standard
error); 124 when --max-time passes. When the run ends (the program exits, the
script ends it or --max-time passes), the non-empty rows of the text screen
are printed to standard output in UTF-8, as they would stay on the DOS screen.

Scenario scripts: UTF-8 text, one command a line, "#" begins a comment, blank
lines are skipped; at most 64 MB.
    WHEN COMMAND [ARGUMENTS]
WHEN is machine time since power-on: 0, 1500ms, 2.5s, 1m (also us, h);
+80ms is relative to the previous line's time; "exit" means when the
program exits. Times never go backwards.
  press KEY...          hold keys down in the key matrix
  release KEY...        let them go
  tap KEY [HOLD]        press, and release HOLD later (default 100ms)
  text FILE             the text screen: 25 lines of UTF-8, trailing spaces
                        removed
  attrs FILE            the text attributes: 25 lines of 80 hex bytes
  cells FILE            the graphics screen: 25 lines of 80 cells of 8 x 16
                        dots, "#" all dots set, "." none, "+" some
  png FILE              a screenshot of the 640 x 400 picture
  end                   switch off; the run ends with status 0
Without "end" the run lasts until the program exits (or --max-time). Dump
files are written whole or not at all, relative to the current directory.

)";
  text += settings_file_help();
  // The settings a replay takes over are the run options marked `decides` in options.cpp, and
  // "program", which the parser notes down itself. Marking another one there calls for a line
  // here.
  text += R"(
Recordings (--record, in the window and the terminal) are scenarios: every
key at the machine time it was taken, then "exit" or "TIME end", after the
settings that decide the run, each at time 0:
  0 set format 2        the recording format (a newer one is refused)
  0 set made-by TEXT, 0 set timing N
                        the build that made it and its machine timing: a
                        replay on a build with another timing says so once,
                        since a key within microseconds of a key read may
                        fall on the other side of it there
  0 set timer-clock MHZ, 0 set dos-memory KB, 0 set start-time DATE TIME,
  0 set program ARGS    taken as if given on the command line; a command
                        line that gives another value is refused (status 2):
                        the replay could not reproduce the run
Replay one with --headless FILE (as fast as it goes) or --script FILE in the
window or the terminal (at --speed N). A recording with neither "exit" nor an
end (cut short by a full disk or a signal) stops one second after its last
key, saying so.

Keys (KEY is a name below, in any case, or a key code 0x00..0x7F):
)";
  // A cell takes 17 columns (two blanks, two hex digits, a blank, 12 for the name), so four make
  // 68, and a fifth would pass kColumns.
  const int kPerLine = 4;
  int n = 0;
  char buffer[64];
  for (const KeyName& key : key_names()) {
    // The cast gives %X the unsigned int it expects. A name longer than 12 characters is not cut
    // but pushes the rest of its row to the right.
    std::snprintf(buffer, sizeof buffer, "  %02X %-12s", static_cast<unsigned>(key.code), key.name);
    text += buffer;
    if (++n % kPerLine == 0) {
      // Takes off the padding after the row's last name. The search stops within this row, since a
      // cell holds at least its hex digits.
      text.erase(text.find_last_not_of(' ') + 1);
      text += '\n';
    }
  }
  // Ends a row left part full: with 10 keys, the last two still need their newline. With 8 the
  // loop has ended the row already, and another newline would add a blank line.
  if (n % kPerLine != 0) {
    text.erase(text.find_last_not_of(' ') + 1);
    text += '\n';
  }
#if defined(PORUTANGA_HAVE_WINDOW)
  // The window's host keys are kFullscreenKey, kScreenshotKey,
  // kPowerOffKey, kVolumeDownKey, kVolumeUpKey and kMuteKey of
  // host/window/keymap.hpp.
  text += R"(
Window keys: the PC keyboard is the PC-9801's by physical key (Page Down is
ROLL UP, Page Up ROLL DOWN, End HELP, Home HOME/CLR, Pause STOP, Print Screen
COPY, Left Alt and 無変換 NFER, Right Ctrl GRPH). XFER is 変換, Right Alt or
the Menu key. Host keys, which press no PC-9801 key: F11 full screen on/off,
F12 screenshot (porutanga-YYYYMMDD-HHMMSS.png in the pictures folder,
XDG_PICTURES_DIR, else ~/Pictures, else home; the path is said), Scroll Lock
switch off (as closing the window does), - and + on the numeric pad the
volume down and up, * on it the sound off and on (shown on the picture for a
moment). The window can be resized: the picture fills it as --fit says,
black around. Until the first game starts, the keys are shown under the
title screen. While the game hides behind its DOS prompt, the window's
title is "MS-DOS Prompt". When the program ends, its last screen stays for
two seconds, or until a key or a click.

)";
  // Inside the window's #if, so a build without the window leaves the gamepad text out.
  text += gamepad_help();
  text += '\n';
#endif
  // Outside the #if: every build has this part. The option --key-linger is named by hand here, so
  // renaming its setting in the table would not change this text.
  text += R"(Terminal keys: by position as in the window; F12 or Right Alt is XFER, Left
Alt NFER. Ctrl-C or Ctrl-\ switches off at once; * (the keypad's, or typed)
mutes and unmutes. Where the terminal has no key-release events (tmux,
xterm) a key counts as held until no repeat of it has come for --key-linger
milliseconds, then for the terminal's own repeat delay once the first repeat
has shown it, and only a little longer than one repeat apart while the key
repeats; another key pressed lets it go, since the terminal repeats only the
last key.

)";
  text += R"(The game's keys: RETURN starts, SPACE held moves the ship down, RIGHT fires,
ESC hides the game behind a DOS prompt (RETURN comes back, XFER quits), ESC
on the title screen quits.
)";
  // The text ends with its own newline, so it can be printed as it is.
  return text;
}

}  // namespace host
