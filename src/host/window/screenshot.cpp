/*
 * Draws the panel afresh into a buffer of its own, so the shot does not depend on the window's
 * size or scaling, then picks a free name and writes the PNG.
 */
#include "host/window/screenshot.hpp"

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "host/common/say.hpp"
#include "host/render/png.hpp"
#include "host/render/render.hpp"

namespace host {

namespace {

// A file name for a screenshot that does not exist yet.
std::string screenshot_name() {
  std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  std::string base = std::string("porutanga-") + stamp;
  std::string name = base + ".png";
  // The stamp only resolves seconds: a second shot within the same second ends in -2.png, a third
  // in -3.png.
  for (int n = 2; std::filesystem::exists(name); ++n)
    name = base + "-" + std::to_string(n) + ".png";
  return name;
}

}  // namespace

void take_screenshot(const pc98::Panel& panel) {
  std::vector<uint8_t> picture(kFrameBytes);
  render_frame(panel, picture.data());
  const std::string name = screenshot_name();
  std::string error;
  // A failed write is only reported; the caller gets no result.
  if (write_png(name, picture.data(), kFrameWidth, kFrameHeight, &error)) {
    say("screenshot " + name);
  } else {
    say("screenshot: " + error);
  }
}

}  // namespace host
