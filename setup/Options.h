// The command line of vantrel-setup.exe: install [--user] [--in-process],
// uninstall [--user], check [--user].
#pragma once

#include <string>
#include <vector>

namespace vantrel::setup {

enum class Command { Install, Uninstall, Check, Help };

struct Options {
    Command command = Command::Help;
    bool currentUser = false;
    bool inProcess = false;  // install only: Explorer loads the handler into its own process
};

// Fills options from the arguments after the program name; on a usage error
// returns false and says what is wrong in error.
bool parseOptions(const std::vector<std::wstring>& args, Options& options, std::wstring& error);

std::wstring usageText();

}  // namespace vantrel::setup
