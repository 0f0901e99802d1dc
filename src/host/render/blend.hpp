// Two lines of pixels mixed by weight, for the 4:3 lines and the stretch
// to the screen: byte by byte, so whatever the byte order of the pixels.
// And how the finished lines go out to the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

constexpr uint32_t kWeightBits = 8;
constexpr uint32_t kWeightOne = 1u << kWeightBits;

// out = (upper x (kWeightOne - weight) + lower x weight) / kWeightOne, each
// byte rounded down; `weight` 0..kWeightOne. A byte times a weight of at
// most 256 fits in 16 bits and so does the sum (255 x 256), so the loop runs
// on 16-bit lanes, which every x86-64 processor multiplies eight at a time.
inline void blend(const uint8_t* __restrict upper, const uint8_t* __restrict lower, uint32_t weight,
                  uint8_t* __restrict out, size_t bytes) {
  const auto mix = static_cast<uint16_t>(weight);
  const auto keep = static_cast<uint16_t>(kWeightOne - weight);
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time, the same sums as below.
  const __m128i zero = _mm_setzero_si128();
  const __m128i keep8 = _mm_set1_epi16(static_cast<short>(keep));
  const __m128i mix8 = _mm_set1_epi16(static_cast<short>(mix));
  for (; i + 16 <= bytes; i += 16) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i));
    const __m128i low =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(u, zero), keep8),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(l, zero), mix8)),
                       kWeightBits);
    const __m128i high =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(u, zero), keep8),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(l, zero), mix8)),
                       kWeightBits);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
  }
#endif
  for (; i < bytes; ++i) {
    const auto sum = static_cast<uint16_t>(upper[i] * keep + lower[i] * mix);
    out[i] = static_cast<uint8_t>(sum >> kWeightBits);
  }
}

// Copies `bytes` (a multiple of 4) to `out` past the caches where it can:
// the picture drawn here is not read again by this program, and a store
// that misses the cache would first read the line it lands on (a large
// picture's lines are seldom still in the cache from one change to the
// next). streamed() then before anything reads what was copied.
inline void stream(uint8_t* out, const uint8_t* in, size_t bytes) {
#if defined(__SSE2__)
  size_t i = 0;
  for (; i < bytes && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0; i += 4) {
    std::memcpy(out + i, in + i, 4);
  }
  for (; i + 16 <= bytes; i += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
  }
  if (i < bytes) std::memcpy(out + i, in + i, bytes - i);
#else
  std::memcpy(out, in, bytes);
#endif
}

// Asks ahead for the pages of the lines a picture is about to be stored
// to. Between two retraces the address translations of a large picture go
// cold, and a store to a line (each line of it on a page of its own) waits
// for its page's walk; a prefetch a couple of lines ahead of the stores
// lets the walks for those lines overlap the stores to these.
class PagesAhead {
 public:
  // How many lines ahead of the stores the pages are asked for.
  static constexpr int kLines = 2;
  // Bytes [at, at + bytes) of a line about to be stored to: the first
  // byte's page and the last's, each once.
  void ask(const uint8_t* at, size_t bytes) {
    if (bytes == 0) return;
    touch(at);
    touch(at + bytes - 1);
  }

 private:
  static constexpr unsigned kPageBits = 12;
  void touch(const uint8_t* at) {
    const uintptr_t page = reinterpret_cast<uintptr_t>(at) >> kPageBits;
    if (page == last_) return;
    last_ = page;
#if defined(__SSE2__)
    _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_NTA);
#endif
  }
  uintptr_t last_ = 0;
};

inline void streamed() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace host
