/*
 * Helpers shared by the setup tests: key paths relative to a hive, so one string serves
 * HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; runProgram, which sends a child's standard output and
 * error to temporary files and reads them back after it exits; StageFolder, a temporary folder the
 * programs under test are put in; and registry reads, writes and deletes that all use the 64-bit
 * view. clearHandlerKeys uses the path builders to empty a hive before and after each test.
 */
#include "SetupHarness.h"

#include "com/Guids.h"

#include <gtest/gtest.h>

#include <shellapi.h>

namespace vantrel::test {
namespace {

// Every open, create and delete here adds this view, while the RegGetValueW readers pass
// RRF_SUBKEY_WOW6464KEY, so reads and writes meet in the same view.
constexpr REGSAM kView = KEY_WOW64_64KEY;

// The handle is inheritable, so CreateProcessW with bInheritHandles TRUE hands it to the child as
// its standard output or error.
HANDLE inheritableFile(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, disposition,
                       FILE_ATTRIBUTE_TEMPORARY, nullptr);
}

// The open allows no sharing, so it succeeds only once every writing handle is closed; if it
// fails, the loop never runs and the result is empty.
std::string readAndDelete(const std::wstring& path) {
    std::string text;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    char buffer[4096];
    DWORD got = 0;
    while (file != INVALID_HANDLE_VALUE && ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        text.append(buffer, got);
    }
    CloseHandle(file);
    DeleteFileW(path.c_str());
    return text;
}

// Gives names like vantrel-out-1234-7-99887766 in the temporary folder: the process number
// separates test processes, and the counter separates names taken within one clock tick, such as
// the output and error files of one run.
std::wstring temporaryName(const wchar_t* prefix) {
    wchar_t folder[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, folder);
    // Process numbers come round again, and a folder an earlier test could not
    // remove may still be there: the time makes the name a new one.
    static unsigned counter = 0;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return std::wstring(folder) + prefix + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter) +
           L"-" + std::to_wstring(now.QuadPart);
}

}  // namespace

// Each path below is relative to a hive root and has no leading backslash, so it opens under
// either hive.
std::wstring classKeyPath() { return std::wstring(L"Software\\Classes\\CLSID\\") + handlerClsidString; }
std::wstring extensionKeyPath(const std::wstring& extension) { return L"Software\\Classes\\" + extension; }
std::wstring uninstallKeyPath() { return L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantrel"; }
std::wstring decoderKeyPath() { return std::wstring(L"Software\\Classes\\CLSID\\") + decoderClsidString; }
std::wstring decoderCategoryKeyPath() {
    return std::wstring(L"Software\\Classes\\CLSID\\{7ED96837-96F0-4812-B211-F13C24117ED3}\\Instance\\") +
           decoderClsidString;
}
std::wstring propertyHandlerClassKeyPath() {
    return std::wstring(L"Software\\Classes\\CLSID\\") + propertyHandlerClsidString;
}
std::wstring propertyHandlerKeyPath(const std::wstring& extension) {
    return L"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertyHandlers\\" + extension;
}
std::wstring propertyListsKeyPath(const std::wstring& extension) {
    return L"Software\\Classes\\SystemFileAssociations\\" + extension;
}
std::wstring previewKeyPath(const std::wstring& extension) {
    return extensionKeyPath(extension) + L"\\ShellEx\\{8895B1C6-B41F-4C1C-A562-0D564250836F}";
}

std::wstring thumbnailKeyPath(const std::wstring& extension) {
    return extensionKeyPath(extension) + L"\\ShellEx\\" + kThumbnailProviderIid;
}

// If the program cannot start, the failure is recorded, exitCode stays 0xFFFFFFFF, and output and
// errors come back empty.
ProcessResult runProgram(const std::wstring& program, const std::wstring& arguments) {
    const std::wstring outPath = temporaryName(L"vantrel-out-");
    const std::wstring errPath = temporaryName(L"vantrel-err-");
    HANDLE out = inheritableFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = inheritableFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    // The program is quoted so a path with spaces stays one argument; CreateProcessW may write
    // into its command line, hence the mutable data() buffer.
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    ProcessResult result;
    result.exitCode = 0xFFFFFFFF;
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &result.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        ADD_FAILURE() << "cannot start the program, error " << GetLastError();
    }
    // These are closed before reading, because readAndDelete's unshared open fails while a
    // writable handle to the file is still open.
    CloseHandle(out);
    CloseHandle(err);
    result.output = readAndDelete(outPath);
    result.errors = readAndDelete(errPath);
    return result;
}

StageFolder::StageFolder() : path_(temporaryName(L"vantrel-stage-")) {
    EXPECT_TRUE(CreateDirectoryW(path_.c_str(), nullptr)) << "cannot create the stage folder";
}

// Deletes the folder with everything in it, showing no dialogs.
StageFolder::~StageFolder() {
    // Double null-terminated, as SHFileOperation wants its list of paths.
    std::wstring from = path_ + L'\0';
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NO_UI;
    SHFileOperationW(&operation);
}

void StageFolder::copyIn(const std::wstring& source, const std::wstring& name) const {
    ASSERT_TRUE(CopyFileW(windowsPath(source).c_str(), file(name).c_str(), FALSE))
        << "cannot copy " << std::string(source.begin(), source.end()) << ", error " << GetLastError();
}

// CREATE_ALWAYS drops earlier content, so a shorter byte list leaves no old tail, and an empty
// list gives an empty file.
void StageFolder::write(const std::wstring& name, const std::vector<std::uint8_t>& bytes) const {
    HANDLE handle = CreateFileW(file(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(handle);
    ASSERT_EQ(written, bytes.size());
}

std::wstring windowsPath(const std::wstring& path) {
    std::wstring result = path;
    for (wchar_t& c : result) {
        if (c == L'/') c = L'\\';
    }
    return result;
}

bool keyExists(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | kView, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// A missing key, a value of another type, or one over 1024 wide characters gives nullopt; a null
// name reads the key's default value.
std::optional<std::wstring> readString(HKEY root, const std::wstring& path, const wchar_t* name) {
    wchar_t buffer[1024];
    DWORD bytes = sizeof buffer;
    const DWORD flags = RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY;
    if (RegGetValueW(root, path.c_str(), name, flags, nullptr, buffer, &bytes) != ERROR_SUCCESS) return std::nullopt;
    return std::wstring(buffer);
}

std::optional<DWORD> readDword(HKEY root, const std::wstring& path, const wchar_t* name) {
    DWORD value = 0;
    DWORD bytes = sizeof value;
    const DWORD flags = RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY;
    if (RegGetValueW(root, path.c_str(), name, flags, nullptr, &value, &bytes) != ERROR_SUCCESS) return std::nullopt;
    return value;
}

// The size counts the terminating null: "abc" takes (3 + 1) * 2 = 8 bytes, and missing parent keys
// are created along the way.
void writeString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE | kView, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
    RegCloseKey(key);
}

// RegDeleteTreeW with a null subkey empties the opened key, then RegDeleteKeyExW removes the key
// itself; a key that cannot be opened is skipped without failing.
void deleteTree(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS | kView, &key) != ERROR_SUCCESS) return;
    RegDeleteTreeW(key, nullptr);
    RegCloseKey(key);
    RegDeleteKeyExW(root, path.c_str(), kView, 0);
}

// Removes only the named value; the key and any other values in it stay.
void deleteValue(HKEY root, const std::wstring& path, const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE | kView, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, name);
    RegCloseKey(key);
}

// Deleting an extension key removes its ShellEx thumbnail and preview keys with it; missing keys
// are skipped, so a clean hive is fine.
void clearHandlerKeys(HKEY root) {
    for (const std::wstring& extension : kPictureExtensions) {
        deleteTree(root, extensionKeyPath(extension));
        deleteTree(root, propertyListsKeyPath(extension));
        deleteTree(root, propertyHandlerKeyPath(extension));
        deleteValue(root, kKindMapPath, extension.c_str());
    }
    deleteTree(root, decoderKeyPath());
    deleteTree(root, decoderCategoryKeyPath());
    deleteTree(root, propertyHandlerClassKeyPath());
    deleteTree(root, classKeyPath());
    deleteTree(root, uninstallKeyPath());
}

bool runningOnWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace vantrel::test
