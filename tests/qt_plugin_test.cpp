// The Qt plug-in as Qt programs meet it: QImageReader, with only
// QT_PLUGIN_PATH pointing at the build's plug-in folder for this Qt. The
// plug-in's lines are the picture every read must equal.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstring>
#include <string>
#include <vector>

#include "golden_files.h"
#include "header_check.h"
#include "loaded_plugin.h"
#include "tileset_files.h"

#if !defined(QT_PLUGIN_FOLDER)
#error "QT_PLUGIN_FOLDER names the folder that holds imageformats/ for this Qt"
#endif

namespace {

using fixture::Bytes;

// A device that cannot seek and hands its bytes over `piece` at a time, as a
// pipe does, then reports its end as `end` (0, or -1 as Qt's sockets and
// processes do).
class TrickleDevice : public QIODevice {
 public:
  TrickleDevice(QByteArray bytes, qint64 piece, qint64 end)
      : bytes_(std::move(bytes)), piece_(piece), end_(end) {}
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override {
    return bytes_.size() - at_ + QIODevice::bytesAvailable();
  }

 protected:
  qint64 readData(char* data, qint64 size) override {
    const qint64 n = std::min<qint64>({size, piece_, bytes_.size() - at_});
    if (n <= 0) return end_;
    std::memcpy(data, bytes_.constData() + at_, static_cast<std::size_t>(n));
    at_ += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray bytes_;
  qint64 piece_, end_;
  qint64 at_ = 0;
};

QByteArray bytesOf(const Bytes& file) {
  return QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<int>(file.size()));
}

// The image's pixels as tightly packed RGBA lines.
std::vector<uint8_t> pixelsOf(const QImage& image) {
  std::vector<uint8_t> out;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* line = image.constScanLine(y);
    out.insert(out.end(), line, line + 4 * image.width());
  }
  return out;
}

void expectThePluginsPicture(const QImage& image, const fixture::PluginPicture& expected,
                             const std::string& what) {
  ASSERT_FALSE(image.isNull()) << what;
  EXPECT_EQ(image.format(), QImage::Format_RGBA8888) << what;
  EXPECT_EQ(image.width(), expected.width) << what;
  EXPECT_EQ(image.height(), expected.height) << what;
  EXPECT_TRUE(pixelsOf(image) == expected.rgba) << what << ": differs from the plug-in's lines";
}

class QtPictures : public testing::TestWithParam<fixture::NamedTileset> {
 protected:
  fixture::ScratchDir dir_;
};

TEST_P(QtPictures, EqualThePluginsLinesFromFilesAndBuffers) {
  const std::string path = dir_.write(GetParam().name + ".tst", GetParam().bytes);
  const fixture::PluginPicture expected = fixture::pluginPicture(path);

  QImageReader fromFile(QString::fromStdString(path));
  ASSERT_TRUE(fromFile.canRead()) << fromFile.errorString().toStdString();
  EXPECT_EQ(fromFile.format(), QByteArray("tst"));
  // Known from the header before the picture is read.
  EXPECT_EQ(fromFile.size(), QSize(expected.width, expected.height));
  EXPECT_EQ(fromFile.imageFormat(), QImage::Format_RGBA8888);
  expectThePluginsPicture(fromFile.read(), expected, "file name");

  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QImageReader fromQFile(&file);
  expectThePluginsPicture(fromQFile.read(), expected, "QFile");

  QBuffer buffer;
  buffer.setData(bytesOf(GetParam().bytes));
  QImageReader fromBuffer(&buffer, "tst");
  expectThePluginsPicture(fromBuffer.read(), expected, "QBuffer");
}

TEST_P(QtPictures, EqualThePluginsLinesFromSequentialDevices) {
  const std::string path = dir_.write(GetParam().name + ".tst", GetParam().bytes);
  const fixture::PluginPicture expected = fixture::pluginPicture(path);
  struct Trickle {
    const char* what;
    qint64 piece, end;
    const char* format;
  };
  // Found by content, and named: when Qt 6's ICO handler is asked first (as
  // it is when it shares a folder with this plug-in), it reads a device's
  // first bytes looking for its own header, and from a device that hands
  // them over one at a time they are lost to every other handler.
  for (const Trickle t : {Trickle{"333 bytes at a time, ending with 0", 333, 0, ""},
                          Trickle{"a byte at a time, ending with -1", 1, -1, "tst"}}) {
    TrickleDevice trickle(bytesOf(GetParam().bytes), t.piece, t.end);
    trickle.open(QIODevice::ReadOnly);
    QImageReader reader(&trickle, t.format);
    expectThePluginsPicture(reader.read(), expected, t.what);
  }
}

TEST_P(QtPictures, EqualThePluginsLinesFromProcesses) {
  const std::string path = dir_.write(GetParam().name + ".tst", GetParam().bytes);
  const fixture::PluginPicture expected = fixture::pluginPicture(path);

  QProcess finished;
  finished.start("cat", {QString::fromStdString(path)});
  ASSERT_TRUE(finished.waitForFinished(10000));
  QImageReader fromFinished(&finished);
  expectThePluginsPicture(fromFinished.read(), expected, "a finished process");

  // Still running when the read starts, with pauses between its pieces: the
  // format is named, since what a pipe has not yet given cannot be probed.
  QProcess running;
  running.start("sh", {"-c",
                       "head -c 3 \"$0\"; sleep 0.1; head -c 5000 \"$0\" | tail -c +4; "
                       "sleep 0.1; tail -c +5001 \"$0\"",
                       QString::fromStdString(path)});
  ASSERT_TRUE(running.waitForStarted(10000));
  QImageReader fromRunning(&running, "tst");
  expectThePluginsPicture(fromRunning.read(), expected, "a running process");
  running.waitForFinished(10000);
}

TEST_P(QtPictures, EqualThePluginsLinesFromALoopbackSocket) {
  const std::string path = dir_.write(GetParam().name + ".tst", GetParam().bytes);
  const fixture::PluginPicture expected = fixture::pluginPicture(path);

  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, server.serverPort());
  ASSERT_TRUE(server.waitForNewConnection(10000));
  ASSERT_TRUE(client.waitForConnected(10000));
  QTcpSocket* sender = server.nextPendingConnection();
  ASSERT_NE(sender, nullptr);
  // Every byte sent, and the connection closed, before the read begins.
  sender->write(bytesOf(GetParam().bytes));
  while (sender->bytesToWrite() > 0 && sender->waitForBytesWritten(10000)) {
  }
  sender->disconnectFromHost();
  QImageReader reader(&client, "tst");
  expectThePluginsPicture(reader.read(), expected, "a loopback socket");
}

// A random-access device that gives one byte a read, as some custom devices do.
class ByteAtATimeDevice : public QBuffer {
 public:
  explicit ByteAtATimeDevice(const QByteArray& bytes) { setData(bytes); }

 protected:
  qint64 readData(char* data, qint64 size) override {
    return QBuffer::readData(data, std::min<qint64>(size, 1));
  }
};

TEST_P(QtPictures, EqualThePluginsLinesFromARandomAccessDeviceThatGivesAByteARead) {
  const std::string path = dir_.write(GetParam().name + ".tst", GetParam().bytes);
  ByteAtATimeDevice device(bytesOf(GetParam().bytes));
  device.open(QIODevice::ReadOnly);
  QImageReader reader(&device);
  ASSERT_TRUE(reader.canRead()) << "found by content";
  EXPECT_EQ(device.pos(), 0) << "the probe consumes nothing";
  expectThePluginsPicture(reader.read(), fixture::pluginPicture(path), "a byte a read");
}

INSTANTIATE_TEST_SUITE_P(Files, QtPictures, testing::ValuesIn(fixture::pictureTable()),
                         [](const testing::TestParamInfo<fixture::NamedTileset>& info) {
                           return info.param.name;
                         });

class QtGolden : public testing::TestWithParam<fixture::GoldenPair> {};

TEST_P(QtGolden, GivesTheGoldenPicture) {
  const fixture::GoldenPair& golden = GetParam();
  QImageReader reader(QString::fromStdString(golden.tileset));
  const QImage image = reader.read();
  ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
  EXPECT_EQ(static_cast<uint32_t>(image.width()), golden.picture.width);
  EXPECT_EQ(static_cast<uint32_t>(image.height()), golden.picture.height);
  EXPECT_TRUE(pixelsOf(image) == golden.picture.rgba);
}

INSTANTIATE_TEST_SUITE_P(Golden, QtGolden, testing::ValuesIn(fixture::goldenPairs()),
                         fixture::NameGoldenTest());

TEST(QtDetection, ByContentWhateverTheName) {
  fixture::ScratchDir dir;
  const std::string path = dir.write("tiles.dat", fixture::tileset(19, 2));
  QImageReader reader(QString::fromStdString(path));
  EXPECT_EQ(reader.format(), QByteArray("tst"));
  expectThePluginsPicture(reader.read(), fixture::pluginPicture(path), "named .dat");
  EXPECT_TRUE(QImageReader::supportedImageFormats().contains("tst"));
  EXPECT_TRUE(QImageReader::supportedMimeTypes().contains("image/x-brackenfold-tileset"));
}

// Finding a picture's format by content looks only at what a pipe already
// holds: a process that stays silent, or gives a few bytes of another format
// and stays silent, does not hold the read of any format while it lives (it
// lives 20 s, less than the wait a read with the format named allows).
TEST(QtDetection, AQuietPipeHoldsNoRead) {
  for (const char* script : {"exec sleep 20", "printf '\\211PNG'; exec sleep 20"}) {
    QProcess quiet;
    quiet.start("sh", {"-c", script});
    ASSERT_TRUE(quiet.waitForStarted(10000));
    quiet.waitForReadyRead(2000);  // what it says at first, it has said
    QImageReader reader(&quiet);
    EXPECT_TRUE(reader.read().isNull()) << script;
    EXPECT_EQ(quiet.state(), QProcess::Running) << script << ": the read waited for its end";
    quiet.kill();
    quiet.waitForFinished(10000);
  }
}

// Messages from the plug-in's logging category, captured while in scope.
class WarningCapture {
 public:
  WarningCapture() : previous_(qInstallMessageHandler(&WarningCapture::handle)) {
    messages().clear();
  }
  ~WarningCapture() { qInstallMessageHandler(previous_); }
  static std::vector<std::string>& messages() {
    static std::vector<std::string> captured;
    return captured;
  }

 private:
  static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (context.category != nullptr && std::strcmp(context.category, "brackenfold.tileset") == 0)
      messages().push_back(message.toStdString());
  }
  QtMessageHandler previous_;
};

class QtRefuses : public testing::TestWithParam<fixture::MalformedTileset> {};

TEST_P(QtRefuses, WithAReasonInTheLog) {
  const fixture::MalformedTileset& c = GetParam();
  fixture::ScratchDir dir;
  const std::string path = dir.write("bad.tst", c.bytes);
  WarningCapture warnings;
  QImageReader reader(QString::fromStdString(path));
  EXPECT_FALSE(reader.canRead());
  EXPECT_TRUE(reader.read().isNull());
  EXPECT_NE(reader.error(), QImageReader::UnknownError);
  EXPECT_FALSE(reader.errorString().isEmpty());

  QBuffer buffer;
  buffer.setData(bytesOf(c.bytes));
  QImageReader named(&buffer, "tst");
  EXPECT_TRUE(named.read().isNull());
  bool explained = false;
  for (const std::string& message : WarningCapture::messages())
    explained = explained || message.find(c.reason) != std::string::npos;
  EXPECT_TRUE(explained) << "no warning says: " << c.reason;
}

INSTANTIATE_TEST_SUITE_P(Files, QtRefuses, testing::ValuesIn(fixture::malformedTable()),
                         [](const testing::TestParamInfo<fixture::MalformedTileset>& info) {
                           return info.param.name;
                         });

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
TEST(QtAllocationLimit, RefusesWhatTheLimitForbidsCleanly) {
  fixture::ScratchDir dir;
  const int defaultLimit = QImageReader::allocationLimit();
  // The largest tileset, 288 x 116,512 pixels (128 MiB), under a limit of
  // 100 MiB (Qt's default is 128 MiB before Qt 6.5, 256 MiB since).
  const std::string largest = dir.write("largest.tst", fixture::header(20, 32767, 1));
  {
    QImageReader::setAllocationLimit(100);
    WarningCapture warnings;
    QImageReader reader(QString::fromStdString(largest));
    EXPECT_EQ(reader.size(), QSize(288, 116512));
    EXPECT_TRUE(reader.read().isNull());
    ASSERT_FALSE(WarningCapture::messages().empty());
    EXPECT_NE(WarningCapture::messages().back().find("allocation limit"), std::string::npos);
  }
  // A small limit refuses a tileset of a few megabytes; none admits it.
  const std::string path = dir.write("tall.tst", fixture::tileset(2000, 1, 30));
  QImageReader::setAllocationLimit(1);
  QImageReader limited(QString::fromStdString(path));
  EXPECT_TRUE(limited.read().isNull());
  QImageReader::setAllocationLimit(0);
  QImageReader unlimited(QString::fromStdString(path));
  expectThePluginsPicture(unlimited.read(), fixture::pluginPicture(path), "no limit");
  QImageReader::setAllocationLimit(defaultLimit);
}
#endif

// Writing: what QImageWriter makes of a read picture is the file it came
// from (byte for byte when complete, the same picture when not), and png2tst's
// bytes for the same picture.
class QtWrites : public testing::TestWithParam<fixture::NamedTileset> {
 protected:
  fixture::ScratchDir dir_;
};

TEST_P(QtWrites, WhatItReadsBackToTheSameTileset) {
  const std::string path = dir_.write("in.tst", GetParam().bytes);
  const QImage image = QImageReader(QString::fromStdString(path)).read();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.text("tile-type").toInt(), GetParam().tileType);
  const std::string out = dir_.path("out.tst");
  QImageWriter writer(QString::fromStdString(out), "tst");
  ASSERT_TRUE(writer.write(image)) << writer.errorString().toStdString();
  EXPECT_TRUE(fixture::pluginPicture(out).rgba == fixture::pluginPicture(path).rgba);
  tst::TilesetInfo info;
  if (tst::checkHeader(GetParam().bytes.data(), GetParam().bytes.size(), info).isOk() &&
      GetParam().bytes.size() == static_cast<std::size_t>(info.geometry.completeFileBytes())) {
    EXPECT_TRUE(fixture::readFile(out) == GetParam().bytes) << "not byte for byte";
  }
#if defined(PNG2TST_PATH)
  // png2tst, given the same picture as a PNG with the same record.
  ASSERT_TRUE(image.save(QString::fromStdString(dir_.path("in.png")), "png"));
  const fixture::Outcome png2tst =
      fixture::runCommand(std::string(PNG2TST_PATH) + " -o '" + dir_.path("png2tst.tst") + "' '" +
                              dir_.path("in.png") + "'",
                          dir_.path(""));
  ASSERT_EQ(png2tst.status, 0) << png2tst.err;
  EXPECT_TRUE(fixture::readFile(out) == fixture::readFile(dir_.path("png2tst.tst")));
#endif
}

INSTANTIATE_TEST_SUITE_P(Files, QtWrites, testing::ValuesIn(fixture::pictureTable()),
                         [](const testing::TestParamInfo<fixture::NamedTileset>& info) {
                           return info.param.name;
                         });

TEST(QtWriter, SubTypesAndPicturesThatNeverWereTilesets) {
  fixture::ScratchDir dir;
  const std::string path = dir.write("t.tst", fixture::tileset(10, 2));
  const fixture::PluginPicture picture = fixture::pluginPicture(path);
  // A picture with no record: as a type-2 tileset when asked, else type 1
  // would not fit its size (288 x 32 is ten to eighteen small tiles).
  QImage fresh(picture.width, picture.height, QImage::Format_RGBA8888);
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(fresh.scanLine(y), &picture.rgba[4 * static_cast<std::size_t>(y) * picture.width],
                4 * static_cast<std::size_t>(picture.width));
  QImageWriter writer(QString::fromStdString(dir.path("typed.tst")), "tst");
  EXPECT_TRUE(writer.supportedSubTypes().contains("6"));
  writer.setSubType("2");
  ASSERT_TRUE(writer.write(fresh));
  EXPECT_TRUE(fixture::readFile(dir.path("typed.tst")) == fixture::readFile(path));
  QImageWriter untyped(QString::fromStdString(dir.path("untyped.tst")), "tst");
  ASSERT_TRUE(untyped.write(fresh)) << "288 x 32 fits nine 32-pixel tiles";
  EXPECT_TRUE(fixture::pluginPicture(dir.path("untyped.tst")).rgba ==
              std::vector<uint8_t>(picture.rgba.begin(), picture.rgba.end()));

  // What cannot be a tileset fails, and the log says why.
  QImage partial = fresh;
  partial.scanLine(3)[4 * 7 + 3] = 100;
  WarningCapture warnings;
  QImageWriter refusing(QString::fromStdString(dir.path("refused.tst")), "tst");
  refusing.setSubType("2");
  EXPECT_FALSE(refusing.write(partial));
  ASSERT_FALSE(WarningCapture::messages().empty());
  EXPECT_EQ(WarningCapture::messages().back(),
            "the pixel at (7, 3) has alpha 100: a tileset's pixels are opaque (255) or "
            "transparent (0)");
  QImageWriter badType(QString::fromStdString(dir.path("badtype.tst")), "tst");
  badType.setSubType("9");
  EXPECT_FALSE(badType.write(fresh));
  EXPECT_EQ(WarningCapture::messages().back(),
            "Qt's subtype is \"9\", not a tile type from 1 to 6");
}

// A picture made anew (no image text) of the plug-in's picture of `path`.
QImage freshImage(const fixture::PluginPicture& picture) {
  QImage fresh(picture.width, picture.height, QImage::Format_RGBA8888);
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(fresh.scanLine(y), &picture.rgba[4 * static_cast<std::size_t>(y) * picture.width],
                4 * static_cast<std::size_t>(picture.width));
  return fresh;
}

// The sub-type and the image's text by the core's one rule: what is no tile
// type or count is refused, naming where it came from; a count without a
// type applies to the type given.
TEST(QtWriter, SubTypeAndImageTextByOneRule) {
  fixture::ScratchDir dir;
  const QImage fresh =
      freshImage(fixture::pluginPicture(dir.write("t.tst", fixture::tileset(14, 2))));
  struct Case {
    const char* subType;  // "" for none
    std::vector<std::pair<const char*, const char*>> texts;
    std::string outcome;  // the warning, or "type T, N tiles"
  };
  const std::string typeRange = ", not a tile type from 1 to 6";
  const std::string countRange = ", not a tile count from 1 to 32767";
  const std::vector<Case> cases = {
      {"abc", {}, "Qt's subtype is \"abc\"" + typeRange},
      {"1.5", {}, "Qt's subtype is \"1.5\"" + typeRange},
      {"0x1", {}, "Qt's subtype is \"0x1\"" + typeRange},
      {"99999999999", {}, "Qt's subtype is \"99999999999\"" + typeRange},
      {"-1", {}, "Qt's subtype is \"-1\"" + typeRange},
      {"7", {}, "Qt's subtype is \"7\"" + typeRange},
      {"", {{"tile-type", "0"}}, "the image text tile-type is \"0\"" + typeRange},
      {"", {{"tile-type", "abc"}}, "the image text tile-type is \"abc\"" + typeRange},
      {"", {{"tile-type", "9"}}, "the image text tile-type is \"9\"" + typeRange},
      {"", {{"tile-type", ""}}, "the image text tile-type is \"\"" + typeRange},
      {"",
       {{"tile-type", "2"}, {"tile-count", "-4"}},
       "the image text tile-count is \"-4\"" + countRange},
      {"2", {{"tile-count", "0"}}, "the image text tile-count is \"0\"" + countRange},
      // A count without a type applies to the sub-type; a record of
      // another type, or one the sub-type overrides, is not read.
      {"2", {{"tile-count", "17"}}, "type 2, 17 tiles"},
      {"2", {{"tile-type", "abc"}, {"tile-count", "17"}}, "type 2, 14 tiles"},
      {"1", {{"tile-type", "2"}, {"tile-count", "17"}}, "type 1, 9 tiles"},
      {"", {{"tile-type", "2"}, {"tile-count", "16"}}, "type 2, 16 tiles"},
      {"", {{"tile-count", "9"}}, "type 1, 9 tiles"},
  };
  for (const Case& c : cases) {
    QImage image = fresh;
    for (const auto& text : c.texts) image.setText(text.first, text.second);
    const std::string out = dir.path("out.tst");
    QFile::remove(QString::fromStdString(out));
    WarningCapture warnings;
    QImageWriter writer(QString::fromStdString(out), "tst");
    if (*c.subType != '\0') writer.setSubType(c.subType);
    const bool written = writer.write(image);
    std::string outcome;
    if (written) {
      const Bytes file = fixture::readFile(out);
      outcome = file.size() < 6 ? "short"
                                : "type " + std::to_string(file[4] | file[5] << 8) + ", " +
                                      std::to_string(file[2] | file[3] << 8) + " tiles";
    } else if (!WarningCapture::messages().empty()) {
      outcome = WarningCapture::messages().back();
    }
    EXPECT_EQ(outcome, c.outcome) << "subtype \"" << c.subType << "\"";
  }
}

// A full disk fails the write, even for a tileset small enough to sit whole
// in the file's buffer until a close that reports to no one.
TEST(QtWriter, AFullDiskFailsTheWrite) {
  if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  QImage opaque(32, 32, QImage::Format_RGBA8888);  // one tile: 3 KiB
  opaque.fill(QColor(10, 20, 30));
  fixture::ScratchDir dir;
  const QImage large =
      freshImage(fixture::pluginPicture(dir.write("l.tst", fixture::tileset(300, 1))));
  for (const QImage* image : std::vector<const QImage*>{&opaque, &large}) {
    WarningCapture warnings;
    QImageWriter writer(QStringLiteral("/dev/full"), "tst");
    EXPECT_FALSE(writer.write(*image)) << image->height() << " lines";
    ASSERT_FALSE(WarningCapture::messages().empty());
    EXPECT_EQ(WarningCapture::messages().back(),
              "Cannot write the tileset: No space left on device");
    QFile device(QStringLiteral("/dev/full"));
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    EXPECT_FALSE(image->save(&device, "tst")) << "through QImage::save on a QFile";
  }
}

TEST(QtWriter, AGoldenPairRoundTrips) {
  fixture::ScratchDir dir;
  for (const fixture::GoldenPair& golden : fixture::goldenPairs()) {
    const QImage image = QImageReader(QString::fromStdString(golden.tileset)).read();
    const std::string out = dir.path(fixture::goldenTestName(golden) + ".tst");
    ASSERT_TRUE(QImageWriter(QString::fromStdString(out), "tst").write(image));
    EXPECT_TRUE(fixture::pluginPicture(out).rgba == golden.picture.rgba) << golden.name;
  }
}

}  // namespace

// Qt's plug-in path leads to this build's plug-in, unless --system asks for
// the plug-in as installed, found by Qt in its own plug-in folder.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const bool system = argc > 1 && std::string(argv[1]) == "--system";
  qputenv("QT_QPA_PLATFORM", "offscreen");  // no display is needed, or used
  if (!system) qputenv("QT_PLUGIN_PATH", QT_PLUGIN_FOLDER);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
