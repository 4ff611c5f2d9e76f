/*
 * Writes IFF test files: IffBuilder appends chunks in call order to one byte vector, and bytes()
 * puts the FORM header, its size and the form type in front. The free functions lay out pixel
 * values as interleaved, contiguous or chunky body data, pack rows with ByteRun1, and put together
 * a two-colour ILBM. Every number is written big-endian.
 */
#include "testkit/IffBuilder.h"

namespace vantrel::test {

// Keeps only the low 16 bits of value.
void appendBigEndian16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void appendBigEndian32(Bytes& out, std::uint32_t value) {
    appendBigEndian16(out, value >> 16);
    appendBigEndian16(out, value & 0xFFFF);
}

// The 20 header bytes; the page size repeats the picture size.
Bytes bitmapHeaderData(const BitmapHeader& h) {
    Bytes d;
    appendBigEndian16(d, h.width);
    appendBigEndian16(d, h.height);
    appendBigEndian32(d, 0);  // position
    d.push_back(h.planes);
    d.push_back(h.masking);
    d.push_back(h.compression);
    d.push_back(0);  // pad
    appendBigEndian16(d, h.transparentColor);
    d.push_back(h.xAspect);
    d.push_back(h.yAspect);
    appendBigEndian16(d, h.width);
    appendBigEndian16(d, h.height);
    return d;
}

IffBuilder::IffBuilder(const std::string& formType) : formType_(formType) {}

// Writes the size field as given and adds no pad, so a chunk can claim a size that disagrees with
// its data.
IffBuilder& IffBuilder::rawChunk(const std::string& id, std::uint32_t sizeField, const Bytes& data) {
    chunks_.insert(chunks_.end(), id.begin(), id.end());
    appendBigEndian32(chunks_, sizeField);
    chunks_.insert(chunks_.end(), data.begin(), data.end());
    return *this;
}

IffBuilder& IffBuilder::chunk(const std::string& id, const Bytes& data) {
    rawChunk(id, static_cast<std::uint32_t>(data.size()), data);
    // Odd data is padded to an even length, and the pad byte is not counted in the size field.
    if (data.size() % 2 != 0) chunks_.push_back(0);
    return *this;
}

// Bytes are appended as they are, outside any chunk structure.
IffBuilder& IffBuilder::raw(const Bytes& data) {
    chunks_.insert(chunks_.end(), data.begin(), data.end());
    return *this;
}

IffBuilder& IffBuilder::bmhd(const BitmapHeader& header) { return chunk("BMHD", bitmapHeaderData(header)); }

IffBuilder& IffBuilder::cmap(std::initializer_list<std::uint32_t> rgb) {
    return cmap(std::vector<std::uint32_t>(rgb));
}

IffBuilder& IffBuilder::cmap(const std::vector<std::uint32_t>& rgb) {
    Bytes d;
    for (std::uint32_t c : rgb) {
        // Each colour is 0xRRGGBB and becomes three bytes; the top byte is dropped.
        d.push_back(static_cast<std::uint8_t>(c >> 16));
        d.push_back(static_cast<std::uint8_t>(c >> 8));
        d.push_back(static_cast<std::uint8_t>(c));
    }
    return chunk("CMAP", d);
}

IffBuilder& IffBuilder::camg(std::uint32_t displayMode) {
    Bytes d;
    appendBigEndian32(d, displayMode);
    return chunk("CAMG", d);
}

IffBuilder& IffBuilder::body(const Bytes& data) { return chunk("BODY", data); }

// Overrides the computed group size in bytes(), for files whose group size is wrong.
IffBuilder& IffBuilder::formSize(std::uint32_t size) {
    formSizeSet_ = true;
    formSize_ = size;
    return *this;
}

Bytes IffBuilder::bytes() const {
    Bytes out{'F', 'O', 'R', 'M'};
    // By default, 4 for the form type plus every chunk byte.
    appendBigEndian32(out, formSizeSet_ ? formSize_ : static_cast<std::uint32_t>(4 + chunks_.size()));
    out.insert(out.end(), formType_.begin(), formType_.end());
    out.insert(out.end(), chunks_.begin(), chunks_.end());
    return out;
}

Bytes packByteRun1(const Bytes& row) {
    Bytes out;
    std::size_t i = 0;
    while (i < row.size()) {
        std::size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
        if (run >= 2) {
            // A run of n copies is written as 257 - n: 2 gives 255, 128 gives 129.
            out.push_back(static_cast<std::uint8_t>(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        std::size_t literal = 1;
        // A literal stops before two equal bytes so that they can begin a run: the row 1 1 1 2 3
        // packs to 254 1, then 1 2 3.
        while (i + literal < row.size() && literal < 128 &&
               !(i + literal + 1 < row.size() && row[i + literal] == row[i + literal + 1])) {
            ++literal;
        }
        // A literal of up to 128 bytes is written as its length minus 1.
        out.push_back(static_cast<std::uint8_t>(literal - 1));
        out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
                   row.begin() + static_cast<std::ptrdiff_t>(i + literal));
        i += literal;
    }
    return out;
}

Bytes interleavedBody(const std::vector<std::uint32_t>& values, unsigned width, unsigned height, unsigned planes,
                      const std::vector<bool>* mask) {
    // Each plane row is padded to whole 16-bit words: width 6 takes 2 bytes, width 17 takes 4.
    const unsigned planeRowBytes = ((width + 15) / 16) * 2;
    const unsigned stored = planes + (mask != nullptr ? 1 : 0);
    Bytes out(std::size_t{planeRowBytes} * stored * height, 0);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const std::uint32_t v = values[std::size_t{y} * width + x];
            // The leftmost pixel of each byte is its top bit.
            const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
            for (unsigned j = 0; j < stored; ++j) {
                // Plane j carries bit j of the value; the mask, when given, follows as one more
                // plane after the last one.
                const bool set = j < planes ? ((v >> j) & 1) != 0 : (*mask)[std::size_t{y} * width + x];
                // Within row y the planes follow one another, so plane j of that row starts (y *
                // stored + j) row lengths in.
                if (set) out[(std::size_t{y} * stored + j) * planeRowBytes + x / 8] |= bit;
            }
        }
    }
    return out;
}

Bytes contiguousBody(const std::vector<std::uint32_t>& values, unsigned width, unsigned height, unsigned planes,
                     const std::vector<bool>* mask) {
    const Bytes rows = interleavedBody(values, width, height, planes, mask);
    const std::size_t planeRowBytes = ((width + 15) / 16) * 2;
    const std::size_t stored = planes + (mask != nullptr ? 1 : 0);
    Bytes out(rows.size());
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t j = 0; j < stored; ++j) {
            const std::size_t from = (y * stored + j) * planeRowBytes;
            // Rearranges the same plane rows so that all rows of plane j come together, the mask
            // plane last.
            const std::size_t to = (j * height + y) * planeRowBytes;
            for (std::size_t b = 0; b < planeRowBytes; ++b) out[to + b] = rows[from + b];
        }
    }
    return out;
}

Bytes chunkyBody(const std::vector<std::uint32_t>& values, unsigned width, unsigned height, unsigned bytesPerPixel) {
    Bytes out;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t v = values[y * width + x];
            // The value's low bytesPerPixel bytes, most significant first.
            for (unsigned i = bytesPerPixel; i-- > 0;) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        // Each row is padded to an even length: width 5 at one byte per pixel gets a zero after
        // the fifth byte.
        if ((std::size_t{width} * bytesPerPixel) % 2 != 0) out.push_back(0);
    }
    return out;
}

Bytes twoColourPicture(unsigned width, unsigned height, const std::vector<std::uint32_t>& values,
                       bool transparentZero) {
    // One plane and a black-and-white palette; transparentZero sets masking 2, else 0.
    BitmapHeader header{static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 1,
                        static_cast<std::uint8_t>(transparentZero ? 2 : 0), 0, 0};
    return IffBuilder("ILBM").bmhd(header).cmap({0x000000, 0xFFFFFF}).body(interleavedBody(values, width, height, 1)).bytes();
}

}  // namespace vantrel::test
