// Helpers of the grid's value types.
#include "GridTypesEh.h"

#include "ScopeGuards.h"

#include <limits>

bool IsIntegerFieldTypeEh(TFieldType type) {
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
        return true;
    default:
        return false;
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
        if (newCapacity > std::numeric_limits<std::int64_t>::max() - (kGrowthStep - 1))
            throw EStreamError("Out of memory while expanding memory stream");
        newCapacity = (newCapacity + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
    }
    ReallocMemory(newCapacity);
}
