// The row store behind TDataSet: packed records in a chunked arena, a row table and the order
// keys that give bookmarks their order.
//
// A record is the concatenation of its cells; a cell is a tag byte followed by its payload
// (integer: zigzag varint; real: 8 bytes; text and blob: varint length and bytes). A text shorter
// than kShortTextLimit carries its length in the tag (kShortText + length) and has no length
// varint. Records never move once written, so text views into them stay valid until the store is
// cleared. A changed record is written anew and the row points at the new copy.
//
// Rows sit in fixed-size segments of eight bytes per row, so a growing store never copies its row
// table and holds little beside its records. The arena's standard chunks go back to a small pool
// when a store is cleared, so that a data set opened again writes into memory the process already
// has instead of fresh pages.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbstore {

enum class CellKind : std::uint8_t { Null = 0, Integer = 1, Real = 2, Text = 3, Blob = 4 };

// Tags from kShortText on are texts whose length is the tag minus kShortText.
inline constexpr std::uint8_t kShortText = 5;
inline constexpr std::size_t kShortTextLimit = 256 - kShortText;

struct Cell {
    CellKind kind = CellKind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view bytes;  // Text and Blob
};

// Builds one record.
class RecordWriter {
public:
    void Clear() { buffer_.clear(); }
    void AddNull() { buffer_.push_back(char(CellKind::Null)); }
    void AddInteger(std::int64_t value);
    void AddReal(double value);
    void AddText(std::string_view text);
    void AddBlob(std::string_view bytes) { AddBytes(CellKind::Blob, bytes); }
    void AddCell(const Cell& cell);
    const std::string& Bytes() const { return buffer_; }

private:
    void AddVarint(std::uint64_t value);
    void AddBytes(CellKind kind, std::string_view bytes);
    std::string buffer_;
};

// Reads cell `column` of a record (Null when the record has fewer cells).
Cell ReadCell(const std::uint8_t* record, std::size_t size, int column);
// Decodes every cell of a record.
void ReadCells(const std::uint8_t* record, std::size_t size, std::vector<Cell>& cells);

using RowId = std::uint32_t;
inline constexpr RowId kNoRow = 0xFFFFFFFFu;

// Rows are ordered by keys spaced this far apart, so that a row can be put between two others.
inline constexpr std::int64_t kKeyGap = std::int64_t(1) << 24;

enum class RowState : std::uint8_t { Live, Deleted, Pending };

class RowStore {
public:
    RowStore() = default;
    ~RowStore() { Clear(); }
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    void Clear();
    // Exchanges the rows of two stores.
    void Swap(RowStore& other) noexcept {
        std::swap(cursor_, other.cursor_);
        segments_.swap(other.segments_);
        keys_.swap(other.keys_);
        std::swap(rowCount_, other.rowCount_);
        chunks_.swap(other.chunks_);
        shared_.swap(other.shared_);
        std::swap(current_, other.current_);
        std::swap(chunkUsed_, other.chunkUsed_);
        std::swap(chunkSize_, other.chunkSize_);
        std::swap(arenaBytes_, other.arenaBytes_);
    }
    RowId AddRow(const std::string& record, RowState state);
    void SetRecord(RowId row, const std::string& record);
    std::size_t RowCount() const { return rowCount_; }

    const std::uint8_t* Data(RowId row) const { return Locate(row).data; }
    std::uint32_t Size(RowId row) const { return Locate(row).size; }
    // Reading a record's cells in order costs one step each (a record is read from its start
    // only when an earlier cell is asked for or another record was read in between).
    Cell CellOf(RowId row, int column) const;
    RowState State(RowId row) const { return static_cast<RowState>(At(row).state); }
    void SetState(RowId row, RowState state) { At(row).state = static_cast<std::uint8_t>(state); }
    // A row's order key; until a key is set otherwise, row r has the key (r + 1) * kKeyGap.
    std::int64_t Key(RowId row) const {
        return keys_.empty() ? std::int64_t(row + 1) * kKeyGap
                             : keys_[row >> kSegmentBits][row & (kSegmentRows - 1)];
    }
    void SetKey(RowId row, std::int64_t key);
    bool Valid(RowId row) const { return row < rowCount_; }

    // Bytes held by the arena (for measurements).
    std::size_t ArenaBytes() const { return arenaBytes_; }

private:
    // Where a record sits: a chunk of the arena and an offset in it, where the record's size
    // (a varint) precedes its bytes. An empty record has no chunk.
    struct Row {
        std::uint32_t offset;
        std::uint32_t chunk : 24;
        std::uint32_t state : 8;
    };
    struct Record {
        const std::uint8_t* data;
        std::uint32_t size;
    };
    static constexpr std::uint32_t kNoChunk = 0xFFFFFF;
    static constexpr int kSegmentBits = 14;
    static constexpr RowId kSegmentRows = RowId(1) << kSegmentBits;

    Row& At(RowId row) { return segments_[row >> kSegmentBits][row & (kSegmentRows - 1)]; }
    const Row& At(RowId row) const { return segments_[row >> kSegmentBits][row & (kSegmentRows - 1)]; }
    Record Locate(RowId row) const {
        const Row& r = At(row);
        if (r.chunk == kNoChunk) return {nullptr, 0};
        const std::uint8_t* p = chunks_[r.chunk].get() + r.offset;
        std::uint32_t size = 0;
        for (int shift = 0;; shift += 7) {
            const std::uint8_t b = *p++;
            size |= std::uint32_t(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        return {p, size};
    }
    // Writes a record into the arena and points `row` at it.
    void Store(Row& row, const std::string& record);

    // Where the last read began: a cell of the record it read (the one asked for, or where the
    // record ended before it).
    struct ReadCursor {
        const std::uint8_t* record = nullptr;
        int column = 0;
        const std::uint8_t* at = nullptr;
    };
    mutable ReadCursor cursor_;

    std::vector<std::unique_ptr<Row[]>> segments_;
    std::vector<std::unique_ptr<std::int64_t[]>> keys_;  // empty while every key is the default
    std::size_t rowCount_ = 0;
    std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
    std::vector<bool> shared_;          // per chunk: a standard chunk, given back to the pool
    std::uint32_t current_ = kNoChunk;  // the chunk small records go into
    std::size_t chunkUsed_ = 0;
    std::size_t chunkSize_ = 0;
    std::size_t arenaBytes_ = 0;
};

}  // namespace dbstore
