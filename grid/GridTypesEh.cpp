// Helpers of the grid's value types.
#include "GridTypesEh.h"

#include "ScopeGuards.h"
#include "TypeRegistry.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Every other field type answers false through the default branch.
bool IsIntegerFieldTypeEh(TFieldType type) {
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
        return true;
    default:
        return false;
    }
}

int CompareBookmarksOf(const TDataSet* dataSet, const TBookmark& a, const TBookmark& b) {
    return dataSet->CompareBookmarks(a, b);
}

TDataSet* MasterDataSetOf(TDataSet* dataSet) {
    if (!dataSet) return nullptr;
    try {
        // The property is looked up first, so a data set without a published MasterSource, or with
        // one that is not a readable component property, answers nullptr without GetObjectProp
        // being called.
        const TPropInfo* info = GetPropInfo(dataSet, "MasterSource");
        if (!info || info->Kind != TPropKind::Component || !info->Get) return nullptr;
        // dynamic_cast gives nullptr when the property holds no object or an object that is not a
        // TDataSource, and that case also answers nullptr.
        auto* source = dynamic_cast<TDataSource*>(GetObjectProp(dataSet, "MasterSource"));
        return source ? source->DataSet() : nullptr;
    } catch (const std::exception&) {
        return nullptr;  // a property that cannot be read names no master
    }
}

void FollowFontEh(TCustomFont& font, const TCustomFont* followed, bool& refreshing) {
    // Comparing first leaves an equal font untouched, so no change event fires for it.
    if (!followed || SameFontEh(font, *followed)) return;
    // The guard is made before Assign so that the change handler run from inside Assign already
    // sees `refreshing` held.
    TScopedFlag flag(refreshing);
    font.Assign(const_cast<TCustomFont*>(followed));
}

bool SameFontEh(const TCustomFont& a, const TCustomFont& b) {
    return a.Name() == b.Name() && a.Height() == b.Height() && a.Style() == b.Style() &&
           a.Charset() == b.Charset() && a.Pitch() == b.Pitch() && a.Color() == b.Color();
}

// ---- TMemoryStreamEh ----------------------------------------------------------------------------------

void TMemoryStreamEh::Realloc(std::int64_t newCapacity) {
    // A request of 0, or one equal to the current size, skips growth and rounding and goes
    // straight to ReallocMemory.
    if (newCapacity > 0 && newCapacity != Size()) {
        // kMost is the largest request that the rounding below can take up to a multiple of
        // kGrowthStep without overflowing int64.
        constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max() - (kGrowthStep - 1);
        // Growing: by at least half the buffer, so that a stream written piece by piece is copied
        // a few times in all, not once per step.
        if (newCapacity > Capacity() && Capacity() <= kMost - Capacity() / 2)
            newCapacity = std::max(newCapacity, Capacity() + Capacity() / 2);
        // Only a request that is itself above kMost gets here, because the growth above is taken
        // only when Capacity() + Capacity() / 2 stays within kMost.
        if (newCapacity > kMost) throw EStreamError("Out of memory while expanding memory stream");
        // Rounded up to whole steps: with a capacity of 16384, a request of 20000 grows to
        // max(20000, 24576) = 24576, already three steps, and a first request of 10 into an empty
        // buffer becomes 8192.
        newCapacity = (newCapacity + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
    }
    ReallocMemory(newCapacity);
}

// ---- TBlockStreamEh -----------------------------------------------------------------------------------

std::int64_t TBlockStreamEh::Read(void*, std::int64_t) { return 0; }

std::int64_t TBlockStreamEh::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    auto* from = static_cast<const unsigned char*>(buffer);
    std::int64_t left = count;
    while (left > 0) {
        // Writes always land at the end, so the block index and the offset in it come from size_
        // alone: at size_ 1048580 this is block 1, offset 4.
        const std::size_t block = static_cast<std::size_t>(size_ / kBlockSize);
        const std::size_t offset = static_cast<std::size_t>(size_ % kBlockSize);
        // A block is allocated only when the end reaches past the last one; blocks kept by a
        // shorter SetSize are written over in place.
        if (block == blocks_.size()) blocks_.emplace_back(new unsigned char[kBlockSize]);
        // Each pass fills at most the room left in the current block: at offset 1048000, a write
        // of 2000 bytes puts 576 bytes here and 1424 in the next block.
        const std::size_t n = std::min(kBlockSize - offset, static_cast<std::size_t>(left));
        std::memcpy(blocks_[block].get() + offset, from, n);
        from += n;
        left -= static_cast<std::int64_t>(n);
        size_ += static_cast<std::int64_t>(n);
    }
    return count;
}

std::int64_t TBlockStreamEh::Seek(std::int64_t offset, TSeekOrigin origin) {
    // Only a position equal to the end is accepted, whatever the origin: Seek(0, soFromEnd) and
    // Seek(Size(), soFromBeginning) answer Size(), while Seek(0, soFromBeginning) on a stream
    // holding 10 bytes raises, as does any other origin.
    const bool toTheEnd = origin == soFromBeginning                         ? offset == size_
                          : origin == soFromCurrent || origin == soFromEnd ? offset == 0
                                                                            : false;
    if (!toTheEnd)
        throw EStreamError("Invalid stream position " + std::to_string(offset) + ": this stream is written at its end");
    return size_;
}

void TBlockStreamEh::SetSize(std::int64_t newSize) {
    if (newSize < 0) throw EStreamError("Invalid stream size " + std::to_string(newSize));
    // A shorter size only moves size_; the blocks and their bytes stay allocated for later writes.
    if (newSize <= size_) {
        size_ = newSize;
        return;
    }
    // Growing goes through Write with zeros, up to 4096 bytes at a time, so new blocks are
    // allocated as needed and bytes that a longer earlier content left in kept blocks are
    // overwritten with zeros.
    static const unsigned char kZeros[4096] = {};
    while (size_ < newSize) Write(kZeros, std::min<std::int64_t>(newSize - size_, sizeof kZeros));
}

// `destination` must have room for Size() bytes; full blocks are copied in order and the last one
// only up to size_, so a size of 1048586 copies one whole block and then 10 bytes.
void TBlockStreamEh::CopyTo(void* destination) const {
    auto* to = static_cast<unsigned char*>(destination);
    std::int64_t left = size_;
    for (std::size_t i = 0; left > 0; ++i) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, kBlockSize));
        std::memcpy(to, blocks_[i].get(), n);
        to += n;
        left -= static_cast<std::int64_t>(n);
    }
}

// Same walk as CopyTo: each block goes out in one WriteBuffer call, the last one cut to what it
// holds.
void TBlockStreamEh::WriteTo(TStream* stream) const {
    std::int64_t left = size_;
    for (std::size_t i = 0; left > 0; ++i) {
        const std::int64_t n = std::min<std::int64_t>(left, kBlockSize);
        stream->WriteBuffer(blocks_[i].get(), n);
        left -= n;
    }
}
