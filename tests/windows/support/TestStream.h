// Streams for the handler to read, made to behave as streams in the wild do:
// short reads, no size or a wrong one from Stat, a read error part-way, more
// bytes than any picture has. The stream keeps count of what was asked of it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <vector>

namespace vantrel::test {

struct StreamBehaviour {
    enum class Size { True, None, Half, Double };
    Size size = Size::True;                // what Stat reports
    std::uint64_t claimedSize = 0;         // when not 0, Stat reports this instead
    std::vector<ULONG> readSizes;          // the most each Read gives, in turn, repeating; empty: all asked
    std::uint64_t failAfter = ~std::uint64_t{0};  // Read fails once this many bytes have been given
    HRESULT failure = STG_E_READFAULT;
    std::uint64_t length = 0;              // when longer than the contents, zero bytes follow them
    bool overstate = false;                // Read reports one byte more than it gave
};

// Read sizes that begin with a single byte and go on at random, from 1 byte to
// a little over 64 KiB, the same for the same seed.
std::vector<ULONG> randomReadSizes(unsigned seed);

class TestStream final : public IStream {
public:
    TestStream(std::vector<std::uint8_t> contents, StreamBehaviour behaviour);
    TestStream(const TestStream&) = delete;
    TestStream& operator=(const TestStream&) = delete;

    // Reads asked for, bytes given, and references held by others.
    std::size_t reads() const { return reads_; }
    std::uint64_t bytesGiven() const { return position_; }
    ULONG referencesHeld() const { return references_ - 1; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }  // lives on the test's stack
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return STG_E_INVALIDFUNCTION; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    std::uint64_t length() const;

    std::vector<std::uint8_t> contents_;
    StreamBehaviour behaviour_;
    std::uint64_t position_ = 0;
    std::size_t reads_ = 0;
    ULONG references_ = 1;
};

}  // namespace vantrel::test
