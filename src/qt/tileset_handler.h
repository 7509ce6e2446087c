// Tilesets through Qt's image I/O: the handler QImageReader and QImageWriter
// use for each picture, on any QIODevice, over the shared core. Reading puts
// the tile type and count on the image as text; writing takes them back, or
// the sub-type ("1" to "6") asked for, by the core's rule.
#pragma once

#include <QByteArray>
#include <QImageIOHandler>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcBrackenfoldTileset)

class TilesetHandler : public QImageIOHandler {
 public:
  // Whether the bytes the device already has begin a tileset's header;
  // nothing is consumed and nothing is waited for, so probing a quiet pipe
  // never holds a read of any other format.
  static bool canRead(QIODevice* device);

  bool canRead() const override;
  bool read(QImage* image) override;
  bool write(const QImage& image) override;
  bool supportsOption(ImageOption option) const override;
  QVariant option(ImageOption option) const override;
  void setOption(ImageOption option, const QVariant& value) override;

 private:
  QByteArray subType_;  // the tile type asked for, as given; null for none
};
