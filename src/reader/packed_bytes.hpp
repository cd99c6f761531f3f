#pragma once
// Bytes kept compressed in blocks that each unpack on their own: the stored XML of a large
// invoice, held for "Original-XML" and for saving it byte for byte, then costs a small part of
// its size, and any range of it is read back by unpacking only the blocks that hold it.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kolvaro::reader {

class PackedBytes {
    struct Storage {
        std::size_t size = 0;
        std::string packed;             // the blocks back to back
        std::vector<std::size_t> ends;  // where each block's packed bytes end
    };

public:
    static constexpr std::size_t BLOCK = std::size_t{128} << 10;

    // Packs bytes as they come; finish() hands over what was appended.
    class Packer {
    public:
        Packer();
        ~Packer();
        Packer(const Packer&) = delete;
        Packer& operator=(const Packer&) = delete;
        void append(std::string_view bytes);
        PackedBytes finish();

    private:
        void seal_block();

        std::shared_ptr<Storage> storage_;
        std::string block_;  // the bytes of the block being filled
    };

    PackedBytes() = default;
    static PackedBytes pack(std::string_view bytes);

    std::size_t size() const { return parts_ ? parts_->size : 0; }
    bool empty() const { return size() == 0; }

    // Bytes [offset, offset + count) into `out`; the range must lie within size().
    void read(std::size_t offset, std::size_t count, char* out) const;
    std::string read(std::size_t offset, std::size_t count) const;
    std::string whole() const { return read(0, size()); }
    // Bytes [offset, size()) front to back, in pieces of at most a block each; a piece is valid
    // during its call only. An exception from `piece` stops the walk and leaves it.
    void for_each_piece(std::size_t offset, const std::function<void(std::string_view)>& piece) const;

    // The same packed bytes, not merely equal ones: a copy shares them.
    bool shares_with(const PackedBytes& other) const { return parts_ != nullptr && parts_ == other.parts_; }

    friend bool operator==(const PackedBytes& packed, std::string_view bytes);

private:
    explicit PackedBytes(std::shared_ptr<const Storage> parts) : parts_(std::move(parts)) {}
    void unpack_block(std::size_t block, char* out) const;
    std::size_t block_size(std::size_t block) const;

    // Shared: copies of a document share its bytes, and nothing changes them once packed.
    std::shared_ptr<const Storage> parts_;
};

}  // namespace kolvaro::reader
