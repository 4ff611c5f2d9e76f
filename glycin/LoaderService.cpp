/*
 * Serves glycin's two loader calls and keeps state between them. answer routes a matching Init or
 * Frame and rejects anything else. Init reads the passed file into bytes_, parses it into info_
 * and replies with the displayed size. Frame decodes info_ and returns the pixels as a memory
 * file. initialised_ records whether the last Init succeeded, so Frame works only after a
 * successful Init, and each new Init first clears the earlier result.
 */
#include "glycin/LoaderService.h"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <string>

#include "decode/Decoder.h"
#include "decode/Palette.h"
#include "glycin/FrameMemory.h"
#include "glycin/StreamBytes.h"
#include "iff/Refusal.h"
#include "picture/Aspect.h"
#include "picture/Picture.h"

namespace vantrel::glycin {
namespace {

// D-Bus error names for the replies: a damaged file, another format, a broken call and an unknown
// method.
const char* const loadingError = "org.gnome.glycin.Error.LoadingError";
const char* const unsupportedFormat = "org.gnome.glycin.Error.UnsupportedImageFormat";
const char* const internalError = "org.gnome.glycin.Error.InternalLoaderError";
const char* const unknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
const char* const loaderInterface = "org.gnome.glycin.Loader";

GDBusMessage* fail(GDBusMessage* call, const char* name, const std::string& message) {
    return g_dbus_message_new_method_error_literal(call, name, message.c_str());
}

// Path, member and body signature must match exactly. A call without an interface field is still
// accepted.
bool isCall(GDBusMessage* call, const char* member, const char* signature) {
    const char* interface = g_dbus_message_get_interface(call);
    return g_strcmp0(g_dbus_message_get_path(call), "/org/gnome/glycin") == 0 &&
           (interface == nullptr || g_strcmp0(interface, loaderInterface) == 0) &&
           g_strcmp0(g_dbus_message_get_member(call), member) == 0 &&
           g_strcmp0(g_dbus_message_get_signature(call), signature) == 0;
}

// Any form type other than PBM or ACBM is named as ILBM.
const char* formatName(FormType form) {
    switch (form) {
    case FormType::Pbm: return "Amiga IFF (PBM)";
    case FormType::Acbm: return "Amiga IFF (ACBM)";
    default: return "Amiga IFF (ILBM)";
    }
}

// The descriptor of the call's file, which the caller then owns; -1 when the
// handle names none of the descriptors that came with the call.
int takeFile(GDBusMessage* call, gint32 handle) {
    // g_unix_fd_list_get returns a duplicate, so the descriptor stays in the message's list as
    // well.
    GUnixFDList* fds = g_dbus_message_get_unix_fd_list(call);
    return fds == nullptr ? -1 : g_unix_fd_list_get(fds, handle, nullptr);
}

}  // namespace

GDBusMessage* LoaderService::answer(GDBusMessage* call) {
    if (isCall(call, "Init", "(hsa{sv})")) return init(call);
    if (isCall(call, "Frame", "a{sv}")) return frame(call);
    return fail(call, unknownMethod, "the loader serves only Init((hsa{sv})) and Frame(a{sv}) of org.gnome.glycin.Loader");
}

GDBusMessage* LoaderService::init(GDBusMessage* call) {
    gint32 handle = -1;
    // Only the file handle is used; the MIME type and the details dictionary are skipped.
    g_variant_get(g_dbus_message_get_body(call), "((h&s@a{sv}))", &handle, nullptr, nullptr);
    const int fd = takeFile(call, handle);
    // Reset before any early return, so a failed Init leaves Frame refusing.
    initialised_ = false;  // whatever an earlier Init read is gone
    if (fd < 0) return fail(call, internalError, "no file came with the call");
    std::string error;
    // The file bytes stay in the member bytes_, which outlives this call along with the info_
    // parsed from them.
    const bool read = readToEnd(fd, bytes_, error);
    ::close(fd);
    if (!read) return fail(call, loadingError, error);
    Refusal refusal;
    initialised_ = picture::parseBytes(bytes_.data(), bytes_.data() + bytes_.size(), info_, error, refusal);
    // Another format is not ours; a picture form that is damaged is.
    if (!initialised_) return fail(call, refusesForm(refusal.reason) ? unsupportedFormat : loadingError, error);

    // Viewers show the picture in its true proportions: each pixel repeated
    // by its screen mode's pixel aspect.
    const picture::ShownSize size = picture::shownSize(info_);
    // A zero shown width or height also counts as a failed Init, with the message given here.
    if (size.width == 0 || size.height == 0) {
        initialised_ = false;
        return fail(call, loadingError, "colour map \"CMAP\" has no entries: nothing to show");
    }
    GVariantBuilder details;
    g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&details, "{sv}", "format_name", g_variant_new_string(formatName(info_.formType)));
    // Nothing in these pictures asks for turning or mirroring.
    g_variant_builder_add(&details, "{sv}", "transformations_applied", g_variant_new_boolean(FALSE));
    GDBusMessage* reply = g_dbus_message_new_method_reply(call);
    // The reply is a tuple of shown width, shown height and the details dictionary.
    g_dbus_message_set_body(reply, g_variant_new("((uua{sv}))", size.width, size.height, &details));
    return reply;
}

GDBusMessage* LoaderService::frame(GDBusMessage* call) {
    if (!initialised_) return fail(call, internalError, "Frame asked for before a successful Init");
    picture::DecodedPicture decoded;
    std::string error;
    FrameMemory memory;
    // The frame carries alpha unless the image info proves every pixel opaque.
    const bool alpha = !provesOpaque(info_);
    // If decoding fails, writeFrame never runs. If writeFrame fails, memory.fd is still -1, so no
    // descriptor is left open.
    if (!picture::decodeAsShown(info_, decoded, error) || !writeFrame(decoded.view(), alpha, memory, error))
        return fail(call, loadingError, error);

    GUnixFDList* fds = g_unix_fd_list_new_from_array(&memory.fd, 1);  // takes the descriptor
    GVariantBuilder details;
    g_variant_builder_init(&details, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&details, "{sv}", "bit_depth", g_variant_new_byte(8));
    g_variant_builder_add(&details, "{sv}", "alpha_channel", g_variant_new_boolean(alpha ? TRUE : FALSE));
    GDBusMessage* reply = g_dbus_message_new_method_reply(call);
    // The handle 0 names the first and only descriptor in the list attached below. The (tu) pair
    // is the zero delay.
    g_dbus_message_set_body(reply, g_variant_new("((uuuuh(tu)a{sv}))", decoded.width, decoded.height, memory.stride,
                                                 static_cast<guint32>(memory.format), gint32{0}, guint64{0},
                                                 guint32{0}, &details));
    g_dbus_message_set_unix_fd_list(reply, fds);
    // The reply holds its own reference to the list, so this one is dropped.
    g_object_unref(fds);
    return reply;
}

}  // namespace vantrel::glycin
