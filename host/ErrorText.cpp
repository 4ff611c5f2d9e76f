/*
 * Turns an HRESULT into the system's message text followed by its hexadecimal code, or just the
 * code when the system has no text for it.
 */
#include "ErrorText.h"

#include <cwchar>

namespace vantrel::host {

std::wstring describe(HRESULT status) {
    wchar_t* text = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD length = FormatMessageW(flags, nullptr, static_cast<DWORD>(status), 0,
                                        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring result = length != 0 ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    // FormatMessage's text ends with a line break, so trailing CR, LF and spaces are cut before
    // the code is appended.
    while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r' || result.back() == L' ')) {
        result.pop_back();
    }
    wchar_t code[16];
    // An HRESULT is 32 bits, so "0x", eight digits and the terminator fill 11 of the 16
    // characters.
    std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(status));
    return result.empty() ? code : result + L" (" + code + L")";
}

}  // namespace vantrel::host
