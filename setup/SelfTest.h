// Draws the built-in test picture through the registered thumbnail handler,
// the way the Shell does: CoCreateInstance of the class, the picture handed
// over as a stream or as a file, the bitmap from IThumbnailProvider.
#pragma once

#include <windows.h>

namespace vantrel::setup {

enum class Handover { Stream, File };

struct SelfTestResult {
    HRESULT status = S_OK;
    const wchar_t* failedCall = L"";  // when status is a failure
    long width = 0;
    long height = 0;
    bool pixelsRight = false;  // every pixel is the picture's
    double milliseconds = 0;   // from creating the handler to the bitmap
};

// COM must be initialised on the calling thread. The file handover writes the
// picture to a temporary file and deletes it again.
SelfTestResult drawSelfTestPicture(Handover handover);

}  // namespace vantrel::setup
