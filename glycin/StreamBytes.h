// The bytes of a file handed over as a descriptor, which may be a pipe or a
// socket: read to its end, as much as any picture can need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::glycin {

// The most a loader keeps of one file, as for the other loaders: the largest
// picture needs about 70 MB.
constexpr std::size_t largestFile = std::size_t{256} << 20;

// Reads fd to its end into bytes (which then fit them exactly); false with the
// reason when reading fails or the file grows past limit.
bool readToEnd(int fd, std::vector<std::uint8_t>& bytes, std::string& error, std::size_t limit = largestFile);

}  // namespace vantrel::glycin
