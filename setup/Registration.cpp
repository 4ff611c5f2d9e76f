/*
 * Writes and removes, in one hive's Software\Classes, the class key that binds the handler's class
 * id to Vantrel.dll and each picture extension's ShellEx thumbnail entry that names that class.
 * Installing writes the class key, then its InprocServer32 subkey, then the extension entries.
 * Uninstalling goes the other way, so each key is empty by the time its parent is checked. Entries
 * that name another handler are reported and left as they are. The read-only helpers report what a
 * hive holds for the check command.
 */
#include "Registration.h"

#include "Console.h"
#include "RegistryEdits.h"
#include "RegistryKey.h"
#include "com/Guids.h"

#include <shlobj.h>


namespace vantrel::setup {
namespace {

constexpr const wchar_t* kHandlerClsid = handlerClsidString;
constexpr const wchar_t* kThumbnailProviderIid = L"{E357FCCD-A995-4576-B01F-234630154E96}";
constexpr const wchar_t* kDisplayName = L"Vantrel thumbnail handler for Amiga pictures";
constexpr const wchar_t* kClasses = L"Software\\Classes\\";
// ".pbm" is left out on purpose: it belongs to Netpbm's portable bitmaps.
// A constant table: the ARM64 build runs no static constructors.
constexpr const wchar_t* kExtensions[] = {L".iff", L".ilbm", L".lbm",  L".ham", L".ham6",
                                          L".ham8", L".sham", L".ehb", L".acbm"};
constexpr const wchar_t* kIsolationValue = L"DisableProcessIsolation";

// The class key sits at Software\Classes\CLSID\<class id>, its server at that key's InprocServer32
// subkey, and each extension's entry at
// Software\Classes\<extension>\ShellEx\<kThumbnailProviderIid>.
std::wstring classKeyPath() { return std::wstring(kClasses) + L"CLSID\\" + kHandlerClsid; }
std::wstring serverKeyPath() { return classKeyPath() + L"\\InprocServer32"; }
std::wstring shellExKeyPath(const wchar_t* extension) { return kClasses + std::wstring(extension) + L"\\ShellEx"; }

// Isolated, the value goes (an earlier install may have written it); in
// process, it is written as 1, which Explorer reads only when it starts.
LSTATUS writeIsolation(const RegistryKey& key, bool inProcess) {
    return inProcess ? key.setDword(kIsolationValue, 1) : key.deleteValue(kIsolationValue);
}

bool writeClassKey(const RegistryScope& scope, bool inProcess) {
    RegistryKey key;
    LSTATUS status = key.create(scope.root, classKeyPath());
    // Each step runs only while the earlier ones succeeded, so the status passed to fail is the
    // first error.
    if (status == ERROR_SUCCESS) status = key.setString(nullptr, kDisplayName);
    if (status == ERROR_SUCCESS) status = writeIsolation(key, inProcess);
    if (status != ERROR_SUCCESS) {
        return fail(scope, L"write", classKeyPath(), status);
    }
    printLine(L"wrote " + shown(scope, classKeyPath()) + L": (default) = \"" + kDisplayName + L"\", " +
              (inProcess ? L"DisableProcessIsolation = 1 (in process: restart Explorer to take effect)"
                         : L"no DisableProcessIsolation (isolated: Explorer reads pictures as streams)"));
    return true;
}

bool writeServerKey(const RegistryScope& scope, const std::wstring& dllPath) {
    RegistryKey key;
    LSTATUS status = key.create(scope.root, serverKeyPath());
    if (status == ERROR_SUCCESS) status = key.setString(nullptr, dllPath);
    if (status == ERROR_SUCCESS) status = key.setString(L"ThreadingModel", L"Apartment");
    if (status != ERROR_SUCCESS) {
        return fail(scope, L"write", serverKeyPath(), status);
    }
    printLine(L"wrote " + shown(scope, serverKeyPath()) + L": (default) = " + dllPath +
              L", ThreadingModel = Apartment");
    return true;
}

bool writeThumbnailKey(const RegistryScope& scope, const wchar_t* extension) {
    const std::wstring path = thumbnailKeyPath(extension);
    std::wstring current;
    LSTATUS status = readDefault(scope, path, current);
    // A missing key, a missing value or an empty value counts as free, and a value naming this
    // class in any letter case is written again. When reading fails any other way, status keeps
    // that error, the write below is skipped, and it is reported as a failed write.
    if (status == ERROR_SUCCESS && !current.empty() && !isHandlerClsid(current)) {
        printLine(L"kept " + shown(scope, path) + L": it names another thumbnail handler, " + current +
                  L"; remove that one first to use this one for " + extension);
        // Returns true because a kept entry is not a failure, so install goes on with the next
        // extension.
        return true;
    }
    RegistryKey key;
    if (status == ERROR_SUCCESS) status = key.create(scope.root, path);
    if (status == ERROR_SUCCESS) status = key.setString(nullptr, kHandlerClsid);
    if (status != ERROR_SUCCESS) {
        return fail(scope, L"write", path, status);
    }
    printLine(L"wrote " + shown(scope, path) + L": (default) = " + kHandlerClsid);
    return true;
}

bool removeThumbnailKey(const RegistryScope& scope, const wchar_t* extension) {
    const std::wstring path = thumbnailKeyPath(extension);
    RegistryKey key;
    LSTATUS status = key.open(scope.root, path, KEY_QUERY_VALUE);
    if (status == ERROR_FILE_NOT_FOUND) {
        printLine(L"absent " + shown(scope, path));
        return true;
    }
    std::wstring current;
    if (status == ERROR_SUCCESS) status = readDefault(scope, path, current);
    // Only an entry naming this class is deleted; an empty default value also counts as another
    // handler's and is kept.
    if (status == ERROR_SUCCESS && !isHandlerClsid(current)) {
        printLine(L"kept " + shown(scope, path) + L": it names another thumbnail handler" +
                  (current.empty() ? std::wstring() : L", " + current));
        return true;
    }
    if (status == ERROR_SUCCESS) status = deleteRegistryKey(scope.root, path);
    if (status != ERROR_SUCCESS) {
        return fail(scope, L"remove", path, status);
    }
    printLine(L"removed " + shown(scope, path));
    // ShellEx is pruned before the extension key because it is that key's subkey, so the extension
    // key cannot be empty while ShellEx remains. Each stays if it still holds anything else.
    return removeIfEmpty(scope, shellExKeyPath(extension)) && removeIfEmpty(scope, kClasses + std::wstring(extension));
}

}  // namespace


bool installHandler(const RegistryScope& scope, const std::wstring& dllPath, bool inProcess) {
    // Stops at the first key that fails; the extension entries are written only once the class key
    // and its server path are in place.
    if (!writeClassKey(scope, inProcess) || !writeServerKey(scope, dllPath)) {
        return false;
    }
    for (const wchar_t* extension : kExtensions) {
        if (!writeThumbnailKey(scope, extension)) {
            printError(L"vantrel-setup: the entries written above stay in place; 'vantrel-setup uninstall" +
                       std::wstring(scope.root == HKEY_CURRENT_USER ? L" --user" : L"") + L"' removes them.");
            return false;
        }
    }
    return true;
}

bool uninstallHandler(const RegistryScope& scope) {
    for (const wchar_t* extension : kExtensions) {
        if (!removeThumbnailKey(scope, extension)) {
            return false;
        }
    }
    // The server key goes before the class key because it is the class key's subkey. The class key
    // is deleted only when nothing is left in it once its default and isolation values are gone.
    return removeOwnKey(scope, serverKeyPath(), {nullptr, L"ThreadingModel"}) &&
           removeOwnKey(scope, classKeyPath(), {nullptr, kIsolationValue});
}

std::wstring thumbnailKeyPath(const wchar_t* extension) {
    return shellExKeyPath(extension) + L"\\" + kThumbnailProviderIid;
}

bool isHandlerClsid(const std::wstring& value) {
    // Compares ordinally and ignores case, so upper- and lower-case spellings of the class id
    // match; both strings are null-terminated, as the -1 lengths say.
    return CompareStringOrdinal(value.c_str(), -1, kHandlerClsid, -1, TRUE) == CSTR_EQUAL;
}

// The range spans the whole constant table, nine entries, counted with sizeof.
ExtensionList pictureExtensions() { return {kExtensions, kExtensions + sizeof kExtensions / sizeof *kExtensions}; }

std::wstring thumbnailHandlerOf(const RegistryScope& scope, const wchar_t* extension) {
    std::wstring current;
    // The status is ignored: readDefault clears the value first, so a failed read also returns
    // empty.
    readDefault(scope, thumbnailKeyPath(extension), current);
    return current;
}

ClassEntry readClassEntry(const RegistryScope& scope) {
    ClassEntry entry;
    RegistryKey key;
    if (key.open(scope.root, classKeyPath(), KEY_QUERY_VALUE) != ERROR_SUCCESS) return entry;
    entry.present = true;
    DWORD isolation = 0;
    // inProcess is true only when the value exists as a non-zero DWORD; a missing value, or one of
    // another type, reads as isolated.
    entry.inProcess = key.readDword(kIsolationValue, isolation) == ERROR_SUCCESS && isolation != 0;
    // dllPath stays empty when the server key or its default value is missing.
    readDefault(scope, serverKeyPath(), entry.dllPath);
    return entry;
}

bool isHandlerRegistered(const RegistryScope& scope) {
    RegistryKey key;
    // Any result other than "not found", an access denial included, counts as registered, so a key
    // that cannot be read is not taken for an absent one.
    if (key.open(scope.root, classKeyPath(), KEY_QUERY_VALUE) != ERROR_FILE_NOT_FOUND) return true;
    for (const wchar_t* extension : kExtensions) {
        std::wstring current;
        // A failed read also counts as registered; an entry that is missing, empty or names
        // another handler does not.
        if (readDefault(scope, thumbnailKeyPath(extension), current) != ERROR_SUCCESS || isHandlerClsid(current)) {
            return true;
        }
    }
    return false;
}

void notifyShell() {
    // SHCNE_ASSOCCHANGED takes no items, so both item pointers are null.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    printLine(L"notified the Shell that file associations changed");
}

}  // namespace vantrel::setup
