/*
 * Tests files written through a temporary one that takes the target's place on commit, the targets
 * that have to be written in place instead, the resolving of output paths, and the removal of
 * temporary files when a signal ends the process. Each test works in a folder of its own from
 * fresh_dir(), and counting that folder's entries shows whether a temporary file stayed behind. An
 * empty string from failure() is taken as success; otherwise its text is searched for the path or
 * the system's error. The signal tests fork, so that the signal ends a child and the parent can
 * look at what it left.
 */
#include "host/common/atomic_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "fixtures/result_text.hpp"
#include "host/common/output_path.hpp"

namespace host {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, and a FIFO is read until its writer closes it.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Clears what an earlier run may have left when an ASSERT returned before the cleanup at its end;
// the entry counts rely on starting from an empty folder.
fs::path fresh_dir(const char* name) {
  fs::path dir = fs::path(::testing::TempDir()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(AtomicFile, ReplacesTheFileAndLeavesNothingElse) {
  fs::path dir = fresh_dir("atomic_file_test_replace");
  fs::path target = dir / "out.txt";
  ASSERT_EQ(porutanga_test::failure(write_file_atomic(target.string(), "old\n")), "");
  ASSERT_EQ(porutanga_test::failure(write_file_atomic(target.string(), "new\n")), "");
  EXPECT_EQ(read(target), "new\n");
  // One entry is the target itself; a temporary file left beside it would make two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

TEST(AtomicFile, AbandonedFileKeepsTheOldOne) {
  fs::path dir = fresh_dir("atomic_file_test_abandon");
  fs::path target = dir / "out.txt";
  ASSERT_EQ(porutanga_test::failure(write_file_atomic(target.string(), "complete\n")), "");
  {
    // The inner block makes the destructor run before the checks below it.
    AtomicFile file;
    ASSERT_EQ(porutanga_test::failure(file.open(target.string())), "");
    file.write("half a fi");
  }  // destroyed without commit, as when a run is cut short
  EXPECT_EQ(read(target), "complete\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

TEST(AtomicFile, ErrorsNameThePath) {
  // The folder does not exist, so nothing can be created there, and the message has to carry the
  // path the caller gave.
  std::string error = porutanga_test::failure(write_file_atomic("/nonexistent/dir/x.txt", "x"));
  EXPECT_NE(error.find("/nonexistent/dir/x.txt"), std::string::npos) << error;
  fs::path parent = fresh_dir("atomic_file_test_dir");
  fs::path dir = parent / "target";
  fs::create_directories(dir);
  // Renaming a file over a directory fails: no stray temporary file stays.
  error = porutanga_test::failure(write_file_atomic(dir.string(), "x"));
  EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(dir));
  // The parent holds the target folder alone, so any other entry is a leftover of the failed
  // rename.
  for (const auto& entry : fs::directory_iterator(parent)) {
    EXPECT_EQ(entry.path(), dir) << "left behind";
  }
  fs::remove_all(parent);
}

size_t entries(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(AtomicFile, FollowsSymlinksAndReplacesWhatTheyPointTo) {
  fs::path dir = fresh_dir("atomic_file_test_links");
  fs::create_directories(dir / "elsewhere");
  ASSERT_EQ(porutanga_test::failure(
                write_file_atomic((dir / "elsewhere" / "real.txt").string(), "old\n")),
            "");
  // A relative link, a link to that link, and a link to a file not there yet.
  fs::create_symlink("elsewhere/real.txt", dir / "link.txt");
  // A relative link is resolved from the folder it lies in, not from the working directory:
  // link2.txt leads to link.txt and on to elsewhere/real.txt.
  fs::create_symlink("link.txt", dir / "link2.txt");
  fs::create_symlink("elsewhere/later.txt", dir / "dangling.txt");
  struct Case {
    const char* name;
    const char* lands_in;
  } cases[] = {{"link.txt", "elsewhere/real.txt"},
               {"link2.txt", "elsewhere/real.txt"},
               {"dangling.txt", "elsewhere/later.txt"}};
  for (const Case& c : cases) {
    // The text differs for each link. Both link.txt and link2.txt end at real.txt, so with one
    // shared text the second check would pass on what the first write left.
    std::string content = std::string("through ") + c.name + "\n";
    ASSERT_EQ(porutanga_test::failure(write_file_atomic((dir / c.name).string(), content)), "")
        << c.name;
    EXPECT_TRUE(fs::is_symlink(dir / c.name)) << c.name << " was replaced";
    EXPECT_EQ(read(dir / c.lands_in), content) << c.name;
  }
  // Nothing else in either folder: the temporary file was beside the target.
  EXPECT_EQ(entries(dir), 4u);
  // These are real.txt and later.txt, the second created through the dangling link. The four
  // entries above are the three links and the folder itself.
  EXPECT_EQ(entries(dir / "elsewhere"), 2u);
  fs::remove_all(dir);
}

TEST(AtomicFile, KeepsTheModeOfTheFileItReplaces) {
  fs::path dir = fresh_dir("atomic_file_test_mode");
  fs::path target = dir / "out.txt";
  ASSERT_EQ(porutanga_test::failure(write_file_atomic(target.string(), "a\n")), "");
  // Mode 0600 is set by hand between the two writes, so the second has a mode to carry over from
  // the file it replaces.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(porutanga_test::failure(write_file_atomic(target.string(), "b\n")), "");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  fs::remove_all(dir);
}

TEST(AtomicFile, WritesAFifoInPlace) {
  fs::path dir = fresh_dir("atomic_file_test_fifo");
  fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  // Opening a FIFO for reading waits for a writer, so the reader needs a thread of its own. It
  // fills got by reference, which may be looked at only after join().
  std::thread reader([&] { got = read(fifo); });
  EXPECT_EQ(porutanga_test::failure(write_file_atomic(fifo.string(), "through the pipe\n")), "");
  reader.join();
  EXPECT_EQ(got, "through the pipe\n");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(entries(dir), 1u);
  fs::remove_all(dir);
}

// Device nodes of our own, in the test's folder: never the system's.
TEST(AtomicFile, WritesADeviceInPlaceAndReportsItsErrors) {
  if (::geteuid() != 0) GTEST_SKIP() << "making device nodes needs root";
  fs::path dir = fresh_dir("atomic_file_test_device");
  fs::path null_device = dir / "null";
  fs::path full_device = dir / "full";
  // On Linux, character device 1,3 takes and discards what is written, and 1,7 fails each write
  // with ENOSPC.
  ASSERT_EQ(::mknod(null_device.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
  ASSERT_EQ(::mknod(full_device.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);
  fs::create_symlink("full", dir / "to-full");
  EXPECT_EQ(porutanga_test::failure(write_file_atomic(null_device.string(), "gone\n")), "");
  EXPECT_TRUE(fs::is_character_file(null_device));
  for (const char* name : {"full", "to-full"}) {
    std::string error =
        porutanga_test::failure(write_file_atomic((dir / name).string(), "no room\n"));
    // The message must name the path as it was given: for to-full that is the link, not the device
    // it leads to.
    EXPECT_NE(error.find((dir / name).string()), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
  }
  EXPECT_TRUE(fs::is_character_file(full_device));
  EXPECT_TRUE(fs::is_symlink(dir / "to-full"));
  EXPECT_EQ(entries(dir), 3u);
  fs::remove_all(dir);
}

// /dev/stdout and its like are the process's own open file: written through
// it, what the run writes there and what it prints come one after the other.
TEST(AtomicFile, WritesTheProcesssOwnOpenFileThroughItsDescriptor) {
  fs::path dir = fresh_dir("atomic_file_test_own");
  fs::path file = dir / "stdout.txt";
  // Opened without O_APPEND, so the order of the text rests on the file offset that goes with this
  // descriptor. Opening the file again by path would start at offset 0 and overwrite "before", and
  // renaming a new file over it would leave fd writing to the old one.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "before\n", 7), 7);
  fs::create_symlink("/proc/self/fd/" + std::to_string(fd), dir / "mine");
  // The descriptor is reached once directly and once through a symlink, hence two dumps in the
  // text expected below.
  for (std::string name : {"/proc/self/fd/" + std::to_string(fd), (dir / "mine").string()}) {
    EXPECT_EQ(porutanga_test::failure(write_file_atomic(name, "dump\n")), "") << name;
  }
  // This also shows that the descriptor is still open after both writes.
  ASSERT_EQ(::write(fd, "after\n", 6), 6);
  ::close(fd);
  EXPECT_EQ(read(file), "before\ndump\ndump\nafter\n");
  EXPECT_TRUE(fs::is_symlink(dir / "mine"));
  EXPECT_EQ(entries(dir), 2u);
  fs::remove_all(dir);
}

TEST(AtomicFile, AFailedWriteIsRememberedAndNamed) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  fs::path dir = fresh_dir("atomic_file_test_failed");
  fs::create_symlink("/dev/full", dir / "full");
  AtomicFile file;
  // Opening the full device succeeds; only writing to it fails.
  ASSERT_EQ(porutanga_test::failure(file.open((dir / "full").string())), "");
  EXPECT_FALSE(file.write("x"));
  EXPECT_TRUE(file.failed());
  EXPECT_FALSE(file.write("y")) << "a later write must not look like success";
  EXPECT_NE(file.error().find(std::strerror(ENOSPC)), std::string::npos) << file.error();
  // The commit has to report the earlier failure too, for a caller that ignored what write()
  // returned.
  EXPECT_NE(porutanga_test::failure(file.commit()), "");
  fs::remove_all(dir);
}

TEST(OutputPath, OneFileByEverySpelling) {
  fs::path dir = fresh_dir("output_path_test");
  fs::create_directories(dir / "sub");
  ASSERT_EQ(porutanga_test::failure(write_file_atomic((dir / "sub" / "f.txt").string(), "x")), "");
  fs::create_symlink("sub/f.txt", dir / "link");
  std::string direct = resolve_output((dir / "sub" / "f.txt").string()).path;
  // One spelling goes through "..", the other through a symlink; both must give the same path
  // string as the direct one.
  for (fs::path other : {dir / "sub" / ".." / "sub" / "f.txt", dir / "link"}) {
    OutputPath out = resolve_output(other.string());
    EXPECT_EQ(out.path, direct) << other;
    EXPECT_TRUE(out.exists);
    EXPECT_FALSE(out.in_place);
  }
  // Not there yet: still one name, from its folder's canonical form.
  EXPECT_EQ(resolve_output((dir / "sub" / ".." / "new.txt").string()).path,
            resolve_output((dir / "new.txt").string()).path);
  EXPECT_FALSE(resolve_output((dir / "new.txt").string()).exists);
  EXPECT_TRUE(resolve_output("/proc/self/fd/1").in_place);
  fs::remove_all(dir);
}

TEST(TempFiles, AnEndingSignalRemovesThemAndStillEndsTheProcess) {
  fs::path dir = fresh_dir("temp_files_test");
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    fs::path temp = dir / ("file.tmp" + std::to_string(sig));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(sig, SIG_DFL);
      // The default action is set first, so that a disposition inherited from the test runner,
      // such as an ignored SIGHUP, does not decide the result.
      remove_temp_files_on_ending_signals();
      TempFileSlot slot;
      // The name is held before the file is created, which leaves no moment when the file exists
      // and a signal would miss it.
      slot.hold(temp.string());
      int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT, 0600);
      ::raise(sig);
      ::close(fd);
      ::_exit(0);  // not reached: the signal ends it
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must be seen to die of the signal itself; a handler that cleaned up and then
    // called exit would fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig;
    EXPECT_FALSE(fs::exists(temp)) << "signal " << sig;
  }
  fs::remove_all(dir);
}

TEST(TempFiles, ALongFileHasNoNameUntilItIsComplete) {
  fs::path dir = fresh_dir("atomic_file_test_nameless");
  fs::path target = dir / "trace.txt";
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AtomicFile file;
    // The child leaves by _exit(), which skips the exit handlers and buffered output copied from
    // the parent. Codes 1 and 2 are both normal exits, so either fails the SIGKILL check.
    if (!file.open(target.string())) ::_exit(1);
    file.write("half a trace\n");
    ::raise(SIGKILL);  // what no handler sees
    ::_exit(2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // SIGKILL cannot be caught, so no cleanup code ran: the folder is empty only if the unfinished
  // file never had an entry in it.
  EXPECT_EQ(entries(dir), 0u) << "left behind after SIGKILL";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace host
