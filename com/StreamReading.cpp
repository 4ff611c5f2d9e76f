#include "com/StreamReading.h"

namespace vantrel {
namespace {

// What a stream that gives no size starts with; the block doubles from there.
constexpr std::uint64_t firstBlockSize = std::uint64_t{64} << 10;

// The block grows into a new one: the stream's bytes so far are kept.
bool growBlock(StreamBytes& bytes, std::uint64_t& capacity) {
    std::uint64_t wanted = capacity * 2;
    if (wanted < firstBlockSize) wanted = firstBlockSize;
    if (wanted > streamSizeCap) wanted = streamSizeCap;
    void* grown = HeapReAlloc(GetProcessHeap(), 0, bytes.data, static_cast<SIZE_T>(wanted));
    if (grown == nullptr) return false;
    bytes.data = static_cast<std::uint8_t*>(grown);
    capacity = wanted;
    return true;
}

// The size the stream says it has, or the first block's size when it says
// none; above the cap it is refused before anything is allocated or read.
HRESULT firstCapacity(IStream* stream, std::uint64_t& capacity) {
    STATSTG stat;
    stat.pwcsName = nullptr;
    capacity = firstBlockSize;
    if (stream->Stat(&stat, STATFLAG_NONAME) != S_OK) return S_OK;
    const std::uint64_t said = stat.cbSize.QuadPart;
    if (said > streamSizeCap) return streamTooLarge;
    if (said != 0) capacity = said;
    return S_OK;
}

// One Read into [at, at + wanted): the count it gave, which may be short.
HRESULT readSome(IStream* stream, std::uint8_t* at, std::uint64_t wanted, ULONG& got) {
    got = 0;
    const HRESULT status = stream->Read(at, static_cast<ULONG>(wanted), &got);
    if (FAILED(status)) return status;
    if (got <= wanted) return S_OK;
    got = 0;  // nothing past the block is taken as read
    return streamMisbehaved;
}

// With the block full: one byte more means the stream is longer than it said
// (the block grows) or longer than the cap (refused); none means it has ended.
HRESULT readPastFullBlock(IStream* stream, StreamBytes& bytes, std::uint64_t& capacity, bool& ended) {
    std::uint8_t next = 0;
    ULONG got = 0;
    const HRESULT status = readSome(stream, &next, 1, got);
    ended = got == 0;
    if (FAILED(status) || ended) return status;
    if (capacity >= streamSizeCap) return streamTooLarge;
    if (!growBlock(bytes, capacity)) return E_OUTOFMEMORY;
    bytes.data[bytes.size++] = next;
    return S_OK;
}

HRESULT readUntilEnd(IStream* stream, StreamBytes& bytes, std::uint64_t capacity) {
    for (bool ended = false; !ended;) {
        HRESULT status = S_OK;
        if (bytes.size < capacity) {
            ULONG got = 0;
            status = readSome(stream, bytes.data + bytes.size, capacity - bytes.size, got);
            bytes.size += got;
            ended = got == 0;
        } else {
            status = readPastFullBlock(stream, bytes, capacity, ended);
        }
        if (FAILED(status)) return status;
    }
    return S_OK;
}

}  // namespace

HRESULT readWholeStream(IStream* stream, StreamBytes& bytes) {
    bytes.data = nullptr;
    bytes.size = 0;
    if (stream == nullptr) return E_INVALIDARG;
    std::uint64_t capacity = 0;
    HRESULT status = firstCapacity(stream, capacity);
    if (FAILED(status)) return status;
    bytes.data = static_cast<std::uint8_t*>(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(capacity)));
    if (bytes.data == nullptr) return E_OUTOFMEMORY;
    status = readUntilEnd(stream, bytes, capacity);
    if (FAILED(status)) freeStreamBytes(bytes);
    return status;
}

void freeStreamBytes(StreamBytes& bytes) {
    if (bytes.data != nullptr) HeapFree(GetProcessHeap(), 0, bytes.data);
    bytes.data = nullptr;
    bytes.size = 0;
}

}  // namespace vantrel
