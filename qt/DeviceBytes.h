// A device's bytes gathered into memory, as much as any picture can need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QIODevice;

namespace vantrel::qt {

// The most a loader keeps of one file: the largest picture (4096 x 4096, 32
// planes and a mask, ByteRun1 at its worst) needs about 70 MB, and the
// gdk-pixbuf loader stops at the same size.
constexpr std::size_t largestFile = std::size_t{256} << 20;

// Reads the device from where it stands to its end into bytes; false with the
// reason once it gives more than limit bytes or fails to read.
bool readDevice(QIODevice& device, std::vector<std::uint8_t>& bytes, std::string& error,
                std::size_t limit = largestFile);

}  // namespace vantrel::qt
