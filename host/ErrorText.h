// An HRESULT as the host programs print it: the system's text for it, then
// its code.
#pragma once

#include <windows.h>

#include <string>

namespace vantrel::host {

std::wstring describe(HRESULT status);

}  // namespace vantrel::host
