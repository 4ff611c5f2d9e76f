/*
 * Speaks D-Bus directly over a socket to glycin. authenticate must run first: it exchanges the
 * anonymous handshake line by line and agrees on descriptor passing. After that, receive cuts
 * whole messages out of buffer_ and send writes them with rising serials. fill is the only reader.
 * It appends bytes to buffer_ and queues every passed descriptor in fds_. attachDescriptors then
 * hands descriptors from the front of that queue to each message, as many as its header names.
 * Bytes read past the handshake's last line stay in buffer_ for receive.
 */
#include "glycin/PeerConnection.h"

#include <gio/gunixfdlist.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vantrel::glycin {
namespace {

// D-Bus allows messages of up to 128 MiB; the loader's calls are a few hundred bytes.
constexpr gssize largestMessage = gssize{1} << 27;
// The most descriptors the kernel passes with one message.
constexpr std::size_t maxDescriptors = 253;

std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// glycin may hand over its socket in non-blocking mode; wait rather than
// change a mode that the socket shares with glycin's copy.
bool waitFor(int fd, short events) {
    // Waits without a timeout. A poll error other than EINTR gives false, which ends the caller's
    // retry loop.
    pollfd entry{fd, events, 0};
    int ready;
    do ready = ::poll(&entry, 1, -1);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// Frees the GError after copying its message; a null error gives a fixed text.
std::string takeError(GError* error) {
    std::string message = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return message;
}

void takeDescriptors(msghdr& header, std::deque<int>& fds) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        // The payload length over sizeof(int) gives the number of descriptors. For example, two
        // descriptors leave 8 bytes after CMSG_LEN(0).
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            fds.push_back(fd);
        }
    }
}

}  // namespace

// Closes descriptors that arrived but were never claimed by a message.
PeerConnection::~PeerConnection() {
    for (const int fd : fds_) ::close(fd);
}

// Reads at most 64 KiB per call. It returns false with an empty error when glycin closes the
// socket (a zero-length read), and false with a message on a read failure.
bool PeerConnection::fill(std::string& error) {
    std::uint8_t data[65536];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * maxDescriptors)];
    iovec part{data, sizeof data};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t got;
    do got = ::recvmsg(fd_, &header, MSG_CMSG_CLOEXEC);
    while ((got < 0 && errno == EINTR) || (got < 0 && errno == EAGAIN && waitFor(fd_, POLLIN)));
    if (got < 0) error = systemError("cannot read from glycin");
    if (got <= 0) return false;
    // Descriptors are queued before the truncation check, so even on that failure they end up in
    // fds_ and the destructor closes them.
    takeDescriptors(header, fds_);
    if ((header.msg_flags & MSG_CTRUNC) != 0) {
        error = "glycin sent more descriptors than one message can carry";
        return false;
    }
    buffer_.insert(buffer_.end(), data, data + got);
    return true;
}

// Splits on CRLF. Later bytes stay in buffer_, for the next line or for receive.
bool PeerConnection::readLine(std::string& line, std::string& error) {
    for (;;) {
        static const char lineEnd[] = "\r\n";
        const auto end = std::search(buffer_.begin(), buffer_.end(), lineEnd, lineEnd + 2);
        if (end != buffer_.end()) {
            line.assign(buffer_.begin(), end);
            buffer_.erase(buffer_.begin(), end + 2);
            return true;
        }
        // A line of more than 16384 bytes without a CRLF fails instead of growing the buffer
        // without end.
        if (buffer_.size() > 16384) {
            error = "glycin's authentication line is too long";
            return false;
        }
        if (!fill(error)) {
            if (error.empty()) error = "glycin closed the connection during authentication";
            return false;
        }
    }
}

// Loops over partial sends until every byte is out.
bool PeerConnection::writeAll(const std::uint8_t* data, std::size_t size, const std::vector<int>& fds,
                              std::string& error) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * maxDescriptors)];
    bool descriptorsSent = fds.empty();
    while (size > 0) {
        iovec part{const_cast<std::uint8_t*>(data), size};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        // Descriptors ride only on the first sendmsg that succeeds. Later partial sends carry
        // bytes alone.
        if (!descriptorsSent) {  // they go with the message's first bytes
            header.msg_control = control;
            header.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
            cmsghdr* c = CMSG_FIRSTHDR(&header);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
            std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
        }
        // MSG_NOSIGNAL makes a closed peer return an error here instead of raising SIGPIPE.
        const ssize_t sent = ::sendmsg(fd_, &header, MSG_NOSIGNAL);
        if (sent < 0 && (errno == EINTR || (errno == EAGAIN && waitFor(fd_, POLLOUT)))) continue;
        if (sent < 0) {
            error = systemError("cannot write to glycin");
            return false;
        }
        descriptorsSent = true;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool PeerConnection::authenticate(std::string& error) {
    // A NUL byte first, then ANONYMOUS with a trace of who is asking.
    static const char hello[] = "\0AUTH ANONYMOUS 76616e7472656c\r\n";
    static const char negotiate[] = "NEGOTIATE_UNIX_FD\r\n";
    static const char begin[] = "BEGIN\r\n";
    const auto bytes = [](const char* text) { return reinterpret_cast<const std::uint8_t*>(text); };
    std::string line;
    if (!writeAll(bytes(hello), sizeof hello - 1, {}, error) || !readLine(line, error)) return false;
    // rfind at position 0 checks that the line starts with "OK ".
    if (line.rfind("OK ", 0) != 0) {
        error = "glycin refused the authentication: " + line;
        return false;
    }
    if (!writeAll(bytes(negotiate), sizeof negotiate - 1, {}, error) || !readLine(line, error)) return false;
    if (line != "AGREE_UNIX_FD") {
        error = "glycin does not pass file descriptors: " + line;
        return false;
    }
    return writeAll(bytes(begin), sizeof begin - 1, {}, error);
}

bool PeerConnection::attachDescriptors(GDBusMessage* message, std::string& error) {
    GVariant* field = g_dbus_message_get_header(message, G_DBUS_MESSAGE_HEADER_FIELD_NUM_UNIX_FDS);
    // A missing or mistyped descriptor-count field counts as zero.
    const guint32 count = field != nullptr && g_variant_is_of_type(field, G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(field) : 0;
    if (count == 0) return true;
    if (count > fds_.size()) {
        error = "a message names more descriptors than came with it";
        return false;
    }
    GUnixFDList* list = g_unix_fd_list_new();
    // Descriptors are given out in arrival order. Each is copied into the list and its queued
    // original is closed, whether or not the append succeeds.
    for (guint32 i = 0; i < count; ++i) {
        const int fd = fds_.front();
        fds_.pop_front();
        const gint index = g_unix_fd_list_append(list, fd, nullptr);  // duplicates it
        ::close(fd);
        if (index < 0) {
            g_object_unref(list);
            error = "cannot keep a descriptor glycin sent";
            return false;
        }
    }
    g_dbus_message_set_unix_fd_list(message, list);
    g_object_unref(list);
    return true;
}

GDBusMessage* PeerConnection::receive(std::string& error) {
    error.clear();
    for (;;) {
        // 16 bytes of the fixed header are enough for g_dbus_message_bytes_needed to give the
        // whole message's length.
        if (buffer_.size() >= 16) {
            GError* gerror = nullptr;
            const gssize needed = g_dbus_message_bytes_needed(buffer_.data(), 16, &gerror);
            if (needed < 0 || needed > largestMessage) {
                error = needed < 0 ? "glycin sent a damaged message: " + takeError(gerror) : "glycin's message is too large";
                return nullptr;
            }
            if (buffer_.size() >= static_cast<std::size_t>(needed)) {
                GDBusMessage* message = g_dbus_message_new_from_blob(
                    buffer_.data(), static_cast<gsize>(needed), G_DBUS_CAPABILITY_FLAGS_UNIX_FD_PASSING, &gerror);
                // The message's bytes leave the buffer before the parse result is checked.
                buffer_.erase(buffer_.begin(), buffer_.begin() + needed);
                if (message == nullptr) {
                    error = "glycin sent a damaged message: " + takeError(gerror);
                    return nullptr;
                }
                if (attachDescriptors(message, error)) return message;
                g_object_unref(message);
                return nullptr;
            }
        }
        // A clean hang-up returns null with an empty error, which the caller takes as the end of
        // the conversation.
        if (!fill(error)) return nullptr;
    }
}

bool PeerConnection::send(GDBusMessage* message, std::string& error) {
    // Serials start at 1 and go up by one per message sent.
    g_dbus_message_set_serial(message, ++serial_);
    GError* gerror = nullptr;
    gsize size = 0;
    guchar* blob = g_dbus_message_to_blob(message, &size, G_DBUS_CAPABILITY_FLAGS_UNIX_FD_PASSING, &gerror);
    if (blob == nullptr) {
        error = "cannot encode the answer: " + takeError(gerror);
        return false;
    }
    std::vector<int> fds;
    if (GUnixFDList* list = g_dbus_message_get_unix_fd_list(message)) {
        gint count = 0;
        // Peeking leaves the descriptors owned by the message's list, which must stay alive until
        // writeAll has sent them.
        const gint* peeked = g_unix_fd_list_peek_fds(list, &count);
        fds.assign(peeked, peeked + count);
    }
    const bool sent = writeAll(blob, size, fds, error);
    g_free(blob);
    return sent;
}

}  // namespace vantrel::glycin
