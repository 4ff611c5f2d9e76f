/*
 * Builds the list of IFF pictures that the decode benchmark times: synthetic pictures first, then
 * any files found in the corpus folder. Content generators fill a row-major grid of per-pixel
 * values. They cover indexed levels, hold-and-modify codes, packed true colour and drawn scenes
 * with long runs, all driven by a fixed-seed noise source. storedBody lays the grid out as ACBM
 * planes one after another, ILBM interleaved plane rows or "PBM " chunky rows, each optionally
 * ByteRun1-packed. pictureFile wraps that body in header, colour map, mode and line-palette chunks
 * through test::IffBuilder. Each entry pairs a unique name, the pixel-mode label the parser is
 * expected to report, and the file bytes.
 */
#include "bench/BenchPictures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "testkit/IffBuilder.h"

namespace vantrel::bench {
namespace {

using test::Bytes;

// Channels are kept as int so that distance can subtract them without unsigned wrap-around.
struct Rgb {
    int r, g, b;
};

// Deterministic noise, so every run measures the same files.
class Noise {
public:
    // One xorshift step on the 32-bit state.
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Keeps the low 24 bits and divides by 2^24, giving steps of 1/16777216; the largest result is
    // 16777215/16777216, just under 1.
    double unit() { return (next() & 0xFFFFFF) / double(0x1000000); }  // [0, 1)

private:
    // Every Noise starts from this same state, so each generator that builds its own instance gets
    // the same sequence no matter what ran before it.
    std::uint32_t state_ = 2463534242u;
};

// Chunky pixel values, one 32-bit value per pixel.
struct Values {
    unsigned width, height;
    std::vector<std::uint32_t> v;
    // Row-major index y * width + x, computed in size_t; there is no bounds check.
    std::uint32_t& at(unsigned x, unsigned y) { return v[std::size_t{y} * width + x]; }
};

// A smooth field in [0, 1): diagonal gradient with a gentle wave; inside
// every third 64-pixel tile the noise is strong (textured), elsewhere weak.
double field(unsigned x, unsigned y, unsigned w, unsigned h, Noise& noise) {
    // The gradient terms span [0, 0.65) and [0, 0.3), and the wave adds at most ±0.04, so base can
    // fall slightly below 0 or approach 1 before the clamp.
    const double base = 0.65 * x / w + 0.3 * y / h + 0.04 * std::sin(x * 0.021) * std::cos(y * 0.017);
    // Tiles are 64 pixels square. Pixel (192, 0) is in tile (3, 0), and 3 % 3 == 0 makes it
    // textured; pixel (130, 10) is in tile (2, 0) and is not.
    const bool textured = ((x / 64) + (y / 64)) % 3 == 0;
    // Jitter is ±0.04 in textured tiles and ±0.003 elsewhere. Each call uses one noise draw, so
    // values depend on the order in which pixels are visited.
    const double jitter = (noise.unit() - 0.5) * (textured ? 0.08 : 0.006);
    // The upper bound stays below 1 so that level's int(f * levels) cannot reach levels.
    return std::clamp(base + jitter, 0.0, 0.999999);
}

// Maps [0, 1) onto 0..levels-1. For example f = 0.5 with 32 levels gives 16, and f = 0.999999 with
// 256 levels gives int(255.99974) = 255.
int level(double f, int levels) { return std::min(levels - 1, int(f * levels)); }

// Uses two noise draws per pixel, one inside field and one for blue, so it advances the noise at
// twice field's rate.
Rgb targetColour(unsigned x, unsigned y, unsigned w, unsigned h, Noise& noise) {
    const double f = field(x, y, w, h, noise);
    const int r = int(255 * f);
    // Green falls from 255 at the top to 0 at the bottom, scaled by a horizontal ripple between
    // 0.8 and 1.0.
    const int g = int(255 * (1.0 - double(y) / h) * (0.8 + 0.2 * std::sin(x * 0.01)));
    // Blue is a diagonal sine between 7 and 247 plus up to ±4 of noise; the result is clamped
    // below.
    const int b = int(127 + 120 * std::sin(0.013 * (x + 2.0 * y))) + int((noise.unit() - 0.5) * 8);
    return {r, std::clamp(g, 0, 255), std::clamp(b, 0, 255)};
}

// One palette level per pixel, taken straight from field.
Values indexedContent(unsigned w, unsigned h, int colours) {
    Noise noise;
    Values out{w, h, std::vector<std::uint32_t>(std::size_t{w} * h)};
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) out.at(x, y) = std::uint32_t(level(field(x, y, w, h, noise), colours));
    return out;
}

// Spreads t evenly from 0 to 255. With 32 colours, i = 1 gives 8 and i = 31 gives 255. The max(1,
// ...) avoids dividing by zero for a single colour.
std::vector<Rgb> gradientPalette(int colours) {
    std::vector<Rgb> p;
    for (int i = 0; i < colours; ++i) {
        const int t = i * 255 / std::max(1, colours - 1);
        // Green falls from 255 to 128 as t rises; blue is t * 7 wrapped to a byte.
        p.push_back({t, 255 - t / 2, (t * 7) & 0xFF});
    }
    return p;
}

// Sum of absolute channel differences, from 0 to 765.
int distance(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Hold-and-modify encoding, greedy per pixel: the nearest base colour or the
// best single-channel change of the held colour. levelBits is 4 or 6.
Values holdAndModifyContent(unsigned w, unsigned h, int levelBits, const std::vector<std::vector<Rgb>>& rowPalettes) {
    // Each pixel's code is either a base palette index or ((channel + 1) << levelBits) | level,
    // where channel 0 is blue, 1 is red and 2 is green.
    Noise noise;
    Values out{w, h, std::vector<std::uint32_t>(std::size_t{w} * h)};
    // maxLevel is 15 for 4 level bits and 63 for 6.
    const int maxLevel = (1 << levelBits) - 1;
    // widen scales a level back to 0..255. With 4 bits, 15 becomes 255. With 6 bits, 63 becomes
    // 252 | 3 = 255 and 32 becomes 128 | 2 = 130.
    auto widen = [levelBits](int l) { return levelBits == 4 ? l * 17 : (l << 2) | (l >> 4); };
    for (unsigned y = 0; y < h; ++y) {
        // A one-element palette list serves every row; rowPalettes(h) supplies one palette per
        // row.
        const std::vector<Rgb>& base = rowPalettes[y % rowPalettes.size()];
        // The held colour restarts at base colour 0 on every row.
        Rgb held = base[0];
        for (unsigned x = 0; x < w; ++x) {
            const Rgb want = targetColour(x, y, w, h, noise);
            std::uint32_t best = 0;
            Rgb bestColour = base[0];
            for (std::size_t i = 0; i < base.size(); ++i) {
                // The comparison is strict, so on a tie the lower palette index is kept.
                if (distance(base[i], want) < distance(bestColour, want)) best = std::uint32_t(i), bestColour = base[i];
            }
            // Quantises the wanted colour. For example r = 200 with maxLevel 15 gives 200 * 15 /
            // 255 = 11, which widens to 187.
            const int lr = want.r * maxLevel / 255, lg = want.g * maxLevel / 255, lb = want.b * maxLevel / 255;
            // Each option changes one channel of the held colour. They are listed in the order
            // blue, red, green so that option c matches code c + 1.
            const Rgb options[3] = {{held.r, held.g, widen(lb)}, {widen(lr), held.g, held.b}, {held.r, widen(lg), held.b}};
            const int levels[3] = {lb, lr, lg};
            for (std::uint32_t c = 0; c < 3; ++c) {
                if (distance(options[c], want) < distance(bestColour, want)) {
                    // With 4 level bits, a red change to level 11 is coded as (2 << 4) | 11 = 43.
                    best = ((c + 1) << levelBits) | std::uint32_t(levels[c]);
                    bestColour = options[c];
                }
            }
            // The next pixel's options are built from this choice, so each pixel depends on the
            // encoding chosen for the one to its left.
            held = bestColour;
            out.at(x, y) = best;
        }
    }
    return out;
}

// Without alpha every pixel's top byte is 0xFF. A 24-plane picture stores only planes 0 to 23.
Values trueColourContent(unsigned w, unsigned h, bool alpha) {
    Noise noise;
    Values out{w, h, std::vector<std::uint32_t>(std::size_t{w} * h)};
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            const Rgb c = targetColour(x, y, w, h, noise);
            std::uint32_t a = 0xFF;
            // Across the top quarter, alpha ramps with x; for example x = w/2 gives 255 * x / w =
            // 127.
            if (alpha && y < h / 4) a = std::uint32_t(255 * x / w);  // a soft edge across the top
            // Checked after the ramp, so the rightmost strip is transparent in the top rows too.
            // With w = 4096 this means x > 3584, which is 511 columns.
            if (alpha && x > w - w / 8) a = 0;                        // a transparent strip
            // Red in the low byte, green, blue, alpha above: planes 0 to 7 are red.
            out.at(x, y) = std::uint32_t(c.r) | std::uint32_t(c.g) << 8 | std::uint32_t(c.b) << 16 | a << 24;
        }
    }
    return out;
}

// The same values as the 256-colour indexed picture; only the chunks written around them differ.
Values greyContent(unsigned w, unsigned h) { return indexedContent(w, h, 256); }

// A photograph-like picture in 256 colours: the same field with grain on
// every pixel, so that ByteRun1 finds few repeats.
Values grainyContent(unsigned w, unsigned h) {
    Noise noise;
    Values out{w, h, std::vector<std::uint32_t>(std::size_t{w} * h)};
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            // Adds a second draw of ±0.025 grain on top of field's jitter, which can push the
            // value outside [0, 1); it is clamped again below.
            const double f = field(x, y, w, h, noise) + (noise.unit() - 0.5) * 0.05;
            out.at(x, y) = std::uint32_t(level(std::clamp(f, 0.0, 0.999999), 256));
        }
    return out;
}

// A picture as drawing programs make them, in 16 or 64 colours: a sky in
// horizontal bands, hills shaded by depth, a sun in rings, houses with
// windows, one-pixel outlines and a dithered patch. Most rows are a few long
// runs of one colour, which ByteRun1 stores as repeats of up to 128 bytes.
Values drawnContent(unsigned w, unsigned h, unsigned colours) {
    Values out{w, h, std::vector<std::uint32_t>(std::size_t{w} * h)};
    // The palette is split into ranges. With 16 colours: sky 0 to 7, ground 8 to 11, sun 12 as a
    // single ring, wall 13, window 14, outline 15. With 64 colours: sky 0 to 31, ground 32 to 47,
    // sun rings 48 to 51, wall 52, window 53, outline 54.
    const unsigned sky = colours / 2, ground = colours / 4, sun = sky + ground;
    const unsigned sunRings = colours / 16, wall = sun + sunRings, window = wall + 1, outline = wall + 2;
    const double sunX = 0.75 * w, sunY = 0.22 * h, sunRadius = 0.09 * h;
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            // The horizon waves between 0.54h and 0.66h.
            const double horizon = 0.6 * h + 0.06 * h * std::sin(x * 0.012);
            // Above the horizon, sky bands run from 0 to sky - 1 from the top down. Below it,
            // ground shades run toward ground - 1, and min holds the bottom rows there.
            unsigned v = y < horizon ? unsigned(y * sky / horizon)
                                     : sky + std::min(ground - 1, unsigned((y - horizon) * ground / (h - horizon)));
            // d is the distance from the sun's centre measured in sun radii.
            const double d = std::hypot(x - sunX, y - sunY) / sunRadius;
            // With 4 rings, d = 0.5 gives ring 2, which is index 50 for 64 colours.
            if (d < 1.0) v = sun + std::min(sunRings - 1, unsigned(d * sunRings));
            // A band from 0.98 to 1.02 radii, on both sides of the sun's rim, takes the outline
            // colour.
            if (std::abs(d - 1.0) < 0.02) v = outline;
            for (unsigned house = 0; house < 3; ++house) {
                // Houses step right by w/4 and down by h/32; a later house overwrites an earlier
                // one. At 640x512, house 0 spans x 80 to 186 and y 352 to 437.
                const unsigned left = w / 8 + house * w / 4, top = h * 11 / 16 + house * h / 32;
                const unsigned right = left + w / 6, bottom = top + h / 6;
                // The bounds are inclusive, so the edge test below finds the outline on the very
                // first and last rows and columns.
                if (x < left || x > right || y < top || y > bottom) continue;
                const bool edge = x == left || x == right || y == top || y == bottom;
                // Windows are 10 pixels wide in every 24 and 12 pixels tall in every 28, each
                // starting 8 pixels in. The subtractions cannot wrap because of the continue
                // above.
                const bool inWindow = (x - left) % 24 >= 8 && (x - left) % 24 < 18 && (y - top) % 28 >= 8 &&
                                      (y - top) % 28 < 20;
                v = edge ? outline : inWindow ? window : wall;
            }
            // Applied last, so the checkerboard patch overrides everything under it. With 16
            // colours it alternates indices 2 and 3.
            if (x >= w / 20 && x < w / 20 + w / 8 && y >= h / 12 && y < h / 12 + h / 10)
                v = (x + y) % 2 == 0 ? sky / 4 : sky / 4 + 1;  // two colours dithered into a third
            out.at(x, y) = v;
        }
    }
    return out;
}

// The mask of a sprite-like cut-out: an ellipse filling most of the picture.
bool insideMask(unsigned x, unsigned y, unsigned w, unsigned h) {
    // An ellipse centred on the picture whose semi-axes are 45% of the width and of the height. On
    // the middle row of a 640-wide picture it covers roughly x 32 to 608.
    const double dx = (x - w / 2.0) / (0.45 * w), dy = (y - h / 2.0) / (0.45 * h);
    return dx * dx + dy * dy <= 1.0;
}

// ---- Stored bodies ----

unsigned planeRowBytes(unsigned width) { return ((width + 15) / 16) * 2; }

// One plane row: bit j of each pixel value, leftmost pixel in the top bit.
void appendPlaneRow(Bytes& out, const Values& img, unsigned y, unsigned plane) {
    // Rows are padded to whole 16-bit words, so width 320 needs 40 bytes and width 100 needs 14.
    // The padding bits stay zero because resize fills with 0.
    const std::size_t start = out.size();
    out.resize(start + planeRowBytes(img.width), 0);
    const std::uint32_t* row = &img.v[std::size_t{y} * img.width];
    for (unsigned x = 0; x < img.width; ++x) {
        // Pixel x sets bit 0x80 >> (x & 7) of byte x / 8. Plane j holds bit j of each value, so
        // plane 0 is the lowest bit.
        if ((row[x] >> plane) & 1u) out[start + x / 8] |= std::uint8_t(0x80u >> (x & 7));
    }
}

// Uses the same row layout as a plane row, with a bit set for each pixel inside the ellipse,
// whatever its value.
void appendMaskRow(Bytes& out, unsigned width, unsigned height, unsigned y) {
    const std::size_t start = out.size();
    out.resize(start + planeRowBytes(width), 0);
    for (unsigned x = 0; x < width; ++x) {
        if (insideMask(x, y, width, height)) out[start + x / 8] |= std::uint8_t(0x80u >> (x & 7));
    }
}

Bytes interleavedRow(const Values& img, unsigned y, unsigned planes, bool maskPlane) {
    Bytes row;
    // Within one row, planes come in order 0 upward, followed by the mask plane if there is one.
    for (unsigned j = 0; j < planes; ++j) appendPlaneRow(row, img, y, j);
    if (maskPlane) appendMaskRow(row, img.width, img.height, y);
    return row;
}

Bytes chunkyRow(const Values& img, unsigned y, unsigned bytesPerPixel) {
    Bytes row;
    for (unsigned x = 0; x < img.width; ++x) {
        const std::uint32_t v = img.v[std::size_t{y} * img.width + x];
        // Writes bytesPerPixel bytes per pixel, most significant first.
        for (unsigned i = bytesPerPixel; i-- > 0;) row.push_back(std::uint8_t(v >> (8 * i)));
    }
    // Pads odd rows to even length; for example 5 pixels at 1 byte each store 6 bytes.
    if (row.size() % 2 != 0) row.push_back(0);
    return row;
}

Bytes storedBody(const std::string& form, const Values& img, unsigned planes, bool packed, bool maskPlane) {
    Bytes body;
    // ACBM stores every row of plane 0, then every row of plane 1, and so on, with the mask plane
    // last. These rows are appended unpacked; the packed flag applies only to the per-row forms
    // below.
    if (form == "ACBM") {
        for (unsigned j = 0; j < planes; ++j)
            for (unsigned y = 0; y < img.height; ++y) appendPlaneRow(body, img, y, j);
        if (maskPlane)
            for (unsigned y = 0; y < img.height; ++y) appendMaskRow(body, img.width, img.height, y);
        return body;
    }
    for (unsigned y = 0; y < img.height; ++y) {
        // "PBM " with 4, 6 or 8 planes gets (planes + 7) / 8 = 1 byte per pixel.
        const Bytes row = form == "PBM " ? chunkyRow(img, y, (planes + 7) / 8) : interleavedRow(img, y, planes, maskPlane);
        // Packing is done one row at a time, so no ByteRun1 run crosses a row boundary.
        const Bytes stored = packed ? test::packByteRun1(row) : row;
        body.insert(body.end(), stored.begin(), stored.end());
    }
    return body;
}

std::vector<std::uint32_t> toCmap(const std::vector<Rgb>& colours) {
    std::vector<std::uint32_t> out;
    // Each colour becomes one 0xRRGGBB word.
    for (const Rgb& c : colours) out.push_back(std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | std::uint32_t(c.b));
    return out;
}

// Line palettes: per row 16 big-endian 0x0RGB words, tinted by the row.
std::vector<std::vector<Rgb>> rowPalettes(unsigned h) {
    std::vector<std::vector<Rgb>> rows;
    for (unsigned y = 0; y < h; ++y) {
        std::vector<Rgb> p;
        for (int i = 0; i < 16; ++i) {
            // t steps by 17 from 0 to 255. Green mixes t with a top-to-bottom ramp, and blue fades
            // with t and repeats every 64 rows. The / 17 * 17 keeps every channel a multiple of
            // 17. For example y = 0, h = 256, i = 3 gives t = 51, green 25 rounded down to 17, and
            // blue 0.
            const int t = i * 17;
            p.push_back({t, (t + int(y * 255 / h)) / 2 / 17 * 17, (255 - t) * int(y % 64) / 64 / 17 * 17});
        }
        rows.push_back(p);
    }
    return rows;
}

Bytes linePaletteData(const std::vector<std::vector<Rgb>>& rows, bool sham) {
    // When sham is set, two zero bytes come before the colours.
    Bytes d(sham ? 2 : 0, 0);
    for (const auto& p : rows)
        for (const Rgb& c : p) test::appendBigEndian16(d, std::uint32_t((c.r / 17) << 8 | (c.g / 17) << 4 | c.b / 17));
    return d;
}

struct Layout {
    std::string form;
    unsigned planes;
    bool packed;
    unsigned masking = 0;  // 1 a mask plane, 2 colour 0 transparent
};

Bytes pictureFile(const Layout& l, const Values& img, const std::vector<Rgb>& cmap, std::uint32_t camg,
                  const Bytes* lineChunk = nullptr, const char* lineId = nullptr) {
    test::IffBuilder file(l.form);
    // Width and height are narrowed to 16 bits. Compression is 1 when packed, otherwise 0.
    file.bmhd({std::uint16_t(img.width), std::uint16_t(img.height), std::uint8_t(l.planes), std::uint8_t(l.masking),
               std::uint8_t(l.packed ? 1 : 0), 0});
    // The colour map is left out when no colours are given, as for grey, true-colour and CTBL
    // pictures.
    if (!cmap.empty()) file.cmap(toCmap(cmap));
    if (camg != 0) file.camg(camg);
    // The line-palette chunk, under its own id, goes after the header, colour map and mode chunks
    // and before the body.
    if (lineChunk != nullptr) file.chunk(lineId, *lineChunk);
    // Only masking 1 stores an extra plane; masking 2 keeps the body the same size as the unmasked
    // picture.
    file.body(storedBody(l.form, img, l.planes, l.packed, l.masking == 1));
    return file.bytes();
}

// Formats a size such as "640x512".
std::string size(unsigned w, unsigned h) { return std::to_string(w) + "x" + std::to_string(h); }

// The same picture three times: unmasked, with a mask plane and with colour 0
// transparent, so that what the mask costs can be read off.
void addMaskedTwins(std::vector<BenchPicture>& out, const std::string& name, const Layout& layout, const Values& img,
                    const std::vector<Rgb>& cmap, const char* mode, std::uint32_t camg = 0) {
    // All three entries share the pixels, palette and expected mode; only their names and masking
    // differ.
    out.push_back({name, mode, pictureFile(layout, img, cmap, camg)});
    Layout masked = layout;
    masked.masking = 1;
    out.push_back({name + ", mask plane", mode, pictureFile(masked, img, cmap, camg)});
    masked.masking = 2;
    out.push_back({name + ", transparent colour", mode, pictureFile(masked, img, cmap, camg)});
}

// The real pictures of ../shared/corpus, when it is there.
void addCorpus(std::vector<BenchPicture>& out) {
    namespace fs = std::filesystem;
    // The folder comes from the macro VANTREL_CORPUS_DIR.
    const fs::path dir = VANTREL_CORPUS_DIR;
    std::error_code error;
    // The error_code overloads mean a missing or unreadable folder just adds nothing, without
    // throwing.
    if (!fs::is_directory(dir, error)) return;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        // .md files are skipped, as is anything that is not a regular file.
        if (entry.is_regular_file() && entry.path().extension() != ".md") files.push_back(entry.path());
    }
    // Sorted so the rows come out in the same order on every run, whatever order the directory
    // lists them in.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The mode is left empty; main fills it in from what the parser reports.
        out.push_back({"corpus " + file.filename().string(), "", std::move(bytes)});
    }
}

void addClassics(std::vector<BenchPicture>& out, unsigned w, unsigned h) {
    // The aggregate initialisers leave masking at 0.
    const Layout ilbm5{"ILBM", 5, true}, ilbm6{"ILBM", 6, true}, ilbm4{"ILBM", 4, true};
    out.push_back({size(w, h) + " 32 colours ILBM packed", "Indexed",
                   pictureFile(ilbm5, indexedContent(w, h, 32), gradientPalette(32), 0)});
    Values ehb = indexedContent(w, h, 64);
    // The content has 64 levels across 6 planes, but the colour map has only 32 colours.
    out.push_back({size(w, h) + " EHB ILBM packed", "HalfBrite", pictureFile(ilbm6, ehb, gradientPalette(32), 0x80)});
    const std::vector<Rgb> base = gradientPalette(16);
    out.push_back({size(w, h) + " HAM6 ILBM packed", "Ham6",
                   pictureFile(ilbm6, holdAndModifyContent(w, h, 4, {base}), base, 0x800)});
    const auto rows = rowPalettes(h);
    const Bytes sham = linePaletteData(rows, true);
    out.push_back({size(w, h) + " SHAM ILBM packed", "LineHam6",
                   pictureFile(ilbm6, holdAndModifyContent(w, h, 4, rows), base, 0x800, &sham, "SHAM")});
    const Bytes ctbl = linePaletteData(rows, false);
    out.push_back({size(w, h) + " CTBL 16 colours ILBM packed", "LinePalette",
                   pictureFile(ilbm4, indexedContent(w, h, 16), {}, 0, &ctbl, "CTBL")});
}

}  // namespace

std::vector<BenchPicture> benchPictures() {
    // Names must be unique, because the benchmark builds its run names from them and looks up
    // times by those names.
    std::vector<BenchPicture> out;
    addClassics(out, 320, 256);
    addClassics(out, 640, 512);
    out.push_back({"640x512 HAM8 ILBM packed", "Ham8",
                   pictureFile({"ILBM", 8, true}, holdAndModifyContent(640, 512, 6, {gradientPalette(64)}),
                               gradientPalette(64), 0x800)});
    out.push_back({"640x512 grey PBM packed", "Grey8", pictureFile({"PBM ", 8, true}, greyContent(640, 512), {}, 0)});
    out.push_back({"640x512 256 colours PBM packed", "Indexed",
                   pictureFile({"PBM ", 8, true}, indexedContent(640, 512, 256), gradientPalette(256), 0)});
    out.push_back({"640x512 32 colours ACBM", "Indexed",
                   pictureFile({"ACBM", 5, false}, indexedContent(640, 512, 32), gradientPalette(32), 0)});
    out.push_back({"896x860 256 colours ILBM packed", "Indexed",
                   pictureFile({"ILBM", 8, true}, indexedContent(896, 860, 256), gradientPalette(256), 0)});
    out.push_back({"4096x4096 256 colours ILBM packed", "Indexed",
                   pictureFile({"ILBM", 8, true}, indexedContent(4096, 4096, 256), gradientPalette(256), 0)});
    out.push_back({"4096x4096 24-bit ILBM packed", "Rgb24",
                   pictureFile({"ILBM", 24, true}, trueColourContent(4096, 4096, false), {}, 0)});
    out.push_back({"4096x4096 32-bit ILBM plain", "Rgba32",
                   pictureFile({"ILBM", 32, false}, trueColourContent(4096, 4096, true), {}, 0)});
    out.push_back({"256 colours, no planes", "PaletteStrip",
                   test::IffBuilder().cmap(toCmap(gradientPalette(256))).bytes()});
    addMaskedTwins(out, "640x512 32 colours ILBM packed", {"ILBM", 5, true}, indexedContent(640, 512, 32),
                   gradientPalette(32), "Indexed");
    addMaskedTwins(out, "640x512 256 colours ILBM packed", {"ILBM", 8, true}, indexedContent(640, 512, 256),
                   gradientPalette(256), "Indexed");
    const std::vector<Rgb> hamBase = gradientPalette(16);
    addMaskedTwins(out, "640x512 HAM6 ILBM packed", {"ILBM", 6, true}, holdAndModifyContent(640, 512, 4, {hamBase}),
                   hamBase, "Ham6", 0x800);
    out.push_back({"640x512 256 colours PBM plain", "Indexed",
                   pictureFile({"PBM ", 8, false}, indexedContent(640, 512, 256), gradientPalette(256), 0)});
    out.push_back({"640x512 photo-like 256 colours PBM packed", "Indexed",
                   pictureFile({"PBM ", 8, true}, grainyContent(640, 512), gradientPalette(256), 0)});
    out.push_back({"640x512 16 colours PBM packed, long runs", "Indexed",
                   pictureFile({"PBM ", 4, true}, drawnContent(640, 512, 16), gradientPalette(16), 0)});
    out.push_back({"640x512 64 colours PBM packed, long runs", "Indexed",
                   pictureFile({"PBM ", 6, true}, drawnContent(640, 512, 64), gradientPalette(64), 0)});
    out.push_back({"640x512 256 colours ACBM", "Indexed",
                   pictureFile({"ACBM", 8, false}, indexedContent(640, 512, 256), gradientPalette(256), 0)});
    // The corpus is added last, after every synthetic picture.
    addCorpus(out);
    return out;
}

}  // namespace vantrel::bench
