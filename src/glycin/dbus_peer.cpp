#include "dbus_peer.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kMaxFds = 16;
constexpr std::size_t kFixedHeader = 16;

std::string systemError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

DBusPeer::DBusPeer(int socket) : socket_(socket) {
  const int flags = fcntl(socket_, F_GETFL);
  if (flags != -1) fcntl(socket_, F_SETFL, flags & ~O_NONBLOCK);
}

bool DBusPeer::writeAll(const char* data, std::size_t size, std::string& error) {
  while (size > 0) {
    const ssize_t n = write(socket_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = systemError("cannot write to glycin");
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool DBusPeer::readLine(std::string& line, std::string& error) {
  line.clear();
  // The handshake is a few short lines: read a byte at a time, so that
  // nothing of the first message is read early.
  for (char c = 0; line.size() < 4096;) {
    const ssize_t n = read(socket_, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n == 0 ? "glycin closed the connection" : systemError("cannot read from glycin");
      return false;
    }
    line += c;
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
      line.resize(line.size() - 2);
      return true;
    }
  }
  error = "glycin's answer has no end";
  return false;
}

bool DBusPeer::authenticate(std::string& error) {
  std::string line;
  // A nul byte first, then the mechanism glycin takes, with its trace (the
  // loader's name, in hex) as the initial response.
  static const char kAuth[] = "\0AUTH ANONYMOUS 627261636b656e666f6c642d74696c65736574\r\n";
  if (!writeAll(kAuth, sizeof kAuth - 1, error) || !readLine(line, error)) return false;
  if (line == "DATA") {  // a server that wants the response asked for
    static const char kData[] = "DATA\r\n";
    if (!writeAll(kData, sizeof kData - 1, error) || !readLine(line, error)) return false;
  }
  if (line.rfind("OK ", 0) != 0) {
    error = "glycin refused the handshake: " + line;
    return false;
  }
  static const char kFds[] = "NEGOTIATE_UNIX_FD\r\n";
  if (!writeAll(kFds, sizeof kFds - 1, error) || !readLine(line, error)) return false;
  if (line != "AGREE_UNIX_FD") {
    error = "glycin does not pass descriptors: " + line;
    return false;
  }
  static const char kBegin[] = "BEGIN\r\n";
  return writeAll(kBegin, sizeof kBegin - 1, error);
}

bool DBusPeer::readExactly(char* into, std::size_t size, std::vector<int>& fds,
                           std::string& error) {
  while (size > 0) {
    iovec part{into, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFds)];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(socket_, &message, MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) error = systemError("cannot read from glycin");
      return false;
    }
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t i = 0; i < count; ++i) {
        int fd = -1;
        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
        fds.push_back(fd);
      }
    }
    into += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

GDBusMessage* DBusPeer::receive(std::string& error) {
  error.clear();
  std::vector<int> fds;
  std::vector<char> blob(kFixedHeader);
  if (!readExactly(blob.data(), kFixedHeader, fds, error)) return nullptr;
  GError* problem = nullptr;
  const gssize size =
      g_dbus_message_bytes_needed(reinterpret_cast<guchar*>(blob.data()), kFixedHeader, &problem);
  GDBusMessage* message = nullptr;
  if (size >= static_cast<gssize>(kFixedHeader)) {
    blob.resize(static_cast<std::size_t>(size));
    if (readExactly(blob.data() + kFixedHeader, blob.size() - kFixedHeader, fds, error)) {
      message = g_dbus_message_new_from_blob(reinterpret_cast<guchar*>(blob.data()), blob.size(),
                                             G_DBUS_CAPABILITY_FLAGS_UNIX_FD_PASSING, &problem);
    } else if (error.empty()) {
      error = "glycin closed the connection inside a message";
    }
  }
  if (message != nullptr && !fds.empty()) {
    GUnixFDList* list = g_unix_fd_list_new_from_array(fds.data(), static_cast<gint>(fds.size()));
    g_dbus_message_set_unix_fd_list(message, list);  // the list owns the descriptors now
    g_object_unref(list);
  } else {
    for (int fd : fds) close(fd);
  }
  if (problem != nullptr) {
    error = std::string("glycin sent no D-Bus message: ") + problem->message;
    g_error_free(problem);
  }
  return message;
}

bool DBusPeer::send(GDBusMessage* message, std::string& error) {
  g_dbus_message_set_serial(message, serial_++);
  gsize size = 0;
  GError* problem = nullptr;
  guchar* blob =
      g_dbus_message_to_blob(message, &size, G_DBUS_CAPABILITY_FLAGS_UNIX_FD_PASSING, &problem);
  if (blob == nullptr) {
    error = std::string("cannot marshal the answer: ") + problem->message;
    g_error_free(problem);
    return false;
  }
  GUnixFDList* list = g_dbus_message_get_unix_fd_list(message);
  const gint count = list != nullptr ? g_unix_fd_list_get_length(list) : 0;
  const gint* fds = list != nullptr ? g_unix_fd_list_peek_fds(list, nullptr) : nullptr;
  // The descriptors go with the message's first byte.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFds)] = {};
  iovec part{blob, size};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  if (count > 0 && static_cast<std::size_t>(count) <= kMaxFds) {
    header.msg_control = control;
    header.msg_controllen = CMSG_SPACE(sizeof(int) * static_cast<std::size_t>(count));
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * static_cast<std::size_t>(count));
    std::memcpy(CMSG_DATA(c), fds, sizeof(int) * static_cast<std::size_t>(count));
  }
  ssize_t sent;
  do {
    sent = sendmsg(socket_, &header, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  const bool ok = sent > 0 && writeAll(reinterpret_cast<const char*>(blob) + sent,
                                       size - static_cast<std::size_t>(sent), error);
  if (sent <= 0) error = systemError("cannot write to glycin");
  g_free(blob);
  return ok;
}
