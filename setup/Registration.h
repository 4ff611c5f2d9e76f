// The registry entries that make the Shell use Vantrel.dll for thumbnails of
// Amiga IFF pictures, written into and removed from one Classes hive.
#pragma once

#include <windows.h>

#include <string>

#include "RegistryScope.h"

namespace vantrel::setup {

// Writes the class (display name, in-process server path, apartment
// threading) and each picture extension's thumbnail entry. The class runs
// isolated (Explorer hands it pictures as streams in a process of their own):
// DisableProcessIsolation is removed where an earlier install left it, or,
// with inProcess, written as 1. An extension whose thumbnail entry names
// another handler is left alone. Prints one line per key; on failure prints
// which key and why, returns false.
bool installHandler(const RegistryScope& scope, const std::wstring& dllPath, bool inProcess);

// Removes what installHandler writes, and the extension and "ShellEx" keys
// left empty by that; keys that name another handler or hold other entries stay.
bool uninstallHandler(const RegistryScope& scope);

// True when the class key or any picture extension's entry naming this
// handler is present in the scope.
bool isHandlerRegistered(const RegistryScope& scope);

// What the scope's class key says, as far as it is there.
struct ClassEntry {
    bool present = false;
    std::wstring dllPath;    // the in-process server's path, or empty
    bool inProcess = false;  // DisableProcessIsolation is set (non-zero)
};
ClassEntry readClassEntry(const RegistryScope& scope);

// The picture extensions the handler is registered for.
struct ExtensionList {
    const wchar_t* const* first;
    const wchar_t* const* last;
    const wchar_t* const* begin() const { return first; }
    const wchar_t* const* end() const { return last; }
};
ExtensionList pictureExtensions();

// The class an extension's thumbnail entry names in the scope; empty when
// there is none.
std::wstring thumbnailHandlerOf(const RegistryScope& scope, const wchar_t* extension);
bool isHandlerClsid(const std::wstring& value);

// Where an extension's thumbnail entry lives, for messages.
std::wstring thumbnailKeyPath(const wchar_t* extension);

// Tells the Shell that file associations changed, so new entries take effect.
void notifyShell();

}  // namespace vantrel::setup
