// The Windows headers as every COM piece of the project includes them: the
// lean set, no min/max macros, plus the COM base interfaces (IUnknown, IStream).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objidl.h>
