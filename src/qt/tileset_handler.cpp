#include "tileset_handler.h"

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QVariant>

#include "device_source.h"
#include "tileset_decoder.h"
#include "tileset_encoder.h"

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
  // Kept with the picture, so that writing it gives the file back.
  picture.setText(tst::kTileTypeKey, QString::number(decoder.info().header.tileType));
  picture.setText(tst::kTileCountKey, QString::number(decoder.info().header.tileCount));
  *image = picture;
  return true;
}

bool TilesetHandler::write(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  const tst::PictureView view{rgba.constBits(), rgba.width(), rgba.height(),
                              static_cast<std::size_t>(rgba.bytesPerLine())};
  tst::SaveRequest request;
  request.tileType = subType_;
  request.recordedType = image.text(tst::kTileTypeKey).toInt();
  request.recordedCount = image.text(tst::kTileCountKey).toInt();
  tst::TilesetBytes file;
  const tst::Status status = rgba.isNull() ? tst::Status::outOfMemory(image.width(), image.height())
                                           : tst::saveTileset(view, request, file);
  if (!status.isOk()) {
    qCWarning(lcBrackenfoldTileset, "%s", tst::describe(status).c_str());
    return false;
  }
  const qint64 size = static_cast<qint64>(file.size());
  if (device()->write(reinterpret_cast<const char*>(file.data()), size) != size) {
    qCWarning(lcBrackenfoldTileset, "Cannot write the tileset: %s",
              qUtf8Printable(device()->errorString()));
    return false;
  }
  return true;
}

bool TilesetHandler::supportsOption(ImageOption option) const {
  return option == Size || option == ImageFormat || option == SubType ||
         option == SupportedSubTypes;
}

void TilesetHandler::setOption(ImageOption option, const QVariant& value) {
  // A sub-type outside 1 to 6 is kept, for the write to refuse with a reason.
  if (option == SubType) subType_ = value.toByteArray().toInt();
}

QVariant TilesetHandler::option(ImageOption option) const {
  if (option == ImageFormat) return QImage::Format_RGBA8888;
  if (option == SubType) return subType_ == 0 ? QByteArray() : QByteArray::number(subType_);
  if (option == SupportedSubTypes) {
    QList<QByteArray> types;
    for (int type = tst::kFirstTileType; type <= tst::kLastTileType; ++type)
      types << QByteArray::number(type);
    return QVariant::fromValue(types);
  }
  tst::TilesetInfo info;
  if (option == Size && peekHeader(device(), info).isOk())
    return QSize(info.geometry.width, info.geometry.height);
  return {};
}
