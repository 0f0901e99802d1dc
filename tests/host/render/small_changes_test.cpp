// Small changes to the screen drawn piece by piece into the kept picture
// (only the lines and columns they touch, plus what a 4:3 mix or a stretch
// takes from around them) against the whole picture drawn afresh, at every
// scale and shape the window offers and stretched to a full screen: the
// pixels must be the same byte for byte, and every pixel that changed must
// lie in an area said to have changed (else a display would not show it).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/fake_panel.hpp"
#include "fixtures/picture_shapes.hpp"
#include "host/render/picture.hpp"
#include "host/render/render.hpp"
#include "host/render/scale.hpp"
#include "host/render/stretch.hpp"
#include "machine/text_cell.hpp"

namespace host {
namespace {

constexpr int kLineBytes = pc98::kGraphicsWidth / 8;

// A screen whose cursor, frame count and scrolls the test sets.
class Panel : public testing::FakePanel {
 public:
  Panel() {
    // Bands of sixteen like lines in a few colours, as the cave's cells,
    // with a pattern of single dots in some of them; text over part of it.
    for (int y = 0; y < pc98::kGraphicsHeight; ++y) {
      for (int x = 0; x < kLineBytes; ++x) {
        const int colour = (x / 3 + y / 16) % 8;
        const auto at = static_cast<size_t>(y * kLineBytes + x);
        for (int p = 0; p < 3; ++p) plane(p)[at] = (colour >> p) & 1 ? 0xFF : 0x00;
        if ((x + y / 16) % 7 == 0) plane(0)[at] = static_cast<uint8_t>(0x81 << (y % 7));
      }
    }
    put_text(2, 3, "SCORE 00120");
    for (int c = 2; c < 13; ++c) put_attr(c, 3, pc98::kAttrShown | pc98::kAttrWhite);
    put_text(40, 12, "<=>");
    for (int c = 40; c < 43; ++c) put_attr(c, 12, pc98::kAttrShown | pc98::kAttrGreen);
    put_text(60, 20, "*");
    put_attr(60, 20, pc98::kAttrShown | pc98::kAttrWhite | pc98::kAttrBlink);
  }
  pc98::FrameScrolls frame_scrolls() const override { return scrolls_; }

  // Sets a byte of all three colour planes to show palette number `colour`
  // at column `column` of graphics line `y` (dots `bits`, the rest black).
  void dots(int column, int y, int colour, uint8_t bits = 0xFF) {
    const auto at = static_cast<size_t>(y * kLineBytes + column);
    for (int p = 0; p < 3; ++p) plane(p)[at] = (colour >> p) & 1 ? bits : 0x00;
  }
  // Scrolls graphics lines [first, end) left by `bytes`, as the ROM does,
  // and says so at the next retrace.
  void scroll(int first, int end, int bytes) {
    for (int p = 0; p < 3; ++p) {
      for (int y = first; y < end; ++y) {
        uint8_t* line = plane(p) + static_cast<size_t>(y * kLineBytes);
        std::memmove(line, line + bytes, static_cast<size_t>(kLineBytes - bytes));
        std::memset(line + kLineBytes - bytes, 0, static_cast<size_t>(bytes));
      }
    }
    scrolls_.count = 1;
    scrolls_.scroll[0] = pc98::GraphicsScroll{first, end, bytes};
  }

  pc98::FrameScrolls scrolls_{};
};

struct Change {
  const char* what;
  std::function<void(Panel&)> make;
};

const std::vector<Change>& changes() {
  static const std::vector<Change> all = {
      {"one line of one cell", [](Panel& p) { p.dots(20, 37, 5); }},
      {"the first line of a row", [](Panel& p) { p.dots(21, 48, 6); }},
      {"the last line of a row, mixed with the next at 4:3", [](Panel& p) { p.dots(22, 63, 1); }},
      {"the last line of one row and the first of the next",
       [](Panel& p) {
         p.dots(23, 79, 2);
         p.dots(23, 80, 3);
       }},
      {"some dots of a byte", [](Panel& p) { p.dots(30, 100, 7, 0x18); }},
      {"lines two apart in a cell: one piece",
       [](Panel& p) {
         p.dots(31, 130, 4);
         p.dots(31, 133, 4);
       }},
      {"lines far apart in a cell: two pieces",
       [](Panel& p) {
         p.dots(32, 161, 2);
         p.dots(32, 174, 2);
       }},
      {"cells three apart at other lines: one area, two pieces",
       [](Panel& p) {
         p.dots(10, 194, 1);
         p.dots(13, 205, 6);
       }},
      {"the first and the last column",
       [](Panel& p) {
         p.dots(0, 210, 3);
         p.dots(79, 211, 3);
       }},
      {"the top line and the bottom line of the screen",
       [](Panel& p) {
         p.dots(5, 0, 6);
         p.dots(6, 399, 5);
       }},
      {"a whole cell's band",
       [](Panel& p) {
         for (int y = 224; y < 240; ++y) p.dots(44, y, 2);
       }},
      {"a glyph changed over the graphics", [](Panel& p) { p.put_text(10, 3, "9"); }},
      {"a glyph's colour", [](Panel& p) { p.put_attr(41, 12, pc98::kAttrShown | pc98::kAttrRed); }},
      {"a cell underlined",
       [](Panel& p) {
         p.put_attr(4, 3, pc98::kAttrShown | pc98::kAttrWhite | pc98::kAttrUnderline);
       }},
      {"a cell reversed",
       [](Panel& p) {
         p.put_attr(5, 3, pc98::kAttrShown | pc98::kAttrWhite | pc98::kAttrReverse);
       }},
      {"a cell made secret", [](Panel& p) { p.put_attr(6, 3, pc98::kAttrWhite); }},
      {"a text cell and the graphics under it",
       [](Panel& p) {
         p.put_text(42, 12, ">");
         p.dots(42, 195, 4);
       }},
      {"the cursor shown",
       [](Panel& p) {
         p.cursor_ = pc98::Cursor{7, 20, true};
       }},
      {"a blinking cell at its phase",
       [](Panel& p) { p.frames_ = pc98::kBlinkShownFrames; }},  // hidden from here
      {"a few lines scrolled, a column drawn at their end",
       [](Panel& p) {
         p.scroll(96, 128, 2);
         for (int y = 96; y < 128; ++y) p.dots(78, y, 5);
       }},
      {"the whole screen scrolled", [](Panel& p) { p.scroll(0, 400, 2); }},
      {"part of a row scrolled", [](Panel& p) { p.scroll(250, 260, 1); }},
  };
  return all;
}

using Shape = testing::PictureShape;

// 2880 x 2160: a 4:3 picture full screen on 3840 x 2160.
const std::vector<Shape> kShapes = testing::picture_shapes({{4, true, 2880, 2160}});

// How many pixels of `now` differ from `before` outside `areas`.
int unshown(const std::vector<uint32_t>& before, const std::vector<uint32_t>& now, int width,
            const std::vector<Area>& areas) {
  std::vector<bool> shown(now.size());
  for (const Area& a : areas) {
    for (int y = a.y; y < a.y + a.h; ++y) {
      for (int x = a.x; x < a.x + a.w; ++x) shown[static_cast<size_t>(y * width + x)] = true;
    }
  }
  int count = 0;
  for (size_t i = 0; i < now.size(); ++i) {
    if (now[i] != before[i] && !shown[i]) ++count;
  }
  return count;
}

// The whole picture of `screen` scaled (and stretched) afresh.
std::vector<uint32_t> drawn_afresh(const pc98::Screen& screen, PixelOrder order,
                                   const Scaler& scaler) {
  std::vector<uint8_t> frame(kFrameBytes);
  render_frame(screen, frame.data(), order);
  std::vector<uint32_t> scaled(static_cast<size_t>(scaler.width() * scaler.height()));
  scaler.scale(frame.data(), reinterpret_cast<uint8_t*>(scaled.data()),
               scaler.width() * static_cast<int>(sizeof(uint32_t)));
  return scaled;
}

TEST(SmallChanges, DrawnPieceByPieceEqualTheWholePictureDrawnAfresh) {
  PixelOrder order = PixelOrder::kXrgbWord;
  for (const Shape& shape : kShapes) {
    const Scaler scaler(shape.scale, shape.four_by_three);
    const int pitch = scaler.width() * static_cast<int>(sizeof(uint32_t));
    std::optional<Stretcher> stretcher;
    if (shape.stretched_width > 0) {
      stretcher.emplace(scaler, shape.stretched_width, shape.stretched_height);
    }
    // The picture before each change, stretched once.
    std::vector<uint32_t> stretched_before;
    const int to_pitch = stretcher ? stretcher->width() * static_cast<int>(sizeof(uint32_t)) : 0;
    if (stretcher) {
      const Panel panel;
      const std::vector<uint32_t> scaled = drawn_afresh(panel, order, scaler);
      stretched_before.resize(static_cast<size_t>(stretcher->width() * stretcher->height()));
      stretcher->stretch(reinterpret_cast<const uint8_t*>(scaled.data()), pitch,
                         reinterpret_cast<uint8_t*>(stretched_before.data()), to_pitch);
    }
    for (const Change& change : changes()) {
      SCOPED_TRACE(shape.name() + ": " + change.what);
      Panel panel;
      LivePicture picture(order);
      std::vector<uint32_t> kept(static_cast<size_t>(scaler.width() * scaler.height()));
      std::vector<Area> areas;
      ASSERT_TRUE(picture.update(panel));
      picture.scale_changes(scaler, reinterpret_cast<uint8_t*>(kept.data()), pitch, areas);
      std::vector<uint32_t> stretched = stretched_before;
      const std::vector<uint32_t> before = kept;

      ++panel.frames_;
      change.make(panel);
      ASSERT_TRUE(picture.update(panel));
      areas.clear();
      picture.scale_changes(scaler, reinterpret_cast<uint8_t*>(kept.data()), pitch, areas);

      std::vector<uint8_t> frame(kFrameBytes);
      render_frame(panel, frame.data(), order);
      EXPECT_EQ(std::memcmp(frame.data(), picture.frame(), frame.size()), 0) << "the frame";
      const std::vector<uint32_t> expected = drawn_afresh(panel, order, scaler);
      EXPECT_TRUE(kept == expected) << "the scaled picture";
      EXPECT_EQ(unshown(before, kept, scaler.width(), areas), 0) << "changed, outside the areas";
      EXPECT_TRUE(kept != before) << "the change shows";

      if (stretcher) {
        std::vector<Area> changed, reached;
        picture.changed_areas(scaler, changed);
        for (const Area& area : changed) {
          const Area reach = stretcher->reach(area);
          stretcher->stretch(scaler, picture.frame(), reinterpret_cast<uint8_t*>(stretched.data()),
                             to_pitch, reach);
          reached.push_back(reach);
        }
        std::vector<uint32_t> stretched_expected(stretched.size());
        stretcher->stretch(reinterpret_cast<const uint8_t*>(expected.data()), pitch,
                           reinterpret_cast<uint8_t*>(stretched_expected.data()), to_pitch);
        EXPECT_TRUE(stretched == stretched_expected) << "the stretched picture";
        EXPECT_EQ(unshown(stretched_before, stretched, stretcher->width(), reached), 0)
            << "stretched, outside the areas";
      }
    }
    order = order == PixelOrder::kXrgbWord ? PixelOrder::kRgbaBytes : PixelOrder::kXrgbWord;
  }
}

}  // namespace
}  // namespace host
