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
  mixed_.resize(static_cast<size_t>(kFrameWidth));
  // Each output line is widened straight from its frame line (or from the
  // mix of two) into `out`: one store for every pixel and nothing else.
  // The mix is made once for the lines that show the same one.
  // Where two lines mixed are alike over a span (the cave's cells are
  // bands of them), the span is widened from either, unmixed.
  span_dots_.resize(count);
  PagesAhead pages;
  const Source* mixed = nullptr;
  for (int y = first; y < end; ++y) {
    const Source& source = lines_[static_cast<size_t>(y)];
    uint8_t* line = out + static_cast<ptrdiff_t>(y - first) * pitch;
    const uint8_t* upper = frame + static_cast<size_t>(source.upper) * line_bytes;
    const auto* upper_dots = reinterpret_cast<const uint32_t*>(upper);
    if (source.weight != 0 && (mixed == nullptr || !(*mixed == source))) {
      const uint8_t* lower = frame + static_cast<size_t>(source.lower) * line_bytes;
      for (size_t i = 0; i < count; ++i) {
        const auto from = static_cast<size_t>(std::clamp(spans[i].from_dot, 0, kFrameWidth));
        const auto to =
            static_cast<size_t>(std::clamp(spans[i].to_dot, static_cast<int>(from), kFrameWidth));
        const size_t offset = from * kFrameBytesPerPixel;
        const size_t bytes = (to - from) * kFrameBytesPerPixel;
        if (std::memcmp(upper + offset, lower + offset, bytes) == 0) {
          span_dots_[i] = upper_dots;
          continue;
        }
        blend(upper + offset, lower + offset, source.weight,
              reinterpret_cast<uint8_t*>(mixed_.data()) + offset, bytes);
        span_dots_[i] = mixed_.data();
      }
      mixed = &source;
    }
    const uint8_t* ahead = line + static_cast<ptrdiff_t>(PagesAhead::kLines) * pitch;
    const bool ask = y + PagesAhead::kLines < end;
    for (size_t i = 0; i < count; ++i) {
      const auto from = static_cast<size_t>(std::clamp(spans[i].from_dot, 0, kFrameWidth));
      const auto to =
          static_cast<size_t>(std::clamp(spans[i].to_dot, static_cast<int>(from), kFrameWidth));
      const size_t pixel = static_cast<size_t>(scale_) * sizeof(uint32_t);
      if (ask) pages.ask(ahead + from * pixel, (to - from) * pixel);
      widen(source.weight != 0 ? span_dots_[i] : upper_dots, line, from, to);
    }
  }
  streamed();
}

namespace {

#if defined(__SSE2__)
// How widened pixels are stored. Past the caches where they can be (see
// stream() in blend.hpp): the picture is seldom still in the cache from one
// change to the next, and a plain store would first read every line it
// lands on, which costs more than the rest of the scaling together. A
// streaming store needs a 16-byte boundary; an output line that does not
// start on one (a surface's odd offset) takes plain stores.
struct StreamingStores {
  static void put4(uint8_t* at, uint32_t value) {
    _mm_stream_si32(reinterpret_cast<int*>(at), static_cast<int>(value));
  }
  static void put16(uint8_t* at, __m128i value) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(at), value);
  }
};
struct PlainStores {
  static void put4(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }
  static void put16(uint8_t* at, __m128i value) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), value);
  }
};

// Dots [from, to) of `dots`, each `scale` pixels wide, into the output line
// `out`; four dots at a time for the common scales.
template <class Stores>
void widen_with(int scale, const uint32_t* dots, uint8_t* out, size_t from, size_t to) {
  constexpr size_t kPixel = sizeof(uint32_t);
  constexpr size_t kVector = 4 * kPixel;
  const auto n = static_cast<size_t>(scale);
  size_t x = from;
  auto four = [dots](size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(dots + at));
  };
  switch (scale) {
    case 1:
      for (; x + 4 <= to; x += 4) Stores::put16(out + x * kPixel, four(x));
      break;
    case 2:
      for (; x + 4 <= to; x += 4) {
        const __m128i d = four(x);
        uint8_t* at = out + 2 * x * kPixel;
        Stores::put16(at, _mm_unpacklo_epi32(d, d));
        Stores::put16(at + kVector, _mm_unpackhi_epi32(d, d));
      }
      break;
    case 3:
      for (; x + 4 <= to; x += 4) {
        const __m128i d = four(x);
        uint8_t* at = out + 3 * x * kPixel;
        Stores::put16(at, _mm_shuffle_epi32(d, _MM_SHUFFLE(1, 0, 0, 0)));
        Stores::put16(at + kVector, _mm_shuffle_epi32(d, _MM_SHUFFLE(2, 2, 1, 1)));
        Stores::put16(at + 2 * kVector, _mm_shuffle_epi32(d, _MM_SHUFFLE(3, 3, 3, 2)));
      }
      break;
    case 4:
      for (; x + 4 <= to; x += 4) {
        const __m128i d = four(x);
        uint8_t* at = out + 4 * x * kPixel;
        Stores::put16(at, _mm_shuffle_epi32(d, _MM_SHUFFLE(0, 0, 0, 0)));
        Stores::put16(at + kVector, _mm_shuffle_epi32(d, _MM_SHUFFLE(1, 1, 1, 1)));
        Stores::put16(at + 2 * kVector, _mm_shuffle_epi32(d, _MM_SHUFFLE(2, 2, 2, 2)));
        Stores::put16(at + 3 * kVector, _mm_shuffle_epi32(d, _MM_SHUFFLE(3, 3, 3, 3)));
      }
      break;
    default:
      break;
  }
  // The other scales, and the last dots of a span.
  for (; x < to; ++x) {
    for (size_t k = 0; k < n; ++k) Stores::put4(out + (n * x + k) * kPixel, dots[x]);
  }
}
#endif

}  // namespace

void Scaler::widen(const uint32_t* dots, uint8_t* out, size_t from, size_t to) const {
#if defined(__SSE2__)
  // Every vector store of the span lies a whole number of vectors from its
  // first pixel.
  constexpr uintptr_t kVectorAlign = 15;
  const uint8_t* first = out + static_cast<size_t>(scale_) * from * sizeof(uint32_t);
  if ((reinterpret_cast<uintptr_t>(first) & kVectorAlign) == 0) {
    widen_with<StreamingStores>(scale_, dots, out, from, to);
  } else {
    widen_with<PlainStores>(scale_, dots, out, from, to);
  }
#else
  const auto n = static_cast<size_t>(scale_);
  for (size_t x = from; x < to; ++x) {
    for (size_t k = 0; k < n; ++k)
      std::memcpy(out + (n * x + k) * sizeof dots[x], &dots[x], sizeof dots[x]);
  }
#endif
}

}  // namespace host
