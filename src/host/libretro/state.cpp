/*
 * A state holds no machine memory, just what decides a run: its build, option words, frame count,
 * content hash and key changes, from which the run can be played again. Encoding builds this
 * payload first, because the header in front carries its length and checksum. Decoding checks the
 * header, then reads the fields in the same order, so the two functions must change together, and
 * kFormat with them. The build and content hash are returned as read, not compared here.
 */
#include "host/libretro/state.hpp"

#include <cstring>

namespace host::libretro {

namespace {

constexpr char kMagic[] = "porutanga state\n";
// Leaves out the string's closing zero: 16 bytes, which makes the header 32.
constexpr size_t kMagicBytes = sizeof kMagic - 1;
constexpr uint32_t kFormat = 1;
// Magic, format, payload length, checksum.
constexpr size_t kHeaderBytes = kMagicBytes + 4 + 4 + 8;
// A key change packs into one byte, so codes must stay below 0x80: code 0x1C is 0x9C when pressed
// and 0x1C when released.
constexpr uint8_t kHeldBit = 0x80;
constexpr uint8_t kCodeBits = 0x7F;
// Nothing a state holds is longer: anything longer is not a state.
constexpr uint64_t kLongestText = 4096;
constexpr uint64_t kMostWords = 64;

class Writer {
 public:
  void byte(uint8_t b) { bytes_.push_back(b); }
  // Lowest byte first, whatever the machine's own byte order.
  void fixed(uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) byte(static_cast<uint8_t>(value >> (8 * i)));
  }
  // Seven bits a byte, lowest first, the top bit meaning more follow: 300 becomes 0xAC 0x02.
  void number(uint64_t value) {  // LEB128
    while (value >= 0x80) {
      byte(static_cast<uint8_t>(value | 0x80));
      value >>= 7;
    }
    byte(static_cast<uint8_t>(value));
  }
  void text(const std::string& s) {
    number(s.size());
    bytes_.insert(bytes_.end(), s.begin(), s.end());
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Borrows the bytes, which must outlive it. at_ never passes size_, so size_ - at_ cannot wrap;
// after a false return the value read is not to be used.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool byte(uint8_t& b) {
    if (at_ >= size_) return false;
    b = data_[at_++];
    return true;
  }
  bool fixed(uint64_t& value, int bytes) {
    value = 0;
    for (int i = 0; i < bytes; ++i) {
      uint8_t b = 0;
      if (!byte(b)) return false;
      value |= static_cast<uint64_t>(b) << (8 * i);
    }
    return true;
  }
  bool number(uint64_t& value) {
    value = 0;
    // Shifts run from 0 to 63, so a number that goes on past ten bytes is refused.
    for (int shift = 0; shift < 64; shift += 7) {
      uint8_t b = 0;
      if (!byte(b)) return false;
      value |= static_cast<uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return true;
    }
    return false;
  }
  bool text(std::string& s) {
    uint64_t length = 0;
    if (!number(length) || length > kLongestText || length > size_ - at_) return false;
    s.assign(reinterpret_cast<const char*>(data_ + at_), static_cast<size_t>(length));
    at_ += static_cast<size_t>(length);
    return true;
  }
  bool done() const { return at_ == size_; }
  size_t left() const { return size_ - at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

uint64_t fnv1a(const uint8_t* data, size_t size) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

bool encode_state(const SavedRun& run, uint8_t* out, size_t size) {
  Writer payload;
  payload.text(run.build);
  payload.number(run.words.size());
  for (const std::string& word : run.words) payload.text(word);
  payload.number(run.frames);
  payload.byte(run.replay ? 1 : 0);
  payload.fixed(run.content_hash, 8);
  payload.number(run.keys.size());
  uint64_t last = 0;
  for (const KeyChange& key : run.keys) {
    // Times are stored as gaps, so the keys must be in time order: 1000, 1000, 1500 is written as
    // 1000, 0, 500.
    payload.number(key.time - last);
    last = key.time;
    payload.byte(static_cast<uint8_t>((key.code & kCodeBits) | (key.held ? kHeldBit : 0)));
  }
  const std::vector<uint8_t>& body = payload.bytes();
  if (kHeaderBytes + body.size() > size) return false;

  Writer header;
  for (size_t i = 0; i < kMagicBytes; ++i) header.byte(static_cast<uint8_t>(kMagic[i]));
  header.fixed(kFormat, 4);
  header.fixed(body.size(), 4);
  header.fixed(fnv1a(body.data(), body.size()), 8);
  std::memcpy(out, header.bytes().data(), kHeaderBytes);
  std::memcpy(out + kHeaderBytes, body.data(), body.size());
  // The unused rest is zeroed, so equal runs fill equal buffers; decoding goes by the stored
  // length and ignores it.
  std::memset(out + kHeaderBytes + body.size(), 0, size - kHeaderBytes - body.size());
  return true;
}

std::optional<SavedRun> decode_state(const uint8_t* in, size_t size, std::string& why) {
  if (size < kHeaderBytes || std::memcmp(in, kMagic, kMagicBytes) != 0) {
    why = "not a save state of this game";
    return std::nullopt;
  }
  Reader header(in + kMagicBytes, kHeaderBytes - kMagicBytes);
  uint64_t format = 0, length = 0, checksum = 0;
  // These reads cannot fail: the size check above covers the whole header.
  header.fixed(format, 4);
  header.fixed(length, 4);
  header.fixed(checksum, 8);
  if (format != kFormat) {
    why = "a save state in another format (" + std::to_string(format) + ")";
    return std::nullopt;
  }
  if (length > size - kHeaderBytes) {
    why = "the save state is cut short";
    return std::nullopt;
  }
  const uint8_t* body = in + kHeaderBytes;
  if (fnv1a(body, static_cast<size_t>(length)) != checksum) {
    why = "the save state is damaged";
    return std::nullopt;
  }
  Reader r(body, static_cast<size_t>(length));
  SavedRun run;
  uint64_t words = 0, keys = 0;
  uint8_t replay = 0;
  // After the first failed read ok stays false and the later reads are skipped.
  bool ok = r.text(run.build) && r.number(words) && words <= kMostWords;
  for (uint64_t i = 0; ok && i < words; ++i) {
    std::string word;
    ok = r.text(word);
    run.words.push_back(std::move(word));
  }
  ok = ok && r.number(run.frames);
  if (ok && run.frames > kMostFrames) {
    why = "the save state claims " + std::to_string(run.frames) + " frames, more than " +
          std::to_string(kMostFrames) + " (ten hours), which loading would run through";
    return std::nullopt;
  }
  // A key takes at least two bytes, so a count above the bytes left is false and is refused before
  // the loop.
  ok = ok && r.byte(replay) && replay <= 1 && r.fixed(run.content_hash, 8) && r.number(keys) &&
       keys <= r.left();
  run.replay = replay != 0;
  uint64_t time = 0;
  for (uint64_t i = 0; ok && i < keys; ++i) {
    uint64_t delta = 0;
    uint8_t b = 0;
    // Keeps the running time from wrapping, so the decoded times never go backwards.
    ok = r.number(delta) && r.byte(b) && delta <= UINT64_MAX - time;
    time += delta;
    run.keys.push_back(KeyChange{time, static_cast<uint8_t>(b & kCodeBits), (b & kHeldBit) != 0});
  }
  // Bytes left over within the payload also count as damage.
  if (!ok || !r.done()) {
    why = "the save state is damaged";
    return std::nullopt;
  }
  return run;
}

}  // namespace host::libretro
