// glycin's side of a loader: starts the loader program with a socket as its
// standard input, accepts its ANONYMOUS authentication as glycin's server
// does, and calls Init and Frame.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/IffBuilder.h"

namespace vantrel::test {

// What one Init (and, when it succeeded, one Frame) gave.
struct LoaderAnswer {
    bool loaded = false;
    std::string errorName;  // the D-Bus error of a failed call
    std::string message;
    std::uint32_t width = 0, height = 0;
    std::string formatName;
    bool hasTransformationsApplied = false;
    std::uint32_t frameWidth = 0, frameHeight = 0, stride = 0, memoryFormat = 0;
    std::vector<std::uint8_t> pixels;  // stride * frameHeight bytes from the memory file
    bool sealable = false;             // the memory file lets glycin seal it
};

class GlycinSide {
public:
    GlycinSide();
    ~GlycinSide();
    GlycinSide(const GlycinSide&) = delete;
    GlycinSide& operator=(const GlycinSide&) = delete;

    bool connected() const { return connection_ != nullptr; }
    // Init with the file's bytes behind a descriptor, then Frame.
    LoaderAnswer load(const Bytes& file, bool throughSocket = false);
    // A call the loader does not serve, or Frame before Init: the error.
    std::string call(const char* method, GVariant* parameters);

private:
    GSubprocess* loader_ = nullptr;
    GDBusConnection* connection_ = nullptr;
};

// The loader's answer the library's decode demands: RGBA rows, or RGB ones
// when the picture is provably opaque; not loaded when the library refuses it.
LoaderAnswer expectedAnswer(const Bytes& file);

// Empty when the two agree, else what differs.
std::string compareAnswers(const LoaderAnswer& expected, const LoaderAnswer& actual);

}  // namespace vantrel::test
