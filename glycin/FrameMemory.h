// A decoded picture as glycin takes a frame: rows of RGBA (straight alpha) or
// RGB bytes, top row first, in a memory file that glycin seals once it has it.
#pragma once

#include <cstdint>
#include <string>

#include "picture/Picture.h"

namespace vantrel::glycin {

// glycin's memory formats for the two layouts.
enum class MemoryFormat : std::uint32_t { R8g8b8a8 = 5, R8g8b8 = 7 };

struct FrameMemory {
    int fd = -1;  // owned by the caller once written
    std::uint32_t stride = 0;
    MemoryFormat format = MemoryFormat::R8g8b8a8;
};

// Writes the pixels, with an alpha byte only when alpha is true, into a new
// memory file that allows sealing; false with the reason when the system
// refuses one.
bool writeFrame(const picture::PixelView& pixels, bool alpha, FrameMemory& frame, std::string& error);

}  // namespace vantrel::glycin
