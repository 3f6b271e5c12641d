// Memory with unreadable pages on both sides, so that a kernel touching one byte outside the
// block it was given faults at once instead of reading a neighbour.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vvtest {

enum class placement {
    flush_front, // the block's first byte follows an unreadable page
    flush_back,  // the block's last byte precedes an unreadable page
};

class guarded_region {
public:
    guarded_region() = default;
    // A block of `bytes` readable and writable bytes inside whole pages, with a PROT_NONE page
    // before and after those pages; the block sits against the guard `where` names. Page bytes
    // outside the block hold `fill`. flush_back blocks are as aligned as `bytes` makes them
    // (a multiple of 16 gives a 16-byte aligned block). Throws std::runtime_error.
    guarded_region(size_t bytes, placement where, uint8_t fill = 0xFF);
    ~guarded_region();
    guarded_region(guarded_region&& other) noexcept;
    guarded_region& operator=(guarded_region&& other) noexcept;
    guarded_region(const guarded_region&) = delete;
    guarded_region& operator=(const guarded_region&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    uint8_t* end() const { return data_ + size_; }
    placement where() const { return where_; }

    // Read-only pages catch a kernel that writes where it only may read.
    void set_read_only(bool read_only);

    static size_t page_size();

private:
    void release();

    uint8_t* map_ = nullptr;   // first guard page
    size_t map_bytes_ = 0;
    uint8_t* usable_ = nullptr;
    size_t usable_bytes_ = 0;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    placement where_ = placement::flush_back;
};

} // namespace vvtest
