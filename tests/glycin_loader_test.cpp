// The glycin loader as glycin drives it, without glycin's sandbox: the built
// program started with a socket as its standard input, spoken to over D-Bus,
// peer to peer, this side the server. glycin sends one Init a process; a
// second must not leave the first file's descriptor open, and must serve
// its own file.
#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "loaded_plugin.h"
#include "tileset_files.h"

#if !defined(GLYCIN_LOADER_PATH)
#error "the build names the glycin loader"
#endif

namespace {

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Ref = std::unique_ptr<T, Unref>;

// The loader, started with one end of a socket pair as its standard input,
// and the D-Bus connection to it over the other end.
class RunningLoader {
 public:
  RunningLoader() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    Ref<GSubprocessLauncher> launcher(g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE));
    g_subprocess_launcher_take_stdin_fd(launcher.get(), ends[1]);
    process_.reset(
        g_subprocess_launcher_spawn(launcher.get(), nullptr, GLYCIN_LOADER_PATH, nullptr));
    GSocket* socket = g_socket_new_from_fd(ends[0], nullptr);
    if (process_ == nullptr || socket == nullptr) return;
    Ref<GSocketConnection> stream(g_socket_connection_factory_create_connection(socket));
    g_object_unref(socket);
    gchar* guid = g_dbus_generate_guid();
    GError* error = nullptr;
    connection_.reset(g_dbus_connection_new_sync(
        G_IO_STREAM(stream.get()), guid,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_SERVER |
                                          G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_ALLOW_ANONYMOUS),
        nullptr, nullptr, &error));
    g_free(guid);
    if (error != nullptr) {
      ADD_FAILURE() << "no connection to the loader: " << error->message;
      g_error_free(error);
    }
  }
  ~RunningLoader() {
    if (connection_ != nullptr) g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
    connection_.reset();
    if (process_ != nullptr) g_subprocess_wait(process_.get(), nullptr, nullptr);
  }
  bool running() const { return connection_ != nullptr; }

  // The loader's reply to a call of `member` with `body` and `fds`; null
  // with `why` set when it answered with an error.
  Ref<GDBusMessage> call(const char* member, GVariant* body, GUnixFDList* fds, std::string& why) {
    GDBusMessage* message = g_dbus_message_new_method_call(nullptr, "/org/gnome/glycin",
                                                           "org.gnome.glycin.Loader", member);
    g_dbus_message_set_body(message, body);
    if (fds != nullptr) g_dbus_message_set_unix_fd_list(message, fds);
    GError* error = nullptr;
    Ref<GDBusMessage> reply(g_dbus_connection_send_message_with_reply_sync(
        connection_.get(), message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, 10000, nullptr, nullptr,
        &error));
    g_object_unref(message);
    if (reply == nullptr || g_dbus_message_to_gerror(reply.get(), &error)) {
      why = error != nullptr ? error->message : "no reply";
      if (error != nullptr) g_error_free(error);
      return nullptr;
    }
    return reply;
  }

  // How many descriptors the loader holds open once it is idle. It lets go
  // of a call after it has sent the reply; the answer to a call that
  // carries nothing (a method it does not serve) comes after that.
  std::size_t openDescriptors() {
    std::string why;
    call("Idle", nullptr, nullptr, why);
    const std::string folder =
        std::string("/proc/") + g_subprocess_get_identifier(process_.get()) + "/fd";
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      (void)entry;
      ++count;
    }
    return count;
  }

 private:
  Ref<GSubprocess> process_;
  Ref<GDBusConnection> connection_;
};

// Init for the file at `path`: the size the loader answers, or 0 x 0.
std::pair<guint32, guint32> init(RunningLoader& loader, const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Ref<GUnixFDList> fds(g_unix_fd_list_new_from_array(&fd, 1));  // takes the descriptor
  GVariantBuilder details;
  g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
  std::string why;
  const Ref<GDBusMessage> reply =
      loader.call("Init", g_variant_new("((hsa{sv}))", 0, "image/x-brackenfold-tileset", &details),
                  fds.get(), why);
  EXPECT_NE(reply, nullptr) << why;
  guint32 width = 0, height = 0;
  if (reply != nullptr)
    g_variant_get(g_dbus_message_get_body(reply.get()), "((uu@a{sv}))", &width, &height, nullptr);
  return {width, height};
}

// The frame's pixels, tightly packed RGBA lines.
std::vector<uint8_t> frame(RunningLoader& loader) {
  GVariantBuilder details;
  g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
  std::string why;
  const Ref<GDBusMessage> reply =
      loader.call("Frame", g_variant_new("((a{sv}))", &details), nullptr, why);
  EXPECT_NE(reply, nullptr) << why;
  std::vector<uint8_t> rgba;
  if (reply == nullptr) return rgba;
  guint32 width = 0, height = 0, stride = 0, format = 0;
  gint32 handle = -1;
  g_variant_get(g_dbus_message_get_body(reply.get()), "((uuuuh(tu)@a{sv}))", &width, &height,
                &stride, &format, &handle, nullptr, nullptr, nullptr);
  GUnixFDList* fds = g_dbus_message_get_unix_fd_list(reply.get());
  const int memfd = fds != nullptr ? g_unix_fd_list_get(fds, handle, nullptr) : -1;
  const std::size_t size = static_cast<std::size_t>(stride) * height;
  void* pixels = memfd >= 0 ? mmap(nullptr, size, PROT_READ, MAP_SHARED, memfd, 0) : MAP_FAILED;
  if (pixels != MAP_FAILED) {
    for (guint32 y = 0; y < height; ++y) {
      const auto* line = static_cast<const uint8_t*>(pixels) + static_cast<std::size_t>(y) * stride;
      rgba.insert(rgba.end(), line, line + 4 * static_cast<std::size_t>(width));
    }
    munmap(pixels, size);
  }
  if (memfd >= 0) close(memfd);
  return rgba;
}

TEST(GlycinLoader, ASecondInitClosesTheFirstFileAndServesItsOwn) {
  fixture::ScratchDir dir;
  const std::string first = dir.write("first.tst", fixture::tileset(3, 1));
  const std::string second = dir.write("second.tst", fixture::tileset(14, 2));
  RunningLoader loader;
  ASSERT_TRUE(loader.running());
  EXPECT_EQ(init(loader, first), (std::pair<guint32, guint32>{96, 32}));
  const std::size_t withOneFile = loader.openDescriptors();
  EXPECT_EQ(init(loader, second), (std::pair<guint32, guint32>{288, 32}));
  EXPECT_EQ(loader.openDescriptors(), withOneFile) << "the first file's descriptor is still open";
  EXPECT_TRUE(frame(loader) == fixture::pluginPicture(second).rgba);
  // And a third, after a frame.
  EXPECT_EQ(init(loader, first), (std::pair<guint32, guint32>{96, 32}));
  EXPECT_EQ(loader.openDescriptors(), withOneFile);
  EXPECT_TRUE(frame(loader) == fixture::pluginPicture(first).rgba);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
