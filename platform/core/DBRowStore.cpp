/*
 * Encodes records cell by cell, decodes them back, and keeps them in a RowStore whose rows point
 * into an arena of chunks. RecordWriter builds the bytes that AddRow or SetRecord hand to Store.
 * Store prefixes those bytes with a size varint and copies them into the current 1 MB chunk, or
 * into a chunk of their own when they exceed a quarter chunk. CellOf locates a row's record and
 * walks it with ReadOne, resuming from the read cursor when the same record is read forward. Clear
 * returns standard chunks to a process-wide pool that Store takes from again.
 */
#include "DBRowStore.h"

#include <mutex>
#include <stdexcept>

namespace dbstore {

namespace {

constexpr std::size_t kChunkBytes = 1 << 20;

// Standard chunks of cleared stores, kept for the next store to fill (a list reloaded again and
// again writes its records into the same memory). Under the address sanitizer nothing is kept, so
// that a record read after its store was cleared is still caught.
class TChunkPool {
public:
    // Only popping a pooled chunk happens under the lock; a fresh allocation is made after
    // releasing it.
    std::unique_ptr<std::uint8_t[]> Take() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (!free_.empty()) {
                std::unique_ptr<std::uint8_t[]> chunk = std::move(free_.back());
                free_.pop_back();
                return chunk;
            }
        }
        // Not zeroed: only the bytes written are ever read, and a small result touches little of it.
        return std::make_unique_for_overwrite<std::uint8_t[]>(kChunkBytes);
    }
    // Once kKept chunks are held, a further chunk is freed when the argument goes out of scope;
    // under the address sanitizer every chunk is freed this way.
    void Give(std::unique_ptr<std::uint8_t[]> chunk) {
#ifndef __SANITIZE_ADDRESS__
        std::lock_guard<std::mutex> hold(lock_);
        if (free_.size() < kKept) free_.push_back(std::move(chunk));
#endif
    }

private:
    static constexpr std::size_t kKept = 64;  // 64 MB at most
    std::mutex lock_;
    std::vector<std::unique_ptr<std::uint8_t[]>> free_;
};

TChunkPool& ChunkPool() {
    static TChunkPool* pool = new TChunkPool;  // outlives every store, also at exit
    return *pool;
}

// Each byte adds its low seven bits, lowest first, and a clear high bit ends the value; the bytes
// AC 02 give 0x2C + (2 << 7) = 300. At end of input it returns what was read so far.
std::uint64_t ReadVarint(const std::uint8_t*& p, const std::uint8_t* end) {
    std::uint64_t value = 0;
    int shift = 0;
    while (p < end) {
        const std::uint8_t b = *p++;
        value |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) break;
        shift += 7;
    }
    return value;
}

// Reads the cell at `p` and moves `p` past it.
Cell ReadOne(const std::uint8_t*& p, const std::uint8_t* end) {
    Cell cell;
    if (p >= end) return cell;
    const std::uint8_t tag = *p++;
    // Tag 12, for instance, is a 7-byte text with no length varint.
    if (tag >= kShortText) {
        const std::size_t n = tag - kShortText;
        cell.kind = CellKind::Text;
        cell.bytes = std::string_view(reinterpret_cast<const char*>(p), n);
        p += n;
        return cell;
    }
    cell.kind = static_cast<CellKind>(tag);
    switch (cell.kind) {
    case CellKind::Null:
        break;
    case CellKind::Integer: {
        const std::uint64_t z = ReadVarint(p, end);
        // Undoes the zigzag of AddInteger as (z >> 1) xor -(z & 1): z = 3 gives 1 xor all ones =
        // -2, and z = 4 gives 2.
        cell.integer = static_cast<std::int64_t>((z >> 1) ^ (~(z & 1) + 1));
        break;
    }
    case CellKind::Real:
        // memcpy because a payload can begin at any byte offset; a real whose eight bytes are not
        // all present reads as 0.
        if (end - p >= 8) std::memcpy(&cell.real, p, 8);
        p += 8;
        break;
    case CellKind::Text:
    case CellKind::Blob: {
        const std::uint64_t n = ReadVarint(p, end);
        cell.bytes = std::string_view(reinterpret_cast<const char*>(p), std::size_t(n));
        p += n;
        break;
    }
    }
    return cell;
}

}  // namespace

// Sets the high bit on every byte but the last; 300 becomes AC 02.
void RecordWriter::AddVarint(std::uint64_t value) {
    while (value >= 0x80) {
        buffer_.push_back(char((value & 0x7F) | 0x80));
        value >>= 7;
    }
    buffer_.push_back(char(value));
}

void RecordWriter::AddInteger(std::int64_t value) {
    buffer_.push_back(char(CellKind::Integer));
    // Zigzag maps 0, -1, 1, -2 to 0, 1, 2, 3, so small negative values also take one varint byte.
    AddVarint((std::uint64_t(value) << 1) ^ std::uint64_t(value >> 63));
}

void RecordWriter::AddReal(double value) {
    buffer_.push_back(char(CellKind::Real));
    char bytes[8];
    std::memcpy(bytes, &value, 8);
    buffer_.append(bytes, 8);
}

void RecordWriter::AddText(std::string_view text) {
    // Below the limit the tag kShortText + size stays within 255; a text of 251 bytes or more gets
    // the Text tag and a length varint.
    if (text.size() < kShortTextLimit) {
        buffer_.push_back(char(kShortText + text.size()));
        buffer_.append(text.data(), text.size());
    } else {
        AddBytes(CellKind::Text, text);
    }
}

void RecordWriter::AddBytes(CellKind kind, std::string_view bytes) {
    buffer_.push_back(char(kind));
    AddVarint(bytes.size());
    buffer_.append(bytes.data(), bytes.size());
}

void RecordWriter::AddCell(const Cell& cell) {
    switch (cell.kind) {
    case CellKind::Null: AddNull(); break;
    case CellKind::Integer: AddInteger(cell.integer); break;
    case CellKind::Real: AddReal(cell.real); break;
    case CellKind::Text: AddText(cell.bytes); break;
    case CellKind::Blob: AddBlob(cell.bytes); break;
    }
}

// Each call starts from the record's first cell, so column k costs k skips; CellOf avoids this for
// forward reads.
Cell ReadCell(const std::uint8_t* record, std::size_t size, int column) {
    const std::uint8_t* p = record;
    const std::uint8_t* end = record + size;
    for (int i = 0; i < column && p < end; ++i) ReadOne(p, end);
    return ReadOne(p, end);
}

void ReadCells(const std::uint8_t* record, std::size_t size, std::vector<Cell>& cells) {
    cells.clear();
    const std::uint8_t* p = record;
    const std::uint8_t* end = record + size;
    while (p < end) cells.push_back(ReadOne(p, end));
}

Cell RowStore::CellOf(RowId row, int column) const {
    const Record r = Locate(row);
    const std::uint8_t* p = r.data;
    const std::uint8_t* end = r.data + r.size;
    int at = 0;
    // Resumes only on the same record at or after the cursor's column; an empty record has null
    // data and never resumes.
    if (r.data && cursor_.record == r.data && cursor_.column <= column) {
        p = cursor_.at;
        at = cursor_.column;
    }
    for (; at < column && p < end; ++at) ReadOne(p, end);
    // The cursor holds the position before the returned cell, so asking for that column again
    // re-reads it without skipping.
    cursor_ = ReadCursor{r.data, at, p};
    return ReadOne(p, end);
}

void RowStore::Clear() {
    // A pooled chunk can come back at the same address, where a stale cursor could match a new
    // record.
    cursor_ = ReadCursor{};
    segments_.clear();
    segments_.shrink_to_fit();
    keys_.clear();
    keys_.shrink_to_fit();
    rowCount_ = 0;
    // Only standard chunks, flagged in shared_, go to the pool; chunks made for large records are
    // freed by chunks_.clear().
    for (std::size_t i = 0; i < chunks_.size(); ++i)
        if (shared_[i]) ChunkPool().Give(std::move(chunks_[i]));
    chunks_.clear();
    shared_.clear();
    current_ = kNoChunk;
    chunkUsed_ = chunkSize_ = 0;
    arenaBytes_ = 0;
}

void RowStore::Store(Row& row, const std::string& record) {
    cursor_ = ReadCursor{};  // the record it read may be the one written over
    const std::size_t n = record.size();
    // An empty record takes no arena bytes; Locate sees kNoChunk and returns null data with size
    // 0.
    if (n == 0) {
        row.offset = 0;
        row.chunk = kNoChunk;
        return;
    }
    std::uint8_t prefix[5];
    std::size_t prefixSize = 0;
    // The size becomes a varint of at most five bytes; n = 300 gives the prefix AC 02, so need =
    // 302.
    for (std::uint32_t v = static_cast<std::uint32_t>(n);; v >>= 7) {
        if (v < 0x80) {
            prefix[prefixSize++] = std::uint8_t(v);
            break;
        }
        prefix[prefixSize++] = std::uint8_t((v & 0x7F) | 0x80);
    }
    const std::size_t need = prefixSize + n;
    // Checked before any push, because a chunk index must stay below kNoChunk, the largest 24-bit
    // value, which marks an empty record.
    if (chunks_.size() + 1 >= kNoChunk) throw std::length_error("the row store is full");
    std::uint8_t* p;
    if (need > kChunkBytes / 4) {
        // A large record gets a chunk of its own; small ones go on filling the current chunk.
        std::unique_ptr<std::uint8_t[]> own = std::make_unique_for_overwrite<std::uint8_t[]>(need);
        shared_.push_back(false);  // first: shared_ is never shorter than chunks_
        chunks_.push_back(std::move(own));
        arenaBytes_ += need;
        row.chunk = static_cast<std::uint32_t>(chunks_.size() - 1);
        row.offset = 0;
        p = chunks_.back().get();
    } else {
        // When the record does not fit in what is left, a new standard chunk becomes current and
        // the old chunk's unused tail is never written.
        if (current_ == kNoChunk || chunkUsed_ + need > chunkSize_) {
            std::unique_ptr<std::uint8_t[]> chunk = ChunkPool().Take();
            shared_.push_back(true);
            chunks_.push_back(std::move(chunk));
            current_ = static_cast<std::uint32_t>(chunks_.size() - 1);
            chunkSize_ = kChunkBytes;
            chunkUsed_ = 0;
            arenaBytes_ += kChunkBytes;
        }
        row.chunk = current_;
        row.offset = static_cast<std::uint32_t>(chunkUsed_);
        p = chunks_[current_].get() + chunkUsed_;
        chunkUsed_ += need;
    }
    std::memcpy(p, prefix, prefixSize);
    std::memcpy(p + prefixSize, record.data(), n);
}

RowId RowStore::AddRow(const std::string& record, RowState state) {
    if (rowCount_ >= kNoRow) throw std::length_error("the row store is full");
    const RowId row = static_cast<RowId>(rowCount_);
    // A new segment begins every 16384 rows; keys_ gets a matching segment only once keys are
    // stored explicitly.
    if ((row & (kSegmentRows - 1)) == 0) {
        segments_.push_back(std::make_unique_for_overwrite<Row[]>(kSegmentRows));
        if (!keys_.empty()) keys_.push_back(std::make_unique_for_overwrite<std::int64_t[]>(kSegmentRows));
    }
    Row& r = At(row);
    r.state = static_cast<std::uint8_t>(state);
    Store(r, record);
    // A new row gets its default key, matching what Key returns while keys_ is empty.
    if (!keys_.empty()) keys_[row >> kSegmentBits][row & (kSegmentRows - 1)] = std::int64_t(row + 1) * kKeyGap;
    ++rowCount_;
    return row;
}

// Store writes a new copy and repoints the row; the old bytes stay in the arena until Clear.
void RowStore::SetRecord(RowId row, const std::string& record) { Store(At(row), record); }

void RowStore::SetKey(RowId row, std::int64_t key) {
    if (keys_.empty()) {
        // Setting a row to its default key leaves all keys implicit.
        if (key == std::int64_t(row + 1) * kKeyGap) return;
        // The first key that differs from its default: every row gets its key written out.
        for (std::size_t s = 0; s < segments_.size(); ++s) {
            // Fills every slot of each existing segment with its default key, including slots past
            // rowCount_ that AddRow later writes as rows arrive.
            keys_.push_back(std::make_unique_for_overwrite<std::int64_t[]>(kSegmentRows));
            for (RowId i = 0; i < kSegmentRows; ++i)
                keys_.back()[i] = std::int64_t((RowId(s) << kSegmentBits) + i + 1) * kKeyGap;
        }
    }
    keys_[row >> kSegmentBits][row & (kSegmentRows - 1)] = key;
}

}  // namespace dbstore
