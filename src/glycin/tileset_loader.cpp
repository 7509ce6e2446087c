// The glycin loader: GNOME's image viewer (Loupe) and everything else that
// loads pictures through glycin runs it, in glycin's sandbox, for files of
// the tileset MIME type. Its standard input is a socket over which glycin
// speaks D-Bus, peer to peer, as the server. This program answers
// org.gnome.glycin.Loader at /org/gnome/glycin: Init takes a descriptor to
// read the file from and answers the picture's size; Frame answers the
// pixels, RGBA, in a memfd glycin seals. It opens no file of its own.
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "dbus_peer.h"
#include "descriptor_source.h"
#include "format.h"
#include "tileset_decoder.h"

namespace {

constexpr char kPath[] = "/org/gnome/glycin";
constexpr char kInterface[] = "org.gnome.glycin.Loader";
// glycin's MemoryFormat for straight 8-bit R, G, B, A.
constexpr guint32 kR8g8b8a8 = 5;

// The one picture a loader process serves: the file glycin hands over, read
// front to back.
struct Picture {
  int fd = -1;
  std::unique_ptr<glycin::DescriptorSource> source;
  std::unique_ptr<tst::Decoder> decoder;
  ~Picture() { forget(); }
  // Lets go of the file: the decoder first, then what it reads from.
  void forget() {
    decoder.reset();
    source.reset();
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// The one place a status becomes glycin's error.
GDBusMessage* failure(GDBusMessage* call, const tst::Status& status) {
  const char* name = status.code() == tst::Status::Code::kOutOfMemory
                         ? "org.gnome.glycin.Error.OutOfMemory"
                         : "org.gnome.glycin.Error.LoadingError";
  return g_dbus_message_new_method_error_literal(call, name, tst::describe(status).c_str());
}

GDBusMessage* init(Picture& picture, GDBusMessage* call) {
  // A second Init serves its own file; the first one's is closed.
  picture.forget();
  GVariant* body = g_dbus_message_get_body(call);
  gint32 handle = -1;
  if (body == nullptr || !g_variant_is_of_type(body, G_VARIANT_TYPE("((hsa{sv}))")))
    return failure(call, tst::Status::inputFailed("Init came without its request"));
  g_variant_get(body, "((h&sa{sv}))", &handle, nullptr, nullptr);
  GUnixFDList* fds = g_dbus_message_get_unix_fd_list(call);
  picture.fd = fds == nullptr ? -1 : g_unix_fd_list_get(fds, handle, nullptr);
  if (picture.fd < 0) return failure(call, tst::Status::inputFailed("glycin gave no file to read"));
  picture.source = std::make_unique<glycin::DescriptorSource>(picture.fd);
  picture.decoder = std::make_unique<tst::Decoder>(*picture.source);
  const tst::Status status = picture.decoder->readHeader();
  if (!status.isOk()) return failure(call, status);
  const tst::PictureGeometry& g = picture.decoder->geometry();
  GVariantBuilder details;
  g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&details, "{sv}", "format_name", g_variant_new_string(tst::kFormatLabel));
  // A key glycin requires: no orientation or other change was made.
  g_variant_builder_add(&details, "{sv}", "transformations_applied", g_variant_new_boolean(FALSE));
  GDBusMessage* reply = g_dbus_message_new_method_reply(call);
  g_dbus_message_set_body(reply, g_variant_new("((uua{sv}))", static_cast<guint32>(g.width),
                                               static_cast<guint32>(g.height), &details));
  return reply;
}

GDBusMessage* frame(Picture& picture, GDBusMessage* call) {
  if (picture.decoder == nullptr)
    return failure(call, tst::Status::inputFailed("Frame came before Init"));
  const tst::PictureGeometry& g = picture.decoder->geometry();
  const std::size_t stride = g.lineBytes(), size = stride * static_cast<std::size_t>(g.height);
  // Shared memory that glycin seals once this process has let go of it.
  const int memfd = memfd_create("glycin-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  void* pixels = MAP_FAILED;
  if (memfd >= 0 && ftruncate(memfd, static_cast<off_t>(size)) == 0)
    pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, memfd, 0);
  if (pixels == MAP_FAILED) {
    if (memfd >= 0) close(memfd);
    return failure(call, tst::Status::outOfMemory(g.width, g.height));
  }
  const tst::Status status = picture.decoder->decodeImage(static_cast<uint8_t*>(pixels), stride);
  munmap(pixels, size);
  picture.decoder.reset();
  if (!status.isOk()) {
    close(memfd);
    return failure(call, status);
  }
  GVariantBuilder details;
  g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
  GDBusMessage* reply = g_dbus_message_new_method_reply(call);
  g_dbus_message_set_body(
      reply, g_variant_new("((uuuuh(tu)a{sv}))", static_cast<guint32>(g.width),
                           static_cast<guint32>(g.height), static_cast<guint32>(stride), kR8g8b8a8,
                           0, static_cast<guint64>(0), static_cast<guint32>(0), &details));
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&memfd, 1);  // takes the descriptor
  g_dbus_message_set_unix_fd_list(reply, fds);
  g_object_unref(fds);
  return reply;
}

// The answer to one message: Init, Frame, or what this loader does not do.
GDBusMessage* answer(Picture& picture, GDBusMessage* call) {
  const char* member = g_dbus_message_get_member(call);
  if (g_strcmp0(g_dbus_message_get_path(call), kPath) == 0 &&
      g_strcmp0(g_dbus_message_get_interface(call), kInterface) == 0) {
    if (g_strcmp0(member, "Init") == 0) return init(picture, call);
    if (g_strcmp0(member, "Frame") == 0) return frame(picture, call);
  }
  return g_dbus_message_new_method_error(call, "org.freedesktop.DBus.Error.UnknownMethod",
                                         "%s is not served here", member ? member : "that");
}

// Ends the process. glycin's seccomp filter allows exit, which ends the
// one thread this program runs, but not exit_group, which exit() and a
// return from main call.
[[noreturn]] void leave(int status) {
  std::fflush(stderr);
  for (;;) syscall(SYS_exit, status);
}

// The filter answers a call it does not allow with SIGSYS: say which call,
// as glycin's own loaders do, then end.
void onBlockedCall(int, siginfo_t* info, void*) {
  char text[96];
  const int length = std::snprintf(text, sizeof text, "glycin sandbox: Blocked syscall used: %d\n",
                                   info->si_syscall);
  if (length > 0) (void)!write(STDERR_FILENO, text, static_cast<std::size_t>(length));
  leave(128 + SIGSYS);
}

}  // namespace

int main() {
  struct sigaction blocked {};
  blocked.sa_sigaction = onBlockedCall;
  blocked.sa_flags = SA_SIGINFO;
  sigaction(SIGSYS, &blocked, nullptr);

  DBusPeer glycin(STDIN_FILENO);
  std::string error;
  if (!glycin.authenticate(error)) {
    std::fprintf(stderr, "brackenfold-tileset: %s\n", error.c_str());
    leave(1);
  }
  Picture picture;
  // Until glycin closes the connection: each call answered in turn.
  while (GDBusMessage* call = glycin.receive(error)) {
    if (g_dbus_message_get_message_type(call) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
      GDBusMessage* reply = answer(picture, call);
      const bool sent = glycin.send(reply, error);
      g_object_unref(reply);
      if (!sent) {
        g_object_unref(call);
        break;
      }
    }
    g_object_unref(call);
  }
  if (!error.empty()) std::fprintf(stderr, "brackenfold-tileset: %s\n", error.c_str());
  leave(error.empty() ? 0 : 1);
}
