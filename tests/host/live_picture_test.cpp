// The picture kept from frame to frame (moved where the graphics scrolled,
// drawn again only where cells changed) against the whole picture drawn
// afresh, after every frame of the long recorded flight, at each scale and
// shape the window offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "game/game.hpp"
#include "host/render/picture.hpp"
#include "host/render/render.hpp"
#include "host/render/scale.hpp"
#include "host/run/player.hpp"
#include "host/run/scenario.hpp"
#include "host/testing/long_flight.hpp"
#include "machine/host.hpp"

namespace host {
namespace {

struct Shape {
  int scale;
  bool four_by_three;
};

// One scaled copy kept by a LivePicture, as a window keeps its surface.
struct Kept {
  explicit Kept(Shape shape, PixelOrder order)
      : shape(shape),
        scaler(shape.scale, shape.four_by_three),
        picture(order),
        pixels(static_cast<size_t>(scaler.width() * scaler.height()) * sizeof(uint32_t)),
        expected(pixels.size()),
        whole(kFrameBytes) {}
  Shape shape;
  Scaler scaler;
  LivePicture picture;
  std::vector<uint8_t> pixels, expected;
  std::vector<uint8_t> whole;  // the frame drawn afresh, as `expected` was scaled from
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
    const uint64_t now = panel.now();
    if (!player_.run_due(panel, now)) return target;
    uint64_t reached = std::min(target, player_.next_time());
    if (reached <= now) reached = std::min(target, now + 1);
    player_.run_due(panel, reached);
    return reached;
  }

  void frame(pc98::Panel& panel) override {
    ++frames_;
    if (panel.frame_scrolls().count > 0) ++scrolled_frames_;
    std::vector<uint8_t> whole(kFrameBytes);
    for (auto& kept : kept_) {
      kept->picture.update(panel);
      std::vector<Area> changed;
      const int pitch = kept->scaler.width() * static_cast<int>(sizeof(uint32_t));
      kept->picture.scale_changes(kept->scaler, kept->pixels.data(), pitch, changed);
      render_frame(panel, whole.data(), kept->picture.order());
      // Scaled afresh whenever the frame drawn afresh is not the last one.
      if (frames_ == 1 || whole != kept->whole) {
        kept->whole = whole;
        kept->scaler.scale(whole.data(), kept->expected.data(), pitch);
      }
      const bool same_frame = std::memcmp(whole.data(), kept->picture.frame(), whole.size()) == 0;
      const bool same_scaled = kept->pixels == kept->expected;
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

  const std::vector<Shape> shapes = {{1, false}, {2, false}, {3, false}, {4, false},
                                     {1, true},  {2, true},  {3, true},  {4, true}};
  Checker checker(player, shapes);
  pc98::Computer computer(pc98::Settings{});
  computer.run(checker, porutanga::program_entry, "");

  // The flight scrolls the cave at every play step.
  EXPECT_GT(checker.scrolled_frames(), 0u);
  EXPECT_GT(checker.frames(), checker.scrolled_frames());
  for (const auto& kept : checker.kept()) {
    EXPECT_EQ(kept->wrong_frames, 0)
        << "scale " << kept->shape.scale << (kept->shape.four_by_three ? " 4:3" : " 1:1")
        << ": first wrong at frame " << kept->first_wrong << " of " << checker.frames();
  }
}

}  // namespace
}  // namespace host
