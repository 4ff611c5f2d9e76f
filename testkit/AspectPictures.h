// Small pictures of every form type whose pixels were not square on the
// screens they were made for.
#pragma once

#include <string>
#include <vector>

#include "testkit/IffBuilder.h"

namespace vantrel::test {

// 6 x 4 pictures of every form type: 2:1 and 1:2 from the display mode, 2:1
// from the header alone; the 1:2 ones with transparent pixels.
struct AspectPicture {
    std::string name;
    Bytes bytes;
    unsigned across;  // the aspect the picture must be shown with
    unsigned down;
};
std::vector<AspectPicture> aspectPictures();

}  // namespace vantrel::test
