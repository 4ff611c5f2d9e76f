/*
 * Runs the diagnostic: runCheck reads the thumbnail class in both registry scopes and checks each
 * named DLL's machine type, then the isolation setting and each extension's thumbnail binding, and
 * with COM started draws a test picture both ways and runs the codec checks. Every result goes
 * through one Findings, which prints each line at once and keeps the first problem for the closing
 * message and exit code. Checks go on after a problem, so one run can report several; only a
 * missing registration ends it early.
 */
#include "Check.h"
#include "CheckFindings.h"
#include "CodecCheck.h"

#include <objbase.h>

#include <string>

#include "Console.h"
#include "DllMachine.h"
#include "Registration.h"
#include "RegistryKey.h"
#include "SelfTest.h"

namespace vantrel::setup {

std::wstring scopeText(const RegistryScope& scope) {
    return scope.root == HKEY_CURRENT_USER ? L"for the current user (HKEY_CURRENT_USER)"
                                           : L"for every user (HKEY_LOCAL_MACHINE)";
}

// Fills the digits from the right, one nibble per step: for REGDB_E_CLASSNOTREG, 0x80040154, step
// 0 writes 4 into the last place and step 7 writes 8 just after "0x", giving "0x80040154"; the
// cast to unsigned long keeps sign bits out of the shift.
std::wstring hresultText(HRESULT status) {
    const wchar_t* digits = L"0123456789ABCDEF";
    std::wstring code = L"0x00000000";
    for (unsigned i = 0; i < 8; ++i) code[9 - i] = digits[(static_cast<unsigned long>(status) >> (4 * i)) & 0xF];
    return code;
}

// Stops at the first thing wrong, so each entry adds at most one problem; the machine comparison
// runs only once readDllMachine has found the file's machine type.
void checkDll(const ClassEntry& entry, const RegistryScope& scope, Findings& findings) {
    if (entry.dllPath.empty()) {
        findings.problem(L"the class registered " + scopeText(scope) + L" names no DLL",
                         L"run " + findings.installCommand() + L" again from Vantrel's folder");
        return;
    }
    WORD machine = 0;
    std::wstring problem;
    if (!readDllMachine(entry.dllPath, machine, problem)) {
        findings.problem(L"the registered DLL: " + problem,
                         L"put Vantrel's folder back, or run " + findings.installCommand() +
                             L" again from the folder where it is now");
        return;
    }
    const WORD system = nativeMachine();
    // A DLL of another machine type than the system's is reported as one the Shell cannot load,
    // for example an x86 DLL on an x64 system.
    if (machine != system) {
        findings.problem(entry.dllPath + L" is built for " + machineName(machine) + L", but this system is " +
                             machineName(system) + L"; the Shell cannot load it",
                         L"install the " + machineName(system) + L" package of Vantrel");
        return;
    }
    findings.note(L"  " + entry.dllPath + L": present, built for " + machineName(machine) + L" like this system");
}

namespace {

// Both scopes' class keys; the entry that counts for this user comes back
// (the per-user one where there is one).
ClassEntry checkClass(Findings& findings) {
    // Machine scope is read first, so counting ends on the per-user entry where both exist, and
    // the note about both places is printed while the user scope is read.
    ClassEntry counting;
    for (const RegistryScope& scope : {machineScope(), userScope()}) {
        const ClassEntry entry = readClassEntry(scope);
        if (!entry.present) {
            findings.note(L"not registered " + scopeText(scope));
            continue;
        }
        findings.note(L"registered " + scopeText(scope) + L": " + entry.dllPath);
        checkDll(entry, scope, findings);
        if (counting.present) {
            findings.note(L"registered in both places: for this user, the per-user registration is the one "
                          L"Windows uses");
        }
        counting = entry;
    }
    return counting;
}

void checkIsolation(const ClassEntry& entry, Findings& findings) {
    findings.note(entry.inProcess
                      ? L"runs in process (DisableProcessIsolation = 1): Explorer loads it into its own process and "
                        L"reads this setting only when it starts"
                      : L"runs isolated: Explorer hands it pictures as streams, in a process of their own");
}

// Each extension's thumbnail handler as this user's Explorer finds it.
void checkExtensions(Findings& findings) {
    std::wstring bound;
    for (const wchar_t* extension : pictureExtensions()) {
        // Per-user binding first, per-machine only when the user scope gives none; where keeps the
        // scope the handler was found in, so the message names the right root.
        RegistryScope where = userScope();
        std::wstring handler = thumbnailHandlerOf(where, extension);
        if (handler.empty()) {
            where = machineScope();
            handler = thumbnailHandlerOf(where, extension);
        }
        // Ours are gathered into one line; an empty handler and a foreign one are each a separate
        // problem for that extension.
        if (isHandlerClsid(handler)) {
            bound += std::wstring(bound.empty() ? L"" : L" ") + extension;
        } else if (handler.empty()) {
            findings.problem(std::wstring(extension) + L" has no thumbnail handler",
                             L"run " + findings.installCommand() + L" again");
        } else {
            findings.problem(std::wstring(extension) + L" is bound to another thumbnail handler, " + handler +
                                 L", in " + where.rootName + L"\\" + thumbnailKeyPath(extension),
                             L"uninstall the program that handler belongs to, or delete that key, then run " +
                                 findings.installCommand() + L" again");
        }
    }
    if (!bound.empty()) findings.note(L"extensions bound to Vantrel: " + bound);
}

std::wstring sizeText(const SelfTestResult& result) {
    return decimal(static_cast<unsigned long>(result.width)) + L" x " +
           decimal(static_cast<unsigned long>(result.height));
}

void checkDrawing(Handover handover, Findings& findings) {
    const wchar_t* way = handover == Handover::Stream ? L"IInitializeWithStream" : L"IInitializeWithFile";
    const SelfTestResult result = drawSelfTestPicture(handover);
    const std::wstring what = L"drawing a test picture through " + std::wstring(way);
    if (FAILED(result.status)) {
        // REGDB_E_CLASSNOTREG means the class itself is missing, so the suggestion is a plain
        // install rather than a repeat.
        const bool unregistered = result.status == REGDB_E_CLASSNOTREG;
        findings.problem(what + L" failed: " + result.failedCall + L" gave " + hresultText(result.status) + L" (" +
                             errorText(static_cast<LSTATUS>(result.status)) + L")",
                         unregistered ? L"run " + findings.installCommand()
                                      : L"run " + findings.installCommand() + L" again; if that does not help, "
                                        L"report this output");
        return;
    }
    // Success with wrong pixels points to damaged files, not to the registration.
    if (!result.pixelsRight) {
        findings.problem(what + L" gave a wrong picture (" + sizeText(result) + L")",
                         L"install Vantrel's files again from its package");
        return;
    }
    // Rounds to tenths before splitting: 12.36 ms gives 124.1, truncated to 124, printed as 12.4.
    const unsigned long tenths = static_cast<unsigned long>(result.milliseconds * 10 + 0.5);
    findings.note(L"drew a test picture through " + std::wstring(way) + L": " + sizeText(result) + L" in " +
                  decimal(tenths / 10) + L"." + decimal(tenths % 10) + L" ms");
}

}  // namespace

int runCheck(bool currentUser) {
    Findings findings(currentUser);
    const ClassEntry entry = checkClass(findings);
    // Without a registered class the other checks have nothing to test, so the summary comes at
    // once.
    if (!entry.present) {
        findings.problem(L"Vantrel is not registered", L"run " + findings.installCommand());
        return findings.finish();
    }
    checkIsolation(entry, findings);
    checkExtensions(findings);
    // The drawing and codec checks create COM objects and need an apartment on this thread;
    // CoUninitialize runs only when initialisation succeeded, keeping the two calls paired.
    if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        checkDrawing(Handover::Stream, findings);
        checkDrawing(Handover::File, findings);
        checkCodec(findings);
        CoUninitialize();
    } else {
        findings.problem(L"COM cannot be started in this program", L"run the check again from a new command prompt");
    }
    findings.note(L"note: a file that a sync client keeps only in the cloud is drawn by the sync client's own "
                  L"thumbnail handler, not by Vantrel");
    return findings.finish();
}

}  // namespace vantrel::setup
