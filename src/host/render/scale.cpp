#include "host/render/scale.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/render/render.hpp"

namespace host {

namespace {

constexpr uint32_t kWeightBits = 8;
constexpr uint32_t kWeightOne = 1u << kWeightBits;

// Mixes two lines byte by byte, whatever the byte order of the pixels. A
// byte times a weight of at most 256 fits in 16 bits and so does the sum
// (255 x 256), so the loop runs on 16-bit lanes, which every x86-64
// processor multiplies eight at a time.
void blend(const uint8_t* __restrict upper, const uint8_t* __restrict lower, uint32_t weight,
           uint8_t* __restrict out, size_t bytes) {
  const auto mix = static_cast<uint16_t>(weight);
  const auto keep = static_cast<uint16_t>(kWeightOne - weight);
  for (size_t i = 0; i < bytes; ++i) {
    const auto sum = static_cast<uint16_t>(upper[i] * keep + lower[i] * mix);
    out[i] = static_cast<uint8_t>(sum >> kWeightBits);
  }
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

Scaler::Lines Scaler::lines_within(int from, int to) const {
  Lines lines{height_, height_};
  for (int y = 0; y < height_; ++y) {
    const Source& source = lines_[static_cast<size_t>(y)];
    if (source.upper >= from && source.lower < to) {
      if (lines.first == height_) lines.first = y;
      lines.end = y + 1;
    }
  }
  if (lines.first == height_) lines.first = lines.end = 0;
  return lines;
}

void Scaler::scale_area(const uint8_t* frame, uint8_t* out, int pitch, int first, int end,
                        int from_dot, int to_dot) const {
  first = std::clamp(first, 0, height_);
  end = std::clamp(end, first, height_);
  const auto from = static_cast<size_t>(std::clamp(from_dot, 0, kFrameWidth));
  const auto to = static_cast<size_t>(std::clamp(to_dot, static_cast<int>(from), kFrameWidth));
  if (from >= to) return;
  const size_t frame_line = static_cast<size_t>(kFrameWidth);
  const auto n = static_cast<size_t>(scale_);
  const size_t out_offset = from * n * sizeof(uint32_t);
  const size_t out_bytes = (to - from) * n * sizeof(uint32_t);
  // Lines of the frame as whole pixels, and the output line last built:
  // runs of output lines from the same source are copied from it, never
  // read back from `out` (a texture may be slow to read).
  const size_t line_bytes = frame_line * kFrameBytesPerPixel;
  const size_t part_offset = from * kFrameBytesPerPixel;
  const size_t part_bytes = (to - from) * kFrameBytesPerPixel;
  mixed_.resize(frame_line);
  row_.resize(static_cast<size_t>(width_));
  Source built{-1, -1, 0};
  for (int y = first; y < end; ++y) {
    const Source& source = lines_[static_cast<size_t>(y)];
    if (source.upper != built.upper || source.lower != built.lower ||
        source.weight != built.weight) {
      const uint8_t* upper = frame + static_cast<size_t>(source.upper) * line_bytes + part_offset;
      auto* mixed = reinterpret_cast<uint8_t*>(mixed_.data()) + part_offset;
      if (source.weight != 0) {
        blend(upper, frame + static_cast<size_t>(source.lower) * line_bytes + part_offset,
              source.weight, mixed, part_bytes);
      } else {
        std::memcpy(mixed, upper, part_bytes);
      }
      replicate(mixed_.data(), row_.data(), from, to);
      built = source;
    }
    std::memcpy(out + static_cast<ptrdiff_t>(y - first) * pitch + out_offset,
                reinterpret_cast<const uint8_t*>(row_.data()) + out_offset, out_bytes);
  }
}

void Scaler::replicate(const uint32_t* line, uint32_t* row, size_t from, size_t to) const {
  // The common scales spelt out, so that the compiler can widen them.
  switch (scale_) {
    case 1:
      std::memcpy(row + from, line + from, (to - from) * sizeof(uint32_t));
      return;
    case 2: {
      size_t x = from;
#if defined(__SSE2__)
      // Four dots at a time, each unpacked into a pair of pixels.
      for (; x + 4 <= to; x += 4) {
        const __m128i dots = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 2 * x), _mm_unpacklo_epi32(dots, dots));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 2 * x + 4),
                         _mm_unpackhi_epi32(dots, dots));
      }
#endif
      for (; x < to; ++x) row[2 * x] = row[2 * x + 1] = line[x];
      return;
    }
    case 3:
      for (size_t x = from; x < to; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = line[x];
      return;
    default: {
      const auto n = static_cast<size_t>(scale_);
      for (size_t x = from; x < to; ++x) std::fill_n(row + n * x, n, line[x]);
      return;
    }
  }
}

}  // namespace host
