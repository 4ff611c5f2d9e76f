// The registry entries that make Amiga IFF pictures pictures for the rest of
// Windows through VantrelCodec.dll: its WIC decoder in WIC's decoder
// category, and for each picture extension the perceived type, content type,
// the system's photo preview handler, and (per machine only) Vantrel's
// property handler, Explorer's property lists and the kind "picture".
#pragma once

#include <string>

#include "Registration.h"

namespace vantrel::setup {

// Windows reads property handlers and kinds only from HKEY_LOCAL_MACHINE, so
// a per-user install registers the decoder and the file types alone, and says
// so. Prints one line per key; on failure says which key and why.
bool installCodec(const RegistryScope& scope, const std::wstring& codecPath);

// Removes what installCodec writes and the keys left empty by that; values
// and keys that name others stay.
bool uninstallCodec(const RegistryScope& scope);

// The decoder's in-process server as the scope names it; present false when
// the decoder's class key is missing there.
ClassEntry readDecoderEntry(const RegistryScope& scope);

// The property handler bound to an extension (per machine); empty when none.
std::wstring propertyHandlerOf(const wchar_t* extension);

}  // namespace vantrel::setup
