// The picture kept from frame to frame (moved where the graphics scrolled,
// drawn again only where cells changed) against the whole picture drawn
// afresh, after every frame of the long recorded flight, at each scale and
// shape the window offers, and stretched the rest of the way to a screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fixtures/long_flight.hpp"
#include "fixtures/picture_shapes.hpp"
#include "game/game.hpp"
#include "host/render/picture.hpp"
#include "host/render/render.hpp"
#include "host/render/scale.hpp"
#include "host/render/stretch.hpp"
#include "host/run/player.hpp"
#include "host/run/scenario.hpp"
#include "machine/host.hpp"

namespace host {
namespace {

using Shape = testing::PictureShape;

// One scaled copy kept by a LivePicture, as a window keeps its surface.
struct Kept {
  explicit Kept(Shape shape, PixelOrder order)
      : shape(shape),
        scaler(shape.scale, shape.four_by_three),
        picture(order),
        pixels(static_cast<size_t>(scaler.width() * scaler.height()) * sizeof(uint32_t)),
        expected(pixels.size()),
        whole(kFrameBytes) {
    if (shape.stretched_width > 0) {
      stretcher.emplace(scaler, shape.stretched_width, shape.stretched_height);
      stretched.resize(static_cast<size_t>(shape.stretched_width * shape.stretched_height) *
                       sizeof(uint32_t));
      stretched_expected.resize(stretched.size());
    }
  }
  Shape shape;
  Scaler scaler;
  LivePicture picture;
  std::vector<uint8_t> pixels, expected;
  std::vector<uint8_t> whole;  // the frame drawn afresh, as `expected` was scaled from
  std::optional<Stretcher> stretcher;
  std::vector<uint8_t> stretched, stretched_expected;
  int wrong_frames = 0;
  uint64_t first_wrong = 0;
};

class Checker final : public pc98::Host {
 public:
  Checker(ScenarioPlayer& player, const std::vector<Shape>& shapes) : player_(player) {
    // Both pixel orders the window draws in.
    PixelOrder order = PixelOrder::kXrgbWord;
    for (const Shape& shape : shapes) {
      kept_.push_back(std::make_unique<Kept>(shape, order));
      order = order == PixelOrder::kXrgbWord ? PixelOrder::kRgbaBytes : PixelOrder::kXrgbWord;
    }
  }

  uint64_t next_event() override { return player_.next_time(); }
  uint64_t advance(pc98::Panel& panel, uint64_t target) override {
    return player_.advance(panel, target);
  }

  void frame(pc98::Panel& panel) override {
    ++frames_;
    const pc98::Screen screen = panel.screen();
    if (screen.scrolls.count > 0) ++scrolled_frames_;
    std::vector<uint8_t> whole(kFrameBytes);
    for (size_t i = 0; i < kept_.size(); ++i) {
      auto& kept = kept_[i];
      // Every other copy lets some retraces pass undrawn, as the window
      // does with a picture replaced before it could be seen.
      if (i % 2 == 1 && frames_ % 3 == 1 && screen.scrolls.count == 0) {
        kept->picture.unseen(screen);
        continue;
      }
      kept->picture.update(screen);
      std::vector<Area> changed;
      const int pitch = kept->scaler.width() * static_cast<int>(sizeof(uint32_t));
      kept->picture.scale_changes(kept->scaler, kept->pixels.data(), pitch, changed);
      render_frame(screen, whole.data(), kept->picture.order());
      // Scaled afresh whenever the frame drawn afresh is not the last one.
      const bool new_frame = frames_ == 1 || whole != kept->whole;
      if (new_frame) {
        kept->whole = whole;
        kept->scaler.scale(whole.data(), kept->expected.data(), pitch);
      }
      const bool same_frame = std::memcmp(whole.data(), kept->picture.frame(), whole.size()) == 0;
      bool same_scaled = kept->pixels == kept->expected;
      if (kept->stretcher) {
        // Stretched from the kept frame only where it changed, against the
        // whole scaled picture stretched afresh.
        const int to_pitch = kept->stretcher->width() * static_cast<int>(sizeof(uint32_t));
        std::vector<Area> areas;
        kept->picture.changed_areas(kept->scaler, areas);
        for (const Area& area : areas) {
          kept->stretcher->stretch(kept->scaler, kept->picture.frame(), kept->stretched.data(),
                                   to_pitch, kept->stretcher->reach(area));
        }
        if (new_frame) {
          kept->stretcher->stretch(kept->expected.data(), pitch, kept->stretched_expected.data(),
                                   to_pitch);
        }
        same_scaled = same_scaled && kept->stretched == kept->stretched_expected;
      }
      if ((!same_frame || !same_scaled) && kept->wrong_frames++ == 0) kept->first_wrong = frames_;
    }
  }

  const std::vector<std::unique_ptr<Kept>>& kept() const { return kept_; }
  uint64_t frames() const { return frames_; }
  uint64_t scrolled_frames() const { return scrolled_frames_; }

 private:
  ScenarioPlayer& player_;
  std::vector<std::unique_ptr<Kept>> kept_;
  uint64_t frames_ = 0, scrolled_frames_ = 0;
};

TEST(LivePicture, EqualsTheWholePictureDrawnAfreshAtEveryFrameOfTheLongFlight) {
  std::optional<Scenario> scenario = testing::long_flight_keys();
  ASSERT_TRUE(scenario.has_value());
  ScenarioPlayer player(std::move(*scenario));

  // Full screen: on the offscreen driver's 1024 x 768 and on a 1920 x 1080
  // desktop in both shapes; and a window smaller than the picture.
  const std::vector<Shape> shapes = testing::picture_shapes({{1, true, 400, 300}});
  Checker checker(player, shapes);
  pc98::Computer computer(pc98::Settings{});
  computer.run(checker, porutanga::program_entry, "");

  // The flight scrolls the cave at every play step.
  EXPECT_GT(checker.scrolled_frames(), 0u);
  EXPECT_GT(checker.frames(), checker.scrolled_frames());
  for (const auto& kept : checker.kept()) {
    EXPECT_EQ(kept->wrong_frames, 0)
        << "scale " << kept->shape.scale << (kept->shape.four_by_three ? " 4:3" : " 1:1")
        << (kept->stretcher ? " stretched to " + std::to_string(kept->shape.stretched_width) +
                                  " x " + std::to_string(kept->shape.stretched_height)
                            : std::string())
        << ": first wrong at frame " << kept->first_wrong << " of " << checker.frames();
  }
}

}  // namespace
}  // namespace host
