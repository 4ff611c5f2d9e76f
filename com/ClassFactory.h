// The class factory the modules hand out from DllGetClassObject: IClassFactory
// over the one function that makes objects of its class. Every call makes a
// new factory; aggregation is refused.
#pragma once

#include "com/Platform.h"

namespace vantrel {

// Makes a new object and hands out the interface asked for, or fails with
// E_NOINTERFACE (nothing made) or E_OUTOFMEMORY. ppv is valid and null.
using CreateFunction = HRESULT (*)(REFIID riid, void** ppv);

// A new factory for the class that create makes, through riid (IClassFactory
// or IUnknown; anything else E_NOINTERFACE, and no factory is kept).
HRESULT newClassFactory(CreateFunction create, REFIID riid, void** ppv);

}  // namespace vantrel
