/*
 * Makes damaged copies of a picture by cutting it short, shortening its body chunk, flipping
 * bytes, and rewriting size and bitmap header fields. Each kind walks the chunk layout with
 * chunkHeaders and hands every copy with its description to the visitor. Each kind builds its
 * cases only from the subject's bytes and name, so every run and platform gets the same cases.
 * allDamage runs all five kinds in a fixed order.
 */
#include "testkit/DamageCases.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

namespace vantrel::test {
namespace {

// Files up to this size are cut at every length, and byteFlips makes 400 cases for them instead of
// 80.
constexpr std::size_t everyLengthUpTo = 8192;
constexpr std::size_t everyBodyLengthUpTo = 2048;
constexpr std::uint32_t bmhdId = 0x424D4844;  // "BMHD"
constexpr std::uint32_t bodyId = 0x424F4459;  // "BODY"
constexpr std::uint32_t abitId = 0x41424954;  // "ABIT"

// Does no bounds check; callers keep at + 4 within b.
std::uint32_t readBigEndian32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

void writeBigEndian32(Bytes& b, std::size_t at, std::uint32_t value) {
    for (unsigned i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

Bytes prefix(const Bytes& b, std::size_t length) {
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(length));
}

std::set<std::size_t> truncationLengths(const Bytes& b) {
    std::set<std::size_t> lengths;
    const std::size_t size = b.size();
    // A file of 100 bytes yields the 101 lengths 0 to 100, the empty file included.
    if (size <= everyLengthUpTo) {
        for (std::size_t n = 0; n <= size; ++n) lengths.insert(n);
        return lengths;
    }
    // Inserts every length from at - before (clamped to 0) to at + after (clamped to the file
    // size); the set drops duplicates.
    auto around = [&](std::size_t at, std::size_t before, std::size_t after) {
        for (std::size_t n = at > before ? at - before : 0; n <= std::min(size, at + after); ++n) lengths.insert(n);
    };
    around(0, 0, 64);
    around(size, 64, 0);
    for (std::size_t header : chunkHeaders(b)) {
        around(header, 2, 30);
        // The end of the chunk as its size field claims; when that lies past the file, the clamp
        // leaves only lengths within the file.
        around(header + 8 + readBigEndian32(b, header + 4), 3, 3);
    }
    // For a 10000-byte file these are 0, 10, 20, ..., 10000.
    for (std::size_t i = 0; i <= 1000; ++i) lengths.insert(size * i / 1000);
    return lengths;
}

std::set<std::size_t> bodyLengths(std::size_t full) {
    std::set<std::size_t> lengths;
    if (full <= everyBodyLengthUpTo) {
        for (std::size_t n = 0; n <= full; ++n) lengths.insert(n);
        return lengths;
    }
    // The first and last 9 lengths; with full 4096 the spread adds every multiple of 64.
    for (std::size_t n = 0; n <= 8; ++n) {
        lengths.insert(n);
        lengths.insert(full - n);
    }
    for (std::size_t i = 0; i <= 64; ++i) lengths.insert(full * i / 64);
    return lengths;
}

// FNV-1a: a seed that depends on the subject alone, not on the order of subjects.
std::uint32_t seedFor(const std::string& name) {
    // The 32-bit FNV offset basis and prime; the hash uses only the name's bytes, so a subject
    // gets the same cases wherever it comes in the list.
    std::uint32_t hash = 2166136261u;
    for (char c : name) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return hash;
}

}  // namespace

std::vector<Subject> generatedSubjects() {
    std::vector<Subject> subjects;
    for (auto& picture : testPictures()) subjects.push_back({picture.name, std::move(picture.bytes)});
    return subjects;
}

std::vector<Subject> folderSubjects(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<Subject> files;
    if (!fs::is_directory(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Notes (.md) are skipped; the sort makes the order independent of the directory iteration
        // order.
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files.push_back({entry.path().filename().string(),
                         Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
    }
    std::sort(files.begin(), files.end(), [](const Subject& a, const Subject& b) { return a.name < b.name; });
    return files;
}

std::vector<std::size_t> chunkHeaders(const Bytes& b) {
    std::vector<std::size_t> headers;
    // Starts after "FORM", its size and the form type. 64-bit arithmetic keeps a size field near
    // 0xFFFFFFFF from wrapping back into the file.
    std::uint64_t at = 12;
    while (at + 8 <= b.size()) {
        headers.push_back(static_cast<std::size_t>(at));
        const std::uint64_t size = readBigEndian32(b, static_cast<std::size_t>(at) + 4);
        // Odd sizes take a pad byte: a chunk at 12 of size 21 puts the next header at 42. The walk
        // stops once fewer than 8 bytes remain.
        at += 8 + size + (size & 1);
    }
    return headers;
}

void truncations(const Subject& s, const DamageVisitor& visit) {
    for (std::size_t n : truncationLengths(s.bytes)) visit(prefix(s.bytes, n), s.name + " cut to " + std::to_string(n));
}

void shortBodies(const Subject& s, const DamageVisitor& visit) {
    for (std::size_t header : chunkHeaders(s.bytes)) {
        const std::uint32_t id = readBigEndian32(s.bytes, header);
        if (id != bodyId && id != abitId) continue;
        const std::size_t data = header + 8;
        // Clamped to the bytes actually present, so a body whose size field overruns the file is
        // cut only within what exists.
        const std::size_t full = std::min<std::size_t>(readBigEndian32(s.bytes, header + 4), s.bytes.size() - data);
        for (std::size_t n : bodyLengths(full)) {
            // The prefix also drops every chunk after the body, and the size field is rewritten to
            // match, so the file ends where the body claims to end.
            Bytes damaged = prefix(s.bytes, data + n);
            writeBigEndian32(damaged, header + 4, static_cast<std::uint32_t>(n));
            if (n % 2 != 0) damaged.push_back(0);
            visit(damaged, s.name + " body cut to " + std::to_string(n));
        }
    }
}

void byteFlips(const Subject& s, const DamageVisitor& visit) {
    static const std::uint8_t extremes[] = {0x00, 0xFF, 0x80, 0x7F, 0x01, 0x10};
    if (s.bytes.empty()) return;
    // std::mt19937 is fully specified by the standard, so a name gives the same sequence on every
    // platform.
    std::mt19937 random(seedFor(s.name));
    const unsigned flips = s.bytes.size() <= everyLengthUpTo ? 400 : 80;
    for (unsigned i = 0; i < flips; ++i) {
        Bytes damaged = s.bytes;
        std::string what = s.name;
        // Mostly one byte; every fourth case sets a short run of bytes to an extreme value.
        const unsigned count = i % 4 == 3 ? 1 + random() % 4 : 1;
        for (unsigned k = 0; k < count; ++k) {
            const std::size_t at = random() % damaged.size();
            // XOR with 1 to 255 always changes the byte.
            damaged[at] = count > 1 ? extremes[random() % 6] : static_cast<std::uint8_t>(damaged[at] ^ (1 + random() % 255));
            what += " [" + std::to_string(at) + "]=" + std::to_string(damaged[at]);
        }
        visit(damaged, what);
    }
}

void sizeRewrites(const Subject& s, const DamageVisitor& visit) {
    // Offset 4 is the group's size field.
    std::vector<std::size_t> fields{4};  // the group's own size, then each chunk's
    for (std::size_t header : chunkHeaders(s.bytes)) fields.push_back(header + 4);
    for (std::size_t field : fields) {
        if (field + 4 > s.bytes.size()) continue;
        const std::uint32_t size = readBigEndian32(s.bytes, field);
        // Cannot underflow, as field + 4 is within the file; for a 100-byte file, field 4 gives
        // 92.
        const auto left = static_cast<std::uint32_t>(s.bytes.size() - field - 4);
        // Unsigned arithmetic wraps: size - 1 for a size of 0 and left - 1 for left 0 both become
        // 0xFFFFFFFF.
        for (std::uint32_t rewritten : {0u, 1u, size - 1, size + 1, size | 1u, left - 1, left, left + 1, left + 2,
                                        left + 1000, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
            Bytes damaged = s.bytes;
            writeBigEndian32(damaged, field, rewritten);
            visit(damaged, s.name + " size at " + std::to_string(field) + " = " + std::to_string(rewritten));
        }
    }
}

void headerRewrites(const Subject& s, const DamageVisitor& visit) {
    struct Field {
        std::size_t offset;  // into the "BMHD" data
        unsigned bytes;
        std::vector<unsigned> values;
    };
    static const std::vector<Field> fields{
        {0, 2, {0, 1, 15, 16, 17, 4095, 4096, 4097, 0xFFFF}},           // width
        {2, 2, {0, 1, 2, 4096, 4097, 0xFFFF}},                          // height
        {8, 1, {0, 1, 4, 5, 6, 7, 8, 9, 23, 24, 25, 31, 32, 33, 255}},  // planes
        {9, 1, {0, 1, 2, 3, 255}},                                      // masking
        {10, 1, {0, 1, 2, 255}},                                        // compression
        {12, 2, {0, 1, 0xFF, 0xFFFF}},                                  // transparent colour
    };
    for (std::size_t header : chunkHeaders(s.bytes)) {
        // The six fields reach to offset 14, inside the 20 header bytes this check requires.
        if (readBigEndian32(s.bytes, header) != bmhdId || header + 8 + 20 > s.bytes.size()) continue;
        for (const Field& field : fields) {
            for (unsigned value : field.values) {
                Bytes damaged = s.bytes;
                const std::size_t at = header + 8 + field.offset;
                // Two-byte fields are written big-endian; one-byte fields take the value's low
                // byte, so 255 stays 255.
                if (field.bytes == 2) damaged[at] = static_cast<std::uint8_t>(value >> 8);
                damaged[at + field.bytes - 1] = static_cast<std::uint8_t>(value);
                visit(damaged, s.name + " BMHD+" + std::to_string(field.offset) + " = " + std::to_string(value));
            }
        }
    }
}

void allDamage(const Subject& s, const DamageVisitor& visit) {
    truncations(s, visit);
    shortBodies(s, visit);
    byteFlips(s, visit);
    sizeRewrites(s, visit);
    headerRewrites(s, visit);
}

}  // namespace vantrel::test
