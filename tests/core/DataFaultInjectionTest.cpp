// Fault injection into the data layer: the Nth file operation (or the Nth allocation) of SQLite
// fails, for N = 1, 2, ... until the operation gets through, once (transient) or from then on
// (persistent). After every failure the file is intact, the data set is in a consistent state with
// the person's values kept, and the operation succeeds when tried again. Native tier only (it
// replaces SQLite's allocator and default file system for its own run).
#if !defined(_WIN32)
#include "DbTestSupport.h"

#include "Lists.h"
#include "Log.h"

#include <sqlite3.h>

#include <cstring>

using namespace dbtest;

namespace {

// When the Nth counted operation fails.
enum class FaultKind { FileOperation, Allocation };

// Shared countdown that decides which counted step fails. Arm sets the kind to fail, the step
// number N and whether the failure persists. Steps of the other kind are never counted, and
// nothing fails while the plan is disarmed.
struct FaultPlan {
    FaultKind kind = FaultKind::FileOperation;
    bool armed = false;
    bool persistent = false;
    // Set once the Nth step has failed. From then on Fails returns the persistent flag without
    // counting.
    bool fired = false;
    // Steps still to go. The call that brings it to zero is the one that fails, so N = 1 fails the
    // very first counted step.
    long countdown = 0;

    void Arm(FaultKind what, long n, bool persistentFault) {
        kind = what;
        armed = true;
        persistent = persistentFault;
        fired = false;
        countdown = n;
    }
    void Disarm() { armed = false; }
    // Worked example: after Arm(FileOperation, 3, false), the first two file steps return false
    // (countdown 2, then 1) and the third returns true and sets fired. Every later step returns
    // false, or true when persistent. If the operation needs fewer than N steps, nothing fails at
    // all; RunLoop relies on this to tell that N has gone past the last step.
    bool Fails(FaultKind what) {
        if (!armed || what != kind) return false;
        if (fired) return persistent;
        if (--countdown > 0) return false;
        fired = true;
        return true;
    }
};

// One plan is read by the VFS shim, the allocator hooks and the test body alike, so arming it in
// the test affects every SQLite connection in the process.
FaultPlan& Plan() {
    static FaultPlan plan;
    return plan;
}

// --- A VFS shim over the default VFS whose reads, writes, truncations, syncs, opens and deletes
// --- count down the plan.

struct ShimFile {
    // Must stay the first member: SQLite hands over the sqlite3_file pointer it allocated, and
    // every shim function casts it straight to ShimFile.
    sqlite3_file base;
    // Points at the default VFS's file object. ShimOpen places that object in the bytes right
    // after this struct, and ShimVfs sizes szOsFile to make room for it.
    sqlite3_file* real;
};

// Captured on the first call. That call has to happen before the shim is registered as the
// default; afterwards sqlite3_vfs_find(nullptr) would return the shim itself, and every forwarded
// call would come back into the shim.
sqlite3_vfs* RealVfs() {
    static sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    return real;
}

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file)->real; }

// Closing is not counted, so a close always reaches the real file. The real pMethods is null when
// the real open never ran or failed, and then there is nothing to close.
int ShimClose(sqlite3_file* f) {
    const int rc = Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}
// Reads, writes, truncations and syncs each use one counted step. A failing step returns the
// matching I/O error without touching the real file, so the file stays exactly as it was.
int ShimRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    if (Plan().Fails(FaultKind::FileOperation)) return SQLITE_IOERR_READ;
    return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int ShimWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    if (Plan().Fails(FaultKind::FileOperation)) return SQLITE_IOERR_WRITE;
    return Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}
int ShimTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (Plan().Fails(FaultKind::FileOperation)) return SQLITE_IOERR_TRUNCATE;
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int ShimSync(sqlite3_file* f, int flags) {
    if (Plan().Fails(FaultKind::FileOperation)) return SQLITE_IOERR_FSYNC;
    return Real(f)->pMethods->xSync(Real(f), flags);
}
// The remaining file methods pass straight through and are never counted, so locking and size
// queries are never the injected failure.
int ShimFileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int ShimLock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int ShimUnlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int ShimCheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int ShimFileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int ShimSectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int ShimDeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }

// A version 1 method table has no shared-memory or memory-map methods, so SQLite does not call the
// trailing null entries.
const sqlite3_io_methods kShimMethods = {
    1, ShimClose, ShimRead, ShimWrite, ShimTruncate, ShimSync, ShimFileSize, ShimLock, ShimUnlock,
    ShimCheckReservedLock, ShimFileControl, ShimSectorSize, ShimDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// The counted step here is the open itself, checked before the real open runs. pMethods stays null
// unless the real open succeeds, so a failed open leaves SQLite nothing to close.
int ShimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    shim->base.pMethods = nullptr;
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    if (Plan().Fails(FaultKind::FileOperation)) return SQLITE_CANTOPEN;
    const int rc = RealVfs()->xOpen(RealVfs(), name, shim->real, flags, outFlags);
    if (rc == SQLITE_OK) shim->base.pMethods = &kShimMethods;
    return rc;
}
// Deleting a file is a counted step. Access checks, path names, randomness, sleep and time are not
// counted.
int ShimDelete(sqlite3_vfs*, const char* name, int syncDir) {
    if (Plan().Fails(FaultKind::FileOperation)) return SQLITE_IOERR_DELETE;
    return RealVfs()->xDelete(RealVfs(), name, syncDir);
}
int ShimAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return RealVfs()->xAccess(RealVfs(), name, flags, out);
}
int ShimFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return RealVfs()->xFullPathname(RealVfs(), name, size, out);
}
int ShimRandomness(sqlite3_vfs*, int size, char* out) { return RealVfs()->xRandomness(RealVfs(), size, out); }
int ShimSleep(sqlite3_vfs*, int microseconds) { return RealVfs()->xSleep(RealVfs(), microseconds); }
int ShimCurrentTime(sqlite3_vfs*, double* out) { return RealVfs()->xCurrentTime(RealVfs(), out); }
// The default VFS may leave this entry null, so the call is guarded and then reports no error
// text.
int ShimGetLastError(sqlite3_vfs*, int size, char* out) {
    return RealVfs()->xGetLastError ? RealVfs()->xGetLastError(RealVfs(), size, out) : 0;
}

// Built once and registered as the default by SetUpTestSuite. szOsFile is the shim header plus the
// real VFS's own size, so the one block SQLite allocates per file holds both. mxPathname is copied
// so that any path the real VFS accepts is accepted here too.
sqlite3_vfs& ShimVfs() {
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs v{};
        v.iVersion = 1;
        v.szOsFile = int(sizeof(ShimFile)) + RealVfs()->szOsFile;
        v.mxPathname = RealVfs()->mxPathname;
        v.zName = "fault-shim";
        v.xOpen = ShimOpen;
        v.xDelete = ShimDelete;
        v.xAccess = ShimAccess;
        v.xFullPathname = ShimFullPathname;
        v.xRandomness = ShimRandomness;
        v.xSleep = ShimSleep;
        v.xCurrentTime = ShimCurrentTime;
        v.xGetLastError = ShimGetLastError;
        return v;
    }();
    return vfs;
}

// --- An allocator that counts down the plan.

sqlite3_mem_methods& RealAllocator() {
    // Filled by SQLITE_CONFIG_GETMALLOC in SetUpTestSuite. It forwards the allocations that do not
    // fail and is reinstalled in TearDownTestSuite.
    static sqlite3_mem_methods real{};
    return real;
}
// A counted failure returns null, which SQLite treats as out of memory. Free, size and the other
// allocator entries stay the real ones and never fail.
void* FaultyMalloc(int size) { return Plan().Fails(FaultKind::Allocation) ? nullptr : RealAllocator().xMalloc(size); }
void* FaultyRealloc(void* p, int size) { return Plan().Fails(FaultKind::Allocation) ? nullptr : RealAllocator().xRealloc(p, size); }

// One change under test, together with what to check after a failed attempt and the probe that
// reads the change back from the file.
struct Operation {
    const char* name;
    // Makes the change on the session's open query; throws when it fails.
    void (*run)(Session&);
    // Checks the data set after a failure (the session is still open).
    void (*checkFailed)(Session&);
    // The database's text that tells whether the change is in the file, and its value before/after.
    const char* probe;
    // Probe text while the change is not in the file, and once it is.
    const char* before;
    const char* after;
};

// Opens a separate connection without the create flag, so a missing file reads "(cannot open)"
// instead of producing an empty database. Returns the first column of the first row, "(null)" for
// a null value, or "(error)" when preparing or stepping fails. Finalize and close accept the null
// handles a failure leaves behind.
String Probe(const String& path, const char* sql) {
    sqlite3* db = nullptr;
    String value = "(cannot open)";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        value = "(error)";
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            value = text ? reinterpret_cast<const char*>(text) : "(null)";
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

// Sets the values only when not already editing. A retry after a failed Post therefore posts the
// edit that was kept instead of starting a new one; AppendPerson does the same with dsInsert.
void EditPerson(Session& s) {
    if (s.query->State() != dsEdit) {
        s.query->First();
        s.query->Edit();
        s.query->FieldByName("Company")->SetAsString("新名字");
        s.query->FieldByName("tel")->SetAsString("0571-1234");
    }
    s.query->Post();
}
// A failed Post leaves the data set in edit mode with both typed values and all 36 rows.
void CheckEditKept(Session& s) {
    EXPECT_EQ(s.query->State(), dsEdit);
    EXPECT_EQ(s.query->FieldByName("Company")->AsString(), "新名字");
    EXPECT_EQ(s.query->FieldByName("tel")->AsString(), "0571-1234");
    EXPECT_EQ(s.query->RecordCount(), 36);
}

// CustCode 100 is a new person; once posted, the row count goes from 36 to 37.
void AppendPerson(Session& s) {
    if (s.query->State() != dsInsert) {
        s.query->Append();
        s.query->FieldByName("CustCode")->SetAsInteger(100);
        s.query->FieldByName("Company")->SetAsString("新人");
    }
    s.query->Post();
}
void CheckAppendKept(Session& s) {
    EXPECT_EQ(s.query->State(), dsInsert);
    EXPECT_EQ(s.query->FieldByName("Company")->AsString(), "新人");
    EXPECT_EQ(s.query->FieldByName("CustCode")->AsInteger(), 100);
}

// There is no state guard here. After a failed Delete the row is still first, so running this
// again deletes the same row.
void DeletePerson(Session& s) {
    s.query->First();
    s.query->Delete();
}
// After a failed delete, the first row is still the one whose Company is 张伟, and the count stays
// at 36.
void CheckDeleteKept(Session& s) {
    EXPECT_EQ(s.query->State(), dsBrowse);
    EXPECT_EQ(s.query->RecordCount(), 36);
    s.query->First();
    EXPECT_EQ(s.query->FieldByName("Company")->AsString(), "张伟");
}

// Runs on a new query so the session's open list is left undisturbed. On success, 11 rows end up
// with tel '0'.
void UpdateCategory(Session& s) {
    TADOQuery* q = s.NewQuery();
    ExecQuery(q, "update custom set tel='0' where category like '01%'");
}
// Running a statement leaves no data-set state to inspect; the file probes do all the checking.
void CheckNothing(Session&) {}

// Each before value is what the shipped database holds, and each after value is what it holds once
// the change is written. For example, the edit turns 张伟/0571-85012233 into 新名字/0571-1234, and the
// delete takes the count from 36 to 35.
const Operation kOperations[] = {
    {"Post of an edit", EditPerson, CheckEditKept, "select Company || '/' || tel from custom where CustCode=1",
     "张伟/0571-85012233", "新名字/0571-1234"},
    {"Post of an insert", AppendPerson, CheckAppendKept, "select count(*) from custom", "36", "37"},
    {"Delete", DeletePerson, CheckDeleteKept, "select count(*) from custom", "36", "35"},
    {"ExecSQL", UpdateCategory, CheckNothing, "select count(*) from custom where tel='0'", "0", "11"},
};

class DataFaultInjectionTest : public ::testing::Test {
protected:
    // The order matters. SQLite must be shut down before its allocator can change. GETMALLOC saves
    // the real allocator, and the copy swaps only malloc and realloc. RealVfs is read before the
    // shim becomes the default. The pristine database is built while the plan is still disarmed,
    // so building it never fails.
    static void SetUpTestSuite() {
        // The allocator can only be replaced while SQLite is shut down.
        sqlite3_shutdown();
        sqlite3_config(SQLITE_CONFIG_GETMALLOC, &RealAllocator());
        sqlite3_mem_methods faulty = RealAllocator();
        faulty.xMalloc = FaultyMalloc;
        faulty.xRealloc = FaultyRealloc;
        sqlite3_config(SQLITE_CONFIG_MALLOC, &faulty);
        sqlite3_initialize();
        RealVfs();
        sqlite3_vfs_register(&ShimVfs(), 1);
        pristine_ = new TempFolder;
        BuildShippedDatabase(pristine_->File("Custom.mdb"));
    }
    // Undoes the setup in reverse. The shim is unregistered, the real allocator is reinstalled
    // while SQLite is down, and SQLite is reinitialised so later suites run unhooked.
    static void TearDownTestSuite() {
        delete pristine_;
        pristine_ = nullptr;
        sqlite3_vfs_unregister(&ShimVfs());
        sqlite3_shutdown();
        sqlite3_config(SQLITE_CONFIG_MALLOC, &RealAllocator());
        sqlite3_initialize();
    }
    // Every loop copies or reads this file, so it must still hold all 36 rows. A run that changed
    // it would make the later before values wrong.
    void SetUp() override {
        previousSink_ = SetLogSink([](const char*) {});  // clean-up failures are expected here
        ASSERT_EQ(Probe(pristine_->File("Custom.mdb"), "select count(*) from custom"), "36");
    }
    // Disarms here too, because an ASSERT inside a loop returns before the loop's own Disarm runs.
    void TearDown() override {
        Plan().Disarm();
        SetLogSink(previousSink_);
    }

    // Runs `operation` with the Nth counted step failing, N = 1, 2, ... until it succeeds.
    void RunLoop(const Operation& operation, FaultKind kind, bool persistent) {
        // Each attempt works on a fresh copy in the test's own folder, so a half-finished attempt
        // cannot affect the next N.
        const String file = folder_.File("Custom.mdb");
        long failures = 0;
        for (long n = 1;; ++n) {
            SCOPED_TRACE(String(operation.name) + (kind == FaultKind::Allocation ? ", allocation " : ", file operation ") +
                         std::to_string(n) + (persistent ? " and after" : " only"));
            // Caps the number of counted steps tried, in case an operation never gets through.
            ASSERT_LT(n, 5000) << "the operation never got through";
            std::filesystem::copy_file(pristine_->File("Custom.mdb"), file,
                                       std::filesystem::copy_options::overwrite_existing);
            bool succeeded = false;
            {
                // The session lives only inside this block, so its connection is closed before the
                // file is probed at the end of each attempt.
                Session session(file);
                OpenQuery(session.query, "select * from custom");
                // Armed only after the open, so opening the file and reading the list are not
                // counted. N therefore counts only the steps of the change.
                Plan().Arm(kind, n, persistent);
                try {
                    operation.run(session);
                    succeeded = true;
                } catch (const Exception&) {
                }
                // Disarmed before any check, so the probes and the retry run without faults.
                Plan().Disarm();
                if (!succeeded) {
                    ++failures;
                    operation.checkFailed(session);
                    EXPECT_EQ(Probe(file, "pragma integrity_check"), "ok");
                    // Shows the failed attempt left no part of the change in the file.
                    EXPECT_EQ(Probe(file, operation.probe), operation.before);
                    // Tried again without faults, the same change goes through.
                    EXPECT_NO_THROW(operation.run(session));
                }
                // Stops at the first N whose expectations failed, instead of repeating the same
                // failure for thousands of N.
                if (testing::Test::HasFailure()) return;
            }
            // Reached after a successful attempt, or after a failure followed by a good retry.
            // Either way the file must hold the after value.
            EXPECT_EQ(Probe(file, "pragma integrity_check"), "ok");
            EXPECT_EQ(Probe(file, operation.probe), operation.after);
            // Only an attempt that got through while armed ends the loop; N then exceeds the
            // number of steps the operation counts.
            if (succeeded) break;
        }
        // Zero failures would mean the hooks never saw a counted step.
        EXPECT_GT(failures, 0) << "no fault was injected";
    }

    // Runs `refill` on a person list with the Nth counted step failing, N = 1, 2, ... until it gets
    // through. After each failure the list is whole: the same statement, rows, title, sort and
    // current person; and no transaction is left open.
    void RunRefillLoop(const char* name, void (*refill)(TADOQuery*), FaultKind kind, bool persistent) {
        long failures = 0;
        for (long n = 1;; ++n) {
            SCOPED_TRACE(String(name) + (kind == FaultKind::Allocation ? ", allocation " : ", file operation ") +
                         std::to_string(n) + (persistent ? " and after" : " only"));
            ASSERT_LT(n, 5000) << "the refill never got through";
            // Opens the pristine file itself. Refills only read, which the row check in SetUp
            // depends on.
            Session session(pristine_->File("Custom.mdb"));
            TADOQuery* list = session.query;
            OpenQuery(list, "select * from custom");
            // A label, a sort and a move by three give the list state that a failed refill must
            // keep.
            list->FieldByName("Company")->SetDisplayLabel("个人名称");
            list->SetSort("Company DESC");
            list->MoveBy(3);
            const String statement = list->SQL()->Text();
            const String person = list->FieldByName("CustCode")->AsString();
            // ColumnTexts walks the list, so the position is saved before the walk and restored
            // after it.
            const TBookmark mark = list->Bookmark();
            const std::vector<String> rows = ColumnTexts(list, "CustCode");
            list->GotoBookmark(mark);
            Plan().Arm(kind, n, persistent);
            bool succeeded = false;
            try {
                refill(list);
                succeeded = true;
            } catch (const std::exception&) {
            }
            Plan().Disarm();
            // Checked after every attempt, whether it failed or not.
            EXPECT_FALSE(session.connection->InTransaction());
            if (succeeded) break;
            ++failures;
            ASSERT_TRUE(list->Active());
            EXPECT_EQ(list->SQL()->Text(), statement);
            EXPECT_EQ(list->FieldByName("Company")->DisplayLabel(), "个人名称");
            EXPECT_EQ(list->Sort(), "Company DESC");
            EXPECT_EQ(list->FieldByName("CustCode")->AsString(), person);
            EXPECT_TRUE(list->BookmarkValid(mark));
            EXPECT_EQ(ColumnTexts(list, "CustCode"), rows);
            EXPECT_NO_THROW(refill(list));
            if (testing::Test::HasFailure()) return;
        }
        EXPECT_GT(failures, 0) << "no fault was injected";
    }

    // Built once and shared by every test in the suite; folder_ is separate for each test.
    static TempFolder* pristine_;
    TempFolder folder_;
    TLogSink previousSink_ = nullptr;
};
TempFolder* DataFaultInjectionTest::pristine_ = nullptr;

// Runs every operation with a transient fault and then with a persistent one.
TEST_F(DataFaultInjectionTest, FailedFileOperationsLoseNothing) {
    for (const Operation& operation : kOperations)
        for (bool persistent : {false, true}) RunLoop(operation, FaultKind::FileOperation, persistent);
}

TEST_F(DataFaultInjectionTest, FailedAllocationsLoseNothing) {
    for (const Operation& operation : kOperations)
        for (bool persistent : {false, true}) RunLoop(operation, FaultKind::Allocation, persistent);
}

void RefillWithASearch(TADOQuery* list) { RefillQuery(list, "select * from custom where CustCode<=10"); }
void ReadTheListAgain(TADOQuery* list) { RereadQuery(list, "CustID"); }

// Runs both refills under both fault kinds, each transient and persistent.
TEST_F(DataFaultInjectionTest, AFailedListRefillAtAnyStepLeavesTheListWhole) {
    for (FaultKind kind : {FaultKind::FileOperation, FaultKind::Allocation})
        for (bool persistent : {false, true}) {
            RunRefillLoop("a search", RefillWithASearch, kind, persistent);
            RunRefillLoop("the list read again", ReadTheListAgain, kind, persistent);
        }
}

}  // namespace

#endif  // !_WIN32
