/*
 * Builds the user's sentence for a parser refusal. It looks up the reason's template and fills its
 * {name} figures from the refused chunk, the group header and the ImageInfo the walk left. For
 * refusals of what the walk gathered, it walks the chunks again with listChunks and puts any early
 * end of the walk first.
 */
#include "picture/Diagnosis.h"

#include <map>

#include "iff/BitmapHeader.h"
#include "iff/ByteOrder.h"
#include "picture/ChunkList.h"

namespace vantrel::picture {
namespace {

using R = RefusalReason;

// What users read for each reason. {name} stands for a figure from the file;
// whenGathered marks the refusals of what the walk gathered, for which an
// early end of the walk is worth telling first: it is often the real cause.
struct Explanation {
    RefusalReason reason;
    const char* text;
    bool whenGathered;
};

// Searched linearly by reason. ShortFile and NotForm share one sentence, and a reason not listed
// here gets the generic sentence in explainRejection.
constexpr Explanation explanations[] = {
    {R::ShortFile, "not an IFF \"FORM\" file", false},
    {R::NotForm, "not an IFF \"FORM\" file", false},
    {R::FormType, "IFF \"FORM\" of type {form}, not a picture (only \"ILBM\", \"PBM \" and \"ACBM\" are shown)", false},
    {R::SecondBitmapHeader, "more than one bitmap header \"BMHD\"", false},
    {R::ShortBitmapHeader, "bitmap header \"BMHD\" is too short ({size} bytes, needs 20)", false},
    {R::TooLarge, "picture is {width} x {height} pixels, larger than 4096 x 4096", false},
    {R::ZeroSize, "picture has a width or height of 0", false},
    {R::UnknownCompression, "unknown compression method {compression}", false},
    {R::CompressedAcbm, "compressed \"ACBM\" picture (its planes must be stored plainly)", false},
    {R::PlaneCount, "{planes} bit planes (only 1 to 8, 24 or 32 can be shown)", false},
    {R::SecondBody, "more than one picture body (\"BODY\" or \"ABIT\")", false},
    {R::SecondColourMap, "more than one colour map \"CMAP\"", false},
    {R::NothingToShow, "no bit planes and no colour map \"CMAP\"", true},
    {R::NoBody, "no picture body \"BODY\"", true},
    {R::NoColourMap, "no colour map \"CMAP\" for its {planes} bit planes", true},
    {R::ShortHam6ColourMap, "hold-and-modify picture with a colour map of {colours} colours (needs 16)", true},
    {R::ShortHam8ColourMap, "hold-and-modify picture with a colour map of {colours} colours (needs 64)", true},
    {R::ShortHalfBriteColourMap, "Extra Half-Brite picture with a colour map of {colours} colours (needs 32)", true},
};

const Explanation* explanationOf(RefusalReason reason) {
    for (const Explanation& e : explanations)
        if (e.reason == reason) return &e;
    return nullptr;
}

std::string quoted(const std::string& id) { return "\"" + printableId(id) + "\""; }

// The figures an explanation may name, read from the file where the parser
// stopped: the refused "BMHD", the form type, or what the walk gathered.
std::map<std::string, std::string> figures(const std::uint8_t* begin, const std::uint8_t* end, const ImageInfo& info,
                                           const Refusal& refusal) {
    // "planes" and "colours" start from info as the walk left it. A readable refused BMHD then
    // overrides "planes" with its own field.
    std::map<std::string, std::string> f;
    f["size"] = std::to_string(refusal.chunk.size);
    f["planes"] = std::to_string(info.planeCount);
    f["colours"] = std::to_string(info.paletteSize);
    // The form type is bytes 8 to 11 of the group header. A file shorter than 12 bytes gets no
    // "form" figure, so fillIn writes "?".
    if (end - begin >= 12) f["form"] = quoted(idText(readBigEndian32(begin + 8)));
    // A BMHD shorter than bitmapHeaderSize is never read, so its figures stay the chunk size
    // alone.
    if (refusal.chunk.id == chunkId("BMHD") && refusal.chunk.size >= bitmapHeaderSize) {
        const BitmapHeaderFields h = readBitmapHeader(refusal.chunk.data);
        f["width"] = std::to_string(h.width);
        f["height"] = std::to_string(h.height);
        f["planes"] = std::to_string(h.planes);
        f["compression"] = std::to_string(h.compression);
    }
    return f;
}

// Replaces each {name} with its figure and any unknown name with "?". For example, "{planes} bit
// planes" with planes = 12 gives "12 bit planes".
std::string fillIn(const std::string& text, const std::map<std::string, std::string>& figures) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t open = text.find('{', at);
        // With no '{' left, close is npos as well, so the rest of the text is copied unchanged; so
        // is a '{' that has no '}' after it.
        const std::size_t close = open == std::string::npos ? open : text.find('}', open);
        if (close == std::string::npos) return out + text.substr(at);
        const auto figure = figures.find(text.substr(open + 1, close - open - 1));
        out += text.substr(at, open - at) + (figure != figures.end() ? figure->second : "?");
        at = close + 1;
    }
    return out;
}

// Why the walk ended before the end of the file, when it did.
std::string walkNote(const ChunkList& list) {
    if (list.end == WalkEnd::UnknownSize)
        return "chunk " + quoted(list.stopper.id) + " has no usable size (0xFFFFFFFF): ";
    if (list.end != WalkEnd::PastEnd) return "";
    // Eight is taken from leftover for the chunk header, leaving the data bytes actually present.
    // For example, a leftover of 108 reads "1000 bytes claimed, 100 present".
    return "file is cut short inside chunk " + quoted(list.stopper.id) + " (" + std::to_string(list.stopper.size) +
           " bytes claimed, " + std::to_string(list.leftover - 8) + " present): ";
}

// Compares the whole four-character text ID, so "BMHD" matches only exactly.
bool hasChunk(const ChunkList& list, const char* id) {
    for (const ChunkEntry& chunk : list.chunks)
        if (chunk.id == id) return true;
    return false;
}

}  // namespace

std::string explainRejection(const std::uint8_t* begin, const std::uint8_t* end, const ImageInfo& info,
                             const Refusal& refusal) {
    const Explanation* explanation = explanationOf(refusal.reason);
    // Used for a reason that has no row in the table.
    if (explanation == nullptr) return "picture cannot be shown";
    std::string text = fillIn(explanation->text, figures(begin, end, info, refusal));
    // The template is still filled first, so ShortFile on an empty file reads "empty file, not an
    // IFF \"FORM\" file".
    if (begin == end) return "empty file, " + text;
    // Only gathered refusals pay for a second chunk walk.
    if (!explanation->whenGathered) return text;
    const ChunkList list = listChunks(begin, end);
    // Without any BMHD the zero plane count says nothing about the file, so the sentence names
    // both missing chunks instead.
    if (refusal.reason == R::NothingToShow && !hasChunk(list, "BMHD"))
        text = "no bitmap header \"BMHD\" and no colour map \"CMAP\"";
    // walkNote is empty when the walk completed, leaving only the reason.
    return walkNote(list) + text;
}

}  // namespace vantrel::picture
