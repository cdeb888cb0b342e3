// Helpers of the grid's value types.
#include "GridTypesEh.h"

#include "ScopeGuards.h"
#include "TypeRegistry.h"

#include <algorithm>
#include <limits>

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
        const TPropInfo* info = GetPropInfo(dataSet, "MasterSource");
        if (!info || info->Kind != TPropKind::Component || !info->Get) return nullptr;
        auto* source = dynamic_cast<TDataSource*>(GetObjectProp(dataSet, "MasterSource"));
        return source ? source->DataSet() : nullptr;
    } catch (const std::exception&) {
        return nullptr;  // a property that cannot be read names no master
    }
}

void FollowFontEh(TCustomFont& font, const TCustomFont* followed, bool& refreshing) {
    if (!followed || SameFontEh(font, *followed)) return;
    TScopedFlag flag(refreshing);
    font.Assign(const_cast<TCustomFont*>(followed));
}

bool SameFontEh(const TCustomFont& a, const TCustomFont& b) {
    return a.Name() == b.Name() && a.Height() == b.Height() && a.Style() == b.Style() &&
           a.Charset() == b.Charset() && a.Pitch() == b.Pitch() && a.Color() == b.Color();
}

// ---- TMemoryStreamEh ----------------------------------------------------------------------------------

void TMemoryStreamEh::Realloc(std::int64_t newCapacity) {
    if (newCapacity > 0 && newCapacity != Size()) {
        constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max() - (kGrowthStep - 1);
        // Growing: by at least half the buffer, so that a stream written piece by piece is copied
        // a few times in all, not once per step.
        if (newCapacity > Capacity() && Capacity() <= kMost - Capacity() / 2)
            newCapacity = std::max(newCapacity, Capacity() + Capacity() / 2);
        if (newCapacity > kMost) throw EStreamError("Out of memory while expanding memory stream");
        newCapacity = (newCapacity + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
    }
    ReallocMemory(newCapacity);
}
