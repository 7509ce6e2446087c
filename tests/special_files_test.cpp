// Paths that are not regular files: no Init may wait on them (a FIFO with no
// partner would hold the host forever) or accept them, and nothing stays open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

#include "loaded_plugin.h"
#include "tileset_files.h"

namespace {

using fixture::plugin;

// Runs `call` on a thread of its own. Should it still be waiting after a
// generous while, it is blocked: `release` lets it go, and the test fails.
PictureHandle* withoutWaiting(const std::function<PictureHandle*()>& call,
                              const std::function<void()>& release) {
  std::future<PictureHandle*> result = std::async(std::launch::async, call);
  if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "the Init waited for the other end of the FIFO";
    release();
  }
  return result.get();
}

PictureHandle* openToRead(const std::string& path) {
  return plugin().loadInit(path.c_str());
}

PictureHandle* openToWrite(const std::string& path) {
  int32_t pictureType = -1;
  char label[16];
  return plugin().saveInit(path.c_str(), 1, 1, 32, 0, &pictureType, label, sizeof label);
}

class SpecialFiles : public testing::Test {
 protected:
  void SetUp() override {
    fifo_ = dir_.path("fifo");
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    descriptors_ = fixture::openDescriptors();
  }
  void TearDown() override {
    EXPECT_EQ(fixture::openDescriptors(), descriptors_) << "a descriptor leaked";
  }

  fixture::ScratchDir dir_;
  std::string fifo_;
  std::size_t descriptors_ = 0;
};

TEST_F(SpecialFiles, AFifoWithNoWriterIsRefusedAtOnce) {
  int writer = -1;
  PictureHandle* handle = withoutWaiting([&] { return openToRead(fifo_); },
                                         [&] { writer = open(fifo_.c_str(), O_WRONLY); });
  if (writer >= 0) close(writer);
  EXPECT_EQ(handle, nullptr);
  plugin().loadExit(handle);
}

TEST_F(SpecialFiles, AFifoWithNoReaderIsRefusedAtOnce) {
  int reader = -1;
  PictureHandle* handle =
      withoutWaiting([&] { return openToWrite(fifo_); },
                     [&] { reader = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK); });
  plugin().saveExit(handle);
  if (reader >= 0) close(reader);
  EXPECT_EQ(handle, nullptr);
}

TEST_F(SpecialFiles, AFifoWithAPartnerIsRefusedToo) {
  // With a partner the open would not wait, but a FIFO cannot be measured.
  const int reader = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int writer = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(openToRead(fifo_), nullptr);
  EXPECT_EQ(openToWrite(fifo_), nullptr);
  char byte;
  EXPECT_EQ(read(reader, &byte, 1), -1) << "the writer's Init put bytes into the FIFO";
  close(writer);
  close(reader);
}

TEST_F(SpecialFiles, DevicesAndDirectoriesAreRefusedAndLeftAlone) {
  for (const std::string& path :
       {std::string("/dev/null"), std::string("/dev/zero"), dir_.path("")}) {
    EXPECT_EQ(openToRead(path), nullptr) << path;
    EXPECT_EQ(openToWrite(path), nullptr) << path;
  }
  struct stat status;
  ASSERT_EQ(stat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST_F(SpecialFiles, ALinkToARegularFileIsFollowed) {
  const std::string target = dir_.write("t.tst", fixture::tileset(2, 1));
  const std::string link = dir_.path("link.tst");
  std::filesystem::create_symlink(target, link);
  fixture::OpenPicture picture(link);
  ASSERT_NE(picture.handle(), nullptr);
  EXPECT_EQ(picture.describe(), 1);
  EXPECT_EQ(picture.info.width, 64);
}

}  // namespace
