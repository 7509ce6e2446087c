// Reading a tileset through Qt's image I/O: the handler QImageReader uses
// for each picture, from any QIODevice, over the shared decoding core.
#pragma once

#include <QImageIOHandler>
#include <QLoggingCategory>

#include "header_check.h"

Q_DECLARE_LOGGING_CATEGORY(lcBrackenfoldTileset)

class TilesetHandler : public QImageIOHandler {
 public:
  // Whether the device's next bytes are the header of a tileset this reader
  // lays out; nothing is consumed.
  static bool canRead(QIODevice* device);

  bool canRead() const override;
  bool read(QImage* image) override;
  bool supportsOption(ImageOption option) const override;
  QVariant option(ImageOption option) const override;

 private:
  // The check of the device's header, peeked without consuming it.
  static tst::HeaderCheck peekHeader(QIODevice* device);
};
