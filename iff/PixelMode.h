// The choice of decode path, the last step of parsePicture.
#pragma once

#include "iff/ImageInfo.h"
#include "iff/Refusal.h"

namespace vantrel {

// Chooses the decode path from what the chunk walk gathered; false when the
// gathered chunks make no showable picture, and then reason says which rule
// refused. Writes pixelMode only on success, and clears palette for the
// true-colour modes.
bool selectPixelMode(ImageInfo& info, RefusalReason& reason);
bool selectPixelMode(ImageInfo& info);

}  // namespace vantrel
