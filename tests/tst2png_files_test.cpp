// What tst2png does to the files around it: outputs that are not plain files,
// interruptions, long names, outputs that are inputs, and the reasons it
// gives when something fails.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "golden_files.h"
#include "loaded_plugin.h"
#include "tst2png_run.h"

#ifndef PLUGIN_FOLDER
#error "PLUGIN_FOLDER names the folder the plug-in is built in"
#endif

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::Outcome;
using fixture::readPng;

bool isPluginsPicture(const std::string& png, const std::string& tileset) {
  return readPng(png).rgba == fixture::pluginPicture(tileset).rgba;
}

TEST_F(Tst2png, WritesThroughALinkToTheFileItNames) {
  const std::string input = write("t.tst", fixture::tileset(3, 1));
  fs::create_directory(path("elsewhere"));
  write("elsewhere/old.png", {1, 2, 3});
  fs::create_symlink(path("elsewhere/old.png"), path("link.png"));
  fs::create_symlink("elsewhere/new.png", path("dangling.png"));
  ASSERT_EQ(run("-o " + path("link.png") + " " + input).status, 0);
  ASSERT_EQ(run("-o " + path("dangling.png") + " " + input).status, 0);
  EXPECT_TRUE(fs::is_symlink(path("link.png")));
  EXPECT_TRUE(fs::is_symlink(path("dangling.png")));
  EXPECT_TRUE(isPluginsPicture(path("elsewhere/old.png"), input));
  EXPECT_TRUE(isPluginsPicture(path("elsewhere/new.png"), input));
  EXPECT_EQ(files(), (std::vector<std::string>{"dangling.png", "elsewhere", "link.png", "t.tst"}));
}

TEST_F(Tst2png, WritesStraightIntoADeviceOrAPipe) {
  const std::string input = write("t.tst", fixture::tileset(3, 1));
  ASSERT_EQ(run("-o /dev/null " + input).status, 0);
  struct stat status;
  ASSERT_EQ(stat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode)) << "/dev/null was replaced";

  const std::string fifo = path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::future<std::string> received =
      std::async(std::launch::async, [&] { return fixture::slurp(fifo); });
  ASSERT_EQ(run("-o " + fifo + " " + input).status, 0);
  std::ofstream(path("through-fifo.png"), std::ios::binary) << received.get();
  EXPECT_TRUE(isPluginsPicture(path("through-fifo.png"), input));
  ASSERT_EQ(lstat(fifo.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(Tst2png, DashIsStandardOutputButNeverATerminal) {
  const std::string input = write("t.tst", fixture::tileset(3, 1));
  const Outcome piped = run("-o - " + input);
  ASSERT_EQ(piped.status, 0) << piped.err;
  std::ofstream(path("piped.png"), std::ios::binary) << piped.out;
  EXPECT_TRUE(isPluginsPicture(path("piped.png"), input));
  EXPECT_NE(piped.err.find(input + " -> standard output"), std::string::npos) << piped.err;

  const Outcome terminal = fixture::runInTerminal(std::string(TST2PNG_PATH) + " -o - " + input);
  EXPECT_EQ(terminal.status, 1);
  EXPECT_NE(terminal.out.find("standard output is a terminal"), std::string::npos) << terminal.out;
}

// Converting the largest tileset, which takes long enough to be caught
// mid-way by a signal.
class Tst2pngSignalled : public Tst2png {
 protected:
  // Starts it, the given signals ignored as it starts, and returns once its
  // temporary file has appeared.
  int startConvertingTheLargest(const std::string& ignoredSignals = "") {
    if (input_.empty()) {
      Bytes largest = fixture::header(20, 32767, 1);
      largest.resize(6 + 3 * 32 * 32 * static_cast<std::size_t>(32767), 77);
      input_ = write("big.tst", largest);
    }
    std::string command =
        std::string(TST2PNG_PATH) + " --level 9 -o " + path("big.png") + " " + input_;
    if (!ignoredSignals.empty())
      command = "sh -c \"trap '' " + ignoredSignals + "; exec " + command + "\"";
    const int pid = fixture::startCommand(command);
    bool started = false;
    for (int i = 0; i < 3000 && !started; ++i) {
      for (const std::string& name : files()) started = started || name.rfind(".tst2png-", 0) == 0;
      if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(started) << "no temporary file appeared";
    return pid;
  }

  std::string input_;
};

TEST_F(Tst2pngSignalled, AnyDeadlySignalLeavesNoTemporaryFile) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, SIGRTMIN + 3}) {
    const int pid = startConvertingTheLargest();
    kill(pid, signal);
    const int status = fixture::waitForExit(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    EXPECT_EQ(files(), (std::vector<std::string>{"big.tst"})) << "signal " << signal;
  }
}

TEST_F(Tst2pngSignalled, ASignalItWasStartedWithIgnoredStaysIgnored) {
  // As under nohup, or in a script's background job.
  const int pid = startConvertingTheLargest("HUP INT");
  kill(pid, SIGHUP);
  kill(pid, SIGINT);
  const int status = fixture::waitForExit(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(files(), (std::vector<std::string>{"big.png", "big.tst"}));
}

TEST_F(Tst2png, AFileSizeLimitIsAWriteErrorThatLeavesNothing) {
  const std::string input = write("t.tst", fixture::tileset(200, 1));
  const Outcome r = fixture::runCommand(
      "ulimit -f 64; " + std::string(TST2PNG_PATH) + " --level 0 -o " + path("t.png") + " " + input,
      path(""));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write " + path("t.png") + ": File too large"), std::string::npos)
      << r.err;
  EXPECT_EQ(files(), (std::vector<std::string>{"t.tst"}));
}

TEST_F(Tst2png, RefusesALoopOfLinksAsItsOutput) {
  const std::string input = write("t.tst", fixture::tileset(1, 1));
  fs::create_symlink("l2", path("l1"));
  fs::create_symlink("l1", path("l2"));
  const Outcome r = run("-o " + path("l1") + " " + input);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write " + path("l1") + ": Too many levels of symbolic links"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::is_symlink(path("l1")) && fs::is_symlink(path("l2")));
  EXPECT_EQ(fs::read_symlink(path("l1")), "l2");
  EXPECT_EQ(files(), (std::vector<std::string>{"l1", "l2", "t.tst"}));
}

TEST_F(Tst2png, ATightMemoryLimitStillConverts) {
#if defined(UNDER_SANITIZER)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under the limit";
#endif
  const std::string input = write("t.tst", fixture::tileset(19, 1));
  for (const std::string& arguments : {"--info " + input, "-o " + path("t.png") + " " + input}) {
    const Outcome r = fixture::runCommand(
        "ulimit -v 12000; " + std::string(TST2PNG_PATH) + " " + arguments, path(""));
    EXPECT_EQ(r.status, 0) << arguments << ": " << r.err;
  }
  EXPECT_TRUE(isPluginsPicture(path("t.png"), input));
}

// Threads that cannot start (here for want of address space) are no abort:
// a batch converts on the thread that runs, and a large picture on a
// terminal converts without its progress line.
TEST_F(Tst2png, ConvertsWhereNoThreadCanStart) {
#if defined(UNDER_SANITIZER)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under the limit";
#endif
  const std::string limit = "ulimit -v 12000; ";
  const std::string a = write("a.tst", fixture::tileset(3, 1));
  const std::string b = write("b.tst", fixture::tileset(19, 2));
  const Outcome batch =
      fixture::runCommand(limit + TST2PNG_PATH + " -j 4 --quiet " + a + " " + b, path(""));
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_TRUE(isPluginsPicture(path("a.png"), a) && isPluginsPicture(path("b.png"), b));

  // 288 x 13920: four million pixels and more, which earn a progress line.
  const std::string large = write("large.tst", fixture::tileset(3915, 1));
  const Outcome terminal = fixture::runInTerminal(limit + TST2PNG_PATH + " --quiet " + large);
  EXPECT_EQ(terminal.status, 0) << terminal.out;
  EXPECT_TRUE(isPluginsPicture(path("large.png"), large));
}

TEST_F(Tst2png, TakesOutputNamesOfAnyLength) {
  const std::string input = write("t.tst", fixture::tileset(1, 1));
  for (std::size_t length : {244u, 250u, 255u}) {
    const std::string name = std::string(length - 4, 'n') + ".png";
    const Outcome r = run("-o " + path(name) + " " + input);
    EXPECT_EQ(r.status, 0) << length << ": " << r.err;
    EXPECT_TRUE(isPluginsPicture(path(name), input)) << length;
  }
}

TEST_F(Tst2png, NeverOverwritesAnInputOrAnEarlierOutput) {
  const Bytes tileset = fixture::tileset(1, 1);
  const std::string input = write("t.tst", tileset);
  const Outcome self = run(input + " -o " + input);
  EXPECT_EQ(self.status, 1);
  EXPECT_NE(self.err.find("is the input itself"), std::string::npos) << self.err;
  EXPECT_EQ(fixture::readFile(input), tileset);

  // x.png is a later input of the run, and x.tst's output.
  const Bytes later = fixture::tileset(2, 2);
  const std::string x = write("x.tst", fixture::tileset(1, 1));
  const std::string png = write("x.png", later);
  const Outcome both = run(x + " " + png);
  EXPECT_EQ(both.status, 1);
  EXPECT_NE(both.err.find(x + ": the output " + png + " is the input " + png + " of this run"),
            std::string::npos)
      << both.err;
  EXPECT_EQ(fixture::readFile(png), later);

  fs::create_directory(path("a"));
  fs::create_directory(path("b"));
  fs::create_directory(path("out"));
  const std::string first = write("a/y.tst", fixture::tileset(1, 1));
  const std::string second = write("b/y.tst", fixture::tileset(2, 2));
  const Outcome same = run("-o " + path("out") + " " + first + " " + second);
  EXPECT_EQ(same.status, 1);
  EXPECT_NE(same.err.find(second + ": the output " + path("out/y.png") +
                          " is already the output of " + first),
            std::string::npos)
      << same.err;
  EXPECT_EQ(readPng(path("out/y.png")).width, 32u) << "the first input's picture stays";
}

TEST_F(Tst2png, SaysWhyAnInputCannotBeOpened) {
  fs::create_directory(path("folder.tst"));
  ASSERT_EQ(mkfifo(path("fifo.tst").c_str(), 0600), 0);
  struct Case {
    std::string input;
    const char* reason;
  };
  const Case cases[] = {{path("absent.tst"), "cannot be opened: No such file or directory"},
                        {path("folder.tst"), "cannot be opened: Is a directory"},
                        {path("fifo.tst"), "cannot be opened: is a FIFO, not a regular file"}};
  for (const Case& c : cases) {
    const Outcome r = run(c.input);
    EXPECT_EQ(r.status, 1) << c.input;
    EXPECT_NE(r.err.find(c.input + ": " + c.reason), std::string::npos) << r.err;
  }
}

TEST_F(Tst2png, GivesTheSystemsReasonForAFailedWrite) {
  const std::string input = write("t.tst", fixture::tileset(19, 1));
  const Outcome full = run("-o /dev/full " + input);
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("cannot write /dev/full: No space left on device"), std::string::npos)
      << full.err;

  fs::create_directory(path("folder"));
  const Outcome folder = run("-o " + path("folder") + " " + input);
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find("cannot write " + path("folder") + ": Is a directory"),
            std::string::npos)
      << folder.err;
  EXPECT_TRUE(fs::is_empty(path("folder")));
}

TEST_F(Tst2png, LeavesNothingBehindWhenTheOutputCannotBeWritten) {
  const std::string input = write("t.tst", fixture::tileset(1, 1));
  const Outcome r = run(input + " -o " + path("absent/dir/t.png"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write " + path("absent/dir/t.png") + ": No such file or directory"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(files(), (std::vector<std::string>{"t.tst"}));
}

TEST_F(Tst2png, AFailedWriteToStandardOutputIsAnError) {
  const std::string input = write("t.tst", fixture::tileset(1, 1));
  struct Case {
    const char* redirection;
    const char* reason;
  };
  for (const Case& c :
       {Case{">/dev/full", "No space left on device"}, Case{">&-", "Bad file descriptor"}}) {
    for (const std::string& arguments : {"--info " + input, input}) {
      const std::string command = std::string(TST2PNG_PATH) + " " + arguments + " " +
                                  c.redirection + " 2>" + path("err.txt");
      const int raw = std::system(command.c_str());
      EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << command;
      EXPECT_NE(fixture::slurp(path("err.txt"))
                    .find(std::string("cannot write to standard output: ") + c.reason),
                std::string::npos)
          << command << ": " << fixture::slurp(path("err.txt"));
    }
  }
}

TEST_F(Tst2png, APluginNameWithoutASlashIsAFileInThisFolder) {
  const std::string input = write("t.tst", fixture::tileset(1, 1));
  fs::copy_file(std::string(PLUGIN_FOLDER) + "/brackenfold_tst.so", path("copy.so"));
  const std::string here = "cd '" + path("") + "' && " + TST2PNG_PATH;
  Outcome r = fixture::runCommand(here + " --plugin copy.so -o a.png t.tst", path(""));
  EXPECT_EQ(r.status, 0) << r.err;
  r = fixture::runCommand(here + " --plugin libc.so.6 -o b.png t.tst", path(""));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot load plug-in ./libc.so.6"), std::string::npos) << r.err;
}

TEST_F(Tst2png, NamesEveryPlaceItLookedForThePlugin) {
  // A copy of tst2png with no plug-in beside it or where an install puts it.
  fs::create_directories(path("bin"));
  fs::copy_file(TST2PNG_PATH, path("bin/tst2png"));
  const std::string input = write("t.tst", fixture::tileset(1, 1));
  const Outcome r = fixture::runCommand(path("bin/tst2png") + " " + input, path(""));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot find the plug-in brackenfold_tst.so; looked in " +
                       path("bin/brackenfold_tst.so") + ", " + path("lib")),
            std::string::npos)
      << r.err;
}

}  // namespace

namespace {

class Tst2pngGolden : public testing::TestWithParam<fixture::GoldenPair> {
 protected:
  fixture::ScratchDir dir_;
};

TEST_P(Tst2pngGolden, WritesTheGoldenPicture) {
  const fixture::GoldenPair& golden = GetParam();
  const std::string output = dir_.path("out.png");
  const fixture::Outcome r = fixture::runCommand(
      std::string(TST2PNG_PATH) + " --quiet -o '" + output + "' '" + golden.tileset + "'",
      dir_.path(""));
  ASSERT_EQ(r.status, 0) << r.err;
  const fixture::DecodedPng png = fixture::readPng(output);
  EXPECT_EQ(png.width, golden.picture.width);
  EXPECT_EQ(png.height, golden.picture.height);
  EXPECT_TRUE(png.rgba == golden.picture.rgba);
}

INSTANTIATE_TEST_SUITE_P(Golden, Tst2pngGolden, testing::ValuesIn(fixture::goldenPairs()),
                         fixture::NameGoldenTest());

}  // namespace
