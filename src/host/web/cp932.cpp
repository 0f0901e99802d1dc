// iconv for the browser build: "CP932" to and from "UTF-8" here, through
// the code page's tables (host/common/cp932_table.hpp), every other pair
// through the C library. The link (scripts/web.sh) wraps iconv_open, iconv
// and iconv_close, so that the callers' iconv calls land here first.

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/common/cp932_table.hpp"

extern "C" {
iconv_t __real_iconv_open(const char* to, const char* from);
size_t __real_iconv(iconv_t cd, char** in, size_t* in_left, char** out, size_t* out_left);
int __real_iconv_close(iconv_t cd);
iconv_t __wrap_iconv_open(const char* to, const char* from);
size_t __wrap_iconv(iconv_t cd, char** in, size_t* in_left, char** out, size_t* out_left);
int __wrap_iconv_close(iconv_t cd);
}

namespace host::web::cp932 {

namespace {

using namespace host::cp932;

constexpr size_t kFailed = static_cast<size_t>(-1);

// One of this file's conversions. The C library's descriptors are pointers
// to its own state; ours are told apart by where they point.
struct Converter {
  bool to_utf8;  // CP932 to UTF-8, else UTF-8 to CP932
};
Converter to_utf8_converter{true};
Converter from_utf8_converter{false};

Converter* ours(iconv_t cd) {
  auto* c = reinterpret_cast<Converter*>(cd);
  return c == &to_utf8_converter || c == &from_utf8_converter ? c : nullptr;
}

// Case and punctuation do not matter to iconv's names ("cp932", "CP-932").
bool same_name(const char* name, const char* wanted) {
  auto next = [](const char*& p) {
    while (*p != '\0' && (*p == '-' || *p == '_')) ++p;
    return *p == '\0' ? '\0' : static_cast<char>(*p >= 'a' && *p <= 'z' ? *p++ - 'a' + 'A' : *p++);
  };
  for (;;) {
    const char a = next(name);
    const char b = next(wanted);
    if (a != b) return false;
    if (a == '\0') return true;
  }
}

size_t fail(int error) {
  errno = error;
  return kFailed;
}

// Reads one character; the bytes it took in `length`, 0 for a sequence cut
// off at the end of the input, kFailed for bytes that are no character.
uint32_t read_cp932(const uint8_t* in, size_t left, size_t& length) {
  const int lead = lead_index(in[0]);
  if (lead < 0) {
    length = kSingle[in[0]] == kNone ? kFailed : 1;
    return kSingle[in[0]];
  }
  if (left < 2) {
    length = 0;
    return kNone;
  }
  if (in[1] < kTrailFirst || in[1] > kTrailLast) {
    length = kFailed;
    return kNone;
  }
  const uint16_t cp = kDouble[static_cast<size_t>(lead * kTrails + (in[1] - kTrailFirst))];
  length = cp == kNone ? kFailed : 2;
  return cp;
}

uint32_t read_utf8(const uint8_t* in, size_t left, size_t& length) {
  const uint8_t b = in[0];
  size_t n = 0;
  uint32_t cp = 0;
  uint32_t least = 0;  // the smallest code point that needs n bytes
  if (b < 0x80) {
    length = 1;
    return b;
  }
  if ((b & 0xE0) == 0xC0) {
    n = 2;
    cp = b & 0x1Fu;
    least = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    n = 3;
    cp = b & 0x0Fu;
    least = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    n = 4;
    cp = b & 0x07u;
    least = 0x10000;
  } else {
    length = kFailed;
    return 0;
  }
  for (size_t i = 1; i < n; ++i) {
    if (i >= left) {
      length = 0;
      return 0;
    }
    if ((in[i] & 0xC0) != 0x80) {
      length = kFailed;
      return 0;
    }
    cp = (cp << 6) | (in[i] & 0x3Fu);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    length = kFailed;
    return 0;
  }
  length = n;
  return cp;
}

// Writes the bytes of a character; returns how many (0: it has no bytes
// in that encoding).
size_t write_utf8(uint32_t cp, uint8_t* out) {
  if (cp < 0x80) {
    out[0] = static_cast<uint8_t>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
    out[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    return 2;
  }
  out[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
  out[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
  return 3;
}

size_t write_cp932(uint32_t cp, uint8_t* out) {
  if (cp > 0xFFFF) return 0;
  const Encoding* end = kEncodings + kEncodingCount;
  const Encoding* e = std::lower_bound(
      kEncodings, end, cp, [](const Encoding& a, uint32_t b) { return a.code_point < b; });
  if (e == end || e->code_point != cp) return 0;
  if (e->bytes < 0x100) {
    out[0] = static_cast<uint8_t>(e->bytes);
    return 1;
  }
  out[0] = static_cast<uint8_t>(e->bytes >> 8);
  out[1] = static_cast<uint8_t>(e->bytes & 0xFF);
  return 2;
}

size_t run(const Converter& c, char** in, size_t* in_left, char** out, size_t* out_left) {
  if (in == nullptr || *in == nullptr) return 0;  // no shift state to reset
  while (*in_left > 0) {
    const auto* src = reinterpret_cast<const uint8_t*>(*in);
    size_t length = 0;
    const uint32_t cp =
        c.to_utf8 ? read_cp932(src, *in_left, length) : read_utf8(src, *in_left, length);
    if (length == 0) return fail(EINVAL);
    if (length == kFailed) return fail(EILSEQ);
    uint8_t bytes[4];
    const size_t n = c.to_utf8 ? write_utf8(cp, bytes) : write_cp932(cp, bytes);
    if (n == 0) return fail(EILSEQ);  // no place for it in the code page
    if (out == nullptr || *out == nullptr || *out_left < n) return fail(E2BIG);
    std::memcpy(*out, bytes, n);
    *out += n;
    *out_left -= n;
    *in += length;
    *in_left -= length;
  }
  return 0;
}

}  // namespace

}  // namespace host::web::cp932

using host::web::cp932::from_utf8_converter;
using host::web::cp932::ours;
using host::web::cp932::same_name;
using host::web::cp932::to_utf8_converter;

iconv_t __wrap_iconv_open(const char* to, const char* from) {
  if (same_name(from, "CP932") && same_name(to, "UTF-8")) {
    return reinterpret_cast<iconv_t>(&to_utf8_converter);
  }
  if (same_name(from, "UTF-8") && same_name(to, "CP932")) {
    return reinterpret_cast<iconv_t>(&from_utf8_converter);
  }
  return __real_iconv_open(to, from);
}

size_t __wrap_iconv(iconv_t cd, char** in, size_t* in_left, char** out, size_t* out_left) {
  if (auto* c = ours(cd)) return host::web::cp932::run(*c, in, in_left, out, out_left);
  return __real_iconv(cd, in, in_left, out, out_left);
}

int __wrap_iconv_close(iconv_t cd) {
  if (ours(cd) != nullptr) return 0;
  return __real_iconv_close(cd);
}
