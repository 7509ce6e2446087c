#include "tileset_handler.h"

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QVariant>
#include <new>
#include <string>

#include "format_names.h"
#include "strip_stream.h"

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

std::optional<tst::PictureGeometry> TilesetHandler::peekGeometry(QIODevice* device,
                                                                 QString* problem) {
  if (device == nullptr) {
    if (problem != nullptr) *problem = QStringLiteral("no device to read from");
    return std::nullopt;
  }
  const QByteArray header = device->peek(static_cast<qint64>(tst::kHeaderSize));
  std::string why;
  const std::optional<tst::PictureGeometry> geometry = tst::describeTileset(
      reinterpret_cast<const uint8_t*>(header.constData()), static_cast<std::size_t>(header.size()),
      problem != nullptr ? &why : nullptr);
  if (problem != nullptr) *problem = QString::fromStdString(why);
  return geometry;
}

bool TilesetHandler::canRead(QIODevice* device) {
  return peekGeometry(device).has_value();
}

bool TilesetHandler::canRead() const {
  if (!canRead(device())) return false;
  setFormat(tst::kFileExtension);
  return true;
}

bool TilesetHandler::read(QImage* image) {
  QString problem;
  const std::optional<tst::PictureGeometry> geometry = peekGeometry(device(), &problem);
  if (!geometry) {
    qCWarning(lcBrackenfoldTileset, "Not a Brackenfold tileset: %s", qUtf8Printable(problem));
    return false;
  }
  QImage picture = allocatePicture(*geometry);
  if (picture.isNull()) {
    qCWarning(lcBrackenfoldTileset,
              "The %d x %d tileset picture is larger than memory or the image allocation limit "
              "allows",
              geometry->width, geometry->height);
    return false;
  }
  QIODevice* source = device();
  source->skip(static_cast<qint64>(tst::kHeaderSize));
  try {
    tst::StripStream strips(*geometry);
    const std::size_t stride = static_cast<std::size_t>(picture.bytesPerLine());
    bool ended = false;
    while (!strips.finished()) {
      // Straight into the strip being gathered, until it is whole or the
      // device has no more: a file that ends early shows what it holds.
      while (!ended && strips.roomLeft() > 0) {
        const qint64 got = source->read(reinterpret_cast<char*>(strips.room()),
                                        static_cast<qint64>(strips.roomLeft()));
        if (got < 0) {
          qCWarning(lcBrackenfoldTileset, "Cannot read the tileset: %s",
                    qUtf8Printable(source->errorString()));
          return false;
        }
        strips.advance(static_cast<std::size_t>(got));
        ended = got == 0;
      }
      strips.decodeInto(picture.scanLine(strips.nextLine()), stride);
    }
  } catch (const std::bad_alloc&) {
    qCWarning(lcBrackenfoldTileset, "Not enough memory to read the tileset");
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
  if (option == Size) {
    const std::optional<tst::PictureGeometry> geometry = peekGeometry(device());
    if (geometry) return QSize(geometry->width, geometry->height);
  }
  return {};
}
