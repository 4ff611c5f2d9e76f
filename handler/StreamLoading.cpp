#include "com/StreamReading.h"
#include "handler/ThumbnailHandler.h"

namespace vantrel {

// The stream is read once into a block that the handler then owns as it owns
// a file's view; the parser and decoder read that block in place.
HRESULT initializeHandlerFromStream(ThumbnailHandler& handler, IStream* stream) {
    if (handler.initialized) return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
    StreamBytes bytes;
    const HRESULT status = readWholeStream(stream, bytes);
    if (FAILED(status)) return status;
    if (!acceptPicture(handler.imageInfo, bytes.data, bytes.size)) {
        freeStreamBytes(bytes);
        return E_INVALIDARG;
    }
    handler.view = bytes.data;
    handler.fileSize = bytes.size;
    handler.streamBlock = true;
    handler.initialized = true;
    return S_OK;
}

}  // namespace vantrel
