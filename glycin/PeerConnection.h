// A peer-to-peer D-Bus connection spoken directly on a Unix socket: the
// client's authentication lines, then messages encoded and decoded by GIO's
// GDBusMessage, with file descriptors passed beside them.
//
// glycin's sandbox forbids getsockopt, getsockname, getpeername and
// setsockopt, which GLib's GSocket calls as soon as one is made, and so
// GDBusConnection cannot be used there: this needs only recvmsg and sendmsg.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace vantrel::glycin {

class PeerConnection {
public:
    explicit PeerConnection(int fd) : fd_(fd) {}
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;
    ~PeerConnection();

    // The client's side of the handshake: ANONYMOUS, then descriptor passing.
    bool authenticate(std::string& error);
    // The next whole message, with the descriptors it carries. Null at the
    // end of the connection (error left empty) or when it breaks down.
    GDBusMessage* receive(std::string& error);
    // Sends the message, giving it the next serial number.
    bool send(GDBusMessage* message, std::string& error);

private:
    // One receive into buffer_ and fds_; false at the end or on failure.
    bool fill(std::string& error);
    bool readLine(std::string& line, std::string& error);
    bool writeAll(const std::uint8_t* data, std::size_t size, const std::vector<int>& fds, std::string& error);
    bool attachDescriptors(GDBusMessage* message, std::string& error);

    int fd_;
    std::vector<std::uint8_t> buffer_;  // received bytes not yet taken
    std::deque<int> fds_;               // received descriptors not yet given to a message
    std::uint32_t serial_ = 0;
};

}  // namespace vantrel::glycin
