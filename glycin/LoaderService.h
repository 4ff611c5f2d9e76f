// glycin's loader interface, org.gnome.glycin.Loader at /org/gnome/glycin:
//   Init((hsa{sv}))  -> (uua{sv})          the file as a descriptor, its MIME
//                                          type and details; the picture's
//                                          width, height and details
//   Frame(a{sv})     -> (uuuuh(tu)a{sv})   width, height, stride, memory
//                                          format, the pixels' memory file (glycin
//                                          seals it), no delay (not animated), details
// Failures are D-Bus errors named org.gnome.glycin.Error.* whose message says
// what is wrong with the file.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <vector>

#include "iff/ImageInfo.h"

namespace vantrel::glycin {

class LoaderService {
public:
    // The reply (or error) to a method call; never null.
    GDBusMessage* answer(GDBusMessage* call);

private:
    GDBusMessage* init(GDBusMessage* call);
    GDBusMessage* frame(GDBusMessage* call);

    bool initialised_ = false;
    std::vector<std::uint8_t> bytes_;
    ImageInfo info_{};
};

}  // namespace vantrel::glycin
