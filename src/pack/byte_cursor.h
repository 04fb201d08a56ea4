// Bounded reading of outside files: a window of a buffer and a position in it. A read that would
// run past the window's end reads zero and fails the cursor for good, so a group of reads needs one
// check, ok(), after it, and nothing is ever read outside the window.
#pragma once

#include "pack/bytes.h"

namespace vesk::pack {

class ByteCursor {
  public:
    // The whole buffer, the cursor at its start.
    explicit ByteCursor(const Bytes& data) : data_(data.data()), end_(data.size()) {}

    bool ok() const { return ok_; }
    // Where the cursor is, as an offset in the whole buffer.
    std::size_t position() const { return at_; }
    std::size_t size() const { return end_ - begin_; }
    std::size_t remaining() const { return end_ - at_; }

    // The `length` bytes at `offset` from this window's start, as a window of their own with the
    // cursor at its start; a failed, empty one when they do not all lie inside this window.
    ByteCursor window(std::uint64_t offset, std::uint64_t length) const {
        ByteCursor part = *this;
        part.at_ = part.end_ = begin_;
        if (!ok_ || !fits(size(), offset, length)) {
            part.ok_ = false;
            return part;
        }
        part.begin_ = part.at_ = begin_ + static_cast<std::size_t>(offset);
        part.end_ = part.begin_ + static_cast<std::size_t>(length);
        return part;
    }
    // From `offset` to this window's end.
    ByteCursor from(std::uint64_t offset) const { return window(offset, offset <= size() ? size() - offset : 0); }
    // The next `length` bytes as a window of their own; this cursor moves past them.
    ByteCursor take(std::uint64_t length) {
        const ByteCursor part = window(at_ - begin_, length);
        skip(length);
        return part;
    }

    // Moves to `offset` from the window's start.
    ByteCursor& seek(std::uint64_t offset) {
        if (ok_ && offset <= size())
            at_ = begin_ + static_cast<std::size_t>(offset);
        else
            ok_ = false;
        return *this;
    }
    ByteCursor& skip(std::uint64_t count) {
        if (ok_ && count <= remaining())
            at_ += static_cast<std::size_t>(count);
        else
            ok_ = false;
        return *this;
    }

    std::uint8_t u8() { return claim(1) ? data_[at_ - 1] : 0; }
    std::uint16_t u16() { return claim(2) ? readU16(data_, at_ - 2) : 0; }
    std::uint32_t u32() { return claim(4) ? readU32(data_, at_ - 4) : 0; }

  private:
    // Moves past the next `length` bytes: true when they lie inside the window.
    bool claim(std::size_t length) {
        if (!ok_ || length > remaining()) {
            ok_ = false;
            return false;
        }
        at_ += length;
        return true;
    }

    const std::uint8_t* data_ = nullptr;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t at_ = 0;
    bool ok_ = true;
};

} // namespace vesk::pack
