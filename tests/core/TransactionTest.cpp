// The program's one transaction shape: work and commit, or a rollback that leaves the connection
// with no transaction open, the caller's lists put back and the failure raised as it was. And the
// read lock of a list load, whose failed commit must not leave the connection inside a transaction
// (every later write of the run would be rolled back at exit).
#include "DbTestSupport.h"

#include "Transaction.h"

#include <sqlite3.h>

#include <functional>
#include <stdexcept>

using namespace dbtest;

namespace {

// `guarded` refers to `guard` through a deferred key: a row with no guard is refused only by the
// commit, and SQLite keeps the transaction open then.
const char* kScript = R"(
CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT);
CREATE TABLE guard (id INTEGER PRIMARY KEY);
CREATE TABLE guarded (g INTEGER REFERENCES guard(id) DEFERRABLE INITIALLY DEFERRED);
INSERT INTO item VALUES (1, 'a'), (2, 'b');
)";

class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = folder_.File("t" + std::to_string(files_++) + ".mdb");
        BuildDatabase(path_, {{"t.sql", kScript}});
        session_ = std::make_unique<Session>(path_);
        Connection()->Execute("PRAGMA foreign_keys=ON");
    }
    TADOConnection* Connection() { return session_->connection; }
    // What another reader of the file sees.
    String Items() { return SqliteScalar(path_, "select group_concat(id) from (select id from item order by id)"); }
    // A write after the failure, on the same connection, reaches the file at once.
    void ExpectLaterWritesKept() {
        EXPECT_FALSE(Connection()->InTransaction());
        const String id = std::to_string(100 + laterWrites_++);
        Connection()->Execute("insert into item values (" + id + ", 'later')");
        EXPECT_EQ(SqliteScalar(path_, "select count(*) from item where id=" + id), "1");
    }

    TempFolder folder_;
    int files_ = 0;
    int laterWrites_ = 0;
    String path_;
    std::unique_ptr<Session> session_;
};

int RefuseEveryCommit(void*) { return 1; }

TEST_F(TransactionTest, AFailureRollsBackPutsTheListsBackAndIsRaisedAsItWas) {
    struct Case {
        const char* name;
        std::function<void(TADOConnection*)> work;
        const char* items;  // what the file holds afterwards
        bool raises;
    };
    const Case cases[] = {
        {"committed", [](TADOConnection* c) { c->Execute("insert into item values (3, 'c')"); }, "1,2,3", false},
        {"work fails",
         [](TADOConnection* c) {
             c->Execute("insert into item values (3, 'c')");
             throw std::runtime_error("work failed");
         },
         "1,2", true},
        {"statement refused",
         [](TADOConnection* c) {
             c->Execute("insert into item values (3, 'c')");
             c->Execute("insert into item values (1, 'again')");
         },
         "1,2", true},
        {"commit refused, transaction kept open by the database",
         [](TADOConnection* c) {
             c->Execute("insert into item values (3, 'c')");
             c->Execute("insert into guarded values (-1)");
         },
         "1,2", true},
        {"commit turned into a rollback by the database",
         [](TADOConnection* c) {
             sqlite3_commit_hook(c->Database().Handle(), RefuseEveryCommit, nullptr);
             c->Execute("insert into item values (3, 'c')");
         },
         "1,2", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SetUp();
        int undone = 0;
        bool raised = false;
        try {
            RunInTransaction(Connection(), [&] { row.work(Connection()); }, [&] { ++undone; });
        } catch (const std::exception&) {
            raised = true;
        }
        sqlite3_commit_hook(Connection()->Database().Handle(), nullptr, nullptr);
        EXPECT_EQ(raised, row.raises);
        EXPECT_EQ(undone, row.raises ? 1 : 0);
        EXPECT_EQ(Items(), row.items);
        ExpectLaterWritesKept();
    }
}

TEST_F(TransactionTest, TheFailureOfTheWorkKeepsItsTypeAndAFailingUndoDoesNotHideIt) {
    try {
        RunInTransaction(
            Connection(), [] { throw EDatabaseError("the work's own"); }, [] { throw std::runtime_error("undo"); });
        ADD_FAILURE() << "no failure raised";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "the work's own");
    }
    ExpectLaterWritesKept();
}

TEST_F(TransactionTest, AFailingInnerStepUndoesOnlyItselfInsideAnOpenTransaction) {
    Connection()->BeginTrans();
    Connection()->Execute("insert into item values (3, 'kept')");
    EXPECT_THROW(RunInTransaction(Connection(),
                                  [&] {
                                      Connection()->Execute("insert into item values (4, 'gone')");
                                      throw std::runtime_error("row failed");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(Connection()->TransactionLevel(), 1);
    EXPECT_EQ(CommitOrRollBack(Connection()), "");
    EXPECT_EQ(Items(), "1,2,3");
}

TEST_F(TransactionTest, CommitOrRollBackAnswersWhyAndLeavesNoTransaction) {
    Connection()->BeginTrans();
    Connection()->Execute("insert into item values (3, 'c')");
    Connection()->Execute("insert into guarded values (-1)");
    EXPECT_NE(CommitOrRollBack(Connection()).find("FOREIGN KEY"), String::npos);
    EXPECT_EQ(Items(), "1,2");
    ExpectLaterWritesKept();
}

// A list load whose read lock cannot be committed: a function of the statement writes a row the
// commit refuses (the only way to make a read transaction's commit fail on demand). The list shows
// what it read, and the connection is not left inside the transaction.
void WriteARefusedRow(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_exec(sqlite3_context_db_handle(context), "insert into guarded values (-1)", nullptr, nullptr, nullptr);
    sqlite3_result_int(context, 0);
}

TEST_F(TransactionTest, AListLoadWhoseReadLockCannotBeCommittedLeavesNoTransactionOpen) {
    sqlite3_create_function(Connection()->Database().Handle(), "refused_row", 0, SQLITE_UTF8, nullptr,
                            WriteARefusedRow, nullptr, nullptr);
    TADOQuery* list = session_->query;
    OpenQuery(list, "select * from item");
    RefillQuery(list, "select id, name, refused_row() as r from item where id=2");
    EXPECT_EQ(ColumnTexts(list, "id"), std::vector<String>{"2"});
    EXPECT_EQ(SqliteScalar(path_, "select count(*) from guarded"), "0");
    ExpectLaterWritesKept();

    RereadQuery(list, "id");
    EXPECT_EQ(ColumnTexts(list, "id"), std::vector<String>{"2"});
    ExpectLaterWritesKept();
}

}  // namespace
