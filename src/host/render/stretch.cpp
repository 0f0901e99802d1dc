/*
 * Resizes a 32-bit picture on the CPU with weights worked out once, in the constructor. The two
 * sizes become taps (what a shown pixel takes from) and their inverse, from which reach() tells
 * what a change touches. Both public stretches hand stretch_lines() a function that yields a
 * source line; it mixes lines across into two buffers and blends those down into the target. The
 * stretches are const yet write shared work buffers, so one object serves one stretch at a time.
 */
#include "host/render/stretch.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/render/blend.hpp"

namespace host {

// Centres outside the first or last source centre are held to the edge pixel. From 2 to 4, place
// is -2, 2, 6 and 10 in units of 8: pixel 0 copies source 0, pixels 1 and 2 give source 1 a
// quarter and three quarters of the weight, and pixel 3 copies source 1.
std::vector<Stretcher::Tap> Stretcher::taps(int from, int to) {
  std::vector<Tap> result(static_cast<size_t>(to));
  for (int x = 0; x < to; ++x) {
    // The centre of pixel x falls on (x + 1/2) x from / to - 1/2 of the
    // picture, here in units of 1 / (2 x to).
    const int64_t place = int64_t{2 * x + 1} * from - to;
    Tap& tap = result[static_cast<size_t>(x)];
    if (place <= 0) {
      tap = Tap{0, 0, 0};
      continue;
    }
    const int64_t unit = int64_t{2} * to;
    int first = static_cast<int>(place / unit);
    // Adding to, half of unit, rounds to the nearest weight. That can give a full kWeightOne,
    // which is carried into first so that stored weights stay below it.
    auto weight = static_cast<uint32_t>(((place % unit) * kWeightOne + to) / unit);
    if (weight == kWeightOne) {
      ++first;
      weight = 0;
    }
    if (first >= from - 1) {
      tap = Tap{from - 1, from - 1, 0};
      continue;
    }
    // A second pixel without weight is not named, or reaches() would count a source that adds
    // nothing.
    tap = Tap{first, weight != 0 ? first + 1 : first, weight};
  }
  return result;
}

// Turns the taps round. They never step back as x grows, so a source's first and last users bound
// one unbroken run. From 2 to 4, source 0 gets [0, 3) and source 1 [1, 4); from 4 to 1, sources 0
// and 3 stay empty.
std::vector<Stretcher::Reach> Stretcher::reaches(const std::vector<Tap>& taps, int from) {
  std::vector<Reach> result(static_cast<size_t>(from), Reach{0, 0});
  for (size_t x = 0; x < taps.size(); ++x) {
    for (int source : {taps[x].first, taps[x].second}) {
      Reach& reach = result[static_cast<size_t>(source)];
      if (reach.first == reach.end) reach.first = static_cast<int>(x);
      reach.end = static_cast<int>(x) + 1;
    }
  }
  return result;
}

Stretcher::Stretcher(int from_width, int from_height, int to_width, int to_height)
    : Stretcher(from_width, from_height, to_width, to_height, 1) {}

Stretcher::Stretcher(const Scaler& scaler, int to_width, int to_height)
    : Stretcher(scaler.width(), scaler.height(), to_width, to_height, scaler.dot_width()) {}

// The reaches are built from across_ and down_, which therefore have to stay declared before them:
// members are initialised in declaration order.
Stretcher::Stretcher(int from_width, int from_height, int to_width, int to_height, int dot_width)
    : dot_width_(std::max(1, dot_width)),
      across_(taps(std::max(1, from_width), std::max(1, to_width))),
      down_(taps(std::max(1, from_height), std::max(1, to_height))),
      from_columns_(reaches(across_, std::max(1, from_width))),
      from_rows_(reaches(down_, std::max(1, from_height))) {
  // With dot_width_ 2, {3, 4} becomes {1, 2} and {2, 3} becomes {1, 1}, a dot mixed with itself.
  // The weights stay as they are, so lanes_ serves both sets.
  dots_ = across_;
  for (Tap& tap : dots_) {
    tap.first /= dot_width_;
    tap.second /= dot_width_;
  }
  lanes_.reserve(4 * across_.size());
  for (const Tap& tap : across_) lanes_.insert(lanes_.end(), 4, static_cast<uint16_t>(tap.weight));
}

Area Stretcher::reach(const Area& changed) const {
  auto span = [](const std::vector<Reach>& reaches, int from, int count) {
    from = std::clamp(from, 0, static_cast<int>(reaches.size()));
    const int end = std::clamp(from + count, from, static_cast<int>(reaches.size()));
    Reach all{0, 0};
    for (int i = from; i < end; ++i) {
      const Reach& r = reaches[static_cast<size_t>(i)];
      if (r.first == r.end) continue;
      // The first run found replaces the empty {0, 0}, as a minimum taken with that would drag the
      // result to 0.
      if (all.first == all.end) all = r;
      all.first = std::min(all.first, r.first);
      all.end = std::max(all.end, r.end);
    }
    return all;
  };
  const Reach across = span(from_columns_, changed.x, changed.w);
  const Reach down = span(from_rows_, changed.y, changed.h);
  if (across.first == across.end || down.first == down.end) return Area{};
  return Area{across.first, down.first, across.end - across.first, down.end - down.first};
}

// out is indexed by the stretched pixel's own x, not counted from the start of the run. The vector
// path takes its weights from lanes_, so taps has to be across_ or dots_.
void Stretcher::mix_across(const uint32_t* line, const std::vector<Tap>& taps, uint32_t* out,
                           int from, int to) const {
  auto dot = [line](int x) { return line[x]; };
  int x = from;
#if defined(__SSE2__)
  // Four pixels at a time: each pixel's two sources gathered, the bytes
  // mixed on 16-bit lanes by the sums of blend().
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(static_cast<short>(kWeightOne));
  for (; x + 4 <= to; x += 4) {
    const Tap* t = &taps[static_cast<size_t>(x)];
    // _mm_set_epi32 takes its highest lane first, hence t[3] down to t[0]: pixel x lands lowest
    // and is stored first.
    const __m128i a =
        _mm_set_epi32(static_cast<int>(dot(t[3].first)), static_cast<int>(dot(t[2].first)),
                      static_cast<int>(dot(t[1].first)), static_cast<int>(dot(t[0].first)));
    const __m128i b =
        _mm_set_epi32(static_cast<int>(dot(t[3].second)), static_cast<int>(dot(t[2].second)),
                      static_cast<int>(dot(t[1].second)), static_cast<int>(dot(t[0].second)));
    // Each pixel's weight on its four lanes, two pixels a load.
    const __m128i w01 =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(&lanes_[4 * static_cast<size_t>(x)]));
    const __m128i w23 =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(&lanes_[4 * static_cast<size_t>(x) + 8]));
    // The two weights add up to kWeightOne, so a sum is at most 255 x kWeightOne; this has to fit
    // in 16 bits, as the lanes keep no more.
    const __m128i low = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_sub_epi16(one, w01)),
                      _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), w01)),
        kWeightBits);
    const __m128i high = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_sub_epi16(one, w23)),
                      _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), w23)),
        kWeightBits);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
  }
#endif
  for (; x < to; ++x) {
    const Tap& tap = taps[static_cast<size_t>(x)];
    const uint32_t a = dot(tap.first), b = dot(tap.second);
    blend(reinterpret_cast<const uint8_t*>(&a), reinterpret_cast<const uint8_t*>(&b), tap.weight,
          reinterpret_cast<uint8_t*>(&out[x]), sizeof(uint32_t));
  }
}

template <typename Line>
void Stretcher::stretch_lines(const Line& line, const std::vector<Tap>& taps, Reach same,
                              uint8_t* to, int to_pitch, const Area& area) const {
  const int left = std::clamp(area.x, 0, width());
  const int right = std::clamp(area.x + area.w, left, width());
  const int top = std::clamp(area.y, 0, height());
  const int bottom = std::clamp(area.y + area.h, top, height());
  if (left >= right || top >= bottom) return;
  const bool compare = same.end > same.first;
  const size_t value_bytes =
      compare ? static_cast<size_t>(same.end - same.first) * sizeof(uint32_t) : 0;
  for (int b = 0; b < 2; ++b) {
    mixed_[b].resize(static_cast<size_t>(width()));
    if (compare) values_[b].resize(static_cast<size_t>(same.end));
  }
  // The picture lines the upper and the lower pixels take from, mixed
  // across, kept while the lines below take from them too; both may hold
  // the same mix.
  struct Held {
    int line = -1;
    int buffer = 0;
  };
  Held held[2];
  const uint32_t* mixed_from[2] = {nullptr, nullptr};  // each buffer's values
  auto hold = [&](int slot, int y) {
    Held& h = held[slot];
    const Held& other = held[1 - slot];
    if (h.line == y) return;
    if (other.line == y) {
      h = other;
      return;
    }
    const uint32_t* values = line(y);
    if (compare && other.line >= 0) {
      // The same line of the frame, or one alike over the values taken.
      const uint32_t* kept = mixed_from[other.buffer];
      if (values == kept || std::memcmp(values + same.first, kept + same.first, value_bytes) == 0) {
        h = Held{y, other.buffer};
        return;
      }
    }
    // The buffer the other slot does not use is free.
    const int buffer = other.line >= 0 ? 1 - other.buffer : 0;
    mix_across(values, taps, mixed_[buffer].data(), left, right);
    if (compare) {
      // A line mixed down into work_ is gone at the next: kept as a copy.
      if (values == work_.data()) {
        std::memcpy(values_[buffer].data() + same.first, values + same.first, value_bytes);
        values = values_[buffer].data();
      }
      mixed_from[buffer] = values;
    }
    h = Held{y, buffer};
  };
  const size_t bytes = static_cast<size_t>(right - left) * sizeof(uint32_t);
  PagesAhead pages;
  for (int y = top; y < bottom; ++y) {
    const Tap& tap = down_[static_cast<size_t>(y)];
    hold(0, tap.first);
    uint8_t* out = to + static_cast<ptrdiff_t>(y) * to_pitch +
                   static_cast<ptrdiff_t>(left) * static_cast<ptrdiff_t>(sizeof(uint32_t));
    if (y + PagesAhead::kLines < bottom) {
      pages.ask(out + static_cast<ptrdiff_t>(PagesAhead::kLines) * to_pitch, bytes);
    }
    // This pointer outlives the hold(1, ...) below, which writes only to the buffer slot 0 is not
    // using.
    const auto* upper = reinterpret_cast<const uint8_t*>(mixed_[held[0].buffer].data() + left);
    if (tap.weight != 0) hold(1, tap.second);
    if (tap.weight == 0 || held[1].buffer == held[0].buffer) {
      // Two like pixels mix to either of them.
      std::memcpy(out, upper, bytes);
      continue;
    }
    const auto* lower = reinterpret_cast<const uint8_t*>(mixed_[held[1].buffer].data() + left);
    blend(upper, lower, tap.weight, out, bytes);
  }
}

// The lines are read in place as uint32_t, so from and from_pitch must keep them aligned for it.
// The empty Reach turns the comparing of lines off.
void Stretcher::stretch(const uint8_t* from, int from_pitch, uint8_t* to, int to_pitch,
                        const Area& area) const {
  auto line = [from, from_pitch](int y) {
    return reinterpret_cast<const uint32_t*>(from + static_cast<ptrdiff_t>(y) * from_pitch);
  };
  stretch_lines(line, across_, Reach{0, 0}, to, to_pitch, area);
}

void Stretcher::stretch(const Scaler& scaler, const uint8_t* frame, uint8_t* to, int to_pitch,
                        const Area& area) const {
  const int left = std::clamp(area.x, 0, width());
  const int right = std::clamp(area.x + area.w, left, width());
  // An empty area has to leave here, before dots_ is indexed at left and right - 1. With another
  // dot width dots_ would name the wrong dots, so nothing is drawn.
  if (left >= right || scaler.dot_width() != dot_width_) return;
  // Only the dots the area's pixels take from are mixed down.
  const int from_dot = dots_[static_cast<size_t>(left)].first;
  // Taps never step back, so the outermost two bound the dots in use: {3, 3} at the left and {5,
  // 6} at the right give [3, 7).
  const int to_dot = dots_[static_cast<size_t>(right - 1)].second + 1;
  work_.resize(static_cast<size_t>(kFrameWidth));
  auto line = [this, &scaler, frame, from_dot, to_dot](int y) {
    return scaler.line(frame, y, work_.data(), from_dot, to_dot);
  };
  stretch_lines(line, dots_, Reach{from_dot, to_dot}, to, to_pitch, area);
}

}  // namespace host
