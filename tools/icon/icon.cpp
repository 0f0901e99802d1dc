// Cuts the desktop icon out of the game's own picture: the game runs
// headless to a moment of play, and the text cell that holds the ship is
// scaled up dot for dot to each size.
//
//   icon PORUTANGA OUT_DIR SIZE...
//
// Each SIZE must be a whole multiple of the ship's 16 dots; the icon of that
// size goes to OUT_DIR/SIZExSIZE/apps/porutanga.png, the hicolor theme's
// layout. The text dump taken with the screenshot says where the ship is:
// each line is a row of 16-line cells, ASCII and half-width katakana one
// 8-dot cell wide, every other character two.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/shell_quote.hpp"

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kWideCells = 2;

// The ship, and a moment when it is in the cave with nothing near it: just
// after a game has started.
constexpr std::string_view kShip = "\u203B";
constexpr std::string_view kScenario =
    "1100ms tap RETURN 150ms\n"
    "1400ms png screenshot.png\n"
    "1400ms text screen.txt\n"
    "1500ms end\n";

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

struct Place {
  int x = 0, y = 0, width = 0;
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "icon: %s\n", message.c_str());
  std::exit(1);
}

std::optional<Image> read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  Image out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

bool write_png(const std::filesystem::path& path, const Image& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr) != 0;
}

// The length of the UTF-8 sequence at `text[i]` and its code point.
size_t decode(std::string_view text, size_t i, uint32_t& code) {
  const auto lead = static_cast<uint8_t>(text[i]);
  size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (i + length > text.size()) length = text.size() - i;
  code = length == 1 ? lead : lead & (0x7Fu >> length);
  for (size_t k = 1; k < length; ++k)
    code = (code << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
  return length;
}

int cells_of(uint32_t code) {
  const bool narrow = code < 0x80 || (code >= 0xFF61 && code <= 0xFF9F);
  return narrow ? 1 : kWideCells;
}

std::optional<Place> find(const std::string& dump_path, std::string_view character) {
  std::ifstream dump(dump_path);
  if (!dump) fail("cannot read " + dump_path);
  int row = 0;
  for (std::string line; std::getline(dump, line); ++row) {
    int column = 0;
    for (size_t i = 0; i < line.size();) {
      uint32_t code = 0;
      const size_t length = decode(line, i, code);
      if (std::string_view(line).substr(i, length) == character) {
        return Place{column * kCellWidth, row * kCellHeight, cells_of(code) * kCellWidth};
      }
      column += cells_of(code);
      i += length;
    }
  }
  return std::nullopt;
}

// A square of the picture, `side` dots from (x, y), each dot `scale` times.
Image enlarge(const Image& picture, int x, int y, int side, int scale) {
  Image out;
  out.width = out.height = side * scale;
  out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
  for (int oy = 0; oy < out.height; ++oy) {
    for (int ox = 0; ox < out.width; ++ox) {
      const size_t from =
          (static_cast<size_t>(y + oy / scale) * static_cast<size_t>(picture.width) +
           static_cast<size_t>(x + ox / scale)) *
          4;
      const size_t to =
          (static_cast<size_t>(oy) * static_cast<size_t>(out.width) + static_cast<size_t>(ox)) * 4;
      for (size_t k = 0; k < 4; ++k) out.rgba[to + k] = picture.rgba[from + k];
    }
  }
  return out;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 4) fail("usage: icon PORUTANGA OUT_DIR SIZE...");
  const std::filesystem::path game = std::filesystem::absolute(argv[1]);
  const std::filesystem::path out_dir = argv[2];
  std::filesystem::create_directories(out_dir);
  const auto scenario = out_dir / "icon.scn";
  std::ofstream(scenario) << kScenario;
  const std::string run = "cd " + tools::shell_quote(out_dir.string()) + " && " +
                          tools::shell_quote(game.string()) + " --headless icon.scn >/dev/null";
  if (std::system(run.c_str()) != 0) fail("the game's run failed: " + run);
  const auto picture = read_png((out_dir / "screenshot.png").string());
  if (!picture) fail("cannot read the screenshot");
  const auto place = find((out_dir / "screen.txt").string(), kShip);
  if (!place) fail("no ship on the text screen");
  // A narrow character is centred in a square as wide as it is tall.
  const int side = kCellHeight;
  const int x = place->x - (side - place->width) / 2;
  if (x < 0 || x + side > picture->width || place->y + side > picture->height) {
    fail("the ship's square is not inside the screenshot");
  }
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0 || size % side != 0) {
      fail(std::string("size ") + argv[i] + " is not a multiple of " + std::to_string(side));
    }
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const auto dir = out_dir / name / "apps";
    std::filesystem::create_directories(dir);
    if (!write_png(dir / "porutanga.png", enlarge(*picture, x, place->y, side, size / side))) {
      fail("cannot write " + (dir / "porutanga.png").string());
    }
  }
  return 0;
}
