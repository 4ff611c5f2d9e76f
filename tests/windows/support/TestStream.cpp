/*
 * Serves a test stream's bytes under configured limits: Read copies the contents and then zero
 * bytes up to length(), cut by the cycling read sizes and the failure point, while Stat reports a
 * true, missing, halved, doubled or claimed size. randomReadSizes gives a repeatable list of read
 * sizes from a seed.
 */
#include "tests/windows/support/TestStream.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace vantrel::test {

std::vector<ULONG> randomReadSizes(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<ULONG> size(1, 70000);
    std::vector<ULONG> sizes = {1};
    // Each size is shifted right by 0 to 11 bits so small reads are common; the list holds 65
    // sizes, the first being 1.
    for (int i = 0; i < 64; ++i) sizes.push_back(size(random) >> (random() % 12));
    // A shift can give 0, as 1000 >> 11 does, so each size is raised to at least 1.
    for (ULONG& s : sizes) s = std::max<ULONG>(s, 1);
    return sizes;
}

TestStream::TestStream(std::vector<std::uint8_t> contents, StreamBehaviour behaviour)
    : contents_(std::move(contents)), behaviour_(std::move(behaviour)) {}

std::uint64_t TestStream::length() const { return std::max<std::uint64_t>(contents_.size(), behaviour_.length); }

HRESULT TestStream::QueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IUnknown || riid == IID_IStream || riid == IID_ISequentialStream) {
        *ppv = this;
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT TestStream::Read(void* buffer, ULONG count, ULONG* read) {
    // Every call is counted, failed ones too, and the count picks this turn's read size.
    const std::size_t turn = reads_++;
    *read = 0;
    if (position_ >= behaviour_.failAfter) return behaviour_.failure;
    std::uint64_t give = std::min<std::uint64_t>(count, length() - position_);
    if (!behaviour_.readSizes.empty()) {
        give = std::min<std::uint64_t>(give, behaviour_.readSizes[turn % behaviour_.readSizes.size()]);
    }
    // A read stops exactly at failAfter, so the next call fails.
    give = std::min(give, behaviour_.failAfter - position_);
    auto* to = static_cast<std::uint8_t*>(buffer);
    const std::uint64_t fromContents =
        position_ < contents_.size() ? std::min<std::uint64_t>(give, contents_.size() - position_) : 0;
    if (fromContents != 0) std::memcpy(to, contents_.data() + position_, fromContents);
    // With 10 bytes of contents, length 16, position 8 and count 8, 2 bytes are copied and 6
    // zeroed.
    if (give > fromContents) std::memset(to + fromContents, 0, give - fromContents);
    position_ += give;
    *read = static_cast<ULONG>(give) + (behaviour_.overstate && give != 0 ? 1 : 0);
    // S_FALSE whenever fewer bytes than asked were given.
    return give < count ? S_FALSE : S_OK;
}

HRESULT TestStream::Stat(STATSTG* stat, DWORD /*flags*/) {
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    std::uint64_t size = length();
    switch (behaviour_.size) {
        // With no size, claimedSize is never applied.
        case StreamBehaviour::Size::None: return E_NOTIMPL;
        case StreamBehaviour::Size::Half: size /= 2; break;
        case StreamBehaviour::Size::Double: size *= 2; break;
        case StreamBehaviour::Size::True: break;
    }
    // This overrides Half and Double as well.
    if (behaviour_.claimedSize != 0) size = behaviour_.claimedSize;
    stat->cbSize.QuadPart = size;
    return S_OK;
}

}  // namespace vantrel::test
