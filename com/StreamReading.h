// Reading a whole IStream into one block of the process heap, for the objects
// that are handed a picture as a stream rather than a file: the stream may be
// a file, a block of memory, an archive member or a cloud placeholder, so
// nothing is assumed of it beyond IStream's own contract.
#pragma once

#include <cstdint>

#include "com/Platform.h"

namespace vantrel {

// The most a stream may hold: larger ones, and ones that say they are, are
// refused before they are read.
inline constexpr std::uint64_t streamSizeCap = std::uint64_t{256} << 20;

// A stream larger than the cap.
inline constexpr HRESULT streamTooLarge = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
// A stream that claims to have read more bytes than it was asked for.
inline constexpr HRESULT streamMisbehaved = E_UNEXPECTED;

// One block from the process heap (HeapAlloc, flags 0); size bytes of it are
// the stream's. Given back with freeStreamBytes.
struct StreamBytes {
    std::uint8_t* data;
    std::uint64_t size;
};

// Reads the stream from its current position to its end. Takes the size from
// IStream::Stat where it gives one and reads on past it when it is wrong;
// accepts short reads. On success the block belongs to the caller. On failure
// nothing is held and the result says why: E_INVALIDARG for a null stream,
// streamTooLarge, E_OUTOFMEMORY, streamMisbehaved, or the stream's own error.
HRESULT readWholeStream(IStream* stream, StreamBytes& bytes);

void freeStreamBytes(StreamBytes& bytes);

}  // namespace vantrel
