// vantrel-setup.exe run as a user would run it, its registry entries read back.
#include "SetupHarness.h"

#include "com/Guids.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <sstream>

namespace vantrel::test {
namespace {

// A class ID that is not the handler's, written where another program would put its own, to check
// that setup leaves such entries alone.
constexpr const wchar_t* kForeignHandler = L"{0B2C8D8E-1C4B-4F7A-9E3D-5A6B7C8D9E0F}";

// Counts lines that begin with start; rfind at position 0 tests only the prefix, so a line that
// mentions the text further along is not counted.
std::size_t countLines(const std::string& text, const std::string& start) {
    std::istringstream lines(text);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(start, 0) == 0) ++count;
    }
    return count;
}

// The start of a PE file: a DOS header pointing at the PE signature and the
// file header with the given machine and characteristics (setup reads no more).
std::vector<std::uint8_t> peHeaders(WORD machine, WORD characteristics = IMAGE_FILE_DLL | IMAGE_FILE_EXECUTABLE_IMAGE) {
    // Lays out a 0x40-byte DOS header, then 24 bytes of PE signature and file header, then 240
    // zero bytes; e_lfanew at 0x3C points at 0x40, and the machine sits at 0x44 with the
    // characteristics at 0x40 + 22.
    std::vector<std::uint8_t> bytes(0x40 + 24 + 240, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = 0x40;
    bytes[0x40] = 'P';
    bytes[0x41] = 'E';
    // Little-endian, low byte first: IMAGE_FILE_MACHINE_AMD64 is 0x8664, so 0x44 gets 0x64 and
    // 0x45 gets 0x86.
    bytes[0x44] = static_cast<std::uint8_t>(machine);
    bytes[0x45] = static_cast<std::uint8_t>(machine >> 8);
    bytes[0x40 + 22] = static_cast<std::uint8_t>(characteristics);
    bytes[0x40 + 23] = static_cast<std::uint8_t>(characteristics >> 8);
    return bytes;
}

// Joins the two 32-bit halves; if the attributes cannot be read, the failure is recorded and the
// zeroed data gives 0.
std::uint64_t fileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Copies each wide character into one char, so only ASCII text comes through unchanged; it is used
// for messages and for matching paths in setup's output.
std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// A binary value as hex digits; empty when it is missing.
std::string readBinary(HKEY root, const std::wstring& path, const wchar_t* name) {
    // 64 bytes is the largest value read; a longer value, like a missing or non-binary one, makes
    // RegGetValueW fail and gives the empty string.
    BYTE bytes[64];
    DWORD size = sizeof bytes;
    if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_BINARY | RRF_SUBKEY_WOW6464KEY, nullptr, bytes, &size) !=
        ERROR_SUCCESS) {
        return "";
    }
    std::string text;
    for (DWORD i = 0; i < size; ++i) {
        // The high nibble comes first, in upper case: bytes 0xFF 0x00 0x12 read "FF0012".
        text += "0123456789ABCDEF"[bytes[i] >> 4];
        text += "0123456789ABCDEF"[bytes[i] & 15];
    }
    return text;
}

// Each test starts and ends with this handler's keys gone from HKEY_CURRENT_USER, and with setup
// staged beside two DLLs that are only x64 PE headers.
class SetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearHandlerKeys(HKEY_CURRENT_USER);
        stage_.copyIn(VANTREL_SETUP_EXE, L"vantrel-setup.exe");
        // The tests run as x64 programs, so setup sees an x64 system.
        stage_.write(L"Vantrel.dll", peHeaders(IMAGE_FILE_MACHINE_AMD64));
        stage_.write(L"VantrelCodec.dll", peHeaders(IMAGE_FILE_MACHINE_AMD64));
    }
    // HKEY_LOCAL_MACHINE is not cleared here; the machine test removes its own keys.
    void TearDown() override { clearHandlerKeys(HKEY_CURRENT_USER); }

    // Runs the staged copy, so setup finds the DLLs beside it and registers stage paths, as the
    // expectations below assume.
    ProcessResult setup(const std::wstring& arguments) const {
        return runProgram(stage_.file(L"vantrel-setup.exe"), arguments);
    }

    // Every key and value that install writes, in the given hive.
    void expectRegistered(HKEY root) const {
        EXPECT_EQ(readString(root, classKeyPath(), nullptr).value_or(L""),
                  L"Vantrel thumbnail handler for Amiga pictures");
        // A missing DisableProcessIsolation value is what leaves the handler isolated; an
        // in-process install sets it to 1.
        EXPECT_EQ(readDword(root, classKeyPath(), L"DisableProcessIsolation"), std::nullopt) << "runs isolated";
        const std::wstring server = classKeyPath() + L"\\InprocServer32";
        // The server's default value must equal the full staged path exactly as StageFolder::file
        // builds it.
        EXPECT_EQ(readString(root, server, nullptr).value_or(L""), stage_.file(L"Vantrel.dll"));
        EXPECT_EQ(readString(root, server, L"ThreadingModel").value_or(L""), L"Apartment");
        expectCodecRegistered(root);
        expectUninstallEntry(root);
    }

    // The decoder in WIC's category, each extension a picture that the photo
    // preview handler shows; per machine also the property handler and lists.
    void expectCodecRegistered(HKEY root) const {
        const std::wstring decoder = decoderKeyPath();
        EXPECT_EQ(readString(root, decoder, L"FriendlyName").value_or(L""), L"Vantrel Amiga IFF Decoder");
        EXPECT_EQ(readString(root, decoder, L"ContainerFormat").value_or(L""), iffContainerFormatString);
        EXPECT_EQ(readString(root, decoder, L"Vendor").value_or(L""), vendorString);
        EXPECT_EQ(readString(root, decoder, L"MimeTypes").value_or(L""), L"image/x-ilbm");
        EXPECT_EQ(readString(root, decoder, L"FileExtensions").value_or(L""),
                  L".iff,.ilbm,.lbm,.ham,.ham6,.ham8,.sham,.ehb,.acbm");
        EXPECT_EQ(readString(root, decoder + L"\\InprocServer32", nullptr).value_or(L""),
                  stage_.file(L"VantrelCodec.dll"));
        EXPECT_EQ(readString(root, decoder + L"\\InprocServer32", L"ThreadingModel").value_or(L""), L"Both");
        EXPECT_TRUE(keyExists(root, decoder + L"\\Formats\\" + pixelFormatBgraString));
        EXPECT_EQ(readString(root, decoderCategoryKeyPath(), L"CLSID").value_or(L""), decoderClsidString);
        // There are three patterns, each matched over 12 bytes from the start of the file with the
        // same mask; only pattern 1's bytes are checked below.
        for (const wchar_t* index : {L"0", L"1", L"2"}) {
            const std::wstring pattern = decoder + L"\\Patterns\\" + index;
            EXPECT_EQ(readDword(root, pattern, L"Position"), std::optional<DWORD>(0));
            EXPECT_EQ(readDword(root, pattern, L"Length"), std::optional<DWORD>(12));
            EXPECT_EQ(readBinary(root, pattern, L"Mask"), "FFFFFFFF00000000FFFFFFFF");
        }
        EXPECT_EQ(readBinary(root, decoder + L"\\Patterns\\1", L"Pattern"), "464F524D0000000050424D20");  // PBM
        // The property handler, its binding, the property lists and the KindMap value are written
        // only per machine, so under HKEY_CURRENT_USER each must be absent: has_value() false and
        // an empty KindMap value.
        const bool perMachine = root == HKEY_LOCAL_MACHINE;
        for (const std::wstring& extension : kPictureExtensions) {
            SCOPED_TRACE(narrow(extension));
            EXPECT_EQ(readString(root, extensionKeyPath(extension), L"PerceivedType").value_or(L""), L"image");
            EXPECT_EQ(readString(root, extensionKeyPath(extension), L"Content Type").value_or(L""), L"image/x-ilbm");
            EXPECT_EQ(readString(root, previewKeyPath(extension), nullptr).value_or(L""),
                      L"{FFE2A43C-56B9-4BF5-9A79-CC6D4285608A}");
            EXPECT_EQ(readString(root, propertyHandlerKeyPath(extension), nullptr).has_value(), perMachine);
            EXPECT_EQ(readString(root, kKindMapPath, extension.c_str()).value_or(L""), perMachine ? L"picture" : L"");
            EXPECT_EQ(readString(root, propertyListsKeyPath(extension), L"PreviewDetails").has_value(), perMachine);
        }
        EXPECT_EQ(keyExists(root, propertyHandlerClassKeyPath()), perMachine);
    }

    // The entry in Settings > Apps, value by value.
    void expectUninstallEntry(HKEY root) const {
        const std::wstring key = uninstallKeyPath();
        // The command carries --user only for HKEY_CURRENT_USER, matching the hive the entry lives
        // in.
        const std::wstring command = L"\"" + stage_.file(L"vantrel-setup.exe") + L"\" uninstall" +
                                     (root == HKEY_CURRENT_USER ? L" --user" : L"");
        const std::wstring folder = stage_.file(L"");
        EXPECT_EQ(readString(root, key, L"DisplayName").value_or(L""), L"Vantrel");
        EXPECT_EQ(readString(root, key, L"DisplayVersion").value_or(L""), L"24.5.11");
        EXPECT_EQ(readString(root, key, L"Publisher").value_or(L""), L"Quennet");
        // file(L"") ends in a backslash; InstallLocation is the folder without it.
        EXPECT_EQ(readString(root, key, L"InstallLocation").value_or(L""), folder.substr(0, folder.size() - 1));
        EXPECT_EQ(readString(root, key, L"UninstallString").value_or(L""), command);
        EXPECT_EQ(readString(root, key, L"QuietUninstallString").value_or(L""), command);
        EXPECT_EQ(readDword(root, key, L"NoModify"), std::optional<DWORD>(1));
        EXPECT_EQ(readDword(root, key, L"NoRepair"), std::optional<DWORD>(1));
        // Each staged DLL is 0x40 + 24 + 240 = 328 bytes; README.txt counts only when a test wrote
        // one.
        std::uint64_t bytes = fileSize(stage_.file(L"Vantrel.dll")) + fileSize(stage_.file(L"VantrelCodec.dll")) +
                              fileSize(stage_.file(L"vantrel-setup.exe"));
        if (GetFileAttributesW(stage_.file(L"README.txt").c_str()) != INVALID_FILE_ATTRIBUTES) {
            bytes += fileSize(stage_.file(L"README.txt"));
        }
        // The total is rounded up to whole kilobytes: 1025 bytes give (1025 + 1023) / 1024 = 2.
        EXPECT_EQ(readDword(root, key, L"EstimatedSize"), std::optional<DWORD>(static_cast<DWORD>((bytes + 1023) / 1024)));
    }

    // Nothing of the handler's in the hive.
    void expectNothingWritten(HKEY root) const {
        // Checks the same keys and values that clearHandlerKeys removes, naming the extension when
        // one is left.
        EXPECT_FALSE(keyExists(root, classKeyPath()));
        EXPECT_FALSE(keyExists(root, decoderKeyPath()));
        EXPECT_FALSE(keyExists(root, decoderCategoryKeyPath()));
        EXPECT_FALSE(keyExists(root, propertyHandlerClassKeyPath()));
        EXPECT_FALSE(keyExists(root, uninstallKeyPath()));
        for (const std::wstring& extension : kPictureExtensions) {
            EXPECT_FALSE(keyExists(root, extensionKeyPath(extension))) << narrow(extension);
            EXPECT_FALSE(keyExists(root, propertyListsKeyPath(extension))) << narrow(extension);
            EXPECT_FALSE(keyExists(root, propertyHandlerKeyPath(extension))) << narrow(extension);
            EXPECT_FALSE(readString(root, kKindMapPath, extension.c_str()).has_value()) << narrow(extension);
        }
    }

    StageFolder stage_;
};

TEST_F(SetupTest, InstallForUserWritesTheClassAndEveryPictureExtension) {
    stage_.write(L"README.txt", std::vector<std::uint8_t>(5000, 'x'));  // counted in the installed size
    const ProcessResult result = setup(L"install --user");
    ASSERT_EQ(result.exitCode, 0u) << result.errors;
    expectRegistered(HKEY_CURRENT_USER);
    // With nine extensions, the wrote-line count below comes to 3 + 9 + 7 + 3 * 9 = 46.
    for (const std::wstring& extension : kPictureExtensions) {
        EXPECT_EQ(readString(HKEY_CURRENT_USER, thumbnailKeyPath(extension), nullptr).value_or(L""),
                  handlerClsidString)
            << "extension " << std::string(extension.begin(), extension.end());
    }
    // Netpbm's portable bitmaps share the ".pbm" name and are not claimed.
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, extensionKeyPath(L".pbm")));
    // The thumbnail handler's class, server and entry, one thumbnail key per
    // extension; the decoder's class, server, format, three patterns and
    // category entry, three file-type values per extension.
    EXPECT_EQ(countLines(result.output, "wrote HKEY_CURRENT_USER\\"), 3 + 9 + 7 + 3 * 9) << result.output;
    // A per-user install leaves the property handler out and says so, which expectCodecRegistered
    // confirms by its absence.
    EXPECT_NE(result.output.find("skipped the property handler"), std::string::npos) << result.output;
    // The skipped property handler is reported on standard output, not as an error.
    EXPECT_TRUE(result.errors.empty()) << result.errors;

    // Installing again changes nothing and succeeds.
    EXPECT_EQ(setup(L"--user install").exitCode, 0u);
    // The arguments are accepted in either order, and the second run leaves every value as the
    // first wrote it.
    expectRegistered(HKEY_CURRENT_USER);
}

// Isolated unless asked otherwise; a later plain install takes the request back.
TEST_F(SetupTest, InstallInProcessOnlyWhenAsked) {
    const ProcessResult inProcess = setup(L"install --in-process --user");
    ASSERT_EQ(inProcess.exitCode, 0u) << inProcess.errors;
    // --in-process writes DisableProcessIsolation = 1 and asks for an Explorer restart.
    EXPECT_EQ(readDword(HKEY_CURRENT_USER, classKeyPath(), L"DisableProcessIsolation"), std::optional<DWORD>(1));
    EXPECT_NE(inProcess.output.find("restart Explorer"), std::string::npos) << inProcess.output;

    const ProcessResult isolated = setup(L"install --user");
    ASSERT_EQ(isolated.exitCode, 0u) << isolated.errors;
    // expectRegistered wants that value gone, so the plain install must remove it and print no
    // restart note.
    expectRegistered(HKEY_CURRENT_USER);
    EXPECT_EQ(isolated.output.find("restart Explorer"), std::string::npos) << isolated.output;

    // An uninstall after an in-process install must also leave nothing behind, the isolation value
    // included.
    ASSERT_EQ(setup(L"install --user --in-process").exitCode, 0u);
    ASSERT_EQ(setup(L"uninstall --user").exitCode, 0u);
    expectNothingWritten(HKEY_CURRENT_USER);
}

TEST_F(SetupTest, UninstallForUserLeavesNoKeyOfItsOwn) {
    ASSERT_EQ(setup(L"install --user").exitCode, 0u);
    const ProcessResult result = setup(L"uninstall --user");
    ASSERT_EQ(result.exitCode, 0u) << result.errors;
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, classKeyPath()));
    for (const std::wstring& extension : kPictureExtensions) {
        EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, extensionKeyPath(extension)));
    }
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, uninstallKeyPath()));
    // With nine extensions, the removed-line count below is 3 + 7 * 9 + 9 = 75.
    expectNothingWritten(HKEY_CURRENT_USER);
    // Per extension: the preview value and key, both file-type values, the
    // thumbnail key, ShellEx and the extension key; the decoder's nine keys.
    EXPECT_EQ(countLines(result.output, "removed HKEY_CURRENT_USER\\"), 3 + 7 * 9 + 9) << result.output;

    // Nothing left to remove is not an error, and nothing is touched.
    writeString(HKEY_CURRENT_USER, extensionKeyPath(L".iff"), nullptr, L"Paint.Picture");
    // Only a foreign default value under .iff is present now; setup must report nothing to
    // uninstall, print no removed or notified lines, and keep that value.
    const ProcessResult again = setup(L"uninstall --user");
    EXPECT_EQ(again.exitCode, 0u) << again.errors;
    EXPECT_NE(again.output.find("nothing to uninstall: Vantrel is not registered in HKEY_CURRENT_USER"),
              std::string::npos)
        << again.output;
    EXPECT_EQ(countLines(again.output, "removed "), 0u);
    EXPECT_EQ(countLines(again.output, "notified"), 0u);
    EXPECT_EQ(readString(HKEY_CURRENT_USER, extensionKeyPath(L".iff"), nullptr).value_or(L""), L"Paint.Picture");
}

// Only the entry in Settings left over (its other keys removed by hand): the
// uninstall still runs and takes it away.
TEST_F(SetupTest, UninstallRemovesALeftOverEntry) {
    // With the class and extension keys gone, only the uninstall entry remains; setup must still
    // find it, remove it and name it in its output.
    ASSERT_EQ(setup(L"install --user").exitCode, 0u);
    deleteTree(HKEY_CURRENT_USER, classKeyPath());
    for (const std::wstring& extension : kPictureExtensions) deleteTree(HKEY_CURRENT_USER, extensionKeyPath(extension));
    const ProcessResult result = setup(L"uninstall --user");
    EXPECT_EQ(result.exitCode, 0u) << result.errors;
    EXPECT_NE(result.output.find("removed HKEY_CURRENT_USER\\" + narrow(uninstallKeyPath())), std::string::npos)
        << result.output;
    expectNothingWritten(HKEY_CURRENT_USER);
}

TEST_F(SetupTest, AnotherHandlersEntriesSurviveInstallAndUninstall) {
    // Five foreign entries: another thumbnail handler on .lbm, a default value and a Content Type
    // on .iff, another ShellEx entry on .ilbm, and another preview handler on .ehb.
    writeString(HKEY_CURRENT_USER, thumbnailKeyPath(L".lbm"), nullptr, kForeignHandler);
    writeString(HKEY_CURRENT_USER, extensionKeyPath(L".iff"), nullptr, L"Paint.Picture");
    writeString(HKEY_CURRENT_USER, extensionKeyPath(L".ilbm") + L"\\ShellEx\\{BB2E617C-0920-11D1-9A0B-00C04FC2D6C1}",
                nullptr, kForeignHandler);
    writeString(HKEY_CURRENT_USER, extensionKeyPath(L".iff"), L"Content Type", L"audio/x-aiff");
    writeString(HKEY_CURRENT_USER, previewKeyPath(L".ehb"), nullptr, kForeignHandler);

    const ProcessResult install = setup(L"install --user");
    ASSERT_EQ(install.exitCode, 0u) << install.errors;
    // Install keeps the foreign thumbnail handler and reports the ShellEx key it kept.
    EXPECT_EQ(readString(HKEY_CURRENT_USER, thumbnailKeyPath(L".lbm"), nullptr).value_or(L""), kForeignHandler);
    EXPECT_NE(install.output.find("kept HKEY_CURRENT_USER\\Software\\Classes\\.lbm\\ShellEx"), std::string::npos)
        << install.output;
    // An existing Content Type set elsewhere is kept, and its value is named in the output.
    EXPECT_NE(install.output.find("Content Type is \"audio/x-aiff\", set by another program"), std::string::npos)
        << install.output;
    EXPECT_EQ(readString(HKEY_CURRENT_USER, extensionKeyPath(L".iff"), L"Content Type").value_or(L""), L"audio/x-aiff");
    EXPECT_EQ(readString(HKEY_CURRENT_USER, previewKeyPath(L".ehb"), nullptr).value_or(L""), kForeignHandler);

    // Another program takes ".ham8" over after the install.
    writeString(HKEY_CURRENT_USER, thumbnailKeyPath(L".ham8"), nullptr, kForeignHandler);
    // .ham8 held this handler until just now; uninstall must see the foreign class ID there and
    // keep the key.
    const ProcessResult uninstall = setup(L"uninstall --user");
    ASSERT_EQ(uninstall.exitCode, 0u) << uninstall.errors;
    EXPECT_EQ(readString(HKEY_CURRENT_USER, thumbnailKeyPath(L".lbm"), nullptr).value_or(L""), kForeignHandler);
    EXPECT_EQ(readString(HKEY_CURRENT_USER, thumbnailKeyPath(L".ham8"), nullptr).value_or(L""), kForeignHandler);
    EXPECT_NE(uninstall.output.find("kept HKEY_CURRENT_USER\\Software\\Classes\\.ham8\\ShellEx"), std::string::npos);
    // The extension keys holding other entries stay, without this handler's entry.
    EXPECT_EQ(readString(HKEY_CURRENT_USER, extensionKeyPath(L".iff"), nullptr).value_or(L""), L"Paint.Picture");
    // .iff keeps its key for the foreign default value, but its ShellEx key, which held only this
    // handler's thumbnail key, goes.
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, extensionKeyPath(L".iff") + L"\\ShellEx"));
    // On .ilbm only this handler's thumbnail key goes; ShellEx stays for the foreign entry.
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, thumbnailKeyPath(L".ilbm")));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, extensionKeyPath(L".ilbm") + L"\\ShellEx"));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, classKeyPath()));
    // The file-type values and preview handler that others set stay theirs.
    EXPECT_EQ(readString(HKEY_CURRENT_USER, extensionKeyPath(L".iff"), L"Content Type").value_or(L""), L"audio/x-aiff");
    // PerceivedType, which install wrote, is removed while the foreign Content Type stays.
    EXPECT_FALSE(readString(HKEY_CURRENT_USER, extensionKeyPath(L".iff"), L"PerceivedType").has_value());
    EXPECT_EQ(readString(HKEY_CURRENT_USER, previewKeyPath(L".ehb"), nullptr).value_or(L""), kForeignHandler);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, decoderKeyPath()));
}

TEST_F(SetupTest, InstallRefusesWithoutTheDllBesideIt) {
    ASSERT_TRUE(DeleteFileW(stage_.file(L"Vantrel.dll").c_str()));
    const ProcessResult result = setup(L"install --user");
    // Exit code 1 with nothing written means the DLL is checked before any key is created.
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_NE(result.errors.find(narrow(stage_.file(L"Vantrel.dll")) + " does not exist"), std::string::npos)
        << result.errors;
    expectNothingWritten(HKEY_CURRENT_USER);
}

TEST_F(SetupTest, InstallRefusesACodecThatIsMissingOrForAnotherSystem) {
    // Only the codec is at fault here; Vantrel.dll stays a valid x64 header throughout.
    ASSERT_TRUE(DeleteFileW(stage_.file(L"VantrelCodec.dll").c_str()));
    ProcessResult result = setup(L"install --user");
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_NE(result.errors.find(narrow(stage_.file(L"VantrelCodec.dll")) + " does not exist"), std::string::npos)
        << result.errors;
    // The codec is present again but built for ARM64, so this refusal must name the machine
    // instead.
    stage_.write(L"VantrelCodec.dll", peHeaders(IMAGE_FILE_MACHINE_ARM64));
    result = setup(L"install --user");
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_NE(result.errors.find(narrow(stage_.file(L"VantrelCodec.dll")) + " is built for ARM64"), std::string::npos)
        << result.errors;
    expectNothingWritten(HKEY_CURRENT_USER);
}

// A DLL the Shell of this system could not load is never registered.
TEST_F(SetupTest, InstallRefusesADllThatIsNotOneForThisSystem) {
    // Each case puts bytes in Vantrel.dll and gives the text that setup's error must contain right
    // after the DLL's path.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    // 0x50 bytes keep the MZ header, the pointer to 0x40 and the PE signature, but cut the file
    // header, which would end at 0x40 + 24 = 0x58.
    std::vector<std::uint8_t> dosPart = peHeaders(IMAGE_FILE_MACHINE_AMD64);
    dosPart.resize(0x50);
    const std::vector<Case> cases = {
        {"ARM64 DLL", peHeaders(IMAGE_FILE_MACHINE_ARM64), "is built for ARM64, but this system is x64"},
        {"32-bit DLL", peHeaders(IMAGE_FILE_MACHINE_I386), "is built for x86 (32-bit), but this system is x64"},
        {"unknown machine", peHeaders(0x5032), "is built for machine type 0x5032, but this system is x64"},
        {"a program", peHeaders(IMAGE_FILE_MACHINE_AMD64, IMAGE_FILE_EXECUTABLE_IMAGE), "is not a Windows DLL (a program"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "is not a Windows DLL (no MZ header)"},
        {"empty", {}, "is not a Windows DLL (no MZ header)"},
        {"cut inside the PE header", dosPart, "is not a Windows DLL (no PE header)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the DLL, so no case sees the previous one's bytes.
        stage_.write(L"Vantrel.dll", c.bytes);
        const ProcessResult result = setup(L"install --user");
        EXPECT_EQ(result.exitCode, 1u);
        EXPECT_NE(result.errors.find(narrow(stage_.file(L"Vantrel.dll")) + " " + c.message), std::string::npos)
            << result.errors;
        // Empty output shows that setup refused before writing or reporting anything.
        EXPECT_TRUE(result.output.empty()) << result.output;
        expectNothingWritten(HKEY_CURRENT_USER);
    }
}

TEST_F(SetupTest, InstallRefusesADllItCannotRead) {
    // A folder in the DLL's place: there, but not a file that can be read.
    ASSERT_TRUE(DeleteFileW(stage_.file(L"Vantrel.dll").c_str()));
    // A directory under the DLL's name exists but cannot be opened as a file, which produces the
    // cannot-read error.
    ASSERT_TRUE(CreateDirectoryW(stage_.file(L"Vantrel.dll").c_str(), nullptr));
    const ProcessResult result = setup(L"install --user");
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_NE(result.errors.find("cannot read " + narrow(stage_.file(L"Vantrel.dll")) + ": "), std::string::npos)
        << result.errors;
    expectNothingWritten(HKEY_CURRENT_USER);
}

TEST_F(SetupTest, UsageErrorsExitWithTwoAndWriteNothing) {
    // Each list is a usage error: no command, an option alone, an unknown word, two commands, an
    // unknown option, and --in-process with a command other than install.
    for (const wchar_t* arguments : {L"", L"--user", L"frob", L"install uninstall", L"install --machine", L"-x",
                                     L"check install", L"uninstall --in-process", L"check --in-process"}) {
        const ProcessResult result = setup(arguments);
        EXPECT_EQ(result.exitCode, 2u) << "arguments: " << std::string(arguments, arguments + wcslen(arguments));
        // Usage errors carry the program-name prefix and go only to standard error.
        EXPECT_NE(result.errors.find("vantrel-setup: "), std::string::npos);
        EXPECT_TRUE(result.output.empty());
    }
    // --help alone is not an error: it exits 0 and prints the usage on standard output.
    const ProcessResult help = setup(L"--help");
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_NE(help.output.find("Usage: vantrel-setup install|uninstall|check [--user]"), std::string::npos);
    // None of the runs above may have registered the class.
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, classKeyPath()));
}

// Every user's registration goes to the 64-bit view of HKEY_LOCAL_MACHINE.
TEST_F(SetupTest, InstallForEveryUserWritesTheMachineHive) {
    // Writing HKEY_LOCAL_MACHINE needs administrator rights; without them the test is skipped
    // rather than failed.
    if (!IsUserAnAdmin()) GTEST_SKIP() << "needs administrator rights";
    // SetUp clears only HKEY_CURRENT_USER, so the machine hive is cleared here.
    clearHandlerKeys(HKEY_LOCAL_MACHINE);
    // A foreign property handler on .sham, which setup must keep while binding the other
    // extensions.
    writeString(HKEY_LOCAL_MACHINE, propertyHandlerKeyPath(L".sham"), nullptr, kForeignHandler);
    const ProcessResult install = setup(L"install");
    ASSERT_EQ(install.exitCode, 0u) << install.errors;
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, propertyHandlerKeyPath(L".sham"), nullptr).value_or(L""),
              kForeignHandler);
    expectRegistered(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, propertyHandlerKeyPath(L".iff"), nullptr).value_or(L""),
              propertyHandlerClsidString);
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, propertyListsKeyPath(L".iff"), L"InfoTip").value_or(L""),
              L"prop:System.ItemTypeText;System.Image.Dimensions;System.Size;System.DateModified");
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, propertyHandlerClassKeyPath() + L"\\InprocServer32", nullptr)
                  .value_or(L""),
              stage_.file(L"VantrelCodec.dll"));
    // A machine install writes nothing for the current user.
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, classKeyPath()));
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, thumbnailKeyPath(L".acbm"), nullptr).value_or(L""), handlerClsidString);

    const ProcessResult uninstall = setup(L"uninstall");
    EXPECT_EQ(uninstall.exitCode, 0u) << uninstall.errors;
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, classKeyPath()));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, extensionKeyPath(L".acbm")));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, uninstallKeyPath()));
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, propertyHandlerKeyPath(L".sham"), nullptr).value_or(L""),
              kForeignHandler);
    // The foreign .sham binding is removed by hand, because expectNothingWritten checks every
    // extension's property handler key.
    deleteTree(HKEY_LOCAL_MACHINE, propertyHandlerKeyPath(L".sham"));
    expectNothingWritten(HKEY_LOCAL_MACHINE);
}

}  // namespace
}  // namespace vantrel::test
