// vantrel info: what the parser found in each file, and the file's chunks.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "cli/Args.h"
#include "cli/Batch.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "decode/Palette.h"
#include "iff/PixelAspect.h"
#include "picture/Aspect.h"
#include "picture/ChunkList.h"
#include "picture/Picture.h"

namespace vantrel::cli {

// Each name in this help text must match what parseArgs is given in runInfo, the --json option (no
// short letter) and -h/--help.
const char* const infoHelp = R"(Usage: vantrel info [--json] FILE...

Describes each picture: form type, size, planes, pixel mode, compression,
masking and transparent colour, colour map size, line palettes, display mode,
pixel aspect and the size the picture is meant to be seen at, and the file's
chunks with their offsets and sizes.

Options:
      --json     one JSON array with an object per file (an "error" member
                 for a file that cannot be shown)
  -h, --help     show this help

Example:
  vantrel info picture.iff
)";

namespace {

using picture::ChunkEntry;
using picture::ChunkList;
using picture::Picture;
using picture::printableId;

// Indexed by the PixelMode value cast to unsigned, so these ten names must keep the enum's
// declaration order.
const char* const pixelModeNames[] = {"PaletteStrip", "Indexed", "HalfBrite", "LinePalette", "Ham6",
                                      "LineHam6",     "Ham8",    "Grey8",     "Rgb24",       "Rgba32"};
// Indexed by the form type's value; "PBM " keeps its trailing space as a four-character form id.
const char* const formNames[] = {"ILBM", "PBM ", "ACBM"};

bool isStrip(const ImageInfo& info) { return info.pixelMode == PixelMode::PaletteStrip; }

const char* compressionName(const ImageInfo& info) {
    // A palette strip always reports none, whatever the header holds; otherwise only the value 1
    // is named ByteRun1, and 0 or any other value prints none.
    return !isStrip(info) && info.compression == 1 ? "ByteRun1" : "none";
}

// A strip is forced to kind 0; any other picture passes the header's masking through, which
// maskingName and the transparent-colour output then interpret.
unsigned maskingKind(const ImageInfo& info) { return isStrip(info) ? 0u : info.masking; }

const char* maskingName(const ImageInfo& info) {
    const char* const names[] = {"none", "mask plane", "transparent colour"};
    // Three names only, so this relies on maskingKind returning 0, 1 or 2.
    return names[maskingKind(info)];
}

const char* walkEndName(WalkEnd end) {
    switch (end) {
        case WalkEnd::Complete: return "complete";
        case WalkEnd::Trailing: return "trailing bytes";
        case WalkEnd::UnknownSize: return "unknown size";
        case WalkEnd::PastEnd: return "runs past end";
    }
    return "";
}

// Where the pixel aspect comes from, in words: the screen mode, or the header.
std::string aspectOrigin(const ImageInfo& info, PixelAspect aspect) {
    // A display mode source names its resolution: 4 is super-high, 2 is high, and every other
    // value is low; an interlaced resolution of 2 gives "high resolution, interlaced".
    switch (aspect.source) {
        case AspectSource::DisplayMode: {
            const std::string resolution = aspect.horizontalResolution == 4   ? "super-high resolution"
                                           : aspect.horizontalResolution == 2 ? "high resolution"
                                                                               : "low resolution";
            return resolution + (aspect.interlaced ? ", interlaced" : "");
        }
        case AspectSource::Header:
            // The header's raw xAspect and yAspect are shown, not the reduced pixelAspect width
            // and height that precede them in aspectText.
            return "the header's aspect " + std::to_string(info.xAspect) + ":" + std::to_string(info.yAspect);
        case AspectSource::None: break;
    }
    return "square pixels";
}

// Builds text such as "W:H (origin): shown as SW x SH", where SW and SH are the shown size from
// picture::shownSize, not the stored size.
std::string aspectText(const ImageInfo& info) {
    const PixelAspect aspect = pixelAspect(info);
    const picture::ShownSize shown = picture::shownSize(info);
    return std::to_string(aspect.width) + ":" + std::to_string(aspect.height) + " (" + aspectOrigin(info, aspect) +
           "): shown as " + std::to_string(shown.width) + " x " + std::to_string(shown.height);
}

std::string jsonAspect(const ImageInfo& info) {
    const PixelAspect aspect = pixelAspect(info);
    const picture::ShownSize shown = picture::shownSize(info);
    // Indexed by the AspectSource value, so the order must match that enum: DisplayMode, Header,
    // None.
    const char* const sources[] = {"display mode", "header", "none"};
    return "{\"width\": " + std::to_string(aspect.width) + ", \"height\": " + std::to_string(aspect.height) +
           ", \"from\": \"" + sources[static_cast<unsigned>(aspect.source)] + "\", \"description\": " +
           jsonString(aspectOrigin(info, aspect)) + ", \"shownWidth\": " + std::to_string(shown.width) +
           ", \"shownHeight\": " + std::to_string(shown.height) + "}";
}

// A Complete walk prints nothing; each other end adds one indented line after the chunk list.
void printWalkEnd(const ChunkList& walk) {
    if (walk.end == WalkEnd::Trailing)
        std::printf("    (%" PRIu64 " trailing bytes, too few for a chunk)\n", walk.leftover);
    if (walk.end == WalkEnd::UnknownSize)
        std::printf("    %-8s size 0xFFFFFFFF at offset %" PRIu64 ": the walk ends here\n",
                    printableId(walk.stopper.id).c_str(), walk.stopper.offset);
    if (walk.end == WalkEnd::PastEnd)
        std::printf("    %-8s %10" PRIu32 " bytes at offset %" PRIu64 ": runs past the end (%" PRIu64
                    " present), not read\n",
                    printableId(walk.stopper.id).c_str(), walk.stopper.size, walk.stopper.offset,
                    walk.leftover - 8);
}

void printText(const std::string& path, const Picture& loaded, const ChunkList& walk) {
    const ImageInfo& info = loaded.info;
    // The size printed comes from outputSize rather than straight from the header, so a palette
    // strip reports the strip's size.
    const OutputSize size = outputSize(info);
    std::printf("%s\n", path.c_str());
    std::printf("  form:           %s\n", formNames[static_cast<unsigned>(info.formType)]);
    std::printf("  size:           %" PRIu32 " x %" PRIu32 "%s\n", size.width, size.height,
                isStrip(info) ? " (the colour map shown as a strip)" : "");
    std::printf("  planes:         %u\n", unsigned{info.planeCount});
    std::printf("  pixel mode:     %s\n", pixelModeNames[static_cast<unsigned>(info.pixelMode)]);
    std::printf("  compression:    %s\n", compressionName(info));
    if (maskingKind(info) == 2) std::printf("  masking:        transparent colour %u\n", unsigned{info.transparentColor});
    else std::printf("  masking:        %s\n", maskingName(info));
    std::printf("  colour map:     %u entries%s\n", unsigned{info.paletteSize}, info.palette ? "" : " (none)");
    // The count is forced to 0 when no line palette table is attached, even if linePaletteCount is
    // not zero.
    std::printf("  line palettes:  %u\n", info.linePalettes != nullptr ? unsigned{info.linePaletteCount} : 0u);
    // The display mode is always printed in hex; "(none)" marks a value the file did not give.
    std::printf("  display mode:   0x%08" PRIX32 "%s\n", info.displayMode, info.displayModeGiven ? "" : " (none)");
    std::printf("  pixel aspect:   %s\n", aspectText(info).c_str());
    std::printf("  chunks:\n");
    for (const ChunkEntry& chunk : walk.chunks)
        std::printf("    %-8s %10" PRIu32 " bytes at offset %" PRIu64 "\n", printableId(chunk.id).c_str(), chunk.size,
                    chunk.offset);
    printWalkEnd(walk);
}

std::string jsonChunk(const ChunkEntry& chunk) {
    return "{\"id\": " + jsonString(chunk.id, true) + ", \"offset\": " + std::to_string(chunk.offset) +
           ", \"size\": " + std::to_string(chunk.size) + "}";
}

std::string jsonChunks(const ChunkList& walk) {
    std::string out = "[";
    // A comma goes before every entry except the first; an empty walk yields "[]".
    for (std::size_t i = 0; i < walk.chunks.size(); ++i) out += (i ? ", " : "") + jsonChunk(walk.chunks[i]);
    return out + "]";
}

std::string jsonPicture(const std::string& path, const Picture& loaded, const ChunkList& walk) {
    const ImageInfo& info = loaded.info;
    const OutputSize size = outputSize(info);
    // As in the text output, the count is 0 without a line palette table.
    const unsigned linePalettes = info.linePalettes != nullptr ? info.linePaletteCount : 0u;
    return "{\"file\": " + jsonString(path) + ", \"form\": " +
           jsonString(formNames[static_cast<unsigned>(info.formType)]) +
           ", \"width\": " + std::to_string(size.width) + ", \"height\": " + std::to_string(size.height) +
           ", \"planes\": " + std::to_string(info.planeCount) + ", \"pixelMode\": \"" +
           pixelModeNames[static_cast<unsigned>(info.pixelMode)] + "\", \"compression\": \"" +
           compressionName(info) + "\", \"masking\": \"" + maskingName(info) + "\", \"transparentColor\": " +
           (maskingKind(info) == 2 ? std::to_string(info.transparentColor) : "null") +
           ", \"colourMapSize\": " + std::to_string(info.paletteSize) +
           ", \"linePalettes\": " + std::to_string(linePalettes) +
           ", \"displayMode\": " + std::to_string(info.displayMode) + ", \"pixelAspect\": " + jsonAspect(info) +
           ", \"chunks\": " + jsonChunks(walk) +
           ", \"chunkWalkEnd\": \"" + walkEndName(walk.end) + "\"}";
}

std::string jsonEntry(const std::string& path, const Picture& loaded, const std::string* error) {
    // A failed file gets only its path and message; loaded is not read in this case.
    if (error != nullptr) return "{\"file\": " + jsonString(path) + ", \"error\": " + jsonString(*error) + "}";
    // The chunks are walked afresh over the loaded file's bytes, independently of the parse that
    // filled info.
    return jsonPicture(path, loaded, picture::listChunks(loaded.file.begin(), loaded.file.end()));
}

// Describes one file on stdout; false when it cannot be shown.
bool describe(const std::string& path, bool json, bool first) {
    Picture loaded;
    std::string error;
    // A failed load is reported in both modes; in text mode nothing more is printed for it on
    // stdout.
    const bool ok = picture::loadPicture(path, loaded, error);
    if (!ok) reportError(path, error);
    if (json) {
        const std::string entry = jsonEntry(path, loaded, ok ? nullptr : &error);
        // Every entry after the first is preceded by ",\n", so the array stays valid JSON
        // whichever files failed.
        std::printf("%s  %s", first ? "" : ",\n", entry.c_str());
    } else if (ok) {
        // The blank line goes before a shown file, never after the last one.
        if (!first) std::printf("\n");
        printText(path, loaded, picture::listChunks(loaded.file.begin(), loaded.file.end()));
    }
    return ok;
}

}  // namespace

int runInfo(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    // Option errors and a missing file list end the command before any output, so a JSON "[" is
    // never left unclosed.
    if (auto error = parseArgs(args, {{0, "json", false}}, parsed)) return usageError("info", *error);
    if (parsed.operands.empty()) return usageError("info", "no input files");
    const bool json = parsed.has("json");
    // The array is opened once, before any file, and closed after all of them.
    if (json) std::printf("[\n");
    bool allShown = true;
    bool first = true;
    for (const std::string& path : parsed.operands) {
        const bool shown = describe(path, json, first);
        // Every operand is processed even after a failure; the status only remembers whether one
        // failed.
        allShown = allShown && shown;
        // In JSON a failed entry still counts as written, so the next one needs a comma.
        if (json || shown) first = false;  // text separates shown files by a blank line
    }
    if (json) std::printf("\n]\n");
    // The exit status is failure when at least one file could not be shown.
    return allShown ? exitSuccess : exitFailure;
}

}  // namespace vantrel::cli
