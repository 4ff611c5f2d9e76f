// The edits setup makes in one hive, each printing one line that names the
// key: reading a default value, removing what setup wrote and the keys left
// empty by that, and values that setup shares with other programs' keys.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "RegistryScope.h"

namespace vantrel::setup {

// The hive's name and the path, as messages show a key.
std::wstring shown(const RegistryScope& scope, const std::wstring& path);

// Prints that the action on the key failed and why (and, for a refused
// machine-wide write, how to install for the current user); returns false.
bool fail(const RegistryScope& scope, const wchar_t* action, const std::wstring& path, LSTATUS status);

// The default value of an existing key; empty when the key or value is missing.
LSTATUS readDefault(const RegistryScope& scope, const std::wstring& path, std::wstring& value);

// Deletes the named values (null: the default value) from a key this program
// owns, then the key itself if nothing else is left in it.
bool removeOwnKey(const RegistryScope& scope, const std::wstring& path, const std::vector<const wchar_t*>& values);

// Deletes a key that holds nothing at all; a missing or non-empty key stays.
bool removeIfEmpty(const RegistryScope& scope, const std::wstring& path);

// A value in a key that others may use too (name null: the default value).
// Written where it is missing or already this value; another value is kept
// and said so.
bool writeSharedValue(const RegistryScope& scope, const std::wstring& path, const wchar_t* name,
                      const std::wstring& value);

// Deleted only where it still holds this value.
bool removeSharedValue(const RegistryScope& scope, const std::wstring& path, const wchar_t* name,
                       const std::wstring& value);

}  // namespace vantrel::setup
