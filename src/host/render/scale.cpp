#include "host/render/scale.hpp"

#include <algorithm>
#include <cstring>

#include "host/render/render.hpp"

namespace host {

namespace {

constexpr uint32_t kWeightBits = 8;
constexpr uint32_t kWeightOne = 1u << kWeightBits;
// Two of the four bytes of a pixel, each with room to be multiplied by a
// weight: the blend runs on both pairs at once, whatever the byte order.
constexpr uint32_t kEvenBytes = 0x00FF00FF;

uint32_t blend(uint32_t upper, uint32_t lower, uint32_t weight) {
  const uint32_t keep = kWeightOne - weight;
  const uint32_t even =
      (((upper & kEvenBytes) * keep + (lower & kEvenBytes) * weight) >> kWeightBits) & kEvenBytes;
  const uint32_t odd =
      (((upper >> 8) & kEvenBytes) * keep + ((lower >> 8) & kEvenBytes) * weight) & ~kEvenBytes;
  return even | odd;
}

}  // namespace

Scaler::Scaler(int scale, bool four_by_three)
    : scale_(std::max(1, scale)),
      width_(kFrameWidth * scale_),
      height_((four_by_three ? kAspectLines : kFrameHeight) * scale_) {
  const int scaled_lines = kFrameHeight * scale_;
  lines_.reserve(static_cast<size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    if (height_ == scaled_lines) {
      lines_.push_back(Source{y / scale_, y / scale_, 0});
      continue;
    }
    // Output line y covers [y, y + 1) x scaled_lines / height_ lines of
    // the whole-number scaled picture, less than one, so it takes from at
    // most two of them, each by how much of it lies over that line. Every
    // line of the picture thus gets the same share of the output.
    const int64_t start = static_cast<int64_t>(y) * scaled_lines;
    const int64_t end = start + scaled_lines;
    const int upper = static_cast<int>(start / height_);
    const int64_t boundary = static_cast<int64_t>(upper + 1) * height_;
    const int lower = std::min(upper + 1, scaled_lines - 1);
    uint32_t weight = 0;
    if (end > boundary) {
      weight =
          static_cast<uint32_t>(((end - boundary) * kWeightOne + scaled_lines / 2) / scaled_lines);
    }
    // Neighbouring lines of the scaled picture that are copies of one line
    // of the frame need no blend.
    if (upper / scale_ == lower / scale_ || weight == 0) {
      lines_.push_back(Source{upper / scale_, upper / scale_, 0});
    } else {
      lines_.push_back(Source{upper / scale_, lower / scale_, weight});
    }
  }
}

Scaler::Lines Scaler::lines_showing(int from, int to) const {
  Lines lines{height_, height_};
  for (int y = 0; y < height_; ++y) {
    const Source& source = lines_[static_cast<size_t>(y)];
    if (source.lower >= from && source.upper < to) {
      if (lines.first == height_) lines.first = y;
      lines.end = y + 1;
    }
  }
  if (lines.first == height_) lines.first = lines.end = 0;
  return lines;
}

void Scaler::scale(const uint8_t* frame, uint8_t* out, int pitch, int first, int end) const {
  first = std::clamp(first, 0, height_);
  end = std::clamp(end, first, height_);
  const size_t frame_line = static_cast<size_t>(kFrameWidth);
  const size_t out_bytes = static_cast<size_t>(width_) * sizeof(uint32_t);
  // Lines of the frame as whole pixels, and the output line last built:
  // runs of output lines from the same source are copied from it, never
  // read back from `out` (a texture may be slow to read).
  std::vector<uint32_t> upper(frame_line), lower(frame_line), row(static_cast<size_t>(width_));
  Source built{-1, -1, 0};
  for (int y = first; y < end; ++y) {
    const Source& source = lines_[static_cast<size_t>(y)];
    if (source.upper != built.upper || source.lower != built.lower ||
        source.weight != built.weight) {
      std::memcpy(upper.data(),
                  frame + static_cast<size_t>(source.upper) * frame_line * kFrameBytesPerPixel,
                  frame_line * sizeof(uint32_t));
      if (source.weight != 0) {
        std::memcpy(lower.data(),
                    frame + static_cast<size_t>(source.lower) * frame_line * kFrameBytesPerPixel,
                    frame_line * sizeof(uint32_t));
        for (size_t x = 0; x < frame_line; ++x) upper[x] = blend(upper[x], lower[x], source.weight);
      }
      replicate(upper.data(), row.data());
      built = source;
    }
    std::memcpy(out + static_cast<ptrdiff_t>(y - first) * pitch, row.data(), out_bytes);
  }
}

void Scaler::replicate(const uint32_t* line, uint32_t* row) const {
  const size_t width = static_cast<size_t>(kFrameWidth);
  // The common scales spelt out, so that the compiler can widen them.
  switch (scale_) {
    case 1:
      std::memcpy(row, line, width * sizeof(uint32_t));
      return;
    case 2:
      for (size_t x = 0; x < width; ++x) row[2 * x] = row[2 * x + 1] = line[x];
      return;
    case 3:
      for (size_t x = 0; x < width; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = line[x];
      return;
    default: {
      const auto n = static_cast<size_t>(scale_);
      for (size_t x = 0; x < width; ++x) std::fill_n(row + n * x, n, line[x]);
      return;
    }
  }
}

}  // namespace host
