/*
 * Turns machine events into lines of text and gathers them in memory, so that the file is written
 * in large pieces instead of once an event. trace() appends a line and passes the buffer on at a
 * threshold; finish() passes on the rest and commits. Both go through write_pending(), which
 * shares a flag with the commit so that a failure is reported once. open() comes first, since it
 * clears that flag and the buffer.
 */
#include "host/common/trace_file.hpp"

#include <cstdio>

namespace host {

namespace {

constexpr size_t kFlushAt = 1 << 20;

}  // namespace

std::string format_trace_event(const pc98::TraceEvent& e) {
  using Kind = pc98::TraceEvent::Kind;
  // Room for the longest line, an int: at most 20 digits of time, 7 characters of " int NN" and
  // six registers of 8, 75 in all.
  char buffer[128];
  auto us = static_cast<unsigned long long>(e.time / pc98::kNanosPerMicro);
  auto a = static_cast<unsigned>(e.a);
  auto b = static_cast<unsigned>(e.b);
  auto v = static_cast<unsigned>(e.value);
  switch (e.kind) {
    case Kind::In:
      std::snprintf(buffer, sizeof buffer, "%llu in %04X=%02X", us, a, v & 0xFFu);
      break;
    case Kind::Out:
      std::snprintf(buffer, sizeof buffer, "%llu out %04X=%02X", us, a, v & 0xFFu);
      break;
    case Kind::Int:
      std::snprintf(buffer, sizeof buffer,
                    "%llu int %02X ax=%04X bx=%04X cx=%04X dx=%04X ds=%04X es=%04X", us, a & 0xFFu,
                    static_cast<unsigned>(e.regs.ax), static_cast<unsigned>(e.regs.bx),
                    static_cast<unsigned>(e.regs.cx), static_cast<unsigned>(e.regs.dx),
                    static_cast<unsigned>(e.regs.ds), static_cast<unsigned>(e.regs.es));
      break;
    case Kind::Irq:
      std::snprintf(buffer, sizeof buffer, "%llu irq %u", us, a);
      break;
    case Kind::Cli:
      std::snprintf(buffer, sizeof buffer, "%llu cli", us);
      break;
    case Kind::Sti:
      std::snprintf(buffer, sizeof buffer, "%llu sti", us);
      break;
    case Kind::WriteByte:
      std::snprintf(buffer, sizeof buffer, "%llu wb %04X:%04X=%02X", us, a, b, v & 0xFFu);
      break;
    case Kind::WriteWord:
      std::snprintf(buffer, sizeof buffer, "%llu ww %04X:%04X=%04X", us, a, b, v);
      break;
    case Kind::Exit:
      std::snprintf(buffer, sizeof buffer, "%llu exit %u", us, a);
      break;
  }
  return buffer;
}

Result<> TraceFile::open(const std::string& path, OutputErrorReport report) {
  pending_.clear();
  report_ = std::move(report);
  reported_ = false;
  return file_.open(path);
}

void TraceFile::write_pending() {
  if (!file_.write(pending_) && !reported_ && file_.failed()) {
    reported_ = true;
    if (report_) report_(file_.error());
  }
  // Emptied after a failed write too: the run goes on, and lines that cannot be written must not
  // pile up in memory.
  pending_.clear();
}

void TraceFile::trace(const pc98::TraceEvent& event) {
  pending_ += format_trace_event(event);
  pending_ += '\n';
  if (pending_.size() >= kFlushAt) write_pending();
}

Result<> TraceFile::finish() {
  write_pending();
  Result<> committed = file_.commit();
  // A write that failed earlier has told its error already, so only a first failure is reported
  // here.
  if (!committed && !reported_) {
    reported_ = true;
    if (report_) report_(committed.error().message);
  }
  return committed;
}

}  // namespace host
