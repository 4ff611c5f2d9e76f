// Where setup registers: every user's hive or the current user's.
#pragma once

#include <windows.h>

namespace vantrel::setup {

struct RegistryScope {
    HKEY root;
    const wchar_t* rootName;  // as shown in messages, e.g. "HKEY_CURRENT_USER"
};

inline RegistryScope machineScope() { return {HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE"}; }
inline RegistryScope userScope() { return {HKEY_CURRENT_USER, L"HKEY_CURRENT_USER"}; }

}  // namespace vantrel::setup
