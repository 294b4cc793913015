#include "single_instance.hpp"

#include <gio/gunixsocketaddress.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "private_folder.hpp"

namespace skrivo::linux_platform {
namespace {

constexpr char kShowSettings[] = "show-settings\n";

bool hand_over(const std::filesystem::path& path) {
  g_autoptr(GSocketClient) client = g_socket_client_new();
  g_autoptr(GSocketAddress) address = g_unix_socket_address_new(path.c_str());
  g_autoptr(GSocketConnection) connection =
      g_socket_client_connect(client, G_SOCKET_CONNECTABLE(address), nullptr, nullptr);
  if (!connection) return false;
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  gsize written = 0;
  return g_output_stream_write_all(out, kShowSettings, sizeof kShowSettings - 1, &written, nullptr,
                                   nullptr);
}

}  // namespace

Result<std::filesystem::path> SingleInstance::default_socket_path() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    return std::filesystem::path(runtime) / "app.skrivo.desktop.instance";
  }
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) return fail("no temporary folder for the single-instance socket: " + error.message());
  // A folder only this user may enter, so nobody else can put a socket where ours belongs.
  const std::filesystem::path folder = temp / ("app.skrivo.desktop-" + std::to_string(::getuid()));
  if (Status ready = ensure_private_folder(folder); !ready) {
    return fail("cannot keep the single-instance socket: " + ready.error() +
                " (or set XDG_RUNTIME_DIR)");
  }
  return folder / "instance";
}

Result<SingleInstance::Outcome> SingleInstance::claim(const std::filesystem::path& socket_path,
                                                      std::function<void()> on_second_start,
                                                      std::unique_ptr<SingleInstance>& out) {
  if (hand_over(socket_path)) return Outcome::handed_over;

  // Nobody answers: whatever socket file is left belongs to a copy that ended.
  std::error_code ignored;
  std::filesystem::remove(socket_path, ignored);
  std::unique_ptr<SingleInstance> instance(new SingleInstance());
  instance->on_second_start_ = std::move(on_second_start);
  instance->path_ = socket_path;
  instance->service_ = g_socket_service_new();
  g_autoptr(GSocketAddress) address = g_unix_socket_address_new(socket_path.c_str());
  g_autoptr(GError) error = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(instance->service_), address,
                                     G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr,
                                     nullptr, &error)) {
    return fail(std::string("cannot claim the single-instance socket: ") + error->message);
  }
  ::chmod(socket_path.c_str(), 0600);
  g_signal_connect(instance->service_, "incoming", G_CALLBACK(&on_incoming), instance.get());
  g_socket_service_start(instance->service_);
  out = std::move(instance);
  return Outcome::first;
}

SingleInstance::~SingleInstance() {
  if (service_) {
    g_socket_service_stop(service_);
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    g_object_unref(service_);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
}

gboolean SingleInstance::on_incoming(GSocketService*, GSocketConnection* connection, GObject*,
                                     gpointer data) {
  auto* self = static_cast<SingleInstance*>(data);
  // Only this user's own starts may bring the window up.
  GSocket* socket = g_socket_connection_get_socket(connection);
  g_autoptr(GCredentials) peer = g_socket_get_credentials(socket, nullptr);
  if (!peer || g_credentials_get_unix_user(peer, nullptr) != ::getuid()) return TRUE;
  g_socket_set_timeout(socket, 2);  // a silent client never holds up the main thread for long
  char buffer[sizeof kShowSettings] = {};
  gsize got = 0;
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  g_input_stream_read_all(in, buffer, sizeof kShowSettings - 1, &got, nullptr, nullptr);
  if (std::string(buffer, got) == kShowSettings) self->on_second_start_();
  return TRUE;
}

}  // namespace skrivo::linux_platform
