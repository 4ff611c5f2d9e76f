// vantrel-glycin-loader: glycin starts it in its sandbox with a socket as
// standard input, and it serves one picture over D-Bus on that socket until
// glycin hangs up.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "glycin/LoaderService.h"
#include "glycin/PeerConnection.h"

namespace {

// The sandbox refuses exit_group, which exit() and _exit() make; the loader
// has a single thread, so ending that thread ends it.
[[noreturn]] void endProcess(int status) {
    for (;;) ::syscall(SYS_exit, status);
}

// The sandbox answers a system call it does not allow with SIGSYS; say which
// one before dying, so that glycin's error shows it.
void onRefusedCall(int, siginfo_t* info, void*) {
    char text[] = "vantrel-glycin-loader: the sandbox refused system call 000\n";
    const std::size_t last = sizeof text - 3;
    for (std::size_t i = 0, value = static_cast<std::size_t>(info->si_syscall & 0x3FF); i < 3; ++i, value /= 10)
        text[last - i] = static_cast<char>('0' + value % 10);
    const ssize_t ignored = ::write(STDERR_FILENO, text, sizeof text - 1);
    static_cast<void>(ignored);
    endProcess(128 + SIGSYS);
}

void reportRefusedCalls() {
    struct sigaction action {};
    action.sa_sigaction = onRefusedCall;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGSYS, &action, nullptr);
}

[[noreturn]] void stop(const std::string& problem) {
    g_printerr("vantrel-glycin-loader: %s\n", problem.c_str());
    endProcess(1);
}

}  // namespace

int main() {
    reportRefusedCalls();
    vantrel::glycin::PeerConnection connection(STDIN_FILENO);
    std::string error;
    if (!connection.authenticate(error))
        stop("no D-Bus connection to glycin on standard input (" + error +
             "); glycin, the image loading library, starts this program");
    vantrel::glycin::LoaderService service;
    while (GDBusMessage* message = connection.receive(error)) {
        const bool wantsReply = g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
                                (g_dbus_message_get_flags(message) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED) == 0;
        if (wantsReply) {
            GDBusMessage* reply = service.answer(message);
            const bool sent = connection.send(reply, error);
            g_object_unref(reply);
            if (!sent) stop(error);
        }
        g_object_unref(message);
    }
    if (!error.empty()) stop(error);
    endProcess(0);
}
