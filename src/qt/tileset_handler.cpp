#include "tileset_handler.h"

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QVariant>

#include "device_source.h"
#include "tileset_decoder.h"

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

// The header the device's first bytes hold, peeked.
tst::Status peekHeader(QIODevice* device, tst::TilesetInfo& info) {
  const QByteArray header = DeviceSource::peek(device, static_cast<qint64>(tst::kHeaderSize));
  return tst::checkHeader(reinterpret_cast<const uint8_t*>(header.constData()),
                          static_cast<std::size_t>(header.size()), info);
}

}  // namespace

bool TilesetHandler::canRead(QIODevice* device) {
  tst::TilesetInfo info;
  return peekHeader(device, info).isOk();
}

bool TilesetHandler::canRead() const {
  if (!canRead(device())) return false;
  setFormat(tst::kFileExtension);
  return true;
}

bool TilesetHandler::read(QImage* image) {
  DeviceSource source(device());
  tst::Decoder decoder(source);
  tst::Status status = device() != nullptr ? decoder.readHeader() : tst::Status::tooShort(0);
  QImage picture;
  if (status.isOk()) {
    const tst::PictureGeometry& g = decoder.geometry();
    picture = allocatePicture(g);
    if (picture.isNull()) {
      qCWarning(lcBrackenfoldTileset,
                "The %d x %d tileset picture is larger than memory or the "
                "image allocation limit allows",
                g.width, g.height);
      return false;
    }
    status = decoder.decodeImage(picture.bits(), static_cast<std::size_t>(picture.bytesPerLine()));
  }
  if (!status.isOk()) {
    qCWarning(lcBrackenfoldTileset, "%s", tst::describe(status).c_str());
    return false;
  }
  *image = picture;
  return true;
}

bool TilesetHandler::supportsOption(ImageOption option) const {
  return option == Size || option == ImageFormat;
}

QVariant TilesetHandler::option(ImageOption option) const {
  if (option == ImageFormat) return QImage::Format_RGBA8888;
  tst::TilesetInfo info;
  if (option == Size && peekHeader(device(), info).isOk())
    return QSize(info.geometry.width, info.geometry.height);
  return {};
}
