#include "tileset_handler.h"

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QVariant>
#include <new>

#include "decode_session.h"
#include "device_source.h"
#include "format_names.h"

Q_LOGGING_CATEGORY(lcBrackenfoldTileset, "brackenfold.tileset", QtWarningMsg)

namespace {

// A picture of the given size, or a null image when memory or, on Qt 6,
// QImageReader's allocation limit does not allow it.
QImage allocatePicture(const tst::PictureGeometry& g) {
  QImage image;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
  QImageIOHandler::allocateImage(QSize(g.width, g.height), QImage::Format_RGBA8888, &image);
#else
  image = QImage(g.width, g.height, QImage::Format_RGBA8888);
#endif
  return image;
}

}  // namespace

tst::HeaderCheck TilesetHandler::peekHeader(QIODevice* device) {
  if (device == nullptr) return {};
  const QByteArray header = DeviceSource::peek(device, static_cast<qint64>(tst::kHeaderSize));
  return tst::checkHeader(reinterpret_cast<const uint8_t*>(header.constData()),
                          static_cast<std::size_t>(header.size()));
}

bool TilesetHandler::canRead(QIODevice* device) {
  return peekHeader(device).ok();
}

bool TilesetHandler::canRead() const {
  if (!canRead(device())) return false;
  setFormat(tst::kFileExtension);
  return true;
}

bool TilesetHandler::read(QImage* image) {
  if (device() == nullptr) {
    qCWarning(lcBrackenfoldTileset, "No device to read a tileset from");
    return false;
  }
  DeviceSource source(device());
  const auto cannotRead = [&source] {
    qCWarning(lcBrackenfoldTileset, "Cannot read the tileset: %s", qUtf8Printable(source.error()));
    return false;
  };
  try {
    tst::DecodeSession session;
    if (!session.pull(source)) return cannotRead();
    if (session.faulty()) {
      qCWarning(lcBrackenfoldTileset, "%s", tst::notATileset(session.header()).c_str());
      return false;
    }
    const tst::PictureGeometry& g = session.geometry();
    QImage picture = allocatePicture(g);
    if (picture.isNull()) {
      qCWarning(lcBrackenfoldTileset,
                "The %d x %d tileset picture is larger than memory or the image allocation limit "
                "allows",
                g.width, g.height);
      return false;
    }
    const std::size_t stride = static_cast<std::size_t>(picture.bytesPerLine());
    while (!session.finished()) {
      if (!session.pull(source)) return cannotRead();
      session.decodeStripInto(picture.scanLine(session.nextLine()), stride);
    }
    *image = picture;
    return true;
  } catch (const std::bad_alloc&) {
    qCWarning(lcBrackenfoldTileset, "Not enough memory to read the tileset");
    return false;
  }
}

bool TilesetHandler::supportsOption(ImageOption option) const {
  return option == Size || option == ImageFormat;
}

QVariant TilesetHandler::option(ImageOption option) const {
  if (option == ImageFormat) return QImage::Format_RGBA8888;
  if (option == Size) {
    const tst::HeaderCheck check = peekHeader(device());
    if (check.ok()) return QSize(check.geometry.width, check.geometry.height);
  }
  return {};
}
