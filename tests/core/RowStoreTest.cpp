// The data sets' row store: records read back cell by cell as written, whatever their sizes, and
// order keys that start at their defaults and can be moved.
#include "DBRowStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dbstore;

namespace {

std::string Text(std::size_t n, char fill = 'x') { return std::string(n, fill); }

// Writes one record of the given cells and checks every cell as ReadCell and ReadCells see it.
void ExpectRoundTrip(RowStore& store, const std::vector<Cell>& cells) {
    RecordWriter writer;
    for (const Cell& cell : cells) writer.AddCell(cell);
    const RowId row = store.AddRow(writer.Bytes(), RowState::Live);
    std::vector<Cell> read;
    ReadCells(store.Data(row), store.Size(row), read);
    ASSERT_EQ(read.size(), cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        for (const Cell& got : {read[i], store.CellOf(row, int(i))}) {
            EXPECT_EQ(got.kind, cells[i].kind);
            EXPECT_EQ(got.integer, cells[i].integer);
            EXPECT_EQ(got.real, cells[i].real);
            EXPECT_EQ(got.bytes, cells[i].bytes);
        }
    }
    EXPECT_EQ(store.CellOf(row, int(cells.size())).kind, CellKind::Null);  // past the last cell
}

Cell TextCell(const std::string& text) { return Cell{CellKind::Text, 0, 0, text}; }

}  // namespace

TEST(RowStore, CellsOfEverySizeReadBackAsWritten) {
    const std::string texts[] = {"", "a", Text(249), Text(250), Text(251), Text(252), Text(300), Text(70000),
                                 Text(400000, 'y')};
    const std::string blob("\0\1\xff", 3);
    const struct {
        const char* name;
        std::vector<Cell> cells;
    } rows[] = {
        {"empty record", {}},
        {"one null", {Cell{}}},
        {"integers", {Cell{CellKind::Integer, 0}, Cell{CellKind::Integer, -1}, Cell{CellKind::Integer, INT64_MIN},
                      Cell{CellKind::Integer, INT64_MAX}}},
        {"real", {Cell{CellKind::Real, 0, -2.5}}},
        {"blob", {Cell{CellKind::Blob, 0, 0, blob}, Cell{CellKind::Blob, 0, 0, ""}}},
        {"texts around the short form's limit",
         {TextCell(texts[0]), TextCell(texts[1]), TextCell(texts[2]), TextCell(texts[3]), TextCell(texts[4]),
          TextCell(texts[5]), TextCell(texts[6])}},
        {"a long text between others", {Cell{CellKind::Integer, 7}, TextCell(texts[7]), TextCell(texts[1])}},
        {"a record larger than a quarter chunk", {TextCell(texts[8]), Cell{CellKind::Integer, 3}}},
    };
    RowStore store;
    for (int round = 0; round < 2; ++round) {  // the second round fills chunks a cleared store gave back
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            ExpectRoundTrip(store, row.cells);
        }
        // Enough small records to fill several chunks; earlier records stay readable.
        for (int i = 0; i < 6000; ++i) ExpectRoundTrip(store, {Cell{CellKind::Integer, i}, TextCell(texts[6])});
        EXPECT_EQ(store.CellOf(0, 0).kind, CellKind::Null);
        EXPECT_EQ(store.CellOf(2, 2).integer, INT64_MIN);
        store.Clear();
        EXPECT_EQ(store.RowCount(), 0u);
    }
}

TEST(RowStore, ARewrittenRecordReplacesTheOldAndKeepsItsRow) {
    RowStore store;
    RecordWriter writer;
    writer.AddText("old");
    const RowId row = store.AddRow(writer.Bytes(), RowState::Pending);
    writer.Clear();
    writer.AddText(Text(1000));
    writer.AddInteger(5);
    store.SetRecord(row, writer.Bytes());
    EXPECT_EQ(store.CellOf(row, 0).bytes, Text(1000));
    EXPECT_EQ(store.CellOf(row, 1).integer, 5);
    EXPECT_EQ(store.State(row), RowState::Pending);
    store.SetState(row, RowState::Deleted);
    EXPECT_EQ(store.State(row), RowState::Deleted);
    store.SetRecord(row, std::string());
    EXPECT_EQ(store.Size(row), 0u);
    EXPECT_EQ(store.CellOf(row, 0).kind, CellKind::Null);
}

TEST(RowStore, KeysStartAtTheirDefaultsAndMoveWhenSet) {
    RowStore store;
    constexpr RowId kRows = 40000;  // more than one segment of rows
    for (RowId r = 0; r < kRows; ++r) store.AddRow(std::string(), RowState::Live);
    EXPECT_EQ(store.Key(0), kKeyGap);
    EXPECT_EQ(store.Key(kRows - 1), std::int64_t(kRows) * kKeyGap);
    store.SetKey(5, store.Key(5));  // the default: nothing changes
    store.SetKey(20000, -3);
    EXPECT_EQ(store.Key(20000), -3);
    EXPECT_EQ(store.Key(19999), 20000 * kKeyGap);
    EXPECT_EQ(store.Key(kRows - 1), std::int64_t(kRows) * kKeyGap);
    const RowId added = store.AddRow(std::string(), RowState::Pending);  // after keys were written out
    EXPECT_EQ(store.Key(added), std::int64_t(added + 1) * kKeyGap);
    store.Clear();
    store.AddRow(std::string(), RowState::Live);
    EXPECT_EQ(store.Key(0), kKeyGap);
}

// A cell reads the same whatever was read before it: in order, backwards, skipping, the same cell
// twice, other records in between, and after its record was written over.
TEST(RowStore, CellsReadTheSameInAnyOrder) {
    RowStore store;
    auto record = [](int base) {
        RecordWriter writer;
        for (int i = 0; i < 6; ++i) {
            if (i % 2) writer.AddText(Text(std::size_t(base + i), char('a' + i)));
            else writer.AddInteger(base + i);
        }
        return writer.Bytes();
    };
    const RowId first = store.AddRow(record(10), RowState::Live);
    const RowId second = store.AddRow(record(20), RowState::Live);
    auto expect = [&](RowId row, int column) {
        const Cell wanted = ReadCell(store.Data(row), store.Size(row), column);
        const Cell got = store.CellOf(row, column);
        EXPECT_EQ(got.kind, wanted.kind) << "row " << row << " cell " << column;
        EXPECT_EQ(got.integer, wanted.integer) << "row " << row << " cell " << column;
        EXPECT_EQ(got.bytes, wanted.bytes) << "row " << row << " cell " << column;
    };
    const struct {
        const char* name;
        std::vector<std::pair<RowId, int>> reads;
    } orders[] = {
        {"in order and past the end", {{first, 0}, {first, 1}, {first, 2}, {first, 5}, {first, 6}, {first, 9}}},
        {"backwards", {{first, 5}, {first, 3}, {first, 0}}},
        {"the same cell twice", {{first, 2}, {first, 2}, {first, 3}}},
        {"records in between", {{first, 1}, {second, 1}, {first, 2}, {second, 4}, {first, 4}}},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        for (const auto& [row, column] : order.reads) expect(row, column);
    }
    expect(first, 1);
    store.SetRecord(first, record(30));  // may reuse the place of the old record
    for (int column = 0; column < 6; ++column) expect(first, column);
    EXPECT_EQ(store.CellOf(first, 2).integer, 32);
}
