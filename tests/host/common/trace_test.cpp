/*
 * Pins down the text of a trace line for the kinds of event it builds, then follows a TraceFile
 * from open through trace to finish. A finished file holds its lines in the order traced and is
 * not seen under its name before finish. Errors come back two ways: as the result of open or
 * finish, and through the callback given to open while events are still being traced.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "fixtures/result_text.hpp"
#include "fixtures/scratch_path.hpp"
#include "host/common/trace_file.hpp"

namespace host {
namespace {

using Kind = pc98::TraceEvent::Kind;

pc98::TraceEvent event(Kind kind, uint64_t time, uint16_t a = 0, uint16_t b = 0,
                       uint16_t value = 0) {
  pc98::TraceEvent e;
  e.kind = kind;
  e.time = time;
  e.a = a;
  e.b = b;
  e.value = value;
  return e;
}

TEST(TraceFormat, EveryKindOfEvent) {
  // Times go in as nanoseconds and come out as whole microseconds, cut rather than rounded: 1999
  // gives 1.
  EXPECT_EQ(format_trace_event(event(Kind::In, 1999, 0x42, 0, 0xA0)), "1 in 0042=A0");
  EXPECT_EQ(format_trace_event(event(Kind::Out, 80'000'000, 0x3FDB, 0, 0x0E)), "80000 out 3FDB=0E");
  EXPECT_EQ(format_trace_event(event(Kind::Irq, 10'000'000, 2)), "10000 irq 2");
  EXPECT_EQ(format_trace_event(event(Kind::Cli, 5)), "0 cli");
  EXPECT_EQ(format_trace_event(event(Kind::Sti, 12'345'678)), "12345 sti");
  // For a memory write a is the segment and b the offset; the value takes two hex digits for a
  // byte and four for a word.
  EXPECT_EQ(format_trace_event(event(Kind::WriteByte, 3000, 0xA000, 0x79C, 0x02)),
            "3 wb A000:079C=02");
  EXPECT_EQ(format_trace_event(event(Kind::WriteWord, 3000, 0x0000, 0x0028, 0xBEEF)),
            "3 ww 0000:0028=BEEF");
  EXPECT_EQ(format_trace_event(event(Kind::Exit, 7'000'000'000, 1)), "7000000 exit 1");

  pc98::TraceEvent i = event(Kind::Int, 42'000, 0x18);
  i.regs.ax = 0x0406;
  i.regs.bx = 0xB;
  i.regs.cx = 0xFFFF;
  i.regs.dx = 0x1234;
  i.regs.si = 0x5555;  // not part of the line
  i.regs.ds = 0x0F00;
  i.regs.es = 0xA000;
  EXPECT_EQ(format_trace_event(i), "42 int 18 ax=0406 bx=000B cx=FFFF dx=1234 ds=0F00 es=A000");
}

TEST(TraceFile, WritesOneLineAnEventOnlyWhenFinished) {
  const std::string path = porutanga_test::scratch_path("trace_test.txt").string();
  // A file left by an earlier run would make the check before finish fail.
  std::filesystem::remove(path);
  TraceFile trace;
  ASSERT_EQ(porutanga_test::failure(trace.open(path)), "");
  trace.trace(event(Kind::Cli, 1000));
  trace.trace(event(Kind::Sti, 2000));
  EXPECT_FALSE(std::filesystem::exists(path)) << "visible before it is complete";
  ASSERT_EQ(porutanga_test::failure(trace.finish()), "");
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "1 cli\n2 sti\n");
  std::filesystem::remove(path);
}

TEST(TraceFile, UnwritablePathIsReported) {
  TraceFile trace;
  std::string error = porutanga_test::failure(trace.open("/nonexistent/dir/trace.txt"));
  EXPECT_NE(error.find("/nonexistent/dir/trace.txt"), std::string::npos) << error;
}

// The trace's reader is told of a failed write when it happens, not at the
// end of a long run; once, however many writes fail after it.
TEST(TraceFile, AFailedWriteIsReportedAtOnceAndOnce) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const std::filesystem::path link = porutanga_test::scratch_path("trace_test_full");
  std::filesystem::remove(link);
  // Through the link the file opens as usual but has no room for what is written, so the error
  // must come from writing, not from open.
  std::filesystem::create_symlink("/dev/full", link);
  std::vector<std::string> reports;
  TraceFile trace;
  ASSERT_EQ(porutanga_test::failure(
                trace.open(link.string(), [&](const std::string& m) { reports.push_back(m); })),
            "");
  // One event may not be enough to reach the device, so up to a million are traced, stopping at
  // the first report.
  for (uint64_t t = 0; reports.empty() && t < 1'000'000'000; t += 1000) {
    trace.trace(event(Kind::Out, t, 0x3FDB, 0, 0x0E));
  }
  ASSERT_EQ(reports.size(), 1u) << "nothing reported while the run went on";
  EXPECT_NE(reports[0].find(link.string()), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find(std::strerror(ENOSPC)), std::string::npos) << reports[0];
  for (int i = 0; i < 100'000; ++i) trace.trace(event(Kind::Cli, 1));
  EXPECT_NE(porutanga_test::failure(trace.finish()), "");
  EXPECT_EQ(reports.size(), 1u);
  // The failed finish must neither delete the link nor put a file in its place.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  std::filesystem::remove(link);
}

}  // namespace
}  // namespace host
