// A script's commands, and the packed list that holds them in the order
// they are carried out. A script of taps is millions of commands: in the
// list each takes a few bytes (its time and line as the change from the
// command before, its keys, a dump's file name) rather than a whole
// ScenarioCommand, so that a script parses into at most about one and a
// half times its size (docs/PERFORMANCE.md).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace host {

// The keys of one press or release, kept in the command itself (a script
// of taps is millions of them): a line that names more keys than it holds
// is carried out as several commands at its time, one after the other.
class KeyList {
 public:
  static constexpr size_t kCapacity = 7;
  KeyList() = default;
  // Up to kCapacity keys.
  KeyList(std::initializer_list<uint8_t> keys) {
    for (uint8_t key : keys) push_back(key);
  }
  void clear() { *this = KeyList(); }
  bool full() const { return count_ == kCapacity; }
  void push_back(uint8_t key) {
    if (!full()) keys_[count_++] = key;
  }
  const uint8_t* begin() const { return keys_.data(); }
  const uint8_t* end() const { return keys_.data() + count_; }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  bool operator==(const KeyList& other) const = default;
  bool operator==(const std::vector<uint8_t>& keys) const {
    return std::equal(begin(), end(), keys.begin(), keys.end());
  }

 private:
  std::array<uint8_t, kCapacity> keys_{};
  uint8_t count_ = 0;
};

struct ScenarioCommand {
  enum class Op { Press, Release, Text, Attrs, Cells, Png, End };
  uint64_t time = 0;     // ns of machine time; unused when at_exit
  bool at_exit = false;  // runs on the final state, after the program exits
  Op op = Op::Press;
  KeyList keys;      // Press, Release
  std::string file;  // the dumps
  int line = 0;      // where the script says so (a tap's release too)
};

// Commands read in order from the start; the list only grows, at its end.
class CommandList {
 public:
  // How far a reading has got.
  struct Place {
    size_t index = 0;   // commands read
    size_t offset = 0;  // bytes read
    uint64_t time = 0;  // the last command's read
    int line = 0;
  };

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ScenarioCommand;
    using difference_type = std::ptrdiff_t;
    using pointer = const ScenarioCommand*;
    using reference = const ScenarioCommand&;

    const_iterator() = default;
    reference operator*() const { return current_; }
    pointer operator->() const { return &current_; }
    const_iterator& operator++() {
      load();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      load();
      return before;
    }
    // Of one list.
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }

   private:
    friend class CommandList;
    void load();

    const CommandList* list_ = nullptr;
    Place after_;       // past current_
    size_t index_ = 0;  // current_'s; the list's size at its end
    ScenarioCommand current_;
  };

  void push_back(const ScenarioCommand& command);
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The last command pushed; the list not empty.
  const ScenarioCommand& back() const { return last_; }
  const_iterator begin() const;
  const_iterator end() const;
  // The command at `index`, read from the start: for a few.
  ScenarioCommand operator[](size_t index) const;

  // The command at `place`, and `place` past it; `place` before the end.
  ScenarioCommand read(Place& place) const;
  // The memory of what lies before `place` given back, for a list read
  // only once: nothing before it is read again.
  void forget_before(const Place& place);

 private:
  static constexpr size_t kBlockBytes = size_t{1} << 16;
  void append(const uint8_t* bytes, size_t count);
  uint8_t byte_at(size_t offset) const {
    return blocks_[offset / kBlockBytes][offset % kBlockBytes];
  }
  uint64_t number_at(Place& place) const;

  // Blocks of bytes, each full but the last: the list grows without
  // moving what it holds.
  std::vector<std::vector<uint8_t>> blocks_;
  size_t count_ = 0;
  size_t forgotten_ = 0;  // blocks given back, from the first
  ScenarioCommand last_;
};

}  // namespace host
