/*
 * Plays glycin's side of a loader and works out what the library's own decode says the loader
 * should answer. The constructor spawns the loader with one end of a socket pair as its standard
 * input and runs a D-Bus server connection over the other end. load then hands the file to Init as
 * a descriptor and reads Frame's pixels from the memory file that comes back. expectedAnswer
 * builds the same record from the parser and the shown pixels, and compareAnswers names the first
 * field where the two differ.
 */
#include "tests/glycin/GlycinSide.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "decode/Palette.h"
#include "picture/Picture.h"
#include "testkit/ShownPixels.h"

namespace vantrel::test {
namespace {

// Set as the observer's allow-mechanism handler, so the connection admits no mechanism but
// ANONYMOUS.
gboolean allowOnlyAnonymous(GDBusAuthObserver*, const gchar* mechanism, gpointer) {
    return g_strcmp0(mechanism, "ANONYMOUS") == 0;
}

// Takes ownership of the error: copies its message, or an empty string when there is none, and
// frees it.
std::string takeError(GError* error) {
    std::string message = error != nullptr ? error->message : "";
    g_clear_error(&error);
    return message;
}

// A descriptor from which the loader reads the file: a memory file, or a
// socket fed by a thread as glycin feeds it.
int fileDescriptor(const Bytes& file, bool throughSocket, std::thread& feeder) {
    if (!throughSocket) {
        const int fd = memfd_create("picture", MFD_CLOEXEC);
        // An empty file skips the write and yields an empty memory file; a short write gives -1.
        if (!file.empty() && ::write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) return -1;
        ::lseek(fd, 0, SEEK_SET);
        return fd;
    }
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    // The feeder holds the file by reference, so load joins it before returning. It sends at most
    // 1000 bytes at a time, and MSG_NOSIGNAL turns a peer that has gone into a send error instead
    // of SIGPIPE.
    feeder = std::thread([&file, fd = ends[1]] {
        for (std::size_t at = 0; at < file.size();) {
            const ssize_t sent = ::send(fd, file.data() + at, std::min<std::size_t>(file.size() - at, 1000), MSG_NOSIGNAL);
            // A send error or a zero count ends feeding; closing this end then gives the reader
            // end of file after the last byte sent.
            if (sent <= 0) break;
            at += static_cast<std::size_t>(sent);
        }
        ::close(fd);
    });
    return ends[0];
}

void readFrame(GVariant* result, GUnixFDList* fds, LoaderAnswer& answer) {
    gint32 handle = -1;
    // The handle comes back as an index into the received descriptor list; the texture pair and
    // the details are skipped.
    g_variant_get(result, "((uuuuh(tu)@a{sv}))", &answer.frameWidth, &answer.frameHeight, &answer.stride,
                  &answer.memoryFormat, &handle, nullptr, nullptr, nullptr);
    // No descriptor list, or an index it lacks, leaves the pixels empty and sealable false.
    const int fd = fds != nullptr ? g_unix_fd_list_get(fds, handle, nullptr) : -1;
    if (fd < 0) return;
    // Seals of exactly 0 mean none set yet and sealing not forbidden; a memory file made without
    // sealing reports F_SEAL_SEAL, and a descriptor without seal support gives -1.
    answer.sealable = fcntl(fd, F_GET_SEALS) == 0;
    answer.pixels.resize(std::size_t{answer.stride} * answer.frameHeight);
    // The whole stride-by-height frame must be read from offset 0, or no pixels are kept, which
    // then fails the comparison.
    if (!answer.pixels.empty() && pread(fd, answer.pixels.data(), answer.pixels.size(), 0) != static_cast<ssize_t>(answer.pixels.size()))
        answer.pixels.clear();
    ::close(fd);
}

}  // namespace

GlycinSide::GlycinSide() {
    // On any failure connection_ stays null, and connected() reports it.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
    // The launcher takes this end as the loader's standard input, so the loader's D-Bus traffic
    // runs over the pair.
    g_subprocess_launcher_take_stdin_fd(launcher, ends[1]);
    loader_ = g_subprocess_launcher_spawn(launcher, nullptr, VANTREL_GLYCIN_LOADER, nullptr);
    g_object_unref(launcher);
    GSocket* socket = g_socket_new_from_fd(ends[0], nullptr);
    if (loader_ == nullptr || socket == nullptr) return;
    GSocketConnection* stream = g_socket_connection_factory_create_connection(socket);
    GDBusAuthObserver* observer = g_dbus_auth_observer_new();
    g_signal_connect(observer, "allow-mechanism", G_CALLBACK(allowOnlyAnonymous), nullptr);
    gchar* guid = g_dbus_generate_guid();
    // This side is the authentication server, as glycin is, with a fresh guid for each connection.
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_SERVER |
                                                         G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_ALLOW_ANONYMOUS);
    connection_ = g_dbus_connection_new_sync(G_IO_STREAM(stream), guid, flags, observer, nullptr, nullptr);
    g_free(guid);
    g_object_unref(observer);
    g_object_unref(stream);
    g_object_unref(socket);
}

GlycinSide::~GlycinSide() {
    // Closing must come first: the loader exits only once the connection ends, so waiting first
    // would block.
    if (connection_ != nullptr) {
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }
    if (loader_ != nullptr) {
        g_subprocess_wait(loader_, nullptr, nullptr);  // it ends when the connection does
        g_object_unref(loader_);
    }
}

LoaderAnswer GlycinSide::load(const Bytes& file, bool throughSocket) {
    LoaderAnswer answer;
    std::thread feeder;
    const int fd = fileDescriptor(file, throughSocket, feeder);
    GUnixFDList* sent = g_unix_fd_list_new_from_array(&fd, 1);
    GVariantBuilder details;
    g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
    GError* error = nullptr;
    // The descriptor is index 0 of the sent list, which the h in Init's arguments names. The
    // details stay an empty dictionary, and each call waits up to 30 seconds.
    GVariant* info = g_dbus_connection_call_with_unix_fd_list_sync(
        connection_, nullptr, "/org/gnome/glycin", "org.gnome.glycin.Loader", "Init",
        g_variant_new("((hsa{sv}))", 0, "image/x-ilbm", &details), G_VARIANT_TYPE("((uua{sv}))"),
        G_DBUS_CALL_FLAGS_NONE, 30000, sent, nullptr, nullptr, &error);
    g_object_unref(sent);
    // Joined only after Init has returned, since the loader reads the socket while Init runs.
    if (feeder.joinable()) feeder.join();
    if (info == nullptr) {
        // The remote error's name must be taken before stripping, because stripping removes the
        // prefix it is read from.
        gchar* remote = g_dbus_error_get_remote_error(error);
        answer.errorName = remote != nullptr ? remote : "";
        g_free(remote);
        g_dbus_error_strip_remote_error(error);
        answer.message = takeError(error);
        return answer;
    }
    GVariant* infoDetails = nullptr;
    g_variant_get(info, "((uu@a{sv}))", &answer.width, &answer.height, &infoDetails);
    const gchar* name = nullptr;
    // The looked-up string points into the details, so it is copied before they are released.
    if (g_variant_lookup(infoDetails, "format_name", "&s", &name)) answer.formatName = name;
    gboolean applied = FALSE;
    // Only the key's presence is recorded; its value is never looked at.
    answer.hasTransformationsApplied = g_variant_lookup(infoDetails, "transformations_applied", "b", &applied);
    g_variant_unref(infoDetails);
    g_variant_unref(info);

    GUnixFDList* received = nullptr;
    GVariant* frame = g_dbus_connection_call_with_unix_fd_list_sync(
        connection_, nullptr, "/org/gnome/glycin", "org.gnome.glycin.Loader", "Frame",
        g_variant_new("(@a{sv})", g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
        G_VARIANT_TYPE("((uuuuh(tu)a{sv}))"), G_DBUS_CALL_FLAGS_NONE, 30000, nullptr, &received, nullptr, &error);
    if (frame == nullptr) {
        answer.message = "Frame failed: " + takeError(error);
        return answer;
    }
    readFrame(frame, received, answer);
    // Loaded even when no descriptor arrived; the empty pixels and false sealable then show up in
    // compareAnswers.
    answer.loaded = true;
    g_variant_unref(frame);
    if (received != nullptr) g_object_unref(received);
    return answer;
}

// The message is not stripped, so it keeps the remote error name, for example UnknownMethod.
std::string GlycinSide::call(const char* method, GVariant* parameters) {
    GError* error = nullptr;
    GVariant* result = g_dbus_connection_call_sync(connection_, nullptr, "/org/gnome/glycin", "org.gnome.glycin.Loader",
                                                   method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 30000, nullptr,
                                                   &error);
    if (result != nullptr) {
        g_variant_unref(result);
        return "";
    }
    return takeError(error);
}

// A parser refusal, or nothing to show, means not loaded, with every other field zero.
LoaderAnswer expectedAnswer(const Bytes& file) {
    LoaderAnswer answer;
    ImageInfo info{};
    std::string error;
    if (!picture::parseBytes(file.data(), file.data() + file.size(), info, error)) return answer;
    const ShownPixels shown = shownPixels(info);
    if (shown.width == 0) return answer;
    const bool alpha = !provesOpaque(info);
    answer.loaded = true;
    answer.width = answer.frameWidth = shown.width;
    answer.height = answer.frameHeight = shown.height;
    // Rows are packed with no padding: a picture 5 pixels wide has stride 15 without alpha and 20
    // with it.
    answer.stride = shown.width * (alpha ? 4u : 3u);
    answer.memoryFormat = alpha ? 5 : 7;  // R8g8b8a8, R8g8b8
    // Words carry alpha in the top byte and red, green and blue below it. Each word becomes R, G,
    // B, with A only when there is alpha, so 0x80102030 gives 10 20 30 80.
    for (const std::uint32_t word : shown.words)
        for (unsigned shift : {16u, 8u, 0u, 24u})
            if (shift != 24 || alpha) answer.pixels.push_back(static_cast<std::uint8_t>(word >> shift));
    return answer;
}

std::string compareAnswers(const LoaderAnswer& expected, const LoaderAnswer& actual) {
    if (expected.loaded != actual.loaded)
        return expected.loaded ? "refused a showable picture: " + actual.message : "loaded a picture the library refuses";
    // Two refusals agree only when the error starts with glycin's own error prefix and carries a
    // message.
    if (!actual.loaded)
        return actual.errorName.rfind("org.gnome.glycin.Error.", 0) == 0 && !actual.message.empty()
                   ? ""
                   : "failed with '" + actual.errorName + "': " + actual.message;
    // From here the first differing field is named; formatName is not compared.
    if (expected.width != actual.width || expected.height != actual.height) return "wrong size from Init";
    if (expected.frameWidth != actual.frameWidth || expected.frameHeight != actual.frameHeight) return "wrong frame size";
    if (expected.stride != actual.stride || expected.memoryFormat != actual.memoryFormat) return "wrong layout";
    if (!actual.hasTransformationsApplied) return "no transformations_applied in Init's details";
    if (!actual.sealable) return "memory file glycin cannot seal";
    return expected.pixels == actual.pixels ? "" : "different pixels";
}

}  // namespace vantrel::test
