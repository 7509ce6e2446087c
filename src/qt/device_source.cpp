#include "device_source.h"

#include <QElapsedTimer>

bool DeviceSource::waitForMore() {
  if (!device_->isSequential()) return false;
  QElapsedTimer waited;
  waited.start();
  if (device_->waitForReadyRead(kPatienceMs) || device_->bytesAvailable() > 0) return true;
  if (waited.elapsed() >= kPatienceMs) {
    error_ = QStringLiteral("no data came for %1 seconds").arg(kPatienceMs / 1000);
  }
  return false;
}

std::ptrdiff_t DeviceSource::read(uint8_t* into, std::size_t size) {
  for (;;) {
    const qint64 got = device_->read(reinterpret_cast<char*>(into), static_cast<qint64>(size));
    if (got > 0) return static_cast<std::ptrdiff_t>(got);
    if (got < 0) {
      if (device_->isSequential()) return 0;
      error_ = device_->errorString();
      return -1;
    }
    // Nothing now: the end of a file or buffer, or a wait on anything else.
    if (!waitForMore()) return error_.isEmpty() ? 0 : -1;
  }
}

QByteArray DeviceSource::peek(QIODevice* device, qint64 size) {
  QByteArray bytes = device->peek(size);
  // A sequential device may hand its first bytes over a few at a time, or
  // not have them yet.
  for (int tries = 0; bytes.size() < size && device->isSequential() && tries < 64; ++tries) {
    const qsizetype before = bytes.size();
    bytes = device->peek(size);
    if (bytes.size() == before && !device->waitForReadyRead(kPatienceMs)) break;
  }
  return bytes;
}
