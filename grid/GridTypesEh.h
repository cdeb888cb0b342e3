// Value types shared by the grid units. The geometry, colours, sets and the font come from
// GraphicsTypes.h (the grid owns its fonts as TCustomFont, made by NewFont), the small control
// enumerations and short-cuts from ControlTypes.h, the cell draw state from GridGeometry.h; the same
// definitions build the Windows-free units natively and for Windows.
#pragma once

#include "ControlTypes.h"
#include "DB.h"
#include "Events.h"
#include "GraphicsTypes.h"
#include "GridGeometry.h"
#include "Object.h"
#include "Streams.h"

#include <cstdint>
#include <memory>
#include <vector>

// Two fonts that would make the same GDI font and colour.
bool SameFontEh(const TCustomFont& a, const TCustomFont& b);
// Makes `font` the same as `followed` (nothing when there is none or it is the same already), with
// `refreshing` held meanwhile so that the font's change handler does not take it for an assignment.
void FollowFontEh(TCustomFont& font, const TCustomFont* followed, bool& refreshing);
// Whether a field of `type` holds whole numbers (small, word, normal, large and auto-increment).
bool IsIntegerFieldTypeEh(TFieldType type);
// MulDivRound under the grid's name.
inline int MulDivEh(int a, int b, int c) { return MulDivRound(a, b, c); }

// The order of two bookmarks of `dataSet` in its current order: negative, 0 or positive (as the
// data set's own CompareBookmarks). The selected-row list and the selection compare through it.
int CompareBookmarksOf(const TDataSet* dataSet, const TBookmark& a, const TBookmark& b);
// The master of a detail data set: the data set of the data source held by its published
// "MasterSource" property, or nullptr (no such property, not a data source, or any error while it
// is read).
TDataSet* MasterDataSetOf(TDataSet* dataSet);

// A memory stream with coarse growth: the buffer is sized in whole steps of kGrowthStep bytes and
// grows by at least half its size, so a writer of many pieces (the clipboard copy, the RTF export)
// reallocates a few times in all.
class TMemoryStreamEh : public TMemoryStream {
    VESTREL_CLASS(TMemoryStreamEh, TMemoryStream)
public:
    static constexpr std::int64_t kGrowthStep = 8192;

protected:
    // A request above zero that differs from the size is rounded up to whole steps, a growing one
    // taken to at least one and a half times the old capacity first; 0 frees.
    void Realloc(std::int64_t newCapacity) override;
};

// A stream in memory that is written from start to end, held in blocks of kBlockSize bytes that never
// move: it grows without copying what it holds, and emptied (SetSize(0)) it keeps its blocks for the
// next content. The position is always the end: reading gives nothing, and a seek or size change
// elsewhere than to the end raises EStreamError, except a shorter size (the rest is dropped).
class TBlockStreamEh : public TStream {
    VESTREL_CLASS(TBlockStreamEh, TStream)
public:
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Position() override { return size_; }
    std::int64_t Size() override { return size_; }
    void SetSize(std::int64_t newSize) override;

    // Copies the content to `destination` (Size() bytes).
    void CopyTo(void* destination) const;
    // Writes the content to `stream` in whole blocks.
    void WriteTo(TStream* stream) const;

private:
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    std::int64_t size_ = 0;
};
