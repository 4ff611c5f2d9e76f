/*
 * Turns the command-line arguments into an Options value. Flags and one command may come in any
 * order, and a help argument ends parsing as soon as it is reached. Combinations are checked only
 * after every argument has been read. usageText holds the text shown for help and for usage
 * errors.
 */
#include "Options.h"

namespace vantrel::setup {
namespace {

bool isHelp(const std::wstring& arg) { return arg == L"--help" || arg == L"-h" || arg == L"/?"; }

// Leaves command untouched when arg names no command, so the caller's placeholder value survives a
// failed match.
bool commandNamed(const std::wstring& arg, Command& command) {
    if (arg == L"install") {
        command = Command::Install;
    } else if (arg == L"uninstall") {
        command = Command::Uninstall;
    } else if (arg == L"check") {
        command = Command::Check;
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool parseOptions(const std::vector<std::wstring>& args, Options& options, std::wstring& error) {
    bool haveCommand = false;
    for (const std::wstring& arg : args) {
        // Help returns at once, whatever else was given: "install --help" shows help, but an
        // unknown argument before it, as in "bogus --help", fails first.
        if (isHelp(arg)) {
            options.command = Command::Help;
            return true;
        }
        Command named = Command::Help;
        if (arg == L"--user") {
            // Flags may repeat and may stand before or after the command; repeating one changes
            // nothing.
            options.currentUser = true;
        } else if (arg == L"--in-process") {
            options.inProcess = true;
        } else if (commandNamed(arg, named)) {
            // A second command is refused even when it repeats the first, so "install install" is
            // a usage error.
            if (haveCommand) {
                error = L"only one command may be given";
                return false;
            }
            options.command = named;
            haveCommand = true;
        } else {
            error = L"unknown argument '" + arg + L"'";
            return false;
        }
    }
    if (!haveCommand) {
        error = L"missing command: install, uninstall or check";
        return false;
    }
    // This is checked after the loop because the flag may come before its command: "--in-process
    // install" passes, "--in-process check" fails.
    if (options.inProcess && options.command != Command::Install) {
        error = L"--in-process goes with install only";
        return false;
    }
    return true;
}

std::wstring usageText() {
    return L"Usage: vantrel-setup install|uninstall|check [--user]\r\n"
           L"       vantrel-setup install --in-process [--user]\r\n"
           L"\r\n"
           L"Registers (install) or unregisters (uninstall) the thumbnail handler in the\r\n"
           L"Vantrel.dll next to this program for Amiga IFF pictures (.iff .ilbm .lbm\r\n"
           L".ham .ham6 .ham8 .sham .ehb .acbm), with an entry in Settings > Apps.\r\n"
           L"Install refuses a Vantrel.dll built for another processor than this system's.\r\n"
           L"check tells why thumbnails might not appear: where the handler is registered,\r\n"
           L"its DLL, the extensions bound to it, and a test picture drawn through it.\r\n"
           L"\r\n"
           L"  --user        for the current user only (HKEY_CURRENT_USER); without it, for\r\n"
           L"                every user of this machine (HKEY_LOCAL_MACHINE, needs administrator)\r\n"
           L"  --in-process  let Explorer load the handler into its own process instead of an\r\n"
           L"                isolated one, for programs that load handlers only that way;\r\n"
           L"                Explorer must be restarted to see the change\r\n"
           L"  --help        show this text\r\n"
           L"\r\n"
           L"Exit status: 0 done (check: all is well), 1 a registry or file error (check: a\r\n"
           L"problem, named with how to fix it), 2 a usage error.";
}

}  // namespace vantrel::setup
