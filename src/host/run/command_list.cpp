/*
 * Packs commands into a byte stream cut into fixed-size blocks, and unpacks them in the same
 * order. push_back() writes time and line as changes from last_, and read() adds them to what its
 * Place carries, so a Place has to start at zero or come from earlier reads of the same list. Once
 * forget_before() has freed a block, begin() and operator[] can no longer be used, as they read
 * from the first byte.
 */
#include "host/run/command_list.hpp"

#include <cstring>

namespace host {

namespace {

// A command's first byte: its op, whether at exit, how many keys, whether a
// file name follows.
constexpr unsigned kOpBits = 0x07;
constexpr unsigned kAtExit = 0x08;
constexpr unsigned kKeyShift = 4;
constexpr unsigned kKeyBits = 0x07;
constexpr unsigned kHasFile = 0x80;
// A larger kCapacity or an op past 7 would spill into the neighbouring bits, so the build stops
// instead. A Release of two keys is 0x01 | 2 << 4 = 0x21.
static_assert(KeyList::kCapacity <= kKeyBits);
static_assert(static_cast<unsigned>(ScenarioCommand::Op::End) <= kOpBits);

// A change either way as a number that is small when the change is: 0, -1,
// 1, -2, ... as 0, 1, 2, 3, ... (wrapping, so that any two values work).
uint64_t zigzag(uint64_t change) { return (change << 1) ^ (0 - (change >> 63)); }
// An even number is just halved; 3 gives 1 with all its bits flipped, which is -2.
uint64_t unzigzag(uint64_t number) { return (number >> 1) ^ (0 - (number & 1)); }

// Seven bits a byte, the lowest first, the top bit set on all but the last.
size_t put_number(uint64_t number, uint8_t* out) {
  size_t used = 0;
  while (number >= 0x80) {
    // 300 goes out as 0xAC, 0x02. The mark covers bit 7 of the number, but the shift by seven
    // keeps that bit for the next byte.
    out[used++] = static_cast<uint8_t>(number | 0x80);
    number >>= 7;
  }
  out[used++] = static_cast<uint8_t>(number);
  return used;
}

}  // namespace

void CommandList::push_back(const ScenarioCommand& command) {
  // The first byte, two numbers of at most ten bytes, the keys, the name's
  // length.
  uint8_t head[1 + 10 + 10 + KeyList::kCapacity + 10];
  // The first command is written against 0, which is where a default Place starts.
  const uint64_t time_before = count_ == 0 ? 0 : last_.time;
  const int line_before = count_ == 0 ? 0 : last_.line;
  const bool has_file = !command.file.empty();
  head[0] = static_cast<uint8_t>(
      static_cast<unsigned>(command.op) | (command.at_exit ? kAtExit : 0u) |
      static_cast<unsigned>(command.keys.size()) << kKeyShift | (has_file ? kHasFile : 0u));
  size_t used = 1;
  used += put_number(zigzag(command.time - time_before), head + used);
  used += put_number(zigzag(static_cast<uint64_t>(static_cast<int64_t>(command.line) -
                                                  static_cast<int64_t>(line_before))),
                     head + used);
  for (uint8_t key : command.keys) head[used++] = key;
  if (has_file) used += put_number(command.file.size(), head + used);
  append(head, used);
  if (has_file) append(reinterpret_cast<const uint8_t*>(command.file.data()), command.file.size());
  ++count_;
  last_ = command;
}

void CommandList::append(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    if (blocks_.empty() || blocks_.back().size() == kBlockBytes) {
      blocks_.emplace_back();
      blocks_.back().reserve(kBlockBytes);
    }
    std::vector<uint8_t>& block = blocks_.back();
    // A command may straddle two blocks: each is filled to the brim, which lets byte_at() find a
    // byte by division alone.
    const size_t taken = std::min(count, kBlockBytes - block.size());
    block.insert(block.end(), bytes, bytes + taken);
    bytes += taken;
    count -= taken;
  }
}

uint64_t CommandList::number_at(Place& place) const {
  uint64_t number = 0;
  for (unsigned shift = 0;; shift += 7) {
    const uint8_t byte = byte_at(place.offset++);
    number |= static_cast<uint64_t>(byte & 0x7F) << shift;
    // The tenth byte, at shift 63, ends the number whatever its top bit says, since a shift of 64
    // or more is undefined.
    if ((byte & 0x80) == 0 || shift >= 63) return number;
  }
}

ScenarioCommand CommandList::read(Place& place) const {
  ScenarioCommand command;
  const unsigned head = byte_at(place.offset++);
  command.op = static_cast<ScenarioCommand::Op>(head & kOpBits);
  command.at_exit = (head & kAtExit) != 0;
  command.time = place.time + unzigzag(number_at(place));
  command.line = static_cast<int>(static_cast<int64_t>(place.line) +
                                  static_cast<int64_t>(unzigzag(number_at(place))));
  for (unsigned keys = (head >> kKeyShift) & kKeyBits; keys > 0; --keys) {
    command.keys.push_back(byte_at(place.offset++));
  }
  if ((head & kHasFile) != 0) {
    const size_t length = static_cast<size_t>(number_at(place));
    command.file.resize(length);
    for (size_t i = 0; i < length; ++i)
      command.file[i] = static_cast<char>(byte_at(place.offset++));
  }
  place.time = command.time;
  place.line = command.line;
  ++place.index;
  return command;
}

void CommandList::forget_before(const Place& place) {
  if (blocks_.empty()) return;
  // The last block is where the list grows.
  const size_t whole = std::min(place.offset / kBlockBytes, blocks_.size() - 1);
  // The swap gives the memory up, where clear() would keep the capacity. The emptied block keeps
  // its slot, so later offsets still find theirs. At offset 150000 of four blocks, blocks 0 and 1
  // go.
  for (; forgotten_ < whole; ++forgotten_) std::vector<uint8_t>().swap(blocks_[forgotten_]);
}

void CommandList::const_iterator::load() {
  index_ = after_.index;
  // At the end nothing is read: current_ keeps the last command, and index_ equals size(), as in
  // end().
  if (index_ < list_->size()) current_ = list_->read(after_);
}

CommandList::const_iterator CommandList::begin() const {
  const_iterator it;
  it.list_ = this;
  it.load();
  return it;
}

CommandList::const_iterator CommandList::end() const {
  const_iterator it;
  it.list_ = this;
  // For comparing only: after_ is still at the list's start, so stepping on from here would not
  // stay at the end.
  it.index_ = count_;
  return it;
}

ScenarioCommand CommandList::operator[](size_t index) const {
  Place place;
  ScenarioCommand command;
  while (place.index <= index) command = read(place);
  return command;
}

}  // namespace host
