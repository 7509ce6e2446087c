// D-Bus to glycin, peer to peer, over the socket glycin hands a loader as its
// standard input, using only the calls glycin's seccomp filter allows on it:
// read, write, recvmsg and sendmsg. (GLib's GSocket asks the socket's
// options first, which the filter answers with SIGSYS.) GLib's GDBusMessage
// marshals the messages; descriptors travel with them as SCM_RIGHTS.
#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

class DBusPeer {
 public:
  // glycin hands the socket over non-blocking; it is waited on here.
  explicit DBusPeer(int socket);

  // The client's side of the handshake: ANONYMOUS, with descriptors agreed.
  bool authenticate(std::string& error);

  // The next message, its descriptors attached; null with `error` empty when
  // glycin has closed the connection.
  GDBusMessage* receive(std::string& error);

  // Sends a reply (a serial is given to it), with any descriptors it holds.
  bool send(GDBusMessage* message, std::string& error);

 private:
  bool readLine(std::string& line, std::string& error);
  bool writeAll(const char* data, std::size_t size, std::string& error);
  // Reads exactly `size` bytes, keeping any descriptors that come with them.
  bool readExactly(char* into, std::size_t size, std::vector<int>& fds, std::string& error);

  int socket_;
  guint32 serial_ = 1;
};
