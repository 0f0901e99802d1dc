// Which text attributes blink: a cell shown and blinking anywhere on the
// screen, and nothing else (a hidden blinking cell, other bits, the odd
// bytes between the cells).
#include "host/run/blink_flip.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "machine/text_cell.hpp"

namespace host {
namespace {

TEST(BlinkFlip, AnyCellShownAndBlinking) {
  constexpr uint8_t kBoth = pc98::kAttrBlink | pc98::kAttrShown;
  struct Case {
    int at;
    uint8_t value;
    bool blinks;
  };
  const Case cases[] = {
      {0, kBoth, true},
      {2, kBoth, true},
      {6, kBoth, true},
      {pc98::kTextBytes - 2, kBoth, true},
      {1000, 0xff, true},
      {1000, pc98::kAttrBlink, false},  // hidden
      {1000, pc98::kAttrShown, false},
      {1001, kBoth, false},  // between cells
      {pc98::kTextBytes - 1, 0xff, false},
      {-1, 0, false},  // nothing written
  };
  for (const Case& c : cases) {
    // Every other cell shown and not blinking, the odd bytes all set.
    std::vector<uint8_t> attrs(pc98::kTextBytes, 0);
    for (int at = 0; at < pc98::kTextBytes; at += 2) {
      attrs[static_cast<size_t>(at)] = at % 4 == 0 ? pc98::kAttrShown : 0xfd;
      attrs[static_cast<size_t>(at + 1)] = 0xff;
    }
    if (c.at >= 0) {
      // A blinking cell stands apart from its neighbours' bits.
      attrs[static_cast<size_t>(c.at)] = c.value;
      if (c.at % 2 == 1) attrs[static_cast<size_t>(c.at)] |= kBoth;
    }
    EXPECT_EQ(any_blinking(attrs.data()), c.blinks) << c.at << " " << int{c.value};
  }
}

}  // namespace
}  // namespace host
