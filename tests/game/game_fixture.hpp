// A machine with the graphics library started and a game set up, as the
// driver leaves it before the first pass of the game loop; and readers for
// what the game drew.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/game.hpp"
#include "graphics/lio.hpp"
#include "test_support/machine_fixture.hpp"

namespace porutanga_test {

// Key codes of the key matrix.
constexpr uint8_t kKeyEsc = 0x00;
constexpr uint8_t kKey1 = 0x01;  // in ESC's group
constexpr uint8_t kKeyO = 0x18;
constexpr uint8_t kKeyReturn = 0x1C;
constexpr uint8_t kKeyComma = 0x30;
constexpr uint8_t kKeySpace = 0x34;
constexpr uint8_t kKeyXfer = 0x35;
constexpr uint8_t kKeyUp = 0x3A;
constexpr uint8_t kKeyRight = 0x3C;

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    porutanga::random_state = 1;
    porutanga::game = porutanga::GameState{};
    porutanga::game.sound_enabled = 1;
    ASSERT_EQ(porutanga::lio_init(), 0);
    porutanga::lio_screen(3, 0, 0, 1);
    porutanga::game.hiscore = 1000;
    porutanga::game_setup();
  }

  pc98::Machine& m() { return rig.m(); }

  // The two character bytes of the text cell at (column, row).
  uint16_t cell(int column, int row) {
    const uint8_t* chars = m().text_chars();
    const int at = 2 * (80 * row + column);
    return static_cast<uint16_t>(chars[at] << 8 | chars[at + 1]);
  }
  uint8_t attr(int column, int row) { return m().text_attrs()[2 * (80 * row + column)]; }

  // Single-width text of a row from `column` on.
  std::string text(int column, int row, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += static_cast<char>(cell(column + i, row) >> 8);
    return s;
  }

  // Whether all 16 dots of game column c on dot line y are set in blue.
  bool wall_line(int c, int y) {
    const uint8_t* blue = m().graphics_plane(0);
    return blue[80 * y + 2 * c] == 0xFF && blue[80 * y + 2 * c + 1] == 0xFF;
  }
  // Roof height of game column c, in rows below the roof band; -1 when the
  // drawn lines do not end on a row boundary.
  int roof_of(int c) {
    int lines = 0;
    while (lines < 208 && wall_line(c, 96 + lines)) ++lines;
    return (lines - 16) % 16 == 0 ? (lines - 16) / 16 : -1;
  }
  // Floor height of game column c: the rows above the floor band, and the
  // one extra dot line that every floor piece reaches.
  int floor_of(int c) {
    int lines = 0;
    while (lines < 208 && wall_line(c, 303 - lines)) ++lines;
    return (lines - 17) % 16 == 0 ? (lines - 17) / 16 : -1;
  }

  Rig rig;
};

// Text VRAM bytes of a double-width figure in its left cell.
constexpr uint16_t left_cell(uint16_t jis) { return static_cast<uint16_t>(jis - 0x2000); }

}  // namespace porutanga_test
