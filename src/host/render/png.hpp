// PNG screenshots of the picture (or of any RGBA image).
#pragma once

#include <cstdint>
#include <string>

#include "host/common/result.hpp"

namespace host {

// Whether this build can write PNG files (it was built with libpng).
bool png_supported();

// Writes `width` x `height` pixels of R G B A (line by line from the top
// left) to `path` as a PNG: RGB when every pixel is opaque, RGBA otherwise.
// The file appears whole or not at all; an error says why.
Result<> write_png(const std::string& path, const uint8_t* rgba, int width, int height);

}  // namespace host
