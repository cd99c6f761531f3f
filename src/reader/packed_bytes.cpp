#include "reader/packed_bytes.hpp"

#include <algorithm>
#include <new>
#include <stdexcept>

#include <zstd.h>

namespace kolvaro::reader {
namespace {

// The fastest level: XML still packs to a tenth or less, and packing a 50 MB file costs less
// than reading it.
constexpr int LEVEL = 1;

struct CompressContext {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ~CompressContext() { ZSTD_freeCCtx(context); }
};
struct DecompressContext {
    ZSTD_DCtx* context = ZSTD_createDCtx();
    ~DecompressContext() { ZSTD_freeDCtx(context); }
};

// One of each per thread: the loader packs while the views read, and a context must not be
// shared between threads.
ZSTD_CCtx* compress_context() {
    thread_local CompressContext held;
    if (!held.context) throw std::bad_alloc();
    return held.context;
}
ZSTD_DCtx* decompress_context() {
    thread_local DecompressContext held;
    if (!held.context) throw std::bad_alloc();
    return held.context;
}

}  // namespace

PackedBytes::Packer::Packer() : storage_(std::make_shared<Storage>()) {
    block_.reserve(BLOCK);
}

PackedBytes::Packer::~Packer() = default;

void PackedBytes::Packer::append(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), BLOCK - block_.size());
        block_.append(bytes.data(), n);
        bytes.remove_prefix(n);
        if (block_.size() == BLOCK) seal_block();
    }
}

void PackedBytes::Packer::seal_block() {
    std::string& packed = storage_->packed;
    const std::size_t at = packed.size();
    const std::size_t bound = ZSTD_compressBound(block_.size());
    // Grown by doubling, as append would, so that packing stays linear.
    if (packed.capacity() < at + bound) packed.reserve(std::max(at + bound, 2 * packed.capacity()));
    packed.resize(at + bound);
    const std::size_t written =
        ZSTD_compressCCtx(compress_context(), packed.data() + at, bound, block_.data(), block_.size(), LEVEL);
    if (ZSTD_isError(written)) throw std::bad_alloc();  // with a sufficient bound only memory fails
    packed.resize(at + written);
    storage_->ends.push_back(packed.size());
    storage_->size += block_.size();
    block_.clear();
}

PackedBytes PackedBytes::Packer::finish() {
    if (!block_.empty()) seal_block();
    block_ = std::string();
    storage_->packed.shrink_to_fit();
    storage_->ends.shrink_to_fit();
    return PackedBytes(std::exchange(storage_, std::make_shared<Storage>()));
}

PackedBytes PackedBytes::pack(std::string_view bytes) {
    Packer packer;
    packer.append(bytes);
    return packer.finish();
}

std::size_t PackedBytes::block_size(std::size_t block) const {
    return std::min(BLOCK, parts_->size - block * BLOCK);
}

void PackedBytes::unpack_block(std::size_t block, char* out) const {
    const std::size_t begin = block == 0 ? 0 : parts_->ends[block - 1];
    const std::size_t expected = block_size(block);
    const std::size_t got = ZSTD_decompressDCtx(decompress_context(), out, expected, parts_->packed.data() + begin,
                                                parts_->ends[block] - begin);
    if (ZSTD_isError(got) || got != expected) throw std::logic_error("packed block does not unpack");
}

void PackedBytes::read(std::size_t offset, std::size_t count, char* out) const {
    if (offset > size() || count > size() - offset) throw std::out_of_range("PackedBytes::read");
    std::string scratch;
    while (count > 0) {
        const std::size_t block = offset / BLOCK;
        const std::size_t within = offset % BLOCK;
        const std::size_t n = std::min(count, block_size(block) - within);
        if (within == 0 && n == block_size(block)) {
            unpack_block(block, out);  // a whole block goes straight to its place
        } else {
            scratch.resize(block_size(block));
            unpack_block(block, scratch.data());
            std::copy_n(scratch.data() + within, n, out);
        }
        out += n;
        offset += n;
        count -= n;
    }
}

std::string PackedBytes::read(std::size_t offset, std::size_t count) const {
    std::string out(count, '\0');
    read(offset, count, out.data());
    return out;
}

void PackedBytes::for_each_piece(std::size_t offset, const std::function<void(std::string_view)>& piece) const {
    if (offset >= size()) return;
    std::string block(BLOCK, '\0');
    for (std::size_t b = offset / BLOCK; b * BLOCK < size(); ++b) {
        unpack_block(b, block.data());
        const std::size_t skip = b == offset / BLOCK ? offset % BLOCK : 0;
        piece(std::string_view(block).substr(skip, block_size(b) - skip));
    }
}

bool operator==(const PackedBytes& packed, std::string_view bytes) {
    if (packed.size() != bytes.size()) return false;
    bool same = true;
    std::size_t at = 0;
    packed.for_each_piece(0, [&](std::string_view piece) {
        same = same && bytes.substr(at, piece.size()) == piece;
        at += piece.size();
    });
    return same;
}

}  // namespace kolvaro::reader
