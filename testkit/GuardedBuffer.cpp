/*
 * Places a buffer flush against a page with no access by mapping whole pages around it. The
 * constructor reserves the data pages plus one guard page on each side, opens only the data pages,
 * and puts the block at their start or end; the destructor unmaps all of it.
 */
#include "testkit/GuardedBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace vantrel::test {

GuardedBuffer::GuardedBuffer(std::size_t size, Edge edge) : size_(size) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, size 5000 takes 2 data pages, a 16384-byte mapping, and Edge::End puts
    // data_ at first + 3192.
    const std::size_t dataPages = (size + page - 1) / page;
    mappingSize_ = (dataPages + 2) * page;  // one guard page on each side
    mapping_ = mmap(nullptr, mappingSize_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) throw std::runtime_error("mmap failed");
    auto* first = static_cast<std::uint8_t*>(mapping_) + page;
    // For size 0 no page is opened and data_ is first under either edge, right at the guard page.
    if (dataPages != 0 && mprotect(first, dataPages * page, PROT_READ | PROT_WRITE) != 0) {
        throw std::runtime_error("mprotect failed");
    }
    data_ = edge == Edge::Start ? first : first + dataPages * page - size;
}

GuardedBuffer::GuardedBuffer(const std::vector<std::uint8_t>& contents, Edge edge)
    : GuardedBuffer(contents.size(), edge) {
    // The copy is skipped for empty contents, whose data() may be null.
    if (!contents.empty()) std::memcpy(data_, contents.data(), contents.size());
}

GuardedBuffer::~GuardedBuffer() { munmap(mapping_, mappingSize_); }

}  // namespace vantrel::test
