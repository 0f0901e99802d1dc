/*
 * Checks that a file is either replaced whole or left as it was. Both write_file_atomic and
 * AtomicFile::open return an empty string on success and an error text otherwise. The tests work
 * in directories that fresh_dir empties first, so looking through the entries afterwards shows
 * whether a temporary file was left behind.
 */
#include "host/common/atomic_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace host {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

fs::path fresh_dir(const char* name) {
  fs::path dir = fs::path(::testing::TempDir()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(AtomicFile, ReplacesTheFileAndLeavesNothingElse) {
  fs::path dir = fresh_dir("atomic_file_test_replace");
  fs::path target = dir / "out.txt";
  ASSERT_EQ(write_file_atomic(target.string(), "old\n"), "");
  ASSERT_EQ(write_file_atomic(target.string(), "new\n"), "");
  EXPECT_EQ(read(target), "new\n");
  // The distance between the iterators is the number of entries, so 1 means the target alone.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

TEST(AtomicFile, AbandonedFileKeepsTheOldOne) {
  fs::path dir = fresh_dir("atomic_file_test_abandon");
  fs::path target = dir / "out.txt";
  ASSERT_EQ(write_file_atomic(target.string(), "complete\n"), "");
  {
    AtomicFile file;
    ASSERT_EQ(file.open(target.string()), "");
    // The text goes to a file still uncommitted, so the target must keep its old content.
    file.write("half a fi");
  }  // destroyed without commit, as when a run is cut short
  EXPECT_EQ(read(target), "complete\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

TEST(AtomicFile, ErrorsNameThePath) {
  std::string error = write_file_atomic("/nonexistent/dir/x.txt", "x");
  EXPECT_NE(error.find("/nonexistent/dir/x.txt"), std::string::npos) << error;
  fs::path dir = fresh_dir("atomic_file_test_dir");
  // Renaming a file over a directory fails: no stray temporary file stays.
  error = write_file_atomic(dir.string(), "x");
  EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(dir));
  std::string stray = dir.filename().string() + ".tmp";
  // The search covers the parent because the target here is the directory itself, and a temporary
  // file named after it would lie beside it. rfind from position 0 returns 0 only for a name
  // starting with the prefix.
  for (const auto& entry : fs::directory_iterator(dir.parent_path())) {
    EXPECT_NE(entry.path().filename().string().rfind(stray, 0), 0u) << entry.path();
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace host
