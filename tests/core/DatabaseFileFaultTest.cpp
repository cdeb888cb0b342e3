// A database file in trouble (read-only, held by another program, full, not a database, in a folder
// that cannot be written): every write and every list refill either works or raises the kind of
// trouble with a message that names the file; the database stays as it was (integrity check and a
// checksum of every table), and the person list stays whole with its rows and current person.
#include "../DatabaseFingerprint.h"
#include "DbTestSupport.h"

#include "Encoding.h"
#include "Lists.h"
#include "U_MainLogic.h"

#include <sqlite3.h>

#include <fstream>

using namespace dbtest;

namespace {

// Whether this user is refused writing a read-only file.
bool ReadOnlyBinds() {
    // Writes a probe file, takes away every write bit and tries to open it for appending; the mode
    // binds only if that open fails. Write permission is given back before the probe is removed.
    const fs::path probe = fs::temp_directory_path() / "vestrel-read-only-probe.txt";
    std::ofstream(probe) << "x";
    fs::permissions(probe, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const bool binds = !std::ofstream(probe, std::ios::app);
    fs::permissions(probe, fs::perms::owner_write, fs::perm_options::add);
    fs::remove(probe);
    return binds;
}

// The three operations each surrounding is tried with; OpName only labels them in the trace of a
// failing case.
enum class Op { PostPerson, DeletePerson, RefillList };
const char* OpName(Op op) {
    switch (op) {
    case Op::PostPerson: return "post a person";
    case Op::DeletePerson: return "delete a person";
    case Op::RefillList: return "refill the list";
    }
    // Reached only for a value outside the three listed operations.
    return "?";
}

// One kind of trouble. SetUpTrouble and EndTrouble choose their steps by comparing name as text,
// so a name here must match theirs exactly; kind is the fault the caught error must carry.
struct Surrounding {
    const char* name;
    TDatabaseFault kind;
    bool readsFail;   // a list cannot be read either
    bool needsUser;   // an unprivileged user (a file mode binds nobody else)
};

// readsFail is true only for the lock and the spoilt header, so a list refill is expected to fail
// in those two surroundings and to work in the other three.
const Surrounding kSurroundings[] = {
    {"read-only file", TDatabaseFault::ReadOnly, false, true},
    {"held by another program", TDatabaseFault::InUse, true, false},
    {"disk full", TDatabaseFault::DiskFull, false, false},
    {"not a database", TDatabaseFault::NotADatabase, true, false},
    {"folder cannot be written", TDatabaseFault::FolderNotWritable, false, false},
};

// Holds one database file at a time. Open must run before SetUpTrouble, and every SetUpTrouble
// must be paired with an EndTrouble before the file is checked again.
class DatabaseFileFaultTest : public ::testing::Test {
protected:
    String path_;
    TempFolder folder_;
    TADOConnection* connection_ = nullptr;
    TADOQuery* list_ = nullptr;
    TADOQuery* temp_ = nullptr;
    // A second SQLite connection that holds an exclusive transaction while the file is "held by
    // another program".
    sqlite3* other_ = nullptr;
    // The first 100 bytes of the file, kept so that EndTrouble can write the original header back.
    String savedHeader_;

    void Open(const String& path) {
        path_ = path;
        BuildShippedDatabase(path_);
        connection_ = New<TADOConnection>(nullptr);
        connection_->SetConnectionTimeout(1);  // the busy wait, in seconds
        connection_->SetConnectionString(ConnectionStringFor(path_));
        connection_->Open();
        list_ = New<TADOQuery>(nullptr);
        list_->SetConnection(connection_);
        temp_ = New<TADOQuery>(nullptr);
        temp_->SetConnection(connection_);
        OpenQuery(list_, "select * from custom");
        list_->Last();  // a current person that is not the first
    }
    // Frees the queries before their connection. The first test also calls this by hand, so the
    // pointers must be set to null after each call or the framework's own call would free them
    // again.
    void TearDown() override {
        if (temp_) temp_->Free();
        if (list_) list_->Free();
        if (connection_) connection_->Free();
    }

    void SetUpTrouble(const Surrounding& s) {
        const String name = s.name;
        if (name == "read-only file") {
            fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        } else if (name == "held by another program") {
            ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &other_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            // An exclusive transaction locks out both reads and writes from connection_, which is
            // why this surrounding has readsFail set.
            ASSERT_EQ(sqlite3_exec(other_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        } else if (name == "disk full") {
            // The page limit is a setting of one connection, so it is set on the data layer's own
            // connection, to the file's current page count as read by a separate SQLite
            // connection. Any write that needs a new page then fails, while one that reuses pages
            // can still work.
            connection_->Database().Execute("PRAGMA max_page_count = " +
                                            SqliteScalar(path_, "PRAGMA page_count"));
        } else if (name == "not a database") {
            std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
            savedHeader_.resize(100);
            file.read(savedHeader_.data(), 100);
            file.seekp(0);
            // Overwrites the 100-byte header with 'x' so SQLite no longer takes the file for a
            // database; the rest of the file is left as it was.
            file.write(String(100, 'x').data(), 100);
        } else if (name == "folder cannot be written") {
#ifdef _WIN32
            // The journal cannot be made beside the file: a folder holds its name (the system takes
            // an empty name for no journal, so reading goes on).
            fs::create_directory(path_ + "-journal");
#else
            // The journal cannot be made beside the file: its name leads nowhere.
            fs::create_symlink(fs::path(path_).parent_path() / "no-such-folder" / "journal", path_ + "-journal");
#endif
        }
    }
    void EndTrouble(const Surrounding& s) {
        const String name = s.name;
        if (name == "read-only file") {
            fs::permissions(path_, fs::perms::owner_write, fs::perm_options::add);
        } else if (name == "held by another program") {
            sqlite3_exec(other_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other_);
            other_ = nullptr;
        } else if (name == "disk full") {
            // Raises the page limit again so that later writes on this connection are not refused.
            connection_->Database().Execute("PRAGMA max_page_count = 1073741823");
        } else if (name == "not a database") {
            std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
            // A freshly opened stream writes at offset 0, so the saved header goes back exactly
            // where it was read from.
            file.write(savedHeader_.data(), 100);
        } else if (name == "folder cannot be written") {
            // Removes whatever stands in the journal's place, the folder on Windows or the link
            // elsewhere, so the file can keep its journal again.
            fs::remove(path_ + "-journal");
        }
    }

    // Runs one operation. It must throw when the operation fails, because the test counts only a
    // thrown error as a failure.
    void Run(Op op) {
        switch (op) {
        case Op::PostPerson:
            list_->Append();
            list_->FieldByName("CustCode")->SetAsInteger(9001);
            list_->FieldByName("Company")->SetAsString("新人");
            list_->FieldByName("introduce")->SetAsString(String(20000, 'z'));  // needs new pages
            try {
                list_->Post();
            } catch (...) {
                // Leaves insert mode before rethrowing, so the list keeps its former rows and
                // current person.
                list_->Cancel();
                throw;
            }
            break;
        case Op::DeletePerson: {
            // DeletePersons reports failures as entries instead of throwing. The first entry is
            // checked and turned into an EDatabaseFileError of kind None, which is why the test
            // skips the kind check for deletes.
            const auto failed = DeletePersons(connection_, list_, temp_, {});
            if (!failed.empty()) {
                EXPECT_TRUE(failed[0].FileFault) << failed[0].Reason;
                EXPECT_FALSE(failed[0].RowGone);
                throw EDatabaseFileError(TDatabaseFault::None, failed[0].Reason, String());
            }
            break;
        }
        case Op::RefillList:
            RefillQuery(list_, "select * from custom where CustCode > 0");
            break;
        }
    }
};

// Five surroundings times three operations gives fifteen cases, each run on a new database file.
TEST_F(DatabaseFileFaultTest, EveryOperationFailsCleanlyOrWorksAndTheListStaysWhole) {
    for (const Surrounding& s : kSurroundings) {
        for (Op op : {Op::PostPerson, Op::DeletePerson, Op::RefillList}) {
            SCOPED_TRACE(String(s.name) + ", " + OpName(op));
            if (s.needsUser && !ReadOnlyBinds()) continue;  // the administrator writes read-only files all the same
            // Frees the previous case's objects; the nulling that follows keeps a later TearDown
            // from freeing them a second time.
            TearDown();
            connection_ = nullptr;
            list_ = temp_ = nullptr;
            // The file name joins the numbers of the kind and the operation, so every case gets a
            // file of its own.
            Open(folder_.File(String("db-") + std::to_string(int(s.kind)) + "-" + std::to_string(int(op)) + ".mdb"));
            const String before = DatabaseFingerprint(path_);
            const int rows = list_->RecordCount();
            const String current = list_->FieldByName("CustID")->AsString();
            const String label = list_->FieldByName("Company")->DisplayLabel();

            SetUpTrouble(s);
            // Posts and deletes are always expected to fail; a refill is expected to fail only
            // where reading fails too.
            const bool expectFailure = op == Op::RefillList ? s.readsFail : true;
            String message;
            TDatabaseFault kind = TDatabaseFault::None;
            bool failed = false;
            try {
                Run(op);
            } catch (const EDatabaseFileError& e) {
                failed = true;
                kind = e.Kind;
                message = e.Message;
            } catch (const std::exception& e) {
                ADD_FAILURE() << "not a fault of the file: " << e.what();
                failed = true;
            }
            // The trouble is ended before the checks, so the integrity check and the fingerprint
            // can read the file.
            EndTrouble(s);

            if (s.kind == TDatabaseFault::DiskFull && op == Op::DeletePerson) {
                EXPECT_FALSE(failed) << message;  // a delete needs no new page
                continue;
            }
            ASSERT_EQ(failed, expectFailure) << message;
            EXPECT_EQ(SqliteScalar(path_, "PRAGMA integrity_check"), "ok");
            // A refill that worked has nothing more to check.
            if (!failed) continue;
            if (op != Op::DeletePerson) EXPECT_EQ(kind, s.kind);
            EXPECT_NE(message.find(path_), String::npos) << message;
            EXPECT_EQ(message, DatabaseFaultMessage(s.kind, path_));
            EXPECT_EQ(DatabaseFingerprint(path_), before);
            // The list is as it was: open, the same rows, fields and current person.
            ASSERT_TRUE(list_->Active());
            EXPECT_EQ(list_->RecordCount(), rows);
            EXPECT_EQ(list_->FieldByName("CustID")->AsString(), current);
            EXPECT_EQ(list_->FieldByName("Company")->DisplayLabel(), label);
        }
    }
}

// RereadQuery must keep the display label, the sort and the current person, found again by its
// CustID.
TEST_F(DatabaseFileFaultTest, ARereadKeepsTheListsFieldsSortAndCurrentPerson) {
    Open(folder_.File("reread.mdb"));
    list_->FieldByName("Company")->SetDisplayLabel("个人名称");
    list_->SetSort("CustCode DESC");
    list_->First();
    list_->Next();
    const String current = list_->FieldByName("CustID")->AsString();
    // The row is added through a separate SQLite connection, past the data layer, so only a reread
    // can show it.
    SqliteScalar(path_, "insert into custom (CustCode, Company) values (99999, '后来的人')", SQLITE_OPEN_READWRITE);
    const int rows = list_->RecordCount();
    RereadQuery(list_, "CustID");
    EXPECT_EQ(list_->RecordCount(), rows + 1);
    EXPECT_EQ(list_->FieldByName("CustID")->AsString(), current);
    EXPECT_EQ(list_->FieldByName("Company")->DisplayLabel(), "个人名称");
    EXPECT_EQ(list_->Sort(), "CustCode DESC");
    list_->First();
    // Under the descending CustCode sort, the test expects the added 99999 to come first.
    EXPECT_EQ(list_->FieldByName("CustCode")->AsInteger(), 99999);

    // Held by another program: the list stays as it was.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Moves from the first row to the second, the RecNo the failed reread must leave unchanged.
    list_->Next();
    EXPECT_THROW(RereadQuery(list_, "CustID"), EDatabaseFileError);
    EXPECT_TRUE(list_->Active());
    EXPECT_EQ(list_->RecordCount(), rows + 1);
    EXPECT_EQ(list_->RecNo(), 2);
    EXPECT_EQ(list_->Sort(), "CustCode DESC");
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // A failed reread must not leave the data layer's connection inside a transaction.
    EXPECT_FALSE(connection_->InTransaction());
}

// A statement error raises EADOError rather than a file fault, and the list keeps both its rows
// and its former SQL text.
TEST_F(DatabaseFileFaultTest, AStatementTheDatabaseRefusesLeavesTheListAsItWas) {
    Open(folder_.File("refused.mdb"));
    const int rows = list_->RecordCount();
    EXPECT_THROW(RefillQuery(list_, "select * from custom where nosuchcolumn like '%a%'"), EADOError);
    ASSERT_TRUE(list_->Active());
    EXPECT_EQ(list_->RecordCount(), rows);
    EXPECT_EQ(Trim(list_->SQL()->Text()), "select * from custom");
    // A refill that matches no rows leaves an empty list, which shows that refilling still works
    // after a refused statement.
    RefillQuery(list_, "select * from custom where CustCode < 0");
    EXPECT_EQ(list_->RecordCount(), 0);
}

}  // namespace
