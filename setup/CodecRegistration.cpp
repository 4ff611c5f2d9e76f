/*
 * Writes and removes the registry entries that make the codec DLL a WIC decoder and bind the
 * picture extensions to it. installCodec writes the decoder class with its server, pixel format,
 * byte patterns and category instance, then each extension's file type values and preview handler,
 * and, only in HKEY_LOCAL_MACHINE, the property handler class with its per-extension bindings,
 * kind and property lists. uninstallCodec undoes the same entries in the opposite order, child
 * keys before their parents. Each chain stops at its first failure and reports it through fail;
 * readDecoderEntry and propertyHandlerOf read back what check needs.
 */
#include "CodecRegistration.h"

#include "Console.h"
#include "RegistryEdits.h"
#include "RegistryKey.h"
#include "com/Guids.h"

namespace vantrel::setup {
namespace {

constexpr const wchar_t* kClasses = L"Software\\Classes\\";
// Its CLSID key gets an Instance subkey for the decoder; see categoryKey.
constexpr const wchar_t* kDecoderCategory = L"{7ED96837-96F0-4812-B211-F13C24117ED3}";
constexpr const wchar_t* kPreviewHandlerKey = L"{8895B1C6-B41F-4C1C-A562-0D564250836F}";
// The system's photo preview handler, which draws whatever WIC decodes.
constexpr const wchar_t* kPhotoPreviewHandler = L"{FFE2A43C-56B9-4BF5-9A79-CC6D4285608A}";
constexpr const wchar_t* kPropertyHandlers =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertyHandlers\\";
constexpr const wchar_t* kKindMap = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\KindMap";
constexpr const wchar_t* kDecoderName = L"Vantrel Amiga IFF Decoder";
constexpr const wchar_t* kPropertyHandlerName = L"Vantrel property handler for Amiga pictures";
constexpr const wchar_t* kMimeType = L"image/x-ilbm";
// Each entry must be exactly four characters, as writePattern copies four per type, so "PBM " is
// padded with a space; kPatternCount, 3 here, follows the list.
constexpr const wchar_t* kFormTypes[] = {L"ILBM", L"PBM ", L"ACBM"};
constexpr unsigned kPatternCount = sizeof kFormTypes / sizeof *kFormTypes;
// The lists of properties Explorer shows: the details pane, its preview pane
// line and the tooltip.
constexpr const wchar_t* kPropertyLists[][2] = {
    {L"FullDetails",
     L"prop:System.PropGroup.Image;System.Image.Dimensions;System.Image.HorizontalSize;System.Image.VerticalSize;"
     L"System.Image.BitDepth;System.PropGroup.FileSystem;System.ItemNameDisplay;System.ItemTypeText;"
     L"System.ItemFolderPathDisplay;System.Size;System.DateCreated;System.DateModified;System.FileAttributes"},
    {L"PreviewDetails", L"prop:System.Image.Dimensions;System.Image.BitDepth;System.Size;System.DateModified"},
    {L"InfoTip", L"prop:System.ItemTypeText;System.Image.Dimensions;System.Size;System.DateModified"},
};
// The decoder class's own values, strings then numbers.
constexpr const wchar_t* kDecoderDwordNames[] = {L"SupportAnimation", L"SupportChromakey", L"SupportLossless",
                                                 L"SupportMultiframe"};
// Matched by position with kDecoderDwordNames, so only SupportLossless is 1; writeDecoderClass
// loops over four, so both arrays must keep four entries.
constexpr DWORD kDecoderDwords[] = {0, 0, 1, 0};

bool perMachine(const RegistryScope& scope) { return scope.root == HKEY_LOCAL_MACHINE; }

std::wstring classKey(const wchar_t* clsid) { return std::wstring(kClasses) + L"CLSID\\" + clsid; }
std::wstring decoderKey() { return classKey(decoderClsidString); }
std::wstring categoryKey() { return classKey(kDecoderCategory) + L"\\Instance\\" + decoderClsidString; }
// Patterns are numbered from 0, so the first form type lands in Patterns\0.
std::wstring patternKey(unsigned index) { return decoderKey() + L"\\Patterns\\" + decimal(index); }
std::wstring formatKey() { return decoderKey() + L"\\Formats\\" + pixelFormatBgraString; }
std::wstring extensionKey(const wchar_t* extension) { return kClasses + std::wstring(extension); }
std::wstring previewKey(const wchar_t* extension) {
    return extensionKey(extension) + L"\\ShellEx\\" + kPreviewHandlerKey;
}
// Property lists go under SystemFileAssociations, not under the extension's own key.
std::wstring listsKey(const wchar_t* extension) {
    return kClasses + std::wstring(L"SystemFileAssociations\\") + extension;
}
std::wstring propertyHandlerKey(const wchar_t* extension) { return kPropertyHandlers + std::wstring(extension); }

// Joins with commas and no spaces: extensions A and B give "A,B".
std::wstring extensionList() {
    std::wstring list;
    for (const wchar_t* extension : pictureExtensions()) list += (list.empty() ? L"" : L",") + std::wstring(extension);
    return list;
}

// The decoder's description: every string value of its class key.
struct NamedText {
    const wchar_t* name;
    std::wstring text;
};
// A null name stands for the key's default value; decoderValueNames reuses this list to know which
// values uninstall may remove, so a value added here is removed too.
std::vector<NamedText> decoderStrings() {
    return {{nullptr, kDecoderName},
            {L"FriendlyName", kDecoderName},
            {L"Vendor", vendorString},
            {L"ContainerFormat", iffContainerFormatString},
            {L"Version", L"24.5.11"},
            {L"Author", L"Quennet"},
            {L"Description", L"Amiga IFF pictures: ILBM, PBM and ACBM"},
            {L"MimeTypes", kMimeType},
            {L"FileExtensions", extensionList()}};
}

// Once a step fails, no further value is written and the first error is reported once; an empty
// list only creates the key, and an empty summary drops the colon from the printed line.
bool writeKey(const RegistryScope& scope, const std::wstring& path, const std::vector<NamedText>& strings,
              const std::wstring& summary) {
    RegistryKey key;
    LSTATUS status = key.create(scope.root, path);
    for (const NamedText& value : strings) {
        if (status == ERROR_SUCCESS) status = key.setString(value.name, value.text);
    }
    if (status != ERROR_SUCCESS) return fail(scope, L"write", path, status);
    printLine(L"wrote " + shown(scope, path) + (summary.empty() ? L"" : L": " + summary));
    return true;
}

bool writeDecoderClass(const RegistryScope& scope) {
    RegistryKey key;
    LSTATUS status = key.create(scope.root, decoderKey());
    for (const NamedText& value : decoderStrings()) {
        if (status == ERROR_SUCCESS) status = key.setString(value.name, value.text);
    }
    for (unsigned i = 0; i < 4 && status == ERROR_SUCCESS; ++i) {
        status = key.setDword(kDecoderDwordNames[i], kDecoderDwords[i]);
    }
    if (status != ERROR_SUCCESS) return fail(scope, L"write", decoderKey(), status);
    printLine(L"wrote " + shown(scope, decoderKey()) + L": \"" + kDecoderName + L"\", container format " +
              iffContainerFormatString + L", " + kMimeType);
    return true;
}

// "FORM" at 0 and the form type at 8; the group length between is masked out
// (its pattern bytes zero, as a zero mask wants).
bool writePattern(const RegistryScope& scope, unsigned index) {
    // Byte layout: 0–3 "FORM", 4–7 the group length, 8–11 the form type, so for "ILBM" the pattern
    // is FORM, four zero bytes, ILBM, and the mask lets any length match.
    BYTE pattern[12] = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    const BYTE mask[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 4; ++i) pattern[8 + i] = static_cast<BYTE>(kFormTypes[index][i]);
    RegistryKey key;
    LSTATUS status = key.create(scope.root, patternKey(index));
    if (status == ERROR_SUCCESS) status = key.setDword(L"Position", 0);
    // Length is 12, the size of both pattern and mask.
    if (status == ERROR_SUCCESS) status = key.setDword(L"Length", sizeof pattern);
    if (status == ERROR_SUCCESS) status = key.setBinary(L"Pattern", pattern, sizeof pattern);
    if (status == ERROR_SUCCESS) status = key.setBinary(L"Mask", mask, sizeof mask);
    if (status != ERROR_SUCCESS) return fail(scope, L"write", patternKey(index), status);
    printLine(L"wrote " + shown(scope, patternKey(index)) + L": \"FORM\" at 0, \"" + kFormTypes[index] + L"\" at 8");
    return true;
}

bool writeServer(const RegistryScope& scope, const wchar_t* clsid, const std::wstring& path) {
    // ThreadingModel Both lets COM load the class into either apartment type.
    return writeKey(scope, classKey(clsid) + L"\\InprocServer32", {{nullptr, path}, {L"ThreadingModel", L"Both"}},
                    L"(default) = " + path + L", ThreadingModel = Both");
}

bool writeDecoder(const RegistryScope& scope, const std::wstring& codecPath) {
    // Order: class values, server, format, patterns, then the category instance last, so a failure
    // before it leaves the category without an entry for this class.
    if (!writeDecoderClass(scope) || !writeServer(scope, decoderClsidString, codecPath)) return false;
    // The format key carries no values; its name alone gives the pixel format the summary calls
    // 32-bit BGRA.
    if (!writeKey(scope, formatKey(), {}, L"32-bit BGRA")) return false;
    for (unsigned i = 0; i < kPatternCount; ++i) {
        if (!writePattern(scope, i)) return false;
    }
    return writeKey(scope, categoryKey(), {{L"CLSID", decoderClsidString}, {L"FriendlyName", kDecoderName}},
                    L"in WIC's decoder category");
}

// The property handler's class and each extension's binding, lists and kind.
bool writePropertyHandler(const RegistryScope& scope, const std::wstring& codecPath) {
    if (!writeKey(scope, classKey(propertyHandlerClsidString), {{nullptr, kPropertyHandlerName}}, kPropertyHandlerName) ||
        !writeServer(scope, propertyHandlerClsidString, codecPath)) {
        return false;
    }
    for (const wchar_t* extension : pictureExtensions()) {
        // done chains with &&, so after the first failed write none of the remaining writes for
        // this extension run, and the loop stops.
        bool done = writeSharedValue(scope, propertyHandlerKey(extension), nullptr, propertyHandlerClsidString) &&
                    writeSharedValue(scope, kKindMap, extension, L"picture");
        for (const auto& list : kPropertyLists) {
            done = done && writeSharedValue(scope, listsKey(extension), list[0], list[1]);
        }
        if (!done) return false;
    }
    return true;
}

bool writeFileType(const RegistryScope& scope, const wchar_t* extension) {
    // PerceivedType image and the preview binding mark these extensions as pictures for Explorer,
    // previewed by the system handler that draws whatever WIC decodes.
    return writeSharedValue(scope, extensionKey(extension), L"PerceivedType", L"image") &&
           writeSharedValue(scope, extensionKey(extension), L"Content Type", kMimeType) &&
           writeSharedValue(scope, previewKey(extension), nullptr, kPhotoPreviewHandler);
}

// Mirror of writeFileType, innermost first: the preview value, then the preview key, ShellEx and
// finally the extension key, each after the values inside it.
bool removeFileType(const RegistryScope& scope, const wchar_t* extension) {
    return removeSharedValue(scope, previewKey(extension), nullptr, kPhotoPreviewHandler) &&
           removeIfEmpty(scope, previewKey(extension)) &&
           removeIfEmpty(scope, extensionKey(extension) + L"\\ShellEx") &&
           removeSharedValue(scope, extensionKey(extension), L"PerceivedType", L"image") &&
           removeSharedValue(scope, extensionKey(extension), L"Content Type", kMimeType) &&
           removeIfEmpty(scope, extensionKey(extension));
}

// Undoes writePropertyHandler's per-extension part; the lists key is handled only after its three
// values.
bool removePropertyBindings(const RegistryScope& scope, const wchar_t* extension) {
    bool done = removeSharedValue(scope, propertyHandlerKey(extension), nullptr, propertyHandlerClsidString) &&
                removeIfEmpty(scope, propertyHandlerKey(extension)) &&
                removeSharedValue(scope, kKindMap, extension, L"picture");
    for (const auto& list : kPropertyLists) {
        done = done && removeSharedValue(scope, listsKey(extension), list[0], list[1]);
    }
    return done && removeIfEmpty(scope, listsKey(extension));
}

std::vector<const wchar_t*> decoderValueNames() {
    std::vector<const wchar_t*> names;
    for (const NamedText& value : decoderStrings()) names.push_back(value.name);
    for (const wchar_t* name : kDecoderDwordNames) names.push_back(name);
    return names;
}

// Deepest keys first: category instance, each pattern, then Patterns, the format key, Formats, the
// server key and last the class key with every value decoderStrings and the DWORDs wrote.
bool removeDecoder(const RegistryScope& scope) {
    bool done = removeOwnKey(scope, categoryKey(), {L"CLSID", L"FriendlyName"});
    for (unsigned i = 0; i < kPatternCount && done; ++i) {
        done = removeOwnKey(scope, patternKey(i), {L"Position", L"Length", L"Pattern", L"Mask"});
    }
    return done && removeIfEmpty(scope, decoderKey() + L"\\Patterns") && removeOwnKey(scope, formatKey(), {}) &&
           removeIfEmpty(scope, decoderKey() + L"\\Formats") &&
           removeOwnKey(scope, decoderKey() + L"\\InprocServer32", {nullptr, L"ThreadingModel"}) &&
           removeOwnKey(scope, decoderKey(), decoderValueNames());
}

bool removePropertyHandlerClass(const RegistryScope& scope) {
    const std::wstring key = classKey(propertyHandlerClsidString);
    return removeOwnKey(scope, key + L"\\InprocServer32", {nullptr, L"ThreadingModel"}) &&
           removeOwnKey(scope, key, {nullptr});
}

}  // namespace

// The decoder is written before any extension is bound to it; a per-user install ends after the
// file types, with a printed note in place of the property handler.
bool installCodec(const RegistryScope& scope, const std::wstring& codecPath) {
    if (!writeDecoder(scope, codecPath)) return false;
    for (const wchar_t* extension : pictureExtensions()) {
        if (!writeFileType(scope, extension)) return false;
    }
    if (perMachine(scope)) return writePropertyHandler(scope, codecPath);
    printLine(L"skipped the property handler (Explorer's Dimensions and Bit depth columns) and the kind "
              L"\"picture\": Windows reads them only from HKEY_LOCAL_MACHINE; 'vantrel-setup install' as "
              L"administrator registers them for every user");
    return true;
}

// Runs install's steps backwards: extension entries, then the property handler class, the decoder
// last; in a per-user scope the property handler parts are skipped, as install skips them.
bool uninstallCodec(const RegistryScope& scope) {
    for (const wchar_t* extension : pictureExtensions()) {
        if (!removeFileType(scope, extension)) return false;
        if (perMachine(scope) && !removePropertyBindings(scope, extension)) return false;
    }
    if (perMachine(scope) && !removePropertyHandlerClass(scope)) return false;
    return removeDecoder(scope);
}

ClassEntry readDecoderEntry(const RegistryScope& scope) {
    ClassEntry entry;
    RegistryKey key;
    // present means only that the class key opens; dllPath is left as readDefault gives it, and an
    // empty one makes checkDll report that the class names no DLL.
    if (key.open(scope.root, decoderKey(), KEY_QUERY_VALUE) != ERROR_SUCCESS) return entry;
    entry.present = true;
    readDefault(scope, decoderKey() + L"\\InprocServer32", entry.dllPath);
    return entry;
}

// Reads only HKEY_LOCAL_MACHINE, the one scope install writes this binding to; current starts
// empty, which checkPropertyHandler treats as not bound.
std::wstring propertyHandlerOf(const wchar_t* extension) {
    std::wstring current;
    readDefault(machineScope(), propertyHandlerKey(extension), current);
    return current;
}

}  // namespace vantrel::setup
