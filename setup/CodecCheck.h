// The codec's part of `check`: where the WIC decoder is registered and
// whether its DLL fits this system, the built-in picture decoded through
// WIC's own factory, and which extensions have Vantrel's property handler.
#pragma once

#include "CheckFindings.h"

namespace vantrel::setup {

// COM must be initialised on the calling thread.
void checkCodec(Findings& findings);

}  // namespace vantrel::setup
