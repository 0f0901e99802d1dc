// A machine to run the program's bindings in, and a recorder of what they
// hand to it: ports, pokes, software interrupts and the console bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "machine/internal.hpp"

namespace porutanga_test {

// One software interrupt of the program, with what its registers pointed
// at when it was raised.
struct IntCall {
  uint8_t vector = 0;
  pc98::Regs regs;
  std::vector<uint8_t> block;  // 32 bytes at DS:BX (a LIO parameter block)
  std::string text;            // console bytes it sends, if it is an output call
};

class Recorder : public pc98::TraceSink {
 public:
  explicit Recorder(pc98::Machine& machine) : machine_(machine) {}

  void trace(const pc98::TraceEvent& event) override {
    events.push_back(event);
    if (event.kind == pc98::TraceEvent::Kind::Int) record_int(event);
  }

  void clear() {
    events.clear();
    ints.clear();
  }

  // Every byte sent to the console by INT 29h, and by DOS 02h, 09h and 40h.
  std::string console() const {
    std::string all;
    for (const IntCall& call : ints) all += call.text;
    return all;
  }

  std::vector<pc98::TraceEvent> of_kind(pc98::TraceEvent::Kind kind) const {
    std::vector<pc98::TraceEvent> found;
    for (const auto& e : events) {
      if (e.kind == kind) found.push_back(e);
    }
    return found;
  }

  // Port writes as (port, value) pairs, in order.
  std::vector<std::pair<uint16_t, uint8_t>> outs() const {
    std::vector<std::pair<uint16_t, uint8_t>> found;
    for (const auto& e : events) {
      if (e.kind == pc98::TraceEvent::Kind::Out) {
        found.emplace_back(e.a, static_cast<uint8_t>(e.value));
      }
    }
    return found;
  }

  std::vector<pc98::TraceEvent> events;
  std::vector<IntCall> ints;

 private:
  void record_int(const pc98::TraceEvent& event) {
    IntCall call;
    call.vector = static_cast<uint8_t>(event.a);
    call.regs = event.regs;
    const pc98::Memory& mem = machine_.memory();
    for (uint16_t i = 0; i < 32; ++i) {
      call.block.push_back(mem.read8(event.regs.ds, static_cast<uint16_t>(event.regs.bx + i)));
    }
    const pc98::Regs& r = event.regs;
    if (call.vector == pc98::kIntDosFastPutc) {
      call.text.push_back(static_cast<char>(pc98::lo(r.ax)));
    } else if (call.vector == pc98::kIntDos) {
      const uint8_t function = pc98::hi(r.ax);
      if (function == pc98::kDosConsoleOutput) {
        call.text.push_back(static_cast<char>(pc98::lo(r.dx)));
      } else if (function == pc98::kDosPrintString) {
        for (uint16_t off = r.dx; mem.read8(r.ds, off) != '$'; ++off) {
          call.text.push_back(static_cast<char>(mem.read8(r.ds, off)));
        }
      } else if (function == pc98::kDosWriteHandle && r.bx == pc98::kDosStdout) {
        for (uint16_t i = 0; i < r.cx; ++i) {
          call.text.push_back(static_cast<char>(mem.read8(r.ds, static_cast<uint16_t>(r.dx + i))));
        }
      }
    }
    ints.push_back(std::move(call));
  }

  pc98::Machine& machine_;
};

// A host that lets time pass at once. While a DOS key read waits it types
// the next character of `keys`, one per read; it switches the machine off
// when a wait would never end, so that a test fails instead of hanging.
class TypingHost : public pc98::Host, public pc98::TraceSink {
 public:
  uint64_t next_event() override { return kNoEvent; }

  uint64_t advance(pc98::Panel& panel, uint64_t target) override {
    if (machine != nullptr && waiting_ && machine->keyboard().type_ahead().empty()) {
      if (keys.empty()) {
        if (++idle_advances_ > kGiveUp) panel.controls().power_off();
      } else {
        machine->keyboard().type_ahead().push_back(keys.front());
        machine->changed();
        typed_ = true;
      }
    }
    return target;
  }

  // Sees the program's interrupts: a DOS read that waits arms the typing;
  // whatever the program does next shows the read has returned.
  void trace(const pc98::TraceEvent& event) override {
    if (next != nullptr) next->trace(event);
    if (event.kind != pc98::TraceEvent::Kind::Int) return;
    if (waiting_ && typed_ && !keys.empty()) keys.pop_front();
    waiting_ = false;
    typed_ = false;
    const uint8_t function = pc98::hi(event.regs.ax);
    if (event.a == pc98::kIntDos &&
        ((function == pc98::kDosFlushAndInput && pc98::lo(event.regs.ax) != 0) ||
         function == pc98::kDosBufferedInput || function == pc98::kDosInputNoEcho)) {
      waiting_ = true;
      idle_advances_ = 0;
    }
  }

  std::deque<uint8_t> keys;
  pc98::Machine* machine = nullptr;
  pc98::TraceSink* next = nullptr;

 private:
  static constexpr uint64_t kNoEvent = pc98::kNever;
  static constexpr int kGiveUp = 10000;
  bool waiting_ = false;
  bool typed_ = false;
  int idle_advances_ = 0;
};

// A fresh machine with a program loaded, reached by seam 1 from this
// thread for the rig's lifetime, with the recorder attached.
class Rig {
 public:
  explicit Rig(const pc98::Settings& settings = pc98::Settings{})
      : machine_(std::make_unique<pc98::Machine>(settings)), recorder(*machine_) {
    host.machine = machine_.get();
    host.next = &recorder;
    session_ = std::make_unique<pc98::Machine::Session>(*machine_, host);
    machine_->load("");
    machine_->set_trace(&host);
  }
  ~Rig() {
    machine_->set_trace(nullptr);
    session_.reset();
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  pc98::Machine& m() { return *machine_; }
  pc98::Memory& mem() { return machine_->memory(); }

 private:
  std::unique_ptr<pc98::Machine> machine_;

 public:
  Recorder recorder;
  TypingHost host;

 private:
  std::unique_ptr<pc98::Machine::Session> session_;
};

inline pc98::Settings with_clock(pc98::TimerClock clock) {
  pc98::Settings s;
  s.timer_clock = clock;
  return s;
}

}  // namespace porutanga_test
