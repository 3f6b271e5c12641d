/*
 * Reserves one inaccessible mapping, opens its middle pages for reading and writing, and places
 * the requested block against one end of them. An object owns its mapping: moves hand it over and
 * leave the source empty, and release unmaps it and may be called again.
 */
#include "host/guarded.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace vvtest {

namespace {
// Reads errno, so it has to follow the failed call closely.
[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("guarded_region: ") + what + ": " + std::strerror(errno));
}
} // namespace

size_t guarded_region::page_size() {
    static const size_t size = size_t(sysconf(_SC_PAGESIZE));
    return size;
}

guarded_region::guarded_region(size_t bytes, placement where, uint8_t fill) : where_(where) {
    const size_t page = page_size();
    // Rounds up to whole pages, the unit mprotect works in. With 4096-byte pages, 100 bytes give
    // 4096 usable and 12288 mapped; zero bytes give two adjacent guard pages.
    usable_bytes_ = (bytes + page - 1) / page * page;
    map_bytes_ = usable_bytes_ + 2 * page;
    void* map = mmap(nullptr, map_bytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) fail("mmap");
    map_ = static_cast<uint8_t*>(map);
    usable_ = map_ + page;
    if (usable_bytes_ != 0 && mprotect(usable_, usable_bytes_, PROT_READ | PROT_WRITE) != 0) {
        // The destructor does not run when a constructor throws, so the mapping is released here.
        munmap(map_, map_bytes_);
        map_ = nullptr;
        fail("mprotect");
    }
    std::memset(usable_, fill, usable_bytes_);
    size_ = bytes;
    // For 100 bytes at the back of a 4096-byte page the block starts at offset 3996. An access
    // just before it lands on fill bytes and does not fault; only the side named by where is
    // tight.
    data_ = where == placement::flush_front ? usable_ : usable_ + usable_bytes_ - bytes;
}

guarded_region::~guarded_region() { release(); }

void guarded_region::release() {
    if (map_ != nullptr) munmap(map_, map_bytes_);
    map_ = usable_ = data_ = nullptr;
    map_bytes_ = usable_bytes_ = size_ = 0;
}

guarded_region::guarded_region(guarded_region&& other) noexcept
    : map_(std::exchange(other.map_, nullptr)), map_bytes_(std::exchange(other.map_bytes_, 0)),
      usable_(std::exchange(other.usable_, nullptr)),
      usable_bytes_(std::exchange(other.usable_bytes_, 0)),
      data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      where_(other.where_) {}

guarded_region& guarded_region::operator=(guarded_region&& other) noexcept {
    // Without this test a self-move would release the mapping and then copy the cleared fields.
    if (this != &other) {
        release();
        map_ = std::exchange(other.map_, nullptr);
        map_bytes_ = std::exchange(other.map_bytes_, 0);
        usable_ = std::exchange(other.usable_, nullptr);
        usable_bytes_ = std::exchange(other.usable_bytes_, 0);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        where_ = other.where_;
    }
    return *this;
}

void guarded_region::set_read_only(bool read_only) {
    // Covers default-constructed, moved-from and zero-byte regions, which have no page to change.
    if (usable_bytes_ == 0) return;
    if (mprotect(usable_, usable_bytes_, read_only ? PROT_READ : PROT_READ | PROT_WRITE) != 0)
        fail("mprotect");
}

} // namespace vvtest
