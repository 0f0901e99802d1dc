/*
 * Words the host's notes to the player and breaks them into lines that fit the terminal. Each note
 * goes through wrap_words, which counts UTF-8 code points as columns, and comes back as lines
 * without padding; a width below 1 gives no lines.
 */
#include "host/terminal/notes.hpp"

#include "host/common/play_hint.hpp"
#include "host/terminal/compose.hpp"

namespace host::term {

namespace {

// Counts the bytes that do not continue a UTF-8 character: the arrow in start_notes is three bytes
// but one column.
size_t columns_of(std::string_view text) {
  size_t n = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// The bytes of the first `columns` code points of `text`.
size_t bytes_of(std::string_view text, size_t columns) {
  // Stops at the first byte of the code point after the last one wanted, so a cut never splits a
  // character: "a→b" with 2 columns gives 4.
  size_t at = 0;
  for (size_t n = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && n++ == columns) break;
  }
  return at;
}

void add(std::vector<std::string>& lines, std::string_view text, int width) {
  for (std::string& line : wrap_words(text, width)) lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> wrap_words(std::string_view text, int width) {
  std::vector<std::string> lines;
  // With a limit of 0 the loop that cuts long words would take nothing off and never end.
  if (width < 1) return lines;
  const auto limit = static_cast<size_t>(width);
  std::string line;
  size_t used = 0;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size()) break;
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    at = end;
    size_t size = columns_of(word);
    // The 1 is the space between words: at width 10, "In tmux," uses 8 and "which" would make it
    // 14, so the line ends there.
    if (used > 0 && used + 1 + size > limit) {
      lines.push_back(line);
      line.clear();
      used = 0;
    }
    // `line` is empty here, as a word this long has just ended it, so the pieces stay in order. 25
    // columns at a limit of 10 leave 5 for `line`; the rest is never empty.
    while (size > limit) {
      const size_t cut = bytes_of(word, limit);
      lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
      size -= limit;
    }
    if (used > 0) {
      line += ' ';
      ++used;
    }
    line += word;
    used += size;
  }
  if (used > 0) lines.push_back(line);
  return lines;
}

std::vector<std::string> start_notes(const Surroundings& around, int width) {
  std::vector<std::string> lines;
  add(lines, std::string(kPlayHint) + ". Ctrl-C quits.", width);
  if (!around.key_releases) {
    // kitty is the one tried; the others speak its protocol.
    add(lines,
        "This terminal sends no key releases: a tap lasts until a repeat is overdue, and "
        "\xE2\x86\x92 lets SPACE go. kitty reports releases (and so do the terminals "
        "that speak its keyboard protocol).",
        width);
  }
  if (around.tmux) {
    add(lines,
        "In tmux, which passes on no key releases, even from kitty: set -s escape-time 10 "
        "(a quick ESC); set -s extended-keys on.",
        width);
  }
  return lines;
}

std::vector<std::string> too_small_notes(int rows, int columns) {
  const std::string text = "The game needs " + std::to_string(kColumns) + " x " +
                           std::to_string(kRows - 1) + ". This terminal is " +
                           std::to_string(columns) + " x " + std::to_string(rows) +
                           ": make it larger to play on. Ctrl-C quits.";
  return wrap_words(text, columns);
}

}  // namespace host::term
