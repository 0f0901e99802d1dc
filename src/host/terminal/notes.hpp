// What the terminal host itself says on the terminal, beside the game's
// picture: the keys until the first game, what a terminal without key
// releases costs and what to use instead, the ways out, and why a terminal
// too small shows nothing else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host::term {

// Words of `text` in lines of at most `width` columns (a code point is a
// column; a word longer than a line is cut). Nothing for a width below 1.
std::vector<std::string> wrap_words(std::string_view text, int width);

// Where the game runs.
struct Surroundings {
  bool key_releases = false;  // the terminal reports them (the kitty protocol)
  bool tmux = false;          // inside tmux
};

// The lines shown until the first game has started, wrapped at `width`.
std::vector<std::string> start_notes(const Surroundings& around, int width);

// Shown alone while the terminal is too small, wrapped at its width.
std::vector<std::string> too_small_notes(int rows, int columns);

}  // namespace host::term
