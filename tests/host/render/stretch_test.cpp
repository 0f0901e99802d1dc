// The stretch of the whole-number picture onto a screen of another size.
#include "host/render/stretch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/render/render.hpp"
#include "host/render/scale.hpp"

namespace host {
namespace {

std::vector<uint32_t> pixels(int width, int height, uint32_t (*colour)(uint32_t x, uint32_t y)) {
  std::vector<uint32_t> out(static_cast<size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      out[static_cast<size_t>(y * width + x)] =
          colour(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  }
  return out;
}

std::vector<uint32_t> stretched(const Stretcher& s, const std::vector<uint32_t>& from) {
  std::vector<uint32_t> to(static_cast<size_t>(s.width() * s.height()));
  s.stretch(reinterpret_cast<const uint8_t*>(from.data()), s.from_width() * 4,
            reinterpret_cast<uint8_t*>(to.data()), s.width() * 4);
  return to;
}

struct Sizes {
  int from_width, from_height, to_width, to_height;
};
const Sizes kSizes[] = {{640, 480, 1024, 768},
                        {1280, 960, 1440, 1080},
                        {640, 480, 400, 300},
                        {7, 5, 7, 5},
                        {3, 2, 11, 9}};

TEST(Stretcher, TheSameSizeIsThePictureAsItIs) {
  const Stretcher s(7, 5, 7, 5);
  const auto from = pixels(7, 5, [](uint32_t x, uint32_t y) { return 0xFF000000u | x << 16 | y; });
  EXPECT_EQ(stretched(s, from), from);
}

TEST(Stretcher, OneColourStaysOneColourAtEverySize) {
  for (const Sizes& z : kSizes) {
    const Stretcher s(z.from_width, z.from_height, z.to_width, z.to_height);
    const auto from = pixels(z.from_width, z.from_height,
                             [](uint32_t, uint32_t) { return uint32_t{0xFF12C0FEu}; });
    const auto to = stretched(s, from);
    ASSERT_EQ(to.size(), static_cast<size_t>(z.to_width * z.to_height));
    for (uint32_t p : to) ASSERT_EQ(p, 0xFF12C0FEu) << z.to_width << " x " << z.to_height;
  }
}

TEST(Stretcher, EdgesBetweenTwoColoursAreMixedOnlyNextToThem) {
  // Black left half, white right half: across a stretch the pixels are black
  // then white, mixed only between the centres of the two pixels at the
  // edge (two mixed pixels, more where one pixel becomes several), each
  // byte of a mix alike.
  for (const Sizes& z : kSizes) {
    if (z.from_width < 2) continue;
    const Stretcher s(z.from_width, z.from_height, z.to_width, z.to_height);
    static int half;
    half = z.from_width / 2;
    const auto from = pixels(z.from_width, z.from_height, [](uint32_t x, uint32_t) {
      return static_cast<int>(x) < half ? 0u : 0xFFFFFFFFu;
    });
    const auto to = stretched(s, from);
    for (int y = 0; y < z.to_height; ++y) {
      int mixed = 0;
      uint32_t last = 0;
      for (int x = 0; x < z.to_width; ++x) {
        const uint32_t p = to[static_cast<size_t>(y * z.to_width + x)];
        const uint32_t byte = p & 0xFF;
        EXPECT_EQ(p, byte * 0x01010101u);
        EXPECT_GE(p, last) << "x " << x;  // never darker to the right
        last = p;
        mixed += p != 0 && p != 0xFFFFFFFFu;
      }
      EXPECT_LE(mixed, std::max(2, z.to_width / z.from_width + 1))
          << z.to_width << " x " << z.to_height << ", line " << y;
    }
  }
}

TEST(Stretcher, APartStretchedAgainIsAsInTheWhole) {
  for (const Sizes& z : kSizes) {
    const Stretcher s(z.from_width, z.from_height, z.to_width, z.to_height);
    auto from = pixels(z.from_width, z.from_height,
                       [](uint32_t x, uint32_t y) { return x * 2654435761u ^ y * 40503u; });
    std::vector<uint32_t> to = stretched(s, from);
    // A few pixels of the picture change; only their reach is stretched.
    const Area changed{z.from_width / 3, z.from_height / 2, 2, 1};
    for (int x = changed.x; x < changed.x + changed.w; ++x) {
      from[static_cast<size_t>(changed.y * z.from_width + x)] ^= 0x00FFFFFFu;
    }
    s.stretch(reinterpret_cast<const uint8_t*>(from.data()), z.from_width * 4,
              reinterpret_cast<uint8_t*>(to.data()), z.to_width * 4, s.reach(changed));
    EXPECT_EQ(to, stretched(s, from)) << z.to_width << " x " << z.to_height;
  }
}

// A frame of noise: no two lines alike.
std::vector<uint8_t> noise_frame() {
  std::vector<uint8_t> frame(kFrameBytes);
  uint32_t seed = 1;
  for (uint8_t& byte : frame) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  return frame;
}

// A frame like the game's: cells of 8 x 16 dots of one colour each (so
// lines alike in bands, which the stretch mixes only once), a few of them
// noise, and the rows' bands not all alike either.
std::vector<uint8_t> cells_frame() {
  std::vector<uint8_t> frame = noise_frame();
  auto* pixels = reinterpret_cast<uint32_t*>(frame.data());
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const auto cell = static_cast<uint32_t>((y / 16) * 80 + x / 8);
      const uint32_t colour = (cell * 2654435761u) >> 8 & 0x070707u;
      if (cell % 7 == 3 || (y / 16 == 12 && y % 16 == 9)) continue;  // left noisy
      pixels[y * kFrameWidth + x] = 0xFF000000u | colour * 36;
    }
  }
  return frame;
}

TEST(Stretcher, FromTheFrameAsFromTheWholeScaledPicture) {
  for (const std::vector<uint8_t>& frame : {noise_frame(), cells_frame()}) {
    struct Case {
      int scale;
      bool four_by_three;
      int width, height;
    };
    for (const Case& c :
         {Case{1, true, 1024, 768}, Case{2, true, 1440, 1080}, Case{2, false, 1728, 1080},
          Case{3, true, 2000, 1500}, Case{4, false, 2600, 1625}, Case{1, false, 500, 312}}) {
      const Scaler scaler(c.scale, c.four_by_three);
      const Stretcher s(scaler, c.width, c.height);
      std::vector<uint32_t> picture(static_cast<size_t>(scaler.width() * scaler.height()));
      scaler.scale(frame.data(), reinterpret_cast<uint8_t*>(picture.data()), scaler.width() * 4);
      std::vector<uint32_t> from_frame(static_cast<size_t>(c.width * c.height));
      s.stretch(scaler, frame.data(), reinterpret_cast<uint8_t*>(from_frame.data()), c.width * 4);
      EXPECT_EQ(from_frame, stretched(s, picture)) << c.width << " x " << c.height;
      // And part by part, as a changed frame is stretched again.
      std::vector<uint32_t> parts(from_frame.size());
      for (int y = 0; y < c.height; y += 37) {
        for (int x = 0; x < c.width; x += 101) {
          s.stretch(scaler, frame.data(), reinterpret_cast<uint8_t*>(parts.data()), c.width * 4,
                    Area{x, y, 101, 37});
        }
      }
      EXPECT_EQ(parts, from_frame) << c.width << " x " << c.height << ", part by part";
    }
  }
}

}  // namespace
}  // namespace host
