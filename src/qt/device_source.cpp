#include "device_source.h"

#include <QElapsedTimer>

bool DeviceSource::waitForMore() {
  if (!device_->isSequential()) return false;
  QElapsedTimer waited;
  waited.start();
  if (device_->waitForReadyRead(kPatienceMs) || device_->bytesAvailable() > 0) return true;
  if (waited.elapsed() >= kPatienceMs) {
    error_ = QByteArray("no data came for ") + QByteArray::number(kPatienceMs / 1000) + " seconds";
  }
  return false;
}

std::ptrdiff_t DeviceSource::read(uint8_t* into, std::size_t size) {
  for (;;) {
    const qint64 got = device_->read(reinterpret_cast<char*>(into), static_cast<qint64>(size));
    if (got > 0) return static_cast<std::ptrdiff_t>(got);
    if (got < 0) {
      if (device_->isSequential()) return 0;
      error_ = device_->errorString().toUtf8();
      return -1;
    }
    // Nothing now: the end of a file or buffer, or a wait on anything else.
    if (!waitForMore()) return error_.isEmpty() ? 0 : -1;
  }
}

QByteArray DeviceSource::peek(QIODevice* device, qint64 size) {
  if (device == nullptr) return {};
  if (device->isSequential()) return device->peek(size);
  // A random-access device may give a byte a read: read on, then go back.
  const qint64 start = device->pos();
  QByteArray bytes;
  while (bytes.size() < size) {
    const QByteArray more = device->read(size - bytes.size());
    if (more.isEmpty()) break;
    bytes += more;
  }
  device->seek(start);
  return bytes;
}
