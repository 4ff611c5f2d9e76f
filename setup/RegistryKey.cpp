/*
 * Owns one registry key handle at a time, closes it when the object is reused or destroyed, and
 * returns Win32 status codes unchanged except where a missing value counts as already deleted.
 * Every open, create and delete uses the 64-bit registry view, so a 32-bit build edits the same
 * keys as a 64-bit one.
 */
#include "RegistryKey.h"

#include "Console.h"

namespace vantrel::setup {

RegistryKey::~RegistryKey() { close(); }

void RegistryKey::close() {
    if (key_ != nullptr) {
        RegCloseKey(key_);
        key_ = nullptr;
    }
}

LSTATUS RegistryKey::create(HKEY root, const std::wstring& path) {
    // Closing first lets one object be created or opened again without leaking the handle it held.
    close();
    return RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_READ | KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key_, nullptr);
}

LSTATUS RegistryKey::open(HKEY root, const std::wstring& path, REGSAM access) {
    close();
    return RegOpenKeyExW(root, path.c_str(), 0, access | KEY_WOW64_64KEY, &key_);
}

LSTATUS RegistryKey::setString(const wchar_t* name, const std::wstring& value) const {
    // The byte count includes the terminating null: "abc" is 4 characters, 8 bytes.
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
}

LSTATUS RegistryKey::setDword(const wchar_t* name, DWORD value) const {
    return RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LSTATUS RegistryKey::setBinary(const wchar_t* name, const BYTE* bytes, DWORD size) const {
    return RegSetValueExW(key_, name, 0, REG_BINARY, bytes, size);
}

LSTATUS RegistryKey::readString(const wchar_t* name, std::wstring& value) const {
    value.clear();
    DWORD bytes = 0;
    // This first call only asks for the size in bytes, terminator included. RRF_RT_REG_SZ makes a
    // value of another type fail with ERROR_UNSUPPORTED_TYPE.
    LSTATUS status = RegGetValueW(key_, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // One character of slack is added beyond the reported size. Assigning from c_str stops at the
    // first null, so the terminator is not kept. If the value grows between the two calls, the
    // second call fails and its status is returned with value empty.
    std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    status = RegGetValueW(key_, nullptr, name, RRF_RT_REG_SZ, nullptr, buffer.data(), &bytes);
    if (status == ERROR_SUCCESS) {
        value.assign(buffer.c_str());
    }
    return status;
}

LSTATUS RegistryKey::readDword(const wchar_t* name, DWORD& value) const {
    value = 0;
    DWORD bytes = sizeof value;
    return RegGetValueW(key_, nullptr, name, RRF_RT_REG_DWORD, nullptr, &value, &bytes);
}

LSTATUS RegistryKey::deleteValue(const wchar_t* name) const {
    const LSTATUS status = RegDeleteValueW(key_, name);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

LSTATUS RegistryKey::isEmpty(bool& empty) const {
    DWORD subkeys = 0;
    DWORD values = 0;
    const LSTATUS status = RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                            nullptr, nullptr, nullptr, nullptr);
    // empty is false whenever the query fails, so a caller that checks the status never deletes a
    // key it could not inspect.
    empty = status == ERROR_SUCCESS && subkeys == 0 && values == 0;
    return status;
}

LSTATUS deleteRegistryKey(HKEY root, const std::wstring& path) {
    // RegDeleteKeyExW deletes only a key that has no subkeys, in the 64-bit view like the opens.
    return RegDeleteKeyExW(root, path.c_str(), KEY_WOW64_64KEY, 0);
}

std::wstring errorText(LSTATUS status) {
    wchar_t* text = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD length = FormatMessageW(flags, nullptr, static_cast<DWORD>(status), 0,
                                        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // FormatMessageW allocates the text itself; when it has none, the result is "error " and the
    // code. LocalFree is then given null, which it accepts.
    std::wstring result = length != 0 ? std::wstring(text, length) : L"error " + decimal(static_cast<unsigned long>(status));
    LocalFree(text);
    // Strips the line break and trailing spaces that system messages end with.
    while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r' || result.back() == L' ')) {
        result.pop_back();
    }
    return result;
}

}  // namespace vantrel::setup
