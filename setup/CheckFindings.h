// What the parts of `check` share: the findings as they are printed, and the
// checks of a registered DLL.
#pragma once

#include <windows.h>

#include <string>

#include "Console.h"
#include "Registration.h"

namespace vantrel::setup {

// Prints findings as they come and keeps the first problem.
class Findings {
public:
    explicit Findings(bool currentUser) : user_(currentUser) {}

    void note(const std::wstring& line) { printLine(line); }
    void problem(const std::wstring& what, const std::wstring& fix) {
        printLine(L"problem: " + what);
        if (firstProblem_.empty()) {
            firstProblem_ = what;
            firstFix_ = fix;
        }
    }
    std::wstring installCommand() const {
        return user_ ? L"'vantrel-setup install --user'" : L"'vantrel-setup install' as administrator";
    }
    int finish() const {
        if (firstProblem_.empty()) {
            printLine(L"all is well: Explorer should show thumbnails of Amiga pictures and programs that read "
                      L"images through WIC open them; where Explorer still shows old thumbnails, clear the "
                      L"thumbnail cache (Disk Cleanup, Thumbnails)");
            return 0;
        }
        printError(L"vantrel-setup: " + firstProblem_);
        printError(L"vantrel-setup: to fix it: " + firstFix_);
        return 1;
    }

private:
    bool user_;
    std::wstring firstProblem_;
    std::wstring firstFix_;
};

// "for every user (HKEY_LOCAL_MACHINE)" or "for the current user (...)".
std::wstring scopeText(const RegistryScope& scope);

// 0x followed by the eight hex digits of the code.
std::wstring hresultText(HRESULT status);

// Whether the DLL a class names is there and built for this system.
void checkDll(const ClassEntry& entry, const RegistryScope& scope, Findings& findings);

}  // namespace vantrel::setup
