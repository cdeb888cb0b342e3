// Two connections on one database file, as two copies of the program on a shared database: an update
// or delete made from a row that the other connection changed or deleted since it was read writes
// nothing and says which of the two happened; a row nobody touched is written as before, whatever
// its NULLs, numbers, memo, blob or the collation of its texts.
#include "DbTestSupport.h"

#include "../DatabaseFingerprint.h"

#include <functional>
#include <optional>

using namespace dbtest;

namespace {

// Row 1 holds every kind of value the comparison must match exactly; row 2 is another person.
const char* kScript = R"(
CREATE TABLE card (
    ID      INTEGER PRIMARY KEY AUTOINCREMENT,
    Code    INTEGER,
    Name    TEXT(50) COLLATE NOCASE,
    Address TEXT(100) COLLATE NOCASE,
    Income  FLOAT,
    Amount  DECIMAL(19,4),
    Note    LONGTEXT COLLATE NOCASE,
    Photo   BLOB,
    Owner   TEXT(20) COLLATE NOCASE
);
INSERT INTO card (Code, Name, Address, Income, Amount, Note, Photo, Owner)
    VALUES (3, 'Li Na ', NULL, 0.1 + 0.2, 12.5, 'memo ' || hex(zeroblob(4000)) || ' end', x'00ff0010', '李明 ');
INSERT INTO card (Code, Name, Address, Income, Amount, Note, Photo, Owner)
    VALUES (4, '刘洋', '杭州', 42000, 7, NULL, NULL, NULL);
)";

class RowConflictTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    // A new file and two connections on it (A and B), each with the whole table read.
    void Reset() {
        a_.reset();
        b_.reset();
        path_ = folder_.File("Shared.mdb");
        BuildDatabase(path_, {{"card.sql", kScript}});
        a_ = std::make_unique<Session>(path_);
        b_ = std::make_unique<Session>(path_);
        OpenQuery(a_->query, "select * from card order by ID");
        OpenQuery(b_->query, "select * from card order by ID");
    }
    // Edits row `id` of `query`: `address` into Address, posted.
    static void UpdateAddress(TADOQuery* query, int id, const String& address) {
        ASSERT_TRUE(query->Locate("ID", Variant(id), {}));
        query->Edit();
        query->FieldByName("Address")->SetAsString(address);
        query->Post();
    }
    static void DeleteRow(TADOQuery* query, int id) {
        ASSERT_TRUE(query->Locate("ID", Variant(id), {}));
        query->Delete();
    }
    // Runs `write` on B's stale list; answers the conflict it raised (nullopt when none), leaving B
    // in browse state as a caller that cancels does.
    std::optional<ERowConflictError> Attempt(const std::function<void()>& write) {
        try {
            write();
        } catch (const ERowConflictError& e) {
            b_->query->Cancel();
            return e;
        }
        return std::nullopt;
    }

    TempFolder folder_;
    String path_;
    std::unique_ptr<Session> a_, b_;
};

TEST_F(RowConflictTest, AWriteFromAStaleRowWritesNothingAndSaysWhy) {
    enum class Step { Update, Delete };
    const struct Case {
        const char* name;
        Step first;   // by A, on its fresh list
        Step second;  // by B, on its list read before A's step
        TRowConflict expected;
    } cases[] = {
        {"update after the other's update", Step::Update, Step::Update, TRowConflict::Changed},
        {"update after the other's delete", Step::Delete, Step::Update, TRowConflict::Deleted},
        {"delete after the other's update", Step::Update, Step::Delete, TRowConflict::Changed},
        {"delete after the other's delete", Step::Delete, Step::Delete, TRowConflict::Deleted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        for (int id : {1, 2}) {
            SCOPED_TRACE(id);
            if (c.first == Step::Update)
                UpdateAddress(a_->query, id, "A改");
            else
                DeleteRow(a_->query, id);
            const std::string afterA = DatabaseFingerprint(path_);
            const auto conflict = Attempt([&] {
                if (c.second == Step::Update)
                    UpdateAddress(b_->query, id, "B改");
                else
                    DeleteRow(b_->query, id);
            });
            ASSERT_TRUE(conflict.has_value());
            EXPECT_EQ(conflict->Kind, c.expected);
            EXPECT_EQ(conflict->Table, "card");
            EXPECT_EQ(conflict->Message, RowConflictMessage(c.expected));
            EXPECT_EQ(DatabaseFingerprint(path_), afterA) << "B's stale write changed the file";
            // B's list still shows the row it read; read again, it shows A's.
            EXPECT_TRUE(b_->query->Locate("ID", Variant(id), {}));
            b_->query->Requery();
            const bool present = b_->query->Locate("ID", Variant(id), {});
            EXPECT_EQ(present, c.first == Step::Update);
            if (present) EXPECT_EQ(b_->query->FieldByName("Address")->AsString(), "A改");
        }
    }
    EXPECT_EQ(RowConflictMessage(TRowConflict::Changed),
              "这条记录已被其他操作员修改，这次操作没有写入数据库。请刷新后再试。");
    EXPECT_EQ(RowConflictMessage(TRowConflict::Deleted),
              "这条记录已被其他操作员删除，这次操作没有写入数据库。请刷新后再试。");
}

// Changes the other connection makes past the data layer that a collation, an affinity or a
// rounding would hide: each is a change, for a save and for a delete (made after the list deleted
// its other row, whose NULLs lie elsewhere).
TEST_F(RowConflictTest, EveryChangeOfAValueCountsWhateverTheCollationOrType) {
    const struct Case {
        const char* change;
    } cases[] = {
        {"update card set Name='LI NA ' where ID=1"},                       // case only
        {"update card set Name='Li Na' where ID=1"},                        // a trailing blank less
        {"update card set Owner='李明' where ID=1"},                         // a trailing blank less
        {"update card set Address='' where ID=1"},                          // NULL to empty
        {"update card set Income=0.3 where ID=1"},                          // the last bit of a float
        {"update card set Amount=12.5001 where ID=1"},                      // a decimal
        {"update card set Note=substr(Note, 1, length(Note) - 1) || 'D' where ID=1"},  // a memo's end
        {"update card set Photo=x'00ff0011' where ID=1"},                   // a blob's byte
        {"update card set Photo=NULL where ID=1"},                          // a blob to NULL
        {"update card set Code='3' where ID=1"},                            // same number, as stored
        {"update card set Address=NULL where ID=2"},                        // text to NULL
        {"update card set Income=42000.000001 where ID=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Reset();
        a_->connection->Execute(c.change);
        const int id = String(c.change).find("ID=2") != String::npos ? 2 : 1;
        const std::string afterA = DatabaseFingerprint(path_);
        const bool sameNumber = String(c.change).find("Code='3'") != String::npos;
        const auto conflict = Attempt([&] { UpdateAddress(b_->query, id, "B改"); });
        // The number column keeps the integer 3: nothing changed, the save goes through.
        EXPECT_EQ(conflict.has_value(), !sameNumber);
        if (conflict) EXPECT_EQ(conflict->Kind, TRowConflict::Changed);
        if (!sameNumber) EXPECT_EQ(DatabaseFingerprint(path_), afterA);

        Reset();
        a_->connection->Execute(c.change);
        DeleteRow(b_->query, 3 - id);
        const std::string afterOther = DatabaseFingerprint(path_);
        const auto deleteConflict = Attempt([&] { DeleteRow(b_->query, id); });
        EXPECT_EQ(deleteConflict.has_value(), !sameNumber);
        if (deleteConflict) EXPECT_EQ(deleteConflict->Kind, TRowConflict::Changed);
        EXPECT_EQ(SqliteScalar(path_, "select count(*) from card"), sameNumber ? "0" : "1");
        if (!sameNumber) EXPECT_EQ(DatabaseFingerprint(path_), afterOther);
    }
}

// Rows nobody else touched are written, NULLs, floats, memos, blobs and texts with blanks and case
// as read; the same list writes a row twice (it keeps what it wrote as read) and deletes it.
TEST_F(RowConflictTest, UntouchedRowsAreWrittenAndDeletedAsBefore) {
    for (int id : {1, 2}) {
        SCOPED_TRACE(id);
        UpdateAddress(b_->query, id, "第一次");
        UpdateAddress(b_->query, id, "第二次");
        EXPECT_EQ(SqliteScalar(path_, "select Address from card where ID=" + std::to_string(id)), "第二次");
    }
    EXPECT_EQ(SqliteScalar(path_, "select Name || '|' || Owner || '|' || hex(Photo) || '|' || length(Note) from card where ID=1"),
              "Li Na |李明 |00FF0010|8009");
    // Another row changed by A does not stop B's write of this one.
    a_->connection->Execute("update card set Name='别人' where ID=2");
    DeleteRow(b_->query, 1);
    EXPECT_EQ(SqliteScalar(path_, "select count(*) from card"), "1");
    // A's own list wrote nothing stale: its row 2 is read again before A changes it.
    a_->query->Requery();
    UpdateAddress(a_->query, 2, "A改");
    EXPECT_EQ(SqliteScalar(path_, "select Name || Address from card where ID=2"), "别人A改");
}

}  // namespace
