// Fuzzes the Qt plug-in's handler on a QBuffer holding the fuzzer's bytes, as
// QImageReader drives it: canRead, the size and format options, then read.
// Besides crashes and sanitizer reports, broken promises abort: a read that
// disagrees with the header, or a picture of the wrong size or format.
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <cstdlib>
#include <optional>

#include "header_check.h"
#include "tileset_handler.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// Pictures above this many bytes are refused before any decoding, so each
// run stays short; on Qt 5 the fuzzer skips reading them itself.
constexpr qint64 kLimitMiB = 8;

}  // namespace

// Once, before the first input: the limit, and no warning for each refusal.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
  QImageReader::setAllocationLimit(static_cast<int>(kLimitMiB));
#endif
  QLoggingCategory::setFilterRules(QStringLiteral("brackenfold.tileset.warning=false"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  tst::TilesetInfo info;
  const std::optional<tst::PictureGeometry> geometry =
      tst::checkHeader(data, size, info).isOk() ? std::optional<tst::PictureGeometry>(info.geometry)
                                                : std::nullopt;
  const bool fits =
      geometry && static_cast<qint64>(geometry->height) * geometry->width * 4 <= kLimitMiB << 20;

  QBuffer buffer;
  buffer.setData(reinterpret_cast<const char*>(data), static_cast<int>(size));
  buffer.open(QIODevice::ReadOnly);
  TilesetHandler handler;
  handler.setDevice(&buffer);
  require(handler.canRead() == geometry.has_value());
  require(buffer.pos() == 0);  // peeking consumes nothing
  const QVariant reported = handler.option(QImageIOHandler::Size);
  require(reported.isValid() == geometry.has_value());
  if (geometry) require(reported.toSize() == QSize(geometry->width, geometry->height));
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
  if (geometry && !fits) return 0;
#endif
  QImage image;
  const bool read = handler.read(&image);
  require(read == fits);
  if (read) {
    require(image.format() == QImage::Format_RGBA8888);
    require(image.size() == QSize(geometry->width, geometry->height));
  }
  return 0;
}
