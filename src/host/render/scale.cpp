#include "host/render/scale.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/render/blend.hpp"
#include "host/render/render.hpp"

namespace host {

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
  showing_.assign(kFrameHeight, Lines{height_, 0});
  for (int y = 0; y < height_; ++y) {
    const Source& source = lines_[static_cast<size_t>(y)];
    for (int line = source.upper; line <= source.lower; ++line) {
      Lines& shown = showing_[static_cast<size_t>(line)];
      shown.first = std::min(shown.first, y);
      shown.end = y + 1;
    }
  }
}

Scaler::Lines Scaler::lines_showing(int from, int to) const {
  from = std::max(from, 0);
  to = std::min(to, kFrameHeight);
  if (from >= to) return Lines{0, 0};
  // The output lines go down the frame in order, each showing one or two
  // neighbouring lines: those showing [from, to) are the run from the
  // first that shows `from` to the last that shows `to - 1`.
  return Lines{showing_[static_cast<size_t>(from)].first,
               showing_[static_cast<size_t>(to - 1)].end};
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

const uint32_t* Scaler::line(const uint8_t* frame, int y, uint32_t* work, int from_dot,
                             int to_dot) const {
  const Source& source = lines_[static_cast<size_t>(std::clamp(y, 0, height_ - 1))];
  const size_t line_bytes = static_cast<size_t>(kFrameWidth) * kFrameBytesPerPixel;
  const uint8_t* upper = frame + static_cast<size_t>(source.upper) * line_bytes;
  if (source.weight == 0) return reinterpret_cast<const uint32_t*>(upper);
  const auto from = static_cast<size_t>(std::clamp(from_dot, 0, kFrameWidth));
  const auto to = static_cast<size_t>(std::clamp(to_dot, static_cast<int>(from), kFrameWidth));
  const size_t offset = from * kFrameBytesPerPixel;
  const size_t bytes = (to - from) * kFrameBytesPerPixel;
  const uint8_t* lower = frame + static_cast<size_t>(source.lower) * line_bytes;
  // Two lines alike there mix to either (the cave's cells are bands of them).
  if (std::memcmp(upper + offset, lower + offset, bytes) == 0) {
    return reinterpret_cast<const uint32_t*>(upper);
  }
  blend(upper + offset, lower + offset, source.weight, reinterpret_cast<uint8_t*>(work) + offset,
        bytes);
  return work;
}

void Scaler::scale_area(const uint8_t* frame, uint8_t* out, int pitch, int first, int end,
                        int from_dot, int to_dot) const {
  const Span span{from_dot, to_dot};
  scale_spans(frame, out, pitch, first, end, &span, 1);
}

void Scaler::scale_spans(const uint8_t* frame, uint8_t* out, int pitch, int first, int end,
                         const Span* spans, size_t count) const {
  first = std::clamp(first, 0, height_);
  end = std::clamp(end, first, height_);
  const size_t line_bytes = static_cast<size_t>(kFrameWidth) * kFrameBytesPerPixel;
  const auto n = static_cast<size_t>(scale_);
  mixed_.resize(static_cast<size_t>(kFrameWidth));
  row_.resize(static_cast<size_t>(width_));
  for (int y = first; y < end; ++y) {
    const Source& source = lines_[static_cast<size_t>(y)];
    uint8_t* line = out + static_cast<ptrdiff_t>(y - first) * pitch;
    // A line from the same source as the one above it is the same again.
    const bool repeat = y > first && source == lines_[static_cast<size_t>(y - 1)];
    for (size_t i = 0; i < count; ++i) {
      const auto from = static_cast<size_t>(std::clamp(spans[i].from_dot, 0, kFrameWidth));
      const auto to =
          static_cast<size_t>(std::clamp(spans[i].to_dot, static_cast<int>(from), kFrameWidth));
      if (from >= to) continue;
      const size_t at = from * n * sizeof(uint32_t);
      const size_t bytes = (to - from) * n * sizeof(uint32_t);
      if (!repeat) {
        const size_t part_offset = from * kFrameBytesPerPixel;
        const size_t part_bytes = (to - from) * kFrameBytesPerPixel;
        const uint8_t* upper = frame + static_cast<size_t>(source.upper) * line_bytes;
        const uint32_t* dots = reinterpret_cast<const uint32_t*>(upper);
        if (source.weight != 0) {
          blend(upper + part_offset,
                frame + static_cast<size_t>(source.lower) * line_bytes + part_offset, source.weight,
                reinterpret_cast<uint8_t*>(mixed_.data()) + part_offset, part_bytes);
          dots = mixed_.data();
        }
        replicate(dots, row_.data(), from, to);
      }
      stream(line + at, reinterpret_cast<const uint8_t*>(row_.data()) + at, bytes);
    }
  }
  streamed();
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
    case 4: {
      size_t x = from;
#if defined(__SSE2__)
      for (; x < to; ++x) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * x),
                         _mm_set1_epi32(static_cast<int>(line[x])));
      }
#endif
      for (; x < to; ++x) std::fill_n(row + 4 * x, 4, line[x]);
      return;
    }
    default: {
      const auto n = static_cast<size_t>(scale_);
      for (size_t x = from; x < to; ++x) std::fill_n(row + n * x, n, line[x]);
      return;
    }
  }
}

}  // namespace host
