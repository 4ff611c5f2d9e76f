/*
 * Builds the read, write and remove steps setup makes in one hive on top of RegistryKey. Each step
 * prints one line, and failures go through fail. readValue turns a missing key, a missing value or
 * a non-string value into success with an empty string, and the other functions rely on that, so
 * an empty result means nothing is there. Removal deletes only what setup names and prunes a key
 * only when nothing else is in it.
 */
#include "RegistryEdits.h"

#include "Console.h"
#include "RegistryKey.h"

namespace vantrel::setup {
namespace {

std::wstring valueName(const wchar_t* name) { return name == nullptr ? L"(default)" : name; }

// The string value of a key; empty when the key or value is missing or not a string.
LSTATUS readValue(const RegistryScope& scope, const std::wstring& path, const wchar_t* name, std::wstring& value) {
    value.clear();
    RegistryKey key;
    LSTATUS status = key.open(scope.root, path, KEY_QUERY_VALUE);
    if (status == ERROR_SUCCESS) status = key.readString(name, value);
    const bool missing = status == ERROR_FILE_NOT_FOUND || status == ERROR_UNSUPPORTED_TYPE;
    // Any other error, such as access denied, is passed on with the value still empty.
    return missing ? ERROR_SUCCESS : status;
}

}  // namespace

std::wstring shown(const RegistryScope& scope, const std::wstring& path) {
    // E.g. the machine scope and "Software\Classes\.iff" give
    // "HKEY_LOCAL_MACHINE\Software\Classes\.iff".
    return std::wstring(scope.rootName) + L"\\" + path;
}

bool fail(const RegistryScope& scope, const wchar_t* action, const std::wstring& path, LSTATUS status) {
    printError(L"vantrel-setup: cannot " + std::wstring(action) + L" " + shown(scope, path) + L": " +
               errorText(status));
    if (status == ERROR_ACCESS_DENIED && scope.root == HKEY_LOCAL_MACHINE) {
        printError(L"vantrel-setup: registering for every user needs administrator rights; run it as "
                   L"administrator, or add --user to register for the current user only.");
    }
    // Always returns false, so callers can finish with return fail(...).
    return false;
}

LSTATUS readDefault(const RegistryScope& scope, const std::wstring& path, std::wstring& value) {
    return readValue(scope, path, nullptr, value);
}

bool removeOwnKey(const RegistryScope& scope, const std::wstring& path, const std::vector<const wchar_t*>& values) {
    RegistryKey key;
    // KEY_READ is needed by isEmpty and KEY_SET_VALUE by the value deletions.
    LSTATUS status = key.open(scope.root, path, KEY_READ | KEY_SET_VALUE);
    if (status == ERROR_FILE_NOT_FOUND) {
        printLine(L"absent " + shown(scope, path));
        return true;
    }
    for (const wchar_t* name : values) {
        // After one deletion fails, status skips the rest; a value that is already missing counts
        // as deleted.
        if (status == ERROR_SUCCESS) status = key.deleteValue(name);
    }
    bool empty = false;
    if (status == ERROR_SUCCESS) status = key.isEmpty(empty);
    // isEmpty counts subkeys as well as values, so a key that keeps a subkey or a value setup did
    // not write stays and is reported as kept.
    if (status == ERROR_SUCCESS && empty) status = deleteRegistryKey(scope.root, path);
    if (status != ERROR_SUCCESS) {
        return fail(scope, L"remove", path, status);
    }
    printLine(empty ? L"removed " + shown(scope, path)
                    : L"kept " + shown(scope, path) + L": it holds entries that setup did not write");
    return true;
}

bool removeIfEmpty(const RegistryScope& scope, const std::wstring& path) {
    RegistryKey key;
    LSTATUS status = key.open(scope.root, path, KEY_READ);
    if (status == ERROR_FILE_NOT_FOUND) {
        // A missing key is no error and prints nothing, and neither does a key that stays because
        // it holds something.
        return true;
    }
    bool empty = false;
    if (status == ERROR_SUCCESS) status = key.isEmpty(empty);
    if (status == ERROR_SUCCESS && empty) status = deleteRegistryKey(scope.root, path);
    if (status != ERROR_SUCCESS) {
        return fail(scope, L"remove", path, status);
    }
    if (empty) {
        printLine(L"removed " + shown(scope, path) + L" (left empty)");
    }
    return true;
}

bool writeSharedValue(const RegistryScope& scope, const std::wstring& path, const wchar_t* name,
                      const std::wstring& value) {
    std::wstring current;
    LSTATUS status = readValue(scope, path, name, current);
    // An empty current value counts as missing and is overwritten; only a different non-empty
    // value is kept. A read error skips the write and is reported as a failed write.
    if (status == ERROR_SUCCESS && !current.empty() && current != value) {
        printLine(L"kept " + shown(scope, path) + L": " + valueName(name) + L" is \"" + current +
                  L"\", set by another program");
        return true;
    }
    RegistryKey key;
    if (status == ERROR_SUCCESS) status = key.create(scope.root, path);
    if (status == ERROR_SUCCESS) status = key.setString(name, value);
    if (status != ERROR_SUCCESS) {
        return fail(scope, L"write", path, status);
    }
    printLine(L"wrote " + shown(scope, path) + L": " + valueName(name) + L" = " + value);
    return true;
}

bool removeSharedValue(const RegistryScope& scope, const std::wstring& path, const wchar_t* name,
                       const std::wstring& value) {
    std::wstring current;
    LSTATUS status = readValue(scope, path, name, current);
    if (status != ERROR_SUCCESS) return fail(scope, L"read", path, status);
    // Only the value goes; the key stays even when this leaves it empty.
    if (current != value) return true;  // absent, or another program's
    RegistryKey key;
    status = key.open(scope.root, path, KEY_SET_VALUE);
    if (status == ERROR_SUCCESS) status = key.deleteValue(name);
    if (status != ERROR_SUCCESS) {
        return fail(scope, L"remove", path, status);
    }
    printLine(L"removed " + shown(scope, path) + L": " + valueName(name));
    return true;
}

}  // namespace vantrel::setup
