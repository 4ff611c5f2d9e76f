// vantrel-setup check, on the real DLL installed from a stage folder: each
// way thumbnails can fail to appear is named, with the fix, and a working
// install draws the test picture both ways.
#include "SetupHarness.h"

#include "com/Guids.h"

#include <gtest/gtest.h>

namespace vantrel::test {
namespace {

constexpr const wchar_t* kForeignHandler = L"{0B2C8D8E-1C4B-4F7A-9E3D-5A6B7C8D9E0F}";

// Each wide character is narrowed to one char, so stage paths can be searched for in setup's
// narrow output.
std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A PE header claiming ARM64: what the other package's DLL looks like to setup.
std::vector<std::uint8_t> arm64Dll() {
    // 0x40 bytes of DOS header, then the 4-byte "PE\0\0" signature and the 20-byte COFF file
    // header; everything not set below stays zero.
    std::vector<std::uint8_t> bytes(0x40 + 24, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // The DOS header's pointer to the PE header, at 0x3C, sends readers to offset 0x40.
    bytes[0x3C] = 0x40;
    bytes[0x40] = 'P';
    bytes[0x41] = 'E';
    // The COFF Machine field follows the four signature bytes, stored little-endian, low byte
    // first.
    bytes[0x44] = IMAGE_FILE_MACHINE_ARM64 & 0xFF;
    bytes[0x45] = IMAGE_FILE_MACHINE_ARM64 >> 8;
    // Characteristics sits 18 bytes into the file header, so 0x40 + 4 + 18 = 0x40 + 22;
    // IMAGE_FILE_DLL marks the image as a DLL.
    bytes[0x40 + 22] = IMAGE_FILE_DLL & 0xFF;
    bytes[0x40 + 23] = IMAGE_FILE_DLL >> 8;
    return bytes;
}

// Wine's COM reads classes only from HKEY_LOCAL_MACHINE, so there the working
// install is per machine; on Windows the test registers per user.
class CheckTest : public ::testing::Test {
protected:
    // Both hives are cleared first, so no registration from an earlier test can make check pass or
    // fail here.
    void SetUp() override {
        clearHandlerKeys(HKEY_LOCAL_MACHINE);
        clearHandlerKeys(HKEY_CURRENT_USER);
        // setup runs from the stage folder beside these copies, and the paths check prints are
        // compared against the stage's paths.
        stage_.copyIn(VANTREL_DLL_PATH, L"Vantrel.dll");
        stage_.copyIn(VANTREL_CODEC_PATH, L"VantrelCodec.dll");
        stage_.copyIn(VANTREL_SETUP_EXE, L"vantrel-setup.exe");
    }
    // The keys are cleared again after both uninstalls, in case an uninstall failed or left keys
    // behind.
    void TearDown() override {
        setup(L"uninstall");
        setup(L"uninstall --user");
        clearHandlerKeys(HKEY_LOCAL_MACHINE);
        clearHandlerKeys(HKEY_CURRENT_USER);
    }

    ProcessResult setup(const std::wstring& arguments) const {
        return runProgram(stage_.file(L"vantrel-setup.exe"), arguments);
    }
    // The leading space lets the flag be appended straight to a command, as in L"install" +
    // scope().
    std::wstring scope() const { return perMachine_ ? L"" : L" --user"; }
    HKEY root() const { return perMachine_ ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

    // As an ASSERT inside a helper, a failure here ends only this helper, not the calling test.
    void install() const { ASSERT_EQ(setup(L"install" + scope()).exitCode, 0u); }

    // check's verdict: exit 1 with the first problem on standard error.
    void expectProblem(const ProcessResult& result, const std::string& problem) const {
        // The one-line verdict goes to standard output, and the named problem with its fix goes to
        // standard error.
        EXPECT_EQ(result.exitCode, 1u);
        EXPECT_TRUE(has(result.errors, problem)) << result.errors;
        EXPECT_TRUE(has(result.errors, "to fix it: ")) << result.errors;
        EXPECT_TRUE(has(result.output, "problem: ")) << result.output;
    }

    // Set when the fixture is constructed, before SetUp, so SetUp, every test and TearDown see one
    // scope.
    const bool perMachine_ = runningOnWine();
    StageFolder stage_;
};

TEST_F(CheckTest, NothingInstalled) {
    const ProcessResult result = setup(L"check");
    // With nothing installed, both hives are reported, but the fix differs by scope: without
    // --user it asks for administrator rights.
    expectProblem(result, "Vantrel is not registered");
    EXPECT_TRUE(has(result.output, "not registered for every user (HKEY_LOCAL_MACHINE)")) << result.output;
    EXPECT_TRUE(has(result.output, "not registered for the current user (HKEY_CURRENT_USER)")) << result.output;
    EXPECT_TRUE(has(result.errors, "run 'vantrel-setup install' as administrator")) << result.errors;
    EXPECT_TRUE(has(setup(L"check --user").errors, "run 'vantrel-setup install --user'"));
}

TEST_F(CheckTest, InstalledAndWorking) {
    install();
    const ProcessResult result = setup(L"check" + scope());
    EXPECT_EQ(result.exitCode, 0u) << result.output << result.errors;
    EXPECT_TRUE(result.errors.empty()) << result.errors;
    const std::string dll = narrow(stage_.file(L"Vantrel.dll"));
    EXPECT_TRUE(has(result.output, dll + ": present, built for x64 like this system")) << result.output;
    EXPECT_TRUE(has(result.output, "runs isolated")) << result.output;
    // The extensions are matched as one string, so their order in check's output matters.
    EXPECT_TRUE(has(result.output, "extensions bound to Vantrel: .iff .ilbm .lbm .ham .ham6 .ham8 .sham .ehb .acbm"))
        << result.output;
    EXPECT_TRUE(has(result.output, "drew a test picture through IInitializeWithStream: 16 x 8 in ")) << result.output;
    EXPECT_TRUE(has(result.output, "drew a test picture through IInitializeWithFile: 16 x 8 in ")) << result.output;
    EXPECT_TRUE(has(result.output, "WIC decoder registered ")) << result.output;
    EXPECT_TRUE(has(result.output, narrow(stage_.file(L"VantrelCodec.dll")) + ": present, built for x64"))
        << result.output;
    EXPECT_TRUE(has(result.output, "decoded a test picture through WIC: 16 x 8 in ")) << result.output;
    // Only the per-machine install, that is under Wine, binds the property handler.
    EXPECT_TRUE(has(result.output, perMachine_ ? "extensions with Vantrel's property handler: .iff .ilbm"
                                               : "no extension has Vantrel's property handler"))
        << result.output;
    EXPECT_TRUE(has(result.output, "sync client")) << result.output;
    EXPECT_TRUE(has(result.output, "all is well")) << result.output;

    // In process is reported as such, and is no problem.
    ASSERT_EQ(setup(L"install --in-process" + scope()).exitCode, 0u);
    // Reinstalling with --in-process over the working install must still leave check at exit 0,
    // only reporting the change.
    const ProcessResult inProcess = setup(L"check" + scope());
    EXPECT_EQ(inProcess.exitCode, 0u) << inProcess.errors;
    EXPECT_TRUE(has(inProcess.output, "runs in process (DisableProcessIsolation = 1)")) << inProcess.output;
}

TEST_F(CheckTest, DllFileMissing) {
    install();
    // The registration still names the deleted file, so check must find the path missing rather
    // than the class unregistered.
    ASSERT_TRUE(DeleteFileW(stage_.file(L"Vantrel.dll").c_str()));
    const ProcessResult result = setup(L"check" + scope());
    expectProblem(result, narrow(stage_.file(L"Vantrel.dll")) + " does not exist");
}

TEST_F(CheckTest, DecoderNotRegistered) {
    install();
    // Only the decoder's key goes; the thumbnail handler's registration stays, so the decoder is
    // the first problem found.
    deleteTree(root(), decoderKeyPath());
    const ProcessResult result = setup(L"check" + scope());
    expectProblem(result, "Vantrel's WIC decoder is not registered");
}

TEST_F(CheckTest, DllOfTheOtherMachine) {
    install();
    // Only the file's bytes change; the registry still points at the same staged path.
    stage_.write(L"Vantrel.dll", arm64Dll());
    const ProcessResult result = setup(L"check" + scope());
    expectProblem(result, "is built for ARM64, but this system is x64; the Shell cannot load it");
    EXPECT_TRUE(has(result.errors, "install the x64 package of Vantrel")) << result.errors;
}

// A per-user binding to another handler hides the per-machine one from this user.
TEST_F(CheckTest, AnExtensionBoundToAnotherHandler) {
    install();
    // On Windows the install itself is per user, so this overwrites Vantrel's own .lbm binding in
    // the same key.
    writeString(HKEY_CURRENT_USER, thumbnailKeyPath(L".lbm"), nullptr, kForeignHandler);
    const ProcessResult result = setup(L"check" + scope());
    expectProblem(result, ".lbm is bound to another thumbnail handler, " + narrow(kForeignHandler) +
                              ", in HKEY_CURRENT_USER\\Software\\Classes\\.lbm\\ShellEx\\");
    // The other extensions stay bound, so the list goes on without .lbm.
    EXPECT_TRUE(has(result.output, "extensions bound to Vantrel: .iff .ilbm .ham")) << result.output;
}

TEST_F(CheckTest, PerUserAndPerMachineAtOnce) {
    // perMachine_ is true only under Wine, so on Windows this test always skips.
    if (!perMachine_) GTEST_SKIP() << "per-machine install needs administrator rights";
    ASSERT_EQ(setup(L"install").exitCode, 0u);
    ASSERT_EQ(setup(L"install --user").exitCode, 0u);
    const ProcessResult result = setup(L"check");
    EXPECT_EQ(result.exitCode, 0u) << result.output << result.errors;
    EXPECT_TRUE(has(result.output, "registered for every user (HKEY_LOCAL_MACHINE): ")) << result.output;
    EXPECT_TRUE(has(result.output, "registered for the current user (HKEY_CURRENT_USER): ")) << result.output;
    EXPECT_TRUE(has(result.output, "registered in both places")) << result.output;
    // The per-user DLL gone: the registration this user's Explorer takes is broken.
    ASSERT_TRUE(DeleteFileW(stage_.file(L"Vantrel.dll").c_str()));
    expectProblem(setup(L"check"), "does not exist");
}

TEST_F(CheckTest, ChangesNothing) {
    install();
    writeString(HKEY_CURRENT_USER, thumbnailKeyPath(L".ham"), nullptr, kForeignHandler);
    // check's result is ignored; only the registry afterwards is compared.
    setup(L"check");
    // value_or(L"") turns a missing value into a failed comparison rather than an exception.
    EXPECT_EQ(readString(HKEY_CURRENT_USER, thumbnailKeyPath(L".ham"), nullptr).value_or(L""), kForeignHandler);
    EXPECT_EQ(readString(root(), thumbnailKeyPath(L".iff"), nullptr).value_or(L""), handlerClsidString);
    EXPECT_EQ(readString(root(), classKeyPath() + L"\\InprocServer32", nullptr).value_or(L""),
              stage_.file(L"Vantrel.dll"));
}

}  // namespace
}  // namespace vantrel::test
