#include "tileset_plugin.h"

#include <QIODevice>

#include "format.h"
#include "tileset_handler.h"

QImageIOPlugin::Capabilities TilesetPlugin::capabilities(QIODevice* device,
                                                         const QByteArray& format) const {
  if (format == tst::kFileExtension) return Capabilities(CanRead | CanWrite);
  if (!format.isEmpty() || device == nullptr || !device->isReadable()) return {};
  return TilesetHandler::canRead(device) ? Capabilities(CanRead) : Capabilities();
}

QImageIOHandler* TilesetPlugin::create(QIODevice* device, const QByteArray& format) const {
  auto* handler = new TilesetHandler;
  handler->setDevice(device);
  handler->setFormat(format.isEmpty() ? QByteArray(tst::kFileExtension) : format);
  return handler;
}
