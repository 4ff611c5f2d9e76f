// VantrelCodec.dll's version block, what Explorer shows in the file's
// properties. VANTREL_VERSION_DLL names another build's codec (the ARM64 one,
// read here as data), else the build's own is read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>

namespace {

// Reads a codec DLL's version resource and checks its fixed part and string table against the
// expected name and version. codecPath picks the file. The test loads the whole block, and
// versionString looks names up inside it, so the block must outlive every pointer it hands back.
std::wstring codecPath() {
    const wchar_t* other = _wgetenv(L"VANTREL_VERSION_DLL");
    return other != nullptr ? other : VANTREL_CODEC_PATH;
}

std::wstring versionString(const std::vector<BYTE>& block, const wchar_t* name) {
    void* found = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    // Only the one string table named in the key is searched; a table with another language or
    // code page answers "(missing)", so the comparisons below still fail with a readable value.
    if (!VerQueryValueW(block.data(), key.c_str(), &found, &length)) return L"(missing)";
    return static_cast<const wchar_t*>(found);
}

TEST(CodecVersionBlock, NamesTheCodec) {
    const std::wstring path = codecPath();
    DWORD ignored = 0;
    std::vector<BYTE> block(GetFileVersionInfoSizeW(path.c_str(), &ignored));
    ASSERT_FALSE(block.empty());
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, (24u << 16) | 5u);
    EXPECT_EQ(fixed->dwFileVersionLS, 11u << 16);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(versionString(block, L"FileDescription"), L"WIC decoder and property handler for Amiga Bitmaps");
    EXPECT_EQ(versionString(block, L"InternalName"), L"VantrelCodec.dll");
    EXPECT_EQ(versionString(block, L"OriginalFilename"), L"VantrelCodec.dll");
    EXPECT_EQ(versionString(block, L"ProductName"), L"Vantrel");
    EXPECT_EQ(versionString(block, L"ProductVersion"), L"24.5.11");
    EXPECT_EQ(versionString(block, L"CompanyName"), L"Quennet");
}

}  // namespace
