/*
 * Maps a regular file read-only with mmap, and remembers its device and inode so that isSameFile
 * can later tell whether a path still leads to it. The mapping lives until the destructor. An
 * empty file opens successfully with no mapping: data_ stays null and size 0, so begin() equals
 * end().
 */
#include "picture/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantrel::picture {
namespace {

std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

MappedFile::~MappedFile() {
    // Only unmaps when something was mapped; an empty or refused file mapped nothing.
    if (data_ != nullptr) munmap(const_cast<std::uint8_t*>(data_), size_);
}

bool MappedFile::open(const std::string& path, std::string& error) {
    // O_CLOEXEC keeps the descriptor from being inherited across exec.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = systemError("cannot open");
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    if (!ok) {
        error = systemError("cannot read file status");
    } else if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a directory, not a picture file" : "not a regular file";
        ok = false;
    } else if (st.st_size > 0) {
        void* view = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        ok = view != MAP_FAILED;
        if (ok) {
            data_ = static_cast<const std::uint8_t*>(view);
            size_ = static_cast<std::size_t>(st.st_size);
        } else {
            error = systemError("cannot map");
        }
    }
    // Recorded on every path after fstat; st is zero-initialised, so a failed fstat leaves device
    // and inode at 0.
    device_ = st.st_dev;
    inode_ = st.st_ino;
    close(fd);  // the mapping keeps the file's bytes; the descriptor is no longer needed
    return ok;
}

bool isSameFile(const std::string& path, const MappedFile& file) {
    struct stat st {};
    // stat follows symbolic links, so a link to the mapped file counts as the same file.
    return stat(path.c_str(), &st) == 0 && st.st_dev == file.device() && st.st_ino == file.inode();
}

}  // namespace vantrel::picture
