#include "host/run/output_check.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace host {
namespace {

namespace fs = std::filesystem;

struct ClashCase {
  const char* outputs;  // names, space-separated, each written by the run
  const char* refused;  // the output a message must name first, "" for none
  const char* other;    // what it would overwrite
};

class OutputClashes : public ::testing::TestWithParam<ClashCase> {
 protected:
  void SetUp() override {
    // One folder for each case: the cases may run at once.
    dir_ = fs::path(::testing::TempDir()) / ("output_check_test_" + std::to_string(::getpid())) /
           "output_check_test";
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    std::ofstream(dir_ / "s.scn") << "1s end\n";
    std::ofstream(dir_ / "old.txt") << "old\n";
    fs::create_symlink("s.scn", dir_ / "link.scn");
    fs::create_symlink("sub/new.txt", dir_ / "to-new.txt");
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    previous_ = fs::current_path();
    fs::current_path(dir_ / "sub");
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_.parent_path());
  }
  fs::path dir_;
  fs::path previous_;
};

TEST_P(OutputClashes, AreFoundByFileNotBySpelling) {
  // Run from sub/, the script given by a relative name.
  std::vector<RunFile> inputs = {{"the script ../s.scn", "../s.scn"}};
  std::vector<RunFile> outputs;
  std::string names = GetParam().outputs;
  for (size_t at = 0; at < names.size();) {
    size_t space = names.find(' ', at);
    if (space == std::string::npos) space = names.size();
    std::string name = names.substr(at, space - at);
    outputs.push_back({"out " + name, name});
    at = space + 1;
  }
  auto safe = check_overwritten(inputs, outputs);
  if (std::string(GetParam().refused).empty()) {
    EXPECT_TRUE(safe.ok()) << safe.error().message;
    return;
  }
  ASSERT_FALSE(safe.ok());
  const std::string& clash = safe.error().message;
  EXPECT_EQ(clash.rfind(std::string("out ") + GetParam().refused + ": ", 0), 0u) << clash;
  EXPECT_NE(clash.find(GetParam().other), std::string::npos) << clash;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputClashes,
    ::testing::Values(
        // The script, reached as it is named, by another spelling, through a link.
        ClashCase{"../s.scn", "../s.scn", "the script ../s.scn"},
        ClashCase{"../sub/../s.scn", "../sub/../s.scn", "the script"},
        ClashCase{"a.txt ../link.scn", "../link.scn", "the script"},
        ClashCase{"../../output_check_test/s.scn", "../../output_check_test/s.scn", "the script"},
        // Two outputs in one file, there already or not yet.
        ClashCase{"t.txt ./t.txt", "./t.txt", "out t.txt"},
        ClashCase{"../old.txt a.txt ../sub/../old.txt", "../sub/../old.txt", "out ../old.txt"},
        ClashCase{"new.txt ../to-new.txt", "../to-new.txt", "out new.txt"},
        // Written in place, never replaced: one FIFO (or device) may take several.
        ClashCase{"../fifo ../fifo", "", ""},
        ClashCase{"a.txt b.txt ../old.txt ../s.scn.txt", "", ""}));

}  // namespace
}  // namespace host
