#include "tileset_handler.h"

#include <QFileDevice>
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
  // The image's text, kept as bytes while the core reads it; null where the
  // image has no such text.
  const auto textOf = [&image](const char* key) {
    return image.textKeys().contains(QLatin1String(key)) ? image.text(key).toUtf8() : QByteArray();
  };
  const QByteArray recordedType = textOf(tst::kTileTypeKey);
  const QByteArray recordedCount = textOf(tst::kTileCountKey);
  const QByteArray typeOrigin = QByteArray("the image text ") + tst::kTileTypeKey;
  const QByteArray countOrigin = QByteArray("the image text ") + tst::kTileCountKey;
  const auto given = [](const QByteArray& value, const char* where) {
    return tst::GivenSetting::text(value.isNull() ? nullptr : value.constData(),
                                   static_cast<std::size_t>(value.size()), where);
  };
  tst::SaveRequest request;
  request.tileType = given(subType_, "Qt's subtype");
  request.recordedType = given(recordedType, typeOrigin.constData());
  request.recordedCount = given(recordedCount, countOrigin.constData());
  tst::TilesetBytes file;
  const tst::Status status = rgba.isNull() ? tst::Status::outOfMemory(image.width(), image.height())
                                           : tst::saveTileset(view, request, file);
  if (!status.isOk()) {
    qCWarning(lcBrackenfoldTileset, "%s", tst::describe(status).c_str());
    return false;
  }
  QIODevice* out = device();
  const qint64 size = static_cast<qint64>(file.size());
  bool written = out->write(reinterpret_cast<const char*>(file.data()), size) == size;
  // A file keeps what it is given in its buffer, and the close that writes
  // it out reports to no one: flushed here, a full disk fails the write.
  if (auto* fileDevice = qobject_cast<QFileDevice*>(out)) written = fileDevice->flush() && written;
  if (!written) {
    qCWarning(lcBrackenfoldTileset, "Cannot write the tileset: %s",
              qUtf8Printable(out->errorString()));
    return false;
  }
  return true;
}

bool TilesetHandler::supportsOption(ImageOption option) const {
  return option == Size || option == ImageFormat || option == SubType ||
         option == SupportedSubTypes;
}

void TilesetHandler::setOption(ImageOption option, const QVariant& value) {
  // Kept as given, for the write to read by the core's rule (and refuse,
  // with a reason, what is no tile type).
  if (option == SubType) subType_ = value.toByteArray();
}

QVariant TilesetHandler::option(ImageOption option) const {
  if (option == ImageFormat) return QImage::Format_RGBA8888;
  if (option == SubType) return subType_;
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
