// One play step: ship, shot, enemy, cave and score advance by one tick of
// the game's clock. The collision probe of the game loop lives here too.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "game/game.hpp"
#include "game/platform.hpp"
#include "graphics/lio.hpp"
#include "input/keys.hpp"
#include "sound/beep.hpp"
#include "text/text.hpp"

namespace porutanga {

namespace {

constexpr int16_t kShotActive = 5;
constexpr int16_t kHitNote = 30;
constexpr int16_t kHitBonus = 5;

constexpr int16_t kTopRow = 6;      // the roof band
constexpr int16_t kBottomRow = 18;  // the floor band
constexpr int16_t kEnemyLastRow = 17;

// The strip that the scroll uncovers at the right edge, and the bands.
constexpr int16_t kRoll = 16;
constexpr int16_t kStripLeft = 624;
constexpr int16_t kStripRight = 639;
constexpr int16_t kRoofTop = 96;
constexpr int16_t kRoofBandBottom = 111;
constexpr int16_t kFloorAbove = 287;  // last line of the row above the floor band
constexpr int16_t kFloorBandTop = 288;
constexpr int16_t kFloorBottom = 303;
constexpr int16_t kRowDots = 16;

void put_cell(int16_t column, int16_t row, int16_t colour, uint16_t code) {
  tvram_put(static_cast<int16_t>(2 * column), row, 0, colour, code);
}

// The six cells of the shot, in the order they are drawn and blanked.
void put_shot(int16_t colour, uint16_t code) {
  for (int dx : {2, 4}) {
    for (int dy : {-1, 0, 1}) {
      put_cell(static_cast<int16_t>(game.ship_x + dx), static_cast<int16_t>(game.ship_y + dy),
               colour, code);
    }
  }
}

void respawn_enemy() {
  game.enemy_x = kEnemyEntryColumn;
  game.enemy_y = static_cast<int16_t>(kEnemyFirstRow + random_below(kEnemyRows));
}

}  // namespace

void wall_heights(int16_t score, int16_t& roof, int16_t& floor) {
  // The roof grows with the score in four stages that repeat every 48 points.
  roof = static_cast<int16_t>(random_below(6) + (score / 12) % 4);
  if (roof > 6) roof = 6;
  if (score % 324 == 323) {
    floor = 6;  // a high floor once in every 324 points
  } else {
    floor = static_cast<int16_t>(score % 8);
    if (floor > 4) floor = static_cast<int16_t>(8 - floor);
  }
  // Keep at least three rows free between roof and floor.
  if (roof + floor > 8) roof = random_below(3);
}

void play_step() {
  dos_flush_keys();

  if (game.shot_timer > 0 && key_group(kGroupFire) == 0) {
    game.shot_timer = static_cast<int16_t>(game.shot_timer - 1);
  }

  put_cell(game.ship_x, game.ship_y, kWhite, kBlank);
  put_cell(game.enemy_x, game.enemy_y, kWhite, kBlank);

  // SPACE held sinks the ship, released lifts it; a change between the two
  // reads leaves it where it is.
  const uint16_t first = key_group(kGroupSpace);
  const uint16_t second = key_group(kGroupSpace);
  const int down = second == kSpaceAlone ? 1 : 0;
  const int up = first != kSpaceAlone ? 1 : 0;
  game.ship_y = static_cast<int16_t>(game.ship_y + down - up);
  if (game.ship_y < kTopRow) game.ship_y = kTopRow;
  if (game.ship_y > kBottomRow) game.ship_y = kBottomRow;
  put_cell(game.ship_x, game.ship_y, kWhite, kShip);

  if (key_group(kGroupFire) == kFireAlone && game.shot_timer == 0) {
    game.shot_timer = kShotActive;
    put_shot(kCyan, kShot);
  }

  dos_flush_keys();

  game.enemy_x = static_cast<int16_t>(game.enemy_x - 2);
  if (game.enemy_x % 10 == 1) {
    int16_t turn;
    if (random_below(5) == 1) {
      turn = sign_of(static_cast<int16_t>(game.ship_y - game.enemy_y));  // home on the ship
    } else {
      turn = static_cast<int16_t>(random_below(3) - 1);
    }
    game.enemy_y = static_cast<int16_t>(game.enemy_y + turn);
  }
  if (game.enemy_x < 0 || game.enemy_y < kEnemyFirstRow || game.enemy_y > kEnemyLastRow) {
    respawn_enemy();
  }
  put_cell(game.enemy_x, game.enemy_y, kGreen, kEnemy);

  if (game.shot_timer == kShotActive &&
      (game.enemy_x == game.ship_x + 2 || game.enemy_x == game.ship_x + 4) &&
      std::abs(game.ship_y - game.enemy_y) < 2) {
    beep_note(static_cast<int16_t>(kHitNote * game.sound_enabled));
    game.score = static_cast<int16_t>(game.score + kHitBonus);
    // Left undrawn: its cell is one of the shot's, blanked at the end.
    game.enemy_x = 0;
  }

  dos_flush_keys();

  lio_roll(kRoll, 0);
  int16_t roof;
  int16_t floor;
  wall_heights(game.score, roof, floor);
  lio_boxfill(kStripLeft, kRoofTop, kStripRight,
              static_cast<int16_t>(kRoofBandBottom + kRowDots * roof), kWhite);
  lio_boxfill(kStripLeft, kRoofTop, kStripRight, kRoofBandBottom, kWhite);
  lio_boxfill(kStripLeft, kFloorAbove, kStripRight,
              static_cast<int16_t>(kFloorAbove - kRowDots * floor), kWhite);
  lio_boxfill(kStripLeft, kFloorBandTop, kStripRight, kFloorBottom, kWhite);

  dos_flush_keys();

  game.score = static_cast<int16_t>(game.score + 1);
  if (game.score > game.hiscore) game.hiscore = game.score;
  show_status_line();

  if (game.shot_timer == kShotActive) put_shot(kWhite, kBlank);
}

int16_t wall_at(int16_t column, int16_t row) {
  // Byte `column` of the top dot line of text row `row`; the word read
  // covers the 16 dots of a double-width cell.
  const auto offset =
      static_cast<uint16_t>(kGraphicsLineBytes * kDotLinesPerTextRow * row + column);
  return blue_plane_word(offset) != 0 ? 1 : 0;
}

}  // namespace porutanga
