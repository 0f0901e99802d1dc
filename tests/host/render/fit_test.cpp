/*
 * Checks the arithmetic that sizes the window and places the picture in it. picture_size gives the
 * picture at a whole scale, at scale 1 640 x 480 for 4:3 and 640 x 400 otherwise; first_scale and
 * first_window_size choose the opening size from the desktop less the window's frame; place then
 * finds the picture's rectangle and whole scale for a given window. Sizes that don't come out
 * whole are cut down, which the expected numbers depend on.
 */
#include "host/render/fit.hpp"

#include <gtest/gtest.h>

#include "host/render/scale.hpp"

namespace host {
namespace {

TEST(Fit, PictureSizesAreTheScalersOwn) {
  for (int scale : {1, 2, 3, 7}) {
    for (bool four_by_three : {true, false}) {
      const Scaler scaler(scale, four_by_three);
      EXPECT_EQ(picture_size(scale, four_by_three), (Size{scaler.width(), scaler.height()}));
    }
  }
}

TEST(Fit, TheFirstWindowTakesTheLargestScaleTheDesktopHolds) {
  struct Case {
    Size desktop;
    Size decorations;
    int four_by_three, square;
  };
  // A title bar of 30 lines and thin borders, as window managers draw them.
  const Size frame{4, 34};
  // The frame comes off the desktop first. For 2560 x 1440 that leaves 2556 x 1406: a 4:3 picture
  // at scale 3 is 1920 x 1440 and too tall, so 2, while the other shape is 1920 x 1200 and fits.
  for (const Case& c : {
           Case{{1366, 768}, frame, 1, 1},
           Case{{1920, 1080}, frame, 2, 2},
           Case{{2560, 1440}, frame, 2, 3},
           Case{{2560, 1440}, {0, 0}, 3, 3},
           Case{{800, 600}, frame, 1, 1},
           Case{{640, 400}, frame, 1, 1},  // never below one
           Case{{3840, 2160}, frame, 4, 5},
       }) {
    const std::string what =
        std::to_string(c.desktop.width) + " x " + std::to_string(c.desktop.height);
    const int scale = first_scale(c.desktop, c.decorations, true);
    EXPECT_EQ(scale, c.four_by_three) << what;
    EXPECT_EQ(first_scale(c.desktop, c.decorations, false), c.square) << what;
    // Scale 1 is given even where it doesn't fit, as on the 640 x 400 desktop, so only larger
    // scales are held to the desktop's size.
    if (scale > 1) {
      const Size window = picture_size(scale, true);
      EXPECT_LE(window.width + c.decorations.width, c.desktop.width) << what;
      EXPECT_LE(window.height + c.decorations.height, c.desktop.height) << what;
    }
  }
}

TEST(Fit, TheFirstWindowIsTheOneLeftOrTheScaleAskedForOrTheLargestThatFits) {
  struct Case {
    int scale, window_width, window_height;
    Aspect aspect;
    Fit fit;
    Size usable;
    Size expected;
  };
  const Size laptop{1366, 768}, netbook{1024, 600}, desktop{1920, 1080}, frame{4, 34};
  // On the laptop the height binds: 734 x 4 / 3 is 978.67, cut to 978, and 734 x 8 / 5 is 1174.4,
  // cut to 1174.
  for (const Case& c : {
           // Fill (the default): the largest window of the picture's shape
           // inside the desktop less the frame, 1362 x 734 and 1020 x 566.
           Case{kAutoScale, 0, 0, Aspect::k4to3, Fit::kFill, laptop, {978, 734}},
           Case{kAutoScale, 0, 0, Aspect::k1to1, Fit::kFill, laptop, {1174, 734}},
           Case{kAutoScale, 0, 0, Aspect::k4to3, Fit::kFill, netbook, {754, 566}},
           Case{kAutoScale, 0, 0, Aspect::k4to3, Fit::kFill, desktop, {1394, 1046}},
           // Whole-number scales only: the largest that fits.
           Case{kAutoScale, 0, 0, Aspect::k4to3, Fit::kInteger, laptop, {640, 480}},
           Case{kAutoScale, 0, 0, Aspect::k1to1, Fit::kInteger, laptop, {640, 400}},
           Case{kAutoScale, 0, 0, Aspect::k4to3, Fit::kInteger, desktop, {1280, 960}},
           // Asked for: the player's own choice.
           Case{2, 0, 0, Aspect::k4to3, Fit::kFill, laptop, {1280, 960}},
           Case{kAutoScale, 1000, 700, Aspect::k4to3, Fit::kFill, laptop, {1000, 700}},
           Case{
               3, 1000, 700, Aspect::k4to3, Fit::kFill, laptop, {1000, 700}},  // the size left wins
           Case{kAutoScale,
                1900,
                1000,
                Aspect::k4to3,
                Fit::kFill,
                laptop,
                {1362, 734}},  // a smaller desktop now
       }) {
    PlayerSettings settings;
    settings.scale = c.scale;
    settings.window_width = c.window_width;
    settings.window_height = c.window_height;
    settings.aspect = c.aspect;
    settings.fit = c.fit;
    const Size got = first_window_size(settings, c.usable, frame);
    EXPECT_EQ(got, c.expected) << c.scale << " " << c.window_width << " x " << c.window_height
                               << " on " << c.usable.width << " x " << c.usable.height;
    // A scale the player asked for is not cut to the desktop: 2 gives 1280 x 960 on a laptop 768
    // lines tall. So only the automatic cases must fit.
    if (c.scale == kAutoScale) {
      EXPECT_LE(got.width + frame.width, c.usable.width);
      EXPECT_LE(got.height + frame.height, c.usable.height);
    }
  }
}

TEST(Fit, FillFitsTheLargestPictureOfItsShapeAroundAWholeScale) {
  struct Case {
    Size window;
    bool four_by_three;
    Placement expected;
  };
  // Placement holds the whole scale, then the target's left, top, width and height. In 1000 x 700
  // the 4:3 picture is 933 wide, and the 67 columns left over put it at 33. In 1920 x 1080 it is
  // 1440 wide, 2.25 times 640, so the whole scale is 2.
  for (const Case& c : {
           // Width-bound and height-bound, bars on the long side.
           Case{{1000, 700}, true, {1, {33, 0, 933, 700}}},
           Case{{1000, 900}, true, {1, {0, 75, 1000, 750}}},
           Case{{1366, 768}, true, {1, {171, 0, 1024, 768}}},
           Case{{1920, 1080}, true, {2, {240, 0, 1440, 1080}}},
           Case{{1920, 1080}, false, {2, {96, 0, 1728, 1080}}},
           // Exactly a whole scale: no blend, no bars.
           Case{{1280, 960}, true, {2, {0, 0, 1280, 960}}},
           // Smaller than the picture: shrunk, shape kept.
           Case{{320, 300}, true, {1, {0, 30, 320, 240}}},
       }) {
    const Placement got = place(c.window, c.four_by_three, Fit::kFill);
    EXPECT_EQ(got, c.expected) << c.window.width << " x " << c.window.height;
    // The picture fills the window's width or its height, and keeps its
    // shape to within a pixel.
    const Size picture = picture_size(1, c.four_by_three);
    EXPECT_TRUE(got.target.width == c.window.width || got.target.height == c.window.height);
    // Cutting the width by less than a pixel moves the ratio by less than one over the height,
    // hence the tolerance.
    EXPECT_NEAR(static_cast<double>(got.target.width) / got.target.height,
                static_cast<double>(picture.width) / picture.height,
                1.0 / got.target.height + 1e-9);
  }
}

TEST(Fit, IntegerShowsTheWholeScalePictureCentred) {
  struct Case {
    Size window;
    bool four_by_three;
    Placement expected;
  };
  // A 640 x 480 picture in 1000 x 700 leaves 360 and 220, half of each on either side. A window of
  // 320 x 300 can't hold scale 1, so the picture is shrunk as with Fill while the scale stays 1.
  for (const Case& c : {
           Case{{1000, 700}, true, {1, {180, 110, 640, 480}}},
           Case{{1366, 768}, true, {1, {363, 144, 640, 480}}},
           Case{{1920, 1080}, true, {2, {320, 60, 1280, 960}}},
           Case{{1920, 1080}, false, {2, {320, 140, 1280, 800}}},
           Case{{1280, 960}, true, {2, {0, 0, 1280, 960}}},
           Case{{320, 300}, true, {1, {0, 30, 320, 240}}},  // shrunk all the same
       }) {
    EXPECT_EQ(place(c.window, c.four_by_three, Fit::kInteger), c.expected)
        << c.window.width << " x " << c.window.height;
  }
}

TEST(Fit, BarsAreWhereverThePictureLeavesTheWindow) {
  const Size window{1000, 700};
  EXPECT_TRUE(place(window, true, Fit::kFill).bars(window));
  // 1280 x 800 is exactly twice 640 x 400, so neither fit leaves a bar.
  const Size exact{1280, 800};
  EXPECT_FALSE(place(exact, false, Fit::kInteger).bars(exact));
  EXPECT_FALSE(place(exact, false, Fit::kFill).bars(exact));
}

}  // namespace
}  // namespace host
