// vantrel-setup check: why thumbnails might not appear. Reads the
// registration as Explorer of the current user sees it (the per-user entries
// over the per-machine ones), checks the DLL it names, and draws a test
// picture through the registered class both ways the Shell hands pictures
// over. Prints one line per finding; changes nothing.
#pragma once

namespace vantrel::setup {

// 0 when all is well; 1 when something is wrong, the first problem named
// with how to fix it. currentUser only shapes the commands it suggests.
int runCheck(bool currentUser);

}  // namespace vantrel::setup
