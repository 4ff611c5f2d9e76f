// Writes the generated pictures, each also 333 pixels wide, and a sample of
// the damaged copies of them and of a folder's picture files, as files: what
// the Windows render check gives the registered handler on each processor.
// The sample takes each subject's first case of every kind of damage, then
// every Nth.
//   vantrel_picture_files OUTPUT_DIRECTORY EVERY [PICTURE_FOLDER]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testkit/DamageCases.h"
#include "testkit/TestPictures.h"

namespace {

namespace fs = std::filesystem;
using vantrel::test::Bytes;
using vantrel::test::Subject;

bool write(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out) return true;
    std::fprintf(stderr, "%s: cannot write\n", path.c_str());
    return false;
}

struct DamageKind {
    const char* name;
    void (*damage)(const Subject&, const vantrel::test::DamageVisitor&);
};

const DamageKind kinds[] = {{"cut", vantrel::test::truncations},
                            {"short-body", vantrel::test::shortBodies},
                            {"flip", vantrel::test::byteFlips},
                            {"size", vantrel::test::sizeRewrites},
                            {"header", vantrel::test::headerRewrites}};

// The sampled damaged copies of subject number index; false when one cannot be written.
bool writeDamage(const fs::path& dir, const Subject& subject, std::size_t index, unsigned every, std::size_t& written) {
    bool ok = true;
    for (const DamageKind& kind : kinds) {
        std::size_t k = 0;
        kind.damage(subject, [&](const Bytes& bytes, const std::string&) {
            // The first case, then every Nth from a point that moves with the subject.
            const bool sampled = k == 0 || (k + index) % every == 0;
            const std::string name = subject.name + "." + kind.name + "-" + std::to_string(k) + ".iff";
            ++k;
            if (!sampled || !ok) return;
            ok = write(dir / name, bytes);
            ++written;
        });
    }
    return ok;
}

// Rows as wide as this reach every part of the row kernels that the
// generated pictures' 19 pixels do not: two 128-pixel blocks of the plane
// turn, an 8-byte half block and a tail, and 20 blocks of 16 pixels.
constexpr unsigned wideWidth = 333;

bool writeGenerated(const fs::path& dir, std::size_t& written) {
    for (const auto& picture : vantrel::test::testPictures()) {
        if (!write(dir / (picture.name + ".iff"), picture.bytes)) return false;
        ++written;
        if (!picture.fromRecipe) continue;
        vantrel::test::Recipe wide = picture.recipe;
        wide.width = wideWidth;
        if (!write(dir / (picture.name + ".wide.iff"), vantrel::test::buildPicture(wide))) return false;
        ++written;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const unsigned long every = argc >= 3 ? std::strtoul(argv[2], &end, 10) : 0;
    if (argc < 3 || argc > 4 || *end != '\0' || every < 1 || every > 1000000) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY EVERY [PICTURE_FOLDER]\n", argv[0]);
        return 2;
    }
    const fs::path dir = argv[1];
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    std::size_t generated = 0;
    if (!writeGenerated(dir, generated)) return 1;
    std::vector<Subject> subjects = vantrel::test::generatedSubjects();
    if (argc == 4) {
        for (auto& file : vantrel::test::folderSubjects(argv[3])) subjects.push_back(std::move(file));
    }
    std::size_t damaged = 0;
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        if (!writeDamage(dir, subjects[i], i, static_cast<unsigned>(every), damaged)) return 1;
    }
    std::printf("wrote %zu generated pictures and %zu damaged copies (every %lu) of %zu subjects to %s\n", generated,
                damaged, every, subjects.size(), argv[1]);
    return 0;
}
