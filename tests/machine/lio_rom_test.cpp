/*
 * Calls the graphics services in the LIO ROM the way a program would and compares the result with
 * a picture worked out in plain arithmetic. The fixture writes a parameter block into the work
 * segment, raises the service's vector, takes the status from AH and then reads the planes
 * straight from memory, so drawing is not checked by another service. View, colours and palette
 * carry over from one call to the next, and GINIT has to run before the other services accept a
 * call; init() does this and opens the view to the full screen. Further tests cover the time a
 * call takes, the record of written lines, the ellipse routine alone and random input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "machine/firmware/lio.hpp"
#include "machine/firmware/raster.hpp"
#include "machine/internal.hpp"

namespace pc98 {
namespace {

constexpr uint16_t kWork = 0x5000;  // the caller's work segment in these tests
// As a colour in a block this stands for the default or for nothing drawn, depending on the
// service; GPOINT2 also answers it in AL for a dot outside the view.
constexpr uint8_t kFF = 0xFF;

// The fixture sets vectors from this list and the tests of entries and random calls walk it, so a
// service left out here is neither reachable nor tested.
constexpr std::array<uint8_t, 17> kAllServices = {
    kLioGinit, kLioGscreen, kLioGview,   kLioGcolor1, kLioGcolor2, kLioGcls,
    kLioGpset, kLioGline,   kLioGcircle, kLioGpaint1, kLioGpaint2, kLioGget,
    kLioGput1, kLioGput2,   kLioGroll,   kLioGpoint2, kLioGcopy};

// Slots lie four bytes apart in vector order, so the vector two above kLioGinit has its slot at
// kLioEntryTable + 8. GCOPY does not fit that run and has a slot of its own. Only the offset is
// read from a slot; the segment is kLioRomSegment.
uint16_t table_slot(uint8_t vector) {
  return vector == kLioGcopy ? kLioEntryTableCE
                             : static_cast<uint16_t>(kLioEntryTable + 4 * (vector - kLioGinit));
}

// Hands back the time it is asked for and does nothing else, so the tests that compare m.now() can
// expect exact costs.
struct NullHost : Host {
  uint64_t advance(Panel&, uint64_t t) override { return t; }
};

// Both corners belong to the box and may come in either order: {624, 96, 639, 111} is 16 by 16
// dots. The line tests use the same struct for two end points, where the order does matter.
struct Box {
  int x1, y1, x2, y2;
  bool contains(int x, int y) const {
    return x >= std::min(x1, x2) && x <= std::max(x1, x2) && y >= std::min(y1, y2) &&
           y <= std::max(y1, y2);
  }
};

class LioRomTest : public ::testing::Test {
 protected:
  LioRomTest() {
    // What the program's start-up does: vectors from the ROM's table.
    for (uint8_t v : kAllServices) {
      mem.set_vector(v, FarPtr{kLioRomSegment, mem.read16(kLioRomSegment, table_slot(v))});
    }
  }

  // Only DS is set. The helpers below write their blocks from offset 0 of kWork, so a call with
  // another DS does not see them.
  Regs call(uint8_t vector, uint16_t ds = kWork) {
    Regs r;
    r.ds = ds;
    m.raise(vector, r);
    return r;
  }
  uint8_t ah(uint8_t vector) { return hi(call(vector).ax); }

  // The casts wrap negative values into two's complement, so -5 goes into the block as FFFBh and
  // can be given as a coordinate.
  void b(uint16_t off, int v) { mem.write8(kWork, off, static_cast<uint8_t>(v)); }
  void w(uint16_t off, int v) { mem.write16(kWork, off, static_cast<uint16_t>(v)); }

  // The start-up of the program, on a black screen.
  void init() {
    // Clears the three colour planes but not the fourth, so a test that cares about the fourth
    // plane compares it with a copy instead of with zero.
    fill_planes(0);
    // GINIT comes before the view, which would be refused without its state. A failed ASSERT
    // leaves init() only; the calling test carries on.
    ASSERT_EQ(ah(kLioGinit), kLioOk);
    ASSERT_EQ(view(0, 0, 639, 399), kLioOk);
  }
  // The view stays in force and clips all later drawing until another view or GINIT replaces it.
  // With the default fill and border the call leaves the picture alone.
  uint8_t view(int x1, int y1, int x2, int y2, int fill = kFF, int border = kFF) {
    w(0, x1), w(2, y1), w(4, x2), w(6, y2), b(8, fill), b(9, border);
    return ah(kLioGview);
  }
  uint8_t colours(int border, int background, int foreground) {
    b(0, 0), b(1, border), b(2, background), b(3, foreground), b(4, 0);
    return ah(kLioGcolor1);
  }
  uint8_t palette(int number, int colour) {
    b(0, number), b(1, colour);
    return ah(kLioGcolor2);
  }
  // Byte 10 decides whether byte 11 counts: for a filled box, 0 paints everything in `colour`,
  // while 1 gives an edge in `colour` and an inside in `fill`. Lines and outlines leave both at 0.
  uint8_t gline(int x1, int y1, int x2, int y2, int colour, int type, int sw = 0, int fill = 0) {
    w(0, x1), w(2, y1), w(4, x2), w(6, y2), b(8, colour), b(9, type), b(10, sw), b(11, fill);
    return ah(kLioGline);
  }
  // Edge and inside get the same colour, which makes the box solid although the switch at byte 10
  // is on.
  uint8_t boxfill(int x1, int y1, int x2, int y2, int colour) {
    return gline(x1, y1, x2, y2, colour, kLioBoxFill, 1, colour);
  }
  uint8_t pset(int x, int y, int colour) {
    w(0, x), w(2, y), b(4, colour);
    return ah(kLioGpset);
  }
  // Positive values move the picture up and left, since a dot takes what lay further down and
  // right: after roll(0, 16) the dot at x = 608 shows what was at 624.
  uint8_t roll(int vertical, int horizontal) {
    w(0, vertical), w(2, horizontal), w(4, 0);
    return ah(kLioGroll);
  }
  // Returns the registers and not just the status, because the colour comes back in AL.
  Regs point(int x, int y) {
    w(0, x), w(2, y);
    return call(kLioGpoint2);
  }

  // The planes, straight from memory.
  bool bit(int plane, int x, int y) const {
    // A line is 80 bytes and the leftmost dot is the top bit. Dot (13, 2) is in byte 2 * 80 + 1 =
    // 161 under the mask 80h >> 5 = 04h.
    const uint8_t byte = mem.read8(kPlaneSegments[static_cast<size_t>(plane)],
                                   static_cast<uint16_t>(y * 80 + x / 8));
    return byte & (0x80 >> (x % 8));
  }
  // Plane 0 gives bit 0 of the colour number, so a dot lit in planes 0 and 2 reads as 5. The
  // fourth plane is not part of the number and has to be checked separately.
  int dot(int x, int y) const { return bit(0, x, y) | bit(1, x, y) << 1 | bit(2, x, y) << 2; }
  // Colour 6 fills plane 0 with 00h and planes 1 and 2 with FFh. The memory is written directly,
  // so neither the view nor the ROM's state plays a part.
  void fill_planes(int colour) {
    for (int p = 0; p < 3; ++p) {
      std::fill_n(mem.at(kPlaneSegments[static_cast<size_t>(p)], 0), kPlaneBytes,
                  (colour >> p & 1) ? 0xFF : 0x00);
    }
  }
  // Covers all four planes. The same seed gives the same picture on each run, so a failure can be
  // repeated.
  void random_planes(uint32_t seed) {
    std::mt19937 rng(seed);
    for (uint16_t seg : kPlaneSegments) {
      std::generate_n(mem.at(seg, 0), kPlaneBytes, [&rng] { return static_cast<uint8_t>(rng()); });
    }
  }
  std::vector<uint8_t> plane_copy(int plane) const {
    const uint8_t* p = mem.at(kPlaneSegments[static_cast<size_t>(plane)], 0);
    return std::vector<uint8_t>(p, p + kPlaneBytes);
  }
  std::vector<uint8_t> all_planes() const {
    std::vector<uint8_t> all;
    for (int p = 0; p < 4; ++p) {
      auto one = plane_copy(p);
      all.insert(all.end(), one.begin(), one.end());
    }
    return all;
  }
  // A dot of colour 0 counts as unlit, so this is of use only after drawing in another colour on a
  // black screen.
  std::set<std::pair<int, int>> lit_dots() const {
    std::set<std::pair<int, int>> dots;
    for (int y = 0; y < kGraphicsHeight; ++y) {
      for (int x = 0; x < kGraphicsWidth; ++x) {
        if (dot(x, y) != 0) dots.emplace(x, y);
      }
    }
    return dots;
  }

  // Every dot of the screen against `expected`; reports the first misfits.
  void expect_picture(const std::function<int(int, int)>& expected) const {
    int misfits = 0;
    for (int y = 0; y < kGraphicsHeight; ++y) {
      for (int x = 0; x < kGraphicsWidth; ++x) {
        const int want = expected(x, y);
        const int got = dot(x, y);
        // The count goes up for each wrong dot, but only the first five are described; a picture
        // that is wrong throughout would otherwise report 256000 dots. The total is checked after
        // the loops.
        if (got != want && ++misfits <= 5) {
          ADD_FAILURE() << "dot (" << x << ", " << y << ") is " << got << ", want " << want;
        }
      }
    }
    EXPECT_EQ(misfits, 0);
  }

  // Members are built in the order declared: the session needs the machine and the host, and `mem`
  // refers into the machine. All of them exist by the time the constructor's body sets the
  // vectors.
  Machine m{Settings{}};
  NullHost host;
  Machine::Session session{m, host};
  Memory& mem = m.memory();
};

std::vector<int> marked(const std::bitset<kGraphicsHeight>& lines) {
  std::vector<int> at;
  for (size_t y = 0; y < lines.size(); ++y) {
    if (lines[y]) at.push_back(static_cast<int>(y));
  }
  return at;
}

// Empty when `last` is below `first`, which the 5..4 case of the next test relies on.
std::vector<int> span(int first, int last) {
  std::vector<int> at;
  for (int y = first; y <= last; ++y) at.push_back(y);
  return at;
}

// A run of lines is named at once, and adds to what was named before.
TEST(ScreenWrites, ARunOfLinesAddsExactlyThoseLines) {
  struct Case {
    int first, last;
  };
  // The runs take in the whole screen, single lines at both ends, a pair on either side of a
  // multiple of 64, a stretch longer than 64 lines and an empty run.
  for (const Case& c :
       {Case{0, 399}, Case{0, 0}, Case{399, 399}, Case{63, 64}, Case{100, 227}, Case{5, 4}}) {
    SCOPED_TRACE(::testing::Message() << c.first << ".." << c.last);
    Memory memory;
    memory.wrote_graphics_line(2);
    memory.wrote_graphics_lines(c.first, c.last);
    std::vector<int> want = span(c.first, c.last);
    if (c.first > 2 || c.last < 2) want.insert(std::lower_bound(want.begin(), want.end(), 2), 2);
    EXPECT_EQ(marked(memory.screen_writes().graphics_lines), want);
  }
}

// Drawing names the lines it wrote for the host's next frame; reading a
// dot names none. Each call spends its time before it draws: a retrace on
// the way forgets only what came before the call.
TEST_F(LioRomTest, DrawingNamesTheLinesItWrote) {
  init();
  // The record adds up over calls, so it is emptied before each one; otherwise the lines of the
  // call before would still be in it.
  mem.forget_screen_writes();
  ASSERT_EQ(boxfill(10, 20, 50, 30, 2), kLioOk);
  EXPECT_EQ(marked(mem.screen_writes().graphics_lines), span(20, 30));
  mem.forget_screen_writes();
  ASSERT_EQ(pset(5, 300, 4), kLioOk);
  EXPECT_EQ(marked(mem.screen_writes().graphics_lines), span(300, 300));
  mem.forget_screen_writes();
  ASSERT_EQ(gline(0, 100, 200, 110, 1, kLioLine), kLioOk);
  EXPECT_EQ(marked(mem.screen_writes().graphics_lines), span(100, 110));
  mem.forget_screen_writes();
  point(5, 300);
  EXPECT_TRUE(mem.screen_writes().graphics_lines.none());
  ASSERT_EQ(view(0, 16, 639, 383), kLioOk);
  mem.forget_screen_writes();
  ASSERT_EQ(roll(0, 8), kLioOk);
  // A roll names all the lines of its view, even those that were black before and after, and none
  // of the lines above 16 or below 383.
  EXPECT_EQ(marked(mem.screen_writes().graphics_lines), span(16, 383));
  EXPECT_TRUE(mem.screen_writes().text_rows.none());
}

TEST_F(LioRomTest, EntryTableLeadsToDistinctServicesThatNeedGinitFirst) {
  std::set<uint16_t> entries;
  for (uint8_t v : kAllServices) entries.insert(mem.read16(kLioRomSegment, table_slot(v)));
  // The set drops duplicates, so equal sizes mean that no two services share an entry.
  EXPECT_EQ(entries.size(), kAllServices.size());
  EXPECT_EQ(entries.count(0), 0u);

  // Before GINIT the work area holds no state: only GINIT is a good call.
  for (uint8_t v : kAllServices) {
    if (v != kLioGinit) {
      EXPECT_EQ(ah(v), kLioBadCall) << std::hex << int(v);
    }
  }
  EXPECT_EQ(ah(kLioGinit), kLioOk);
  EXPECT_EQ(mem.read16(kWork, kLioWorkState), kLioSignature);
  // No block is written for these. The test asks only that they answer as good calls once the work
  // area carries the signature.
  for (uint8_t v : {kLioGpaint1, kLioGpaint2, kLioGget, kLioGput1, kLioGput2, kLioGcopy}) {
    EXPECT_EQ(ah(v), kLioOk) << std::hex << int(v);
  }
  // Another work area has not been initialised.
  EXPECT_EQ(hi(call(kLioGcls, 0x6000).ax), kLioBadCall);
}

TEST_F(LioRomTest, GinitRestoresDefaultsAndLeavesThePictureAlone) {
  ASSERT_EQ(ah(kLioGinit), kLioOk);
  // View, colours and palette are all moved off their defaults first, so that the second GINIT has
  // something to restore.
  ASSERT_EQ(view(100, 100, 200, 200), kLioOk);
  ASSERT_EQ(colours(1, 2, 3), kLioOk);
  for (int p = 0; p < 8; ++p) m.set_palette(p, static_cast<uint8_t>(7 - p));
  random_planes(1);
  const auto before = all_planes();

  ASSERT_EQ(ah(kLioGinit), kLioOk);
  EXPECT_EQ(all_planes(), before);
  for (int p = 0; p < 8; ++p) EXPECT_EQ(m.palette(p), p);
  // View: the whole screen.
  for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 399}, {639, 399}}) {
    // GPOINT2 answers FFh outside the view, so getting the real colour at all four corners shows
    // that the view reaches each of them. The call below checks that it ends at 639.
    EXPECT_EQ(lo(point(x, y).ax), dot(x, y)) << x << "," << y;
  }
  EXPECT_EQ(lo(point(640, 0).ax), kFF);
  // Foreground 7 and background 0.
  ASSERT_EQ(pset(5, 5, kFF), kLioOk);
  EXPECT_EQ(dot(5, 5), 7);
  // The background had been set to 2, so a black screen shows both that the colour is back at 0
  // and that the view is no longer 100..200.
  ASSERT_EQ(ah(kLioGcls), kLioOk);
  expect_picture([](int, int) { return 0; });
}

TEST_F(LioRomTest, StartUpViewCoversTheWholeScreen) {
  // GINIT is called directly and not through init(), because the view call is itself under test
  // here and has to run over a random picture.
  ASSERT_EQ(ah(kLioGinit), kLioOk);
  random_planes(5);
  const auto before = all_planes();
  ASSERT_EQ(view(0, 0, 639, 399), kLioOk);  // FFh fill and border: nothing drawn
  EXPECT_EQ(all_planes(), before);
  fill_planes(0);
  ASSERT_EQ(boxfill(-10, -10, 700, 500, 7), kLioOk);
  expect_picture([](int, int) { return 7; });
}

// `ground` is the colour the screen is filled with before the box is drawn. The test over a random
// picture uses the same cases and ignores it.
struct FilledBoxCase {
  const char* name;
  Box box;
  Box view;
  int colour;
  int ground;
};

// What matters is how the box meets the byte boundaries. Dots 13..70 touch bytes 1 to 8, the first
// and last of them only in part, while 576..639 are eight whole bytes. Colour 5 on ground 7 has to
// clear plane 1 as well as leave the others set.
const FilledBoxCase kFilledBoxCases[] = {
    {"wall piece", {624, 96, 639, 111}, {0, 0, 639, 399}, 7, 0},
    {"corners swapped", {639, 111, 624, 96}, {0, 0, 639, 399}, 7, 0},
    {"lower wall, y1 > y2", {624, 303, 639, 288}, {0, 0, 639, 399}, 7, 0},
    {"inside one byte", {3, 5, 6, 9}, {0, 0, 639, 399}, 7, 0},
    {"across bytes", {3, 5, 28, 9}, {0, 0, 639, 399}, 6, 0},
    {"eight bytes, cut at both ends", {13, 30, 70, 40}, {0, 0, 639, 399}, 5, 2},
    {"eight bytes to the right edge", {576, 10, 639, 20}, {0, 0, 639, 399}, 3, 4},
    {"nine bytes to the right edge", {571, 10, 639, 399}, {0, 0, 639, 399}, 1, 6},
    {"whole lines", {0, 50, 639, 60}, {0, 0, 639, 399}, 6, 1},
    {"one dot", {100, 200, 100, 200}, {0, 0, 639, 399}, 3, 0},
    {"clears bits", {10, 10, 30, 20}, {0, 0, 639, 399}, 5, 7},
    {"black on yellow", {10, 10, 30, 20}, {0, 0, 639, 399}, 0, 6},
    {"clipped by the view", {50, 50, 150, 300}, {100, 100, 199, 149}, 7, 0},
    {"partly off the screen", {-5, 390, 5, 420}, {0, 0, 639, 399}, 2, 0},
    {"everything", {-32768, -32768, 32767, 32767}, {13, 7, 301, 250}, 4, 1},
    {"wholly outside the view", {0, 0, 50, 50}, {100, 100, 199, 149}, 7, 0},
};

TEST_F(LioRomTest, FilledBoxCoversExactlyTheBoxClippedToTheView) {
  for (const auto& c : kFilledBoxCases) {
    SCOPED_TRACE(c.name);
    // Each case starts over, because the view set by the case before would clip this one.
    init();
    fill_planes(c.ground);
    const auto intensity = plane_copy(3);
    ASSERT_EQ(view(c.view.x1, c.view.y1, c.view.x2, c.view.y2), kLioOk);
    ASSERT_EQ(boxfill(c.box.x1, c.box.y1, c.box.x2, c.box.y2, c.colour), kLioOk);
    expect_picture([&](int x, int y) {
      // A dot has to be in both the box and the view to change. For the box wholly outside its
      // view this leaves the ground everywhere, and the call still has to answer kLioOk.
      return c.box.contains(x, y) && c.view.contains(x, y) ? c.colour : c.ground;
    });
    EXPECT_EQ(plane_copy(3), intensity);
  }
}

// The same boxes over a random picture: the dots beside the box, in the
// bytes it shares with them, keep their colours.
TEST_F(LioRomTest, FilledBoxLeavesTheDotsAroundItAsTheyWere) {
  for (const auto& c : kFilledBoxCases) {
    SCOPED_TRACE(c.name);
    init();
    random_planes(7);
    std::vector<int> before(static_cast<size_t>(kGraphicsWidth * kGraphicsHeight));
    for (int y = 0; y < kGraphicsHeight; ++y) {
      for (int x = 0; x < kGraphicsWidth; ++x) {
        // The snapshot is taken before the view is set and still holds afterwards, because a view
        // without fill or border draws nothing.
        before[static_cast<size_t>(y * kGraphicsWidth + x)] = dot(x, y);
      }
    }
    const auto intensity = plane_copy(3);
    ASSERT_EQ(view(c.view.x1, c.view.y1, c.view.x2, c.view.y2), kLioOk);
    ASSERT_EQ(boxfill(c.box.x1, c.box.y1, c.box.x2, c.box.y2, c.colour), kLioOk);
    expect_picture([&](int x, int y) {
      return c.box.contains(x, y) && c.view.contains(x, y)
                 ? c.colour
                 : before[static_cast<size_t>(y * kGraphicsWidth + x)];
    });
    EXPECT_EQ(plane_copy(3), intensity);
  }
}

TEST_F(LioRomTest, FilledBoxFromTheProgramsOwnBlock) {
  init();
  // The block exactly as the program leaves it for a wall piece.
  const uint8_t block[] = {0x70, 0x02, 0x60, 0x00, 0x7F, 0x02, 0x6F, 0x00, 0x07,
                           0x02, 0x01, 0x07, 0x00, 0x00, 0x00, 0x00, 0x34, 0x12};
  // The bytes go in one by one instead of through gline(), so those after byte 11, which the
  // helper never writes, are also as the program leaves them.
  for (uint16_t i = 0; i < sizeof block; ++i) b(i, block[i]);
  ASSERT_EQ(ah(kLioGline), kLioOk);
  const Box wall{624, 96, 639, 111};
  expect_picture([&](int x, int y) { return wall.contains(x, y) ? 7 : 0; });
}

TEST_F(LioRomTest, FilledBoxWithOwnFillColourGetsABorder) {
  init();
  // The corners are given lower right first, yet the border has to come out at x = 10 and 20 and
  // at y = 10 and 15.
  const Box box{20, 15, 10, 10};
  ASSERT_EQ(gline(box.x1, box.y1, box.x2, box.y2, 4, kLioBoxFill, 1, 2), kLioOk);
  expect_picture([&](int x, int y) {
    if (!box.contains(x, y)) return 0;
    return x == 10 || x == 20 || y == 10 || y == 15 ? 4 : 2;
  });

  // sw 0: all in the colour at byte 8, whatever byte 11 says.
  ASSERT_EQ(ah(kLioGcls), kLioOk);
  ASSERT_EQ(gline(10, 10, 20, 15, 4, kLioBoxFill, 0, 2), kLioOk);
  expect_picture([&](int x, int y) { return box.contains(x, y) ? 4 : 0; });

  // The border follows the box, not the view: where the view cuts the box
  // the fill reaches the cut.
  ASSERT_EQ(ah(kLioGcls), kLioOk);
  // The screen is cleared before the view shrinks, since GCLS reaches no further than the view and
  // would leave the old box standing to the right of x = 15.
  ASSERT_EQ(view(0, 0, 15, 12), kLioOk);
  ASSERT_EQ(gline(10, 10, 20, 15, 4, kLioBoxFill, 1, 2), kLioOk);
  expect_picture([&](int x, int y) {
    if (!box.contains(x, y) || x > 15 || y > 12) return 0;
    // The right and bottom edges, x = 20 and y = 15, lie beyond the cut and do not show. Dot (15,
    // 11) is therefore fill colour 2 and not border colour 4.
    return x == 10 || y == 10 ? 4 : 2;
  });
}

TEST_F(LioRomTest, BoxIsTheOutlineOnly) {
  // Besides swapped corners these are the shapes with no inside: two columns wide, a single
  // column, a single row, one dot and two by two.
  const Box boxes[] = {{10, 10, 20, 15}, {20, 15, 10, 10}, {20, 10, 10, 15}, {30, 30, 31, 40},
                       {50, 30, 50, 40}, {60, 30, 70, 30}, {80, 80, 80, 80}, {90, 90, 91, 91}};
  for (const Box& box : boxes) {
    SCOPED_TRACE(::testing::Message()
                 << box.x1 << "," << box.y1 << " - " << box.x2 << "," << box.y2);
    init();
    ASSERT_EQ(gline(box.x1, box.y1, box.x2, box.y2, 6, kLioBox), kLioOk);
    const int left = std::min(box.x1, box.x2), right = std::max(box.x1, box.x2);
    const int top = std::min(box.y1, box.y2), bottom = std::max(box.y1, box.y2);
    expect_picture([&](int x, int y) {
      const bool edge = box.contains(x, y) && (x == left || x == right || y == top || y == bottom);
      return edge ? 6 : 0;
    });
  }
  // The view cuts the left edge away.
  init();
  ASSERT_EQ(view(12, 0, 639, 399), kLioOk);
  ASSERT_EQ(gline(10, 10, 20, 15, 6, kLioBox), kLioOk);
  // The outline is not closed again along the cut: at x = 12 only the top and bottom rows are lit,
  // and dot (12, 12) stays black.
  expect_picture([](int x, int y) {
    const bool edge =
        (x == 20 && y >= 10 && y <= 15) || ((y == 10 || y == 15) && x >= 12 && x <= 20);
    return edge ? 6 : 0;
  });
}

TEST_F(LioRomTest, LineIsOneDotPerStepNearestTheTrueLine) {
  // The lines run along either axis, in both directions, through an exact diagonal and down to a
  // single dot.
  const Box lines[] = {{0, 0, 10, 3},        {5, 5, 5, 20},     {0, 0, 20, 20},
                       {30, 40, 10, 45},     {100, 0, 90, 399}, {639, 0, 0, 399},
                       {200, 100, 201, 300}, {7, 7, 7, 7},      {600, 50, 20, 52}};
  for (const Box& l : lines) {
    SCOPED_TRACE(::testing::Message() << l.x1 << "," << l.y1 << " - " << l.x2 << "," << l.y2);
    init();
    ASSERT_EQ(gline(l.x1, l.y1, l.x2, l.y2, 5, kLioLine), kLioOk);
    const auto dots = lit_dots();
    const int dx = l.x2 - l.x1, dy = l.y2 - l.y1;
    const bool x_major = std::abs(dx) >= std::abs(dy);
    // One dot for each step along the longer axis and one for the start: (0, 0) to (10, 3) takes
    // 10 steps and lights 11 dots.
    const int steps = std::max(std::abs(dx), std::abs(dy));
    EXPECT_EQ(dots.size(), static_cast<size_t>(steps + 1));
    EXPECT_TRUE(dots.count({l.x1, l.y1}));
    EXPECT_TRUE(dots.count({l.x2, l.y2}));
    std::set<int> majors;
    for (auto [x, y] : dots) {
      EXPECT_EQ(dot(x, y), 5);
      majors.insert(x_major ? x : y);
      // Off the true line by at most half a dot along the shorter axis.
      if (steps > 0) {
        // `t` is how far along the line the dot is. The divisor is the longer side, which is not
        // zero once there is a step. For (0, 0) to (10, 3) at x = 5 the true height is 1.5, so y =
        // 1 and y = 2 both pass.
        const double t = x_major ? double(x - l.x1) / dx : double(y - l.y1) / dy;
        const double ideal = x_major ? l.y1 + t * dy : l.x1 + t * dx;
        EXPECT_LE(std::abs((x_major ? y : x) - ideal), 0.5) << x << "," << y;
      }
    }
    EXPECT_EQ(majors.size(), dots.size());  // one dot per step

    // The same dots from the other end.
    ASSERT_EQ(ah(kLioGcls), kLioOk);
    // Where the true line runs midway between two dots, both directions have to pick the same one,
    // or the two sets would differ.
    ASSERT_EQ(gline(l.x2, l.y2, l.x1, l.y1, 5, kLioLine), kLioOk);
    EXPECT_EQ(lit_dots(), dots);
  }
}

TEST_F(LioRomTest, ClippedLineKeepsTheDotsOfTheWholeLine) {
  const Box lines[] = {
      {-100, -50, 700, 450}, {-32768, -1000, 32767, 1200}, {320, -5000, 330, 5000}};
  const Box small{50, 60, 400, 250};
  for (const Box& l : lines) {
    init();
    // The whole line as far as the screen shows it...
    ASSERT_EQ(gline(l.x1, l.y1, l.x2, l.y2, 7, kLioLine), kLioOk);
    const auto whole = lit_dots();
    // With nothing lit the comparison below would hold for a service that draws nothing.
    EXPECT_FALSE(whole.empty());
    // ...and the same line through a smaller view.
    ASSERT_EQ(ah(kLioGcls), kLioOk);
    ASSERT_EQ(view(small.x1, small.y1, small.x2, small.y2), kLioOk);
    ASSERT_EQ(gline(l.x1, l.y1, l.x2, l.y2, 7, kLioLine), kLioOk);
    std::set<std::pair<int, int>> expected;
    for (auto d : whole) {
      // The expected dots are cut out of the whole line. A line worked out afresh from the point
      // where it enters the view could round differently and miss some of them.
      if (small.contains(d.first, d.second)) expected.insert(d);
    }
    EXPECT_EQ(lit_dots(), expected);
  }
}

TEST_F(LioRomTest, GclsFillsTheViewWithTheBackground) {
  init();
  fill_planes(7);
  const auto intensity = plane_copy(3);
  ASSERT_EQ(view(13, 20, 300, 217), kLioOk);
  ASSERT_EQ(ah(kLioGcls), kLioOk);
  const Box v{13, 20, 300, 217};
  expect_picture([&](int x, int y) { return v.contains(x, y) ? 0 : 7; });

  // Only the background matters here. The second GCLS has to replace what the first one left in
  // the view, and the dots around it stay 7.
  ASSERT_EQ(colours(kFF, 3, kFF), kLioOk);
  ASSERT_EQ(ah(kLioGcls), kLioOk);
  expect_picture([&](int x, int y) { return v.contains(x, y) ? 3 : 7; });
  EXPECT_EQ(plane_copy(3), intensity);
}

TEST_F(LioRomTest, Gcolor2ChangesThePaletteButNotThePicture) {
  init();
  random_planes(2);
  const auto before = all_planes();
  // Palette number 3 now shows colour 5, while dots holding 3 go on holding 3 in the planes.
  ASSERT_EQ(palette(3, 5), kLioOk);
  EXPECT_EQ(m.palette(3), 5);
  // The boss screen: every palette black, then each back to itself.
  for (int p = 0; p < 8; ++p) ASSERT_EQ(palette(p, 0), kLioOk);
  for (int p = 0; p < 8; ++p) EXPECT_EQ(m.palette(p), 0);
  for (int p = 0; p < 8; ++p) ASSERT_EQ(palette(p, p), kLioOk);
  for (int p = 0; p < 8; ++p) EXPECT_EQ(m.palette(p), p);
  EXPECT_EQ(all_planes(), before);

  // Number and colour both have to be 0 to 7. FFh is no default for this service and is refused
  // like any other value out of range.
  EXPECT_EQ(palette(8, 1), kLioBadCall);
  EXPECT_EQ(palette(1, 8), kLioBadCall);
  EXPECT_EQ(palette(kFF, kFF), kLioBadCall);
  for (int p = 0; p < 8; ++p) EXPECT_EQ(m.palette(p), p);
}

// A roll worked out dot by dot: dot (x, y) of the view takes dot
// (x + h, y + v) when that lies in the view, else the background.
struct RollCase {
  const char* name;
  Box view;
  int vertical, horizontal;
  int background;
};

TEST_F(LioRomTest, GrollMovesAllFourPlanesOverTheView) {
  const RollCase cases[] = {
      {"the play step's roll", {0, 0, 639, 399}, 0, 16, 0},
      {"whole bytes over a band of lines", {0, 96, 639, 303}, 0, 16, 5},
      {"a word's worth of bytes", {0, 1, 639, 398}, 0, 64, 6},
      {"more than a word", {0, 0, 639, 10}, 0, 72, 2},
      {"one byte at the last line", {0, 399, 639, 399}, 0, 8, 7},
      {"left by 5", {0, 0, 639, 399}, 0, 5, 0},
      {"right by 3", {0, 0, 639, 399}, 0, -3, 0},
      {"up by 7", {0, 0, 639, 399}, 7, 0, 0},
      {"down by 7", {0, 0, 639, 399}, -7, 0, 0},
      {"both ways", {0, 0, 639, 399}, 3, -9, 5},
      {"odd view", {13, 20, 300, 217}, 2, 11, 6},
      {"odd view, right and down", {13, 20, 300, 217}, -5, -13, 1},
      {"one column", {100, 0, 100, 399}, 1, 0, 7},
      {"further than the view", {13, 20, 300, 217}, 0, 700, 2},
      {"huge", {0, 0, 639, 399}, -32768, 32767, 3},
      {"nowhere", {8, 8, 300, 300}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    init();
    ASSERT_EQ(view(c.view.x1, c.view.y1, c.view.x2, c.view.y2), kLioOk);
    // The background set here is what the roll puts into dots that have nothing to take.
    ASSERT_EQ(colours(kFF, c.background, kFF), kLioOk);
    random_planes(3);
    std::array<std::vector<uint8_t>, 4> before;
    for (int p = 0; p < 4; ++p) before[static_cast<size_t>(p)] = plane_copy(p);
    auto old_bit = [&](int p, int x, int y) {
      return bool(before[static_cast<size_t>(p)][static_cast<size_t>(y * 80 + x / 8)] &
                  (0x80 >> (x % 8)));
    };
    ASSERT_EQ(roll(c.vertical, c.horizontal), kLioOk);
    int misfits = 0;
    for (int p = 0; p < 4; ++p) {
      // The background has three bits, so the fourth plane is filled with 0 where dots are
      // vacated. Background 5 puts ones into planes 0 and 2.
      const bool ground = p < 3 && (c.background >> p & 1);
      for (int y = 0; y < kGraphicsHeight; ++y) {
        for (int x = 0; x < kGraphicsWidth; ++x) {
          bool want = old_bit(p, x, y);
          if (c.view.contains(x, y)) {
            // The source may lie far off the screen, so it is tested against the view before the
            // snapshot is read. In the view 13..300 with a shift of 11, dot 289 takes dot 300,
            // while dot 290 would need 301 and gets the background.
            const long sx = long(x) + c.horizontal, sy = long(y) + c.vertical;
            const bool inside =
                sx >= c.view.x1 && sx <= c.view.x2 && sy >= c.view.y1 && sy <= c.view.y2;
            want = inside ? old_bit(p, int(sx), int(sy)) : ground;
          }
          if (bit(p, x, y) != want && ++misfits <= 5) {
            ADD_FAILURE() << "plane " << p << " dot (" << x << ", " << y << ")";
          }
        }
      }
    }
    EXPECT_EQ(misfits, 0);
  }
}

TEST_F(LioRomTest, GrollLeftBy16MovesTheWallsAndBlanksTheRightStrip) {
  init();
  // Walls that cross byte boundaries, and one in the strip that moves out.
  ASSERT_EQ(boxfill(620, 96, 627, 111, 7), kLioOk);
  ASSERT_EQ(boxfill(630, 288, 639, 303, 7), kLioOk);
  ASSERT_EQ(boxfill(3, 200, 20, 201, 7), kLioOk);
  const uint64_t start = m.now();
  ASSERT_EQ(roll(0, 16), kLioOk);
  EXPECT_GE(m.now() - start, 30 * kNanosPerMilli);
  // A full-screen roll is charged a fixed 30 ms on top of the cost of any call, and the clock has
  // to move by exactly that much.
  EXPECT_EQ(m.now() - start, cost::kLioCall + 30 * kNanosPerMilli);
  // Each wall is 16 dots further left. The third, 3..20, would run from -13 to 4; what passes the
  // left edge is lost and does not come back on the right, so 0..4 remain.
  const Box a{604, 96, 611, 111}, bb{614, 288, 623, 303}, c{0, 200, 4, 201};
  expect_picture([&](int x, int y) {
    return a.contains(x, y) || bb.contains(x, y) || c.contains(x, y) ? 7 : 0;
  });
}

TEST_F(LioRomTest, GrollMovesThePictureOnlyAtTheEndOfItsTime) {
  m.load("");
  init();
  ASSERT_EQ(boxfill(624, 0, 639, 0, 7), kLioOk);
  // A 10 ms timer whose handler looks at the top right byte.
  static std::vector<uint8_t> seen;
  seen.clear();
  // The handler captures nothing and so keeps its findings in a static, which is emptied before
  // use because it outlives the test.
  const Routine on_tick = [] {
    seen.push_back(peekb(kPlaneBlueSegment, 79));
    // Without the end of interrupt the timer's level would stay in service and no further tick
    // would be delivered.
    outp(kPortPicCommand, kPicEoi);
  };
  mem.set_vector(kIrqVectorBase + kIrqTimer, m.routine_address(on_tick));
  m.out(kPortPitControl, 0x36);
  // The control word asks for the low byte and then the high byte, so the order of these two
  // writes matters. A count of 19968 at 1.9968 MHz is 10 ms.
  m.out(kPortPitCounter0, lo(19968));
  m.out(kPortPitCounter0, hi(19968));
  // The timer is let through last, once its vector and count are in place. The other levels keep
  // their power-on mask.
  m.out(kPortPicMask, static_cast<uint8_t>(kPicPowerOnMask & ~(1 << kIrqTimer)));
  // Drops ticks that came before the roll, so that what is left was seen while the call was
  // spending its time.
  seen.clear();
  ASSERT_EQ(roll(0, 16), kLioOk);
  // Three periods fit into the roll, but where the first tick falls depends on the timer's phase,
  // so two are enough.
  ASSERT_GE(seen.size(), 2u);  // 30 ms at 100 Hz
  for (uint8_t byte : seen) EXPECT_EQ(byte, 0xFF);
  EXPECT_EQ(peekb(kPlaneBlueSegment, 79), 0x00);
  // 16 dots are two bytes, so what stood in byte 79 is now in byte 77.
  EXPECT_EQ(peekb(kPlaneBlueSegment, 77), 0xFF);
}

TEST_F(LioRomTest, FullScreenCostsAreTheTablesOnes) {
  init();
  // Read after init(), so that the start-up calls do not count towards the first cost.
  uint64_t t = m.now();
  ASSERT_EQ(ah(kLioGcls), kLioOk);
  EXPECT_EQ(m.now() - t, cost::kLioCall + 30 * kNanosPerMilli);
  t = m.now();
  ASSERT_EQ(ah(kLioGinit), kLioOk);
  EXPECT_EQ(m.now() - t, cost::kLioInit);
  t = m.now();
  ASSERT_EQ(palette(1, 2), kLioOk);
  EXPECT_EQ(m.now() - t, cost::kLioCall);
  // A wall piece: two bytes a line, 16 lines, three planes.
  t = m.now();
  ASSERT_EQ(boxfill(624, 96, 639, 111, 7), kLioOk);
  // Dots 624..639 fill two whole bytes on each of 16 lines in three planes, so 96 bytes are
  // charged.
  EXPECT_EQ(m.now() - t, cost::kLioCall + cost::lio_plane_bytes(2 * 16 * 3));
}

TEST_F(LioRomTest, Gpoint2ReadsTheColourNumberInsideTheView) {
  init();
  for (int c = 0; c < 8; ++c) ASSERT_EQ(pset(10 + c, 20, c), kLioOk);
  m.set_palette(3, 0);  // the palette is not what the dot holds
  for (int c = 0; c < 8; ++c) {
    Regs r;
    // AX starts out with neither half right, so the check shows that the service sets both AH and
    // AL.
    r.ax = 0xABCD;
    w(0, 10 + c), w(2, 20);
    r.ds = kWork;
    m.raise(kLioGpoint2, r);
    EXPECT_EQ(r.ax, word(kLioOk, static_cast<uint8_t>(c)));
  }
  ASSERT_EQ(view(0, 0, 15, 99), kLioOk);
  EXPECT_EQ(point(15, 20).ax, word(kLioOk, 5));
  // Coordinates are signed, and a dot outside the view is still a good call: the status is kLioOk
  // and only AL says that there is no dot.
  for (auto [x, y] : {std::pair{16, 20}, {-1, 0}, {5, 100}, {5, 32767}, {-32768, -32768}}) {
    EXPECT_EQ(point(x, y).ax, word(kLioOk, kFF)) << x << "," << y;
  }
}

TEST_F(LioRomTest, GpsetDrawsOneDotInTheViewInTheDefaultForFF) {
  init();
  ASSERT_EQ(pset(0, 0, 1), kLioOk);
  ASSERT_EQ(pset(639, 399, 6), kLioOk);
  ASSERT_EQ(colours(kFF, kFF, 2), kLioOk);
  ASSERT_EQ(pset(9, 8, kFF), kLioOk);
  ASSERT_EQ(view(100, 100, 200, 200), kLioOk);
  ASSERT_EQ(pset(99, 150, 7), kLioOk);  // outside the view: nothing, but a good call
  // The colour is refused even though the dot is inside the view, and the picture below shows that
  // nothing was drawn at (150, 150).
  EXPECT_EQ(pset(150, 150, 8), kLioBadCall);
  expect_picture([](int x, int y) {
    if (x == 0 && y == 0) return 1;
    if (x == 639 && y == 399) return 6;
    if (x == 9 && y == 8) return 2;
    return 0;
  });
}

TEST_F(LioRomTest, GscreenShowsTheGraphicsInMode3) {
  init();
  struct Case {
    int mode, sw, active, display;
    uint8_t result;
    bool shown;
  };
  // The rows run in order on one machine. FFh leaves a setting as it was, so the second row still
  // shows the picture, and the refused rows at the end have to leave it as the fourth row set it.
  const Case cases[] = {
      {3, 0, 0, 1, kLioOk, true},      {kFF, kFF, kFF, kFF, kLioOk, true},
      {3, 0, 0, 0, kLioOk, false},     {kFF, kFF, kFF, 1, kLioOk, true},
      {0, 0, 0, 0, kLioBadCall, true}, {3, 0, 1, 0, kLioBadCall, true},
      {3, 0, 0, 2, kLioBadCall, true}, {2, 0, 0, 1, kLioBadCall, true},
  };
  for (const auto& c : cases) {
    b(0, c.mode), b(1, c.sw), b(2, c.active), b(3, c.display);
    EXPECT_EQ(ah(kLioGscreen), c.result) << c.mode << " " << c.active << " " << c.display;
    EXPECT_EQ(m.graphics_shown(), c.shown) << c.mode << " " << c.active << " " << c.display;
  }
}

TEST_F(LioRomTest, GviewFillsAndFramesAndTakesCornersInEitherOrder) {
  init();
  ASSERT_EQ(view(30, 25, 10, 20, 3, 6), kLioOk);
  const Box v{10, 20, 30, 25};
  // The border lies one dot outside the view on all sides. That is why a later box over the whole
  // screen fills the view and leaves the frame standing.
  const Box frame{9, 19, 31, 26};
  expect_picture([&](int x, int y) {
    if (v.contains(x, y)) return 3;
    return frame.contains(x, y) ? 6 : 0;
  });
  // The new view clips what follows.
  ASSERT_EQ(boxfill(0, 0, 639, 399, 1), kLioOk);
  expect_picture([&](int x, int y) {
    if (v.contains(x, y)) return 1;
    return frame.contains(x, y) ? 6 : 0;
  });
  // Partly off the screen: clipped; wholly off it: refused, view unchanged.
  ASSERT_EQ(view(-50, 390, 5, 500), kLioOk);
  // Clipped to the screen, the view is now 0..5 by 390..399. The two reads show that its right
  // edge is 5.
  EXPECT_EQ(lo(point(0, 399).ax), 0);
  EXPECT_EQ(lo(point(6, 399).ax), kFF);
  EXPECT_EQ(view(640, 0, 700, 10), kLioBadCall);
  EXPECT_EQ(view(-20, -20, -1, -1), kLioBadCall);
  EXPECT_EQ(view(0, 0, 10, 10, 8, kFF), kLioBadCall);
  EXPECT_EQ(lo(point(0, 399).ax), 0);
  // The view refused for its fill colour would have covered (0, 0). FFh there shows that a bad
  // colour also keeps the corners from being taken over.
  EXPECT_EQ(lo(point(0, 0).ax), kFF);
}

TEST_F(LioRomTest, BadCallsChangeNothing) {
  init();
  random_planes(4);
  const auto before = all_planes();
  EXPECT_EQ(gline(0, 0, 100, 100, 8, kLioLine), kLioBadCall);
  // There is no line type 3, and the next call is refused for its fill colour alone.
  EXPECT_EQ(gline(0, 0, 100, 100, 7, 3), kLioBadCall);
  EXPECT_EQ(gline(0, 0, 100, 100, 7, kLioBoxFill, 1, 0x10), kLioBadCall);
  EXPECT_EQ(colours(8, 0, 0), kLioBadCall);
  EXPECT_EQ(colours(0, 0x80, 0), kLioBadCall);
  // The radius -1 is stored as FFFFh and has to be refused.
  w(0, 100), w(2, 100), w(4, -1), w(6, 10), b(8, 7);
  EXPECT_EQ(ah(kLioGcircle), kLioBadCall);
  EXPECT_EQ(all_planes(), before);
  // The colours were not changed by the refused GCOLOR1.
  ASSERT_EQ(pset(1, 1, kFF), kLioOk);
  // The refused GCOLOR1 calls both asked for foreground 0. A dot of 7 shows that a call with one
  // bad colour takes over none of them.
  EXPECT_EQ(dot(1, 1), 7);

  // A work area in ROM cannot be used.
  EXPECT_EQ(hi(call(kLioGinit, 0xF000).ax), kLioBadCall);
  // The refused GINIT must not leave a signature behind, as that is what marks a work area as
  // initialised.
  EXPECT_NE(mem.read16(0xF000, kLioWorkState), kLioSignature);
}

TEST_F(LioRomTest, GcircleDrawsAClosedOutline) {
  struct Case {
    int cx, cy, rx, ry;
  };
  for (const Case& c : {Case{100, 100, 10, 10}, Case{320, 200, 60, 15}, Case{50, 50, 3, 30}}) {
    SCOPED_TRACE(::testing::Message() << c.rx << "x" << c.ry);
    init();
    w(0, c.cx), w(2, c.cy), w(4, c.rx), w(6, c.ry), b(8, 2), b(9, 0);
    ASSERT_EQ(ah(kLioGcircle), kLioOk);
    const auto dots = lit_dots();
    for (auto [x, y] : {std::pair{c.cx + c.rx, c.cy},
                        {c.cx - c.rx, c.cy},
                        {c.cx, c.cy + c.ry},
                        {c.cx, c.cy - c.ry}}) {
      EXPECT_TRUE(dots.count({x, y})) << x << "," << y;
    }
    // An unlit centre shows that the ellipse is not filled.
    EXPECT_FALSE(dots.count({c.cx, c.cy}));
    for (auto [x, y] : dots) {
      EXPECT_EQ(dot(x, y), 2);
      // Near the ellipse, mirrored in both axes, and joined to two neighbours.
      const double u = double(x - c.cx) / c.rx, v = double(y - c.cy) / c.ry;
      // Turns the dot's place relative to the ellipse into dots, scaled by the smaller radius. For
      // radius 10 the dot 10 across and 3 down gives sqrt(1.09) - 1, about 0.044, or 0.44 of a
      // dot.
      const double dist = std::abs(std::sqrt(u * u + v * v) - 1.0) * std::min(c.rx, c.ry);
      EXPECT_LE(dist, 1.0) << x << "," << y;
      EXPECT_TRUE(dots.count({2 * c.cx - x, y}));
      EXPECT_TRUE(dots.count({x, 2 * c.cy - y}));
      int neighbours = 0;
      for (int ny = -1; ny <= 1; ++ny) {
        for (int nx = -1; nx <= 1; ++nx) {
          if ((nx != 0 || ny != 0) && dots.count({x + nx, y + ny})) ++neighbours;
        }
      }
      // The end of an open curve would have a single neighbour, so two for each dot mean that
      // there is no gap.
      EXPECT_GE(neighbours, 2) << x << "," << y;
    }
  }
}

// Each column's (and each row's) half-width of the outline is the nearest
// dot to the true ellipse, halves away from zero: the dots std::lround
// gives, for every pair of radii up to 60.
TEST(RasterEllipse, HalfWidthsAreTheNearestDots) {
  for (int rx = 1; rx <= 60; ++rx) {
    for (int ry = 1; ry <= 60; ++ry) {
      std::set<std::pair<int, int>> got, want;
      // With this centre and radii up to 60 the ellipse stays well inside the screen, so clipping
      // takes nothing away.
      raster::ellipse_dots(320, 200, rx, ry, raster::kScreen,
                           [&got](int x, int y) { got.emplace(x, y); });
      // Half the ellipse's extent along `radius` at distance `d` along the other axis. With both
      // radii 10 and d = 6 this is 10 * sqrt(1 - 0.36) = 8. The max keeps a rounding error below
      // zero away from the square root.
      auto half = [](int radius, int other, int d) {
        const double u = static_cast<double>(d) / other;
        return static_cast<int>(std::lround(radius * std::sqrt(std::max(0.0, 1.0 - u * u))));
      };
      // One pass over columns and one over rows: by columns alone the steep sides would have gaps,
      // and by rows alone the flat top and bottom would. The set merges dots that both passes
      // give.
      for (int d = -rx; d <= rx; ++d) {
        const int h = half(ry, rx, d);
        want.emplace(320 + d, 200 + h);
        want.emplace(320 + d, 200 - h);
      }
      for (int d = -ry; d <= ry; ++d) {
        const int h = half(rx, ry, d);
        want.emplace(320 + h, 200 + d);
        want.emplace(320 - h, 200 + d);
      }
      ASSERT_EQ(got, want) << rx << " x " << ry;
    }
  }
}

// Random blocks, registers and trampled state for every service: the ROM
// answers 0 or 5, keeps every register but AX, and writes nothing outside
// the four planes and its own state.
TEST_F(LioRomTest, RandomCallsTouchOnlyThePlanesAndTheState) {
  init();
  // A fixed seed, so that a failing call comes up again on the next run.
  std::mt19937 rng(12345);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // A quarter of the values lie around the screen, from -1000 to 999, a quarter are edge values
  // where a comparison or a sum may go wrong, and half are any 16-bit number.
  auto coord = [&]() -> int {
    switch (pick(4)) {
      case 0:
        return pick(2000) - 1000;
      case 1: {
        const int edges[] = {-32768, 32767, -1, 0, 399, 400, 639, 640};
        return edges[pick(8)];
      }
      default:
        return static_cast<int16_t>(rng());
    }
  };
  auto colour = [&]() -> int {
    // One time in three any byte at all, mostly a bad colour; otherwise FFh one time in nine and a
    // good colour the rest.
    return pick(3) == 0 ? static_cast<int>(rng() & 0xFF) : pick(9) == 8 ? kFF : pick(8);
  };

  // Taken after init() and compared once at the very end, so a stray write by any of the calls
  // shows up, unless a later one happens to put the old value back.
  std::vector<uint8_t> before(mem.at(0, 0), mem.at(0, 0) + Memory::kSize);
  auto writable = [](uint32_t a) {
    for (uint16_t seg : kPlaneSegments) {
      const uint32_t start = Memory::linear(seg, 0);
      if (a >= start && a < start + kPlaneBytes) return true;
    }
    // The range starts at the beginning of the work segment and not at the state, because the test
    // itself writes its blocks there.
    const uint32_t work = Memory::linear(kWork, 0);
    return a >= work && a < work + kLioWorkState + kLioWorkStateBytes;
  };

  for (uint8_t v : kAllServices) {
    for (int i = 0; i < 1500; ++i) {
      Regs r;
      r.ax = static_cast<uint16_t>(rng());
      r.bx = static_cast<uint16_t>(pick(0x60));
      r.cx = static_cast<uint16_t>(rng()), r.dx = static_cast<uint16_t>(rng());
      r.si = static_cast<uint16_t>(rng()), r.di = static_cast<uint16_t>(rng());
      r.es = static_cast<uint16_t>(rng());
      r.ds = kWork;
      auto at = [&r](int off) { return static_cast<uint16_t>(r.bx + off); };
      for (int k = 0; k < 32; ++k) mem.write8(kWork, at(k), static_cast<uint8_t>(rng()));
      // One block in four stays pure noise. The others get likelier values on top, the words first
      // and then the single bytes, which overwrite parts of them, so that more calls get past the
      // checks and draw.
      if (pick(4) != 0) {
        for (int k = 0; k < 4; ++k) mem.write16(kWork, at(2 * k), static_cast<uint16_t>(coord()));
        for (int k : {1, 2, 3, 4, 5, 8, 9, 11}) {
          mem.write8(kWork, at(k), static_cast<uint8_t>(colour()));
        }
        // Written after the colours, which also touch byte 9: four times in five it is a line type
        // from 0 to 2.
        mem.write8(kWork, at(9), static_cast<uint8_t>(pick(5) == 0 ? rng() : rng() % 3));
        mem.write8(kWork, at(10), static_cast<uint8_t>(pick(3)));
      }
      if (pick(40) == 0) {  // the caller scribbles over the ROM's state
        // Starts at 2 to spare the signature, so the services go on to work with the trampled
        // state instead of refusing the call.
        for (uint16_t k = 2; k < kLioWorkStateBytes; ++k) {
          mem.write8(kWork, static_cast<uint16_t>(kLioWorkState + k), static_cast<uint8_t>(rng()));
        }
      }
      // Now and then the signature goes too, after which calls are refused until the GINIT below,
      // raised about once in a hundred rounds, sets it up again.
      if (pick(200) == 0) mem.write16(kWork, kLioWorkState, static_cast<uint16_t>(rng()));
      if (pick(100) == 0) {
        Regs g;
        g.ds = kWork;
        m.raise(kLioGinit, g);
      }
      const Regs in = r;
      m.raise(v, r);
      ASSERT_TRUE(hi(r.ax) == kLioOk || hi(r.ax) == kLioBadCall) << std::hex << int(v);
      // GPOINT2 is the one service that answers in AL; the others have to hand it back as it came.
      if (v != kLioGpoint2) {
        EXPECT_EQ(lo(r.ax), lo(in.ax));
      }
      EXPECT_EQ(r.bx, in.bx);
      EXPECT_EQ(r.cx, in.cx);
      EXPECT_EQ(r.dx, in.dx);
      EXPECT_EQ(r.si, in.si);
      EXPECT_EQ(r.di, in.di);
      EXPECT_EQ(r.ds, in.ds);
      EXPECT_EQ(r.es, in.es);
    }
  }
  const uint8_t* after = mem.at(0, 0);
  int strays = 0;
  for (uint32_t a = 0; a < Memory::kSize; ++a) {
    if (!writable(a) && after[a] != before[a] && ++strays <= 5) {
      ADD_FAILURE() << "byte " << std::hex << a << " changed";
    }
  }
  EXPECT_EQ(strays, 0);
  // No random colour or trampled state may have put a value above 7 into the palette.
  for (int p = 0; p < 8; ++p) EXPECT_LT(m.palette(p), 8);
}

}  // namespace
}  // namespace pc98
