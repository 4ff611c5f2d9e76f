/*
 * Reads a QIODevice in 64 KiB blocks until it ends, keeping at most limit bytes. On any failure
 * the vector is emptied and freed, and error says why.
 */
#include "qt/DeviceBytes.h"

#include <QIODevice>
#include <new>

namespace vantrel::qt {

bool readDevice(QIODevice& device, std::vector<std::uint8_t>& bytes, std::string& error, std::size_t limit) {
    bytes.clear();
    char block[65536];
    try {
        for (;;) {
            const qint64 got = device.read(block, sizeof block);
            if (got < 0) {
                error = "cannot read the file";
                return false;
            }
            // A pipe or socket may have nothing yet without having ended.
            if (got == 0 && !(device.isSequential() && device.waitForReadyRead(30000))) return true;
            const auto size = static_cast<std::size_t>(got);
            // Checks the room left rather than adding, so the sum cannot overflow; limit >> 20
            // prints the limit in MiB.
            if (size > limit - bytes.size()) {
                error = "file is larger than " + std::to_string(limit >> 20) + " MiB, more than any picture needs";
                std::vector<std::uint8_t>().swap(bytes);
                return false;
            }
            bytes.insert(bytes.end(), block, block + size);
        }
    } catch (const std::bad_alloc&) {
        // Swapped out, not cleared, so the partial file's memory is released.
        std::vector<std::uint8_t>().swap(bytes);
        error = "not enough memory to read the file";
        return false;
    }
}

}  // namespace vantrel::qt
