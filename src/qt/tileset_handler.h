// Reading a tileset through Qt's image I/O: the handler QImageReader uses
// for each picture, from any QIODevice, over the shared decoding core.
#pragma once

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
  bool supportsOption(ImageOption option) const override;
  QVariant option(ImageOption option) const override;
};
