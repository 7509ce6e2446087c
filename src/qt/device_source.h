// A Qt device as a decoder's source. Files and buffers end where their data
// ends. A sequential device (a pipe, a process, a socket) that has nothing
// yet is waited on through its own waitForReadyRead, and ends only when it
// says no more will come: a read of -1 (Qt's end of a closed socket or a
// finished process), or a wait that gives up before its time with nothing
// left to read.
#pragma once

#include <QByteArray>
#include <QIODevice>

#include "byte_source.h"

class DeviceSource : public tst::ByteSource {
 public:
  // How long a sequential device may stay silent before the read fails.
  static constexpr int kPatienceMs = 30000;

  explicit DeviceSource(QIODevice* device) : device_(device) {}
  std::ptrdiff_t read(uint8_t* into, std::size_t size) override;
  const char* failure() const override { return error_.constData(); }

  // Up to `size` of the device's next bytes, without consuming them and
  // without waiting: what a sequential device already has, and what a
  // random-access device holds from its position on, however few bytes
  // each of its reads gives.
  static QByteArray peek(QIODevice* device, qint64 size);

 private:
  // Waits for more data; false when the device says no more will come, or
  // (with error_ set) when it stayed silent too long.
  bool waitForMore();

  QIODevice* device_;
  QByteArray error_;  // UTF-8
};
