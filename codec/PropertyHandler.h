// The property handler: Explorer's columns, tooltips and details pane read a
// picture's size and bit depth through it (IPropertyStore), after handing it
// the file as a stream (IInitializeWithStream). Read-only: it says so through
// IPropertyStoreCapabilities.
#pragma once

#include "com/Platform.h"

namespace vantrel::codec {

// A new property handler through the interface asked for (IUnknown or any of
// its three); the class factory's CreateInstance.
HRESULT createPropertyHandler(REFIID riid, void** ppv);

}  // namespace vantrel::codec
