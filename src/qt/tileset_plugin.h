// The Qt image-format plug-in: Qt finds it in an imageformats/ folder of its
// plug-in path and asks it for a handler for "tst" files, or for any device
// whose first bytes are a tileset's header. It reads and writes them.
#pragma once

#include <QImageIOPlugin>

class TilesetPlugin : public QImageIOPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "tileset_plugin.json")

 public:
  Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
  QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override;
};
