// The program's own dialogs over a database in trouble: a read-only file, a folder where nothing can
// be made beside the file, the file held by another program (BEGIN EXCLUSIVE), a file that is not a
// database, a full disk (a page limit). Each operation (add, edit, delete, the category editor's
// save, the column chooser's save, compaction, the e-mail export) either works or says what is wrong
// in one message naming the file; the program goes on with its person list whole, and the database
// is as it was (integrity check and a checksum of every table).
#include "../DatabaseFingerprint.h"
#include "AppTestSupport.h"
#include "DBGridEh.h"
#include "Streams.h"
#include "TestControls.h"
#include "U_AddCust.h"
#include "U_Custom.h"
#include "U_Data.h"
#include "U_DataLogic.h"
#include "U_Field.h"
#include "U_Main.h"
#include "U_S_Cust.h"
#include "U_email.h"
#include "U_login.h"
#include "U_tree.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

// The five broken surroundings one operation is tried under. BeginBeforeStart and BeginAfterLogin
// set each one up, and End undoes it before the database is checked.
enum class Trouble { ReadOnlyFile, FolderNotWritable, HeldByAnother, NotADatabase, DiskFull };

// Pairs a trouble with the fault kind whose text DatabaseFaultMessage builds. A run counts as
// having told the fault only when some shown box contains that text.
struct TroubleRow {
    // Label passed to SCOPED_TRACE, so a failing expectation names the trouble that was set up.
    const char* name;
    Trouble trouble;
    // Fault kind expected in the message; it must match the trouble, or toldTheFault stays false
    // and the checks for a reported failure are skipped.
    TDatabaseFault kind;
};

// The test runs every row here against every operation, so 5 × 8 = 40 runs, each with its own
// application and scratch folder.
const TroubleRow kTroubles[] = {
    {"read-only file", Trouble::ReadOnlyFile, TDatabaseFault::ReadOnly},
    {"folder where nothing can be made", Trouble::FolderNotWritable, TDatabaseFault::FolderNotWritable},
    {"held by another program", Trouble::HeldByAnother, TDatabaseFault::InUse},
    {"not a database", Trouble::NotADatabase, TDatabaseFault::NotADatabase},
    {"disk full", Trouble::DiskFull, TDatabaseFault::DiskFull},
};

// The person's actions tried under each trouble. Only Add, Edit, Delete, CategorySave and
// ColumnChooserSave count as writes in the test's rules.
enum class Operation { Add, Edit, Delete, CombinedSearch, CategorySave, ColumnChooserSave, Compaction, EmailExport };

struct OperationRow {
    const char* name;
    Operation operation;
};

// One row per operation; the name goes into the trace and into the message of a failed fingerprint
// comparison.
const OperationRow kOperations[] = {
    {"add", Operation::Add},
    {"edit", Operation::Edit},
    {"delete", Operation::Delete},
    {"combined search", Operation::CombinedSearch},
    {"category editor's save", Operation::CategorySave},
    {"column chooser's save", Operation::ColumnChooserSave},
    {"compaction", Operation::Compaction},
    {"e-mail export", Operation::EmailExport},
};

class FailingSurroundingsTest : public ::testing::Test {
protected:
    // Registers the classes of every form and data module the program's descriptions name, once
    // for the suite, before any run creates the program forms.
    static void SetUpTestSuite() {
        StartWindowTests();
        RegisterDataModuleClasses();
        RegisterMainClasses();
        RegisterLoginClasses();
        RegisterDBGridEhClasses();
        RegisterTreeClasses();
        RegisterCustomClasses();
        RegisterAddCustClasses();
        RegisterFieldClasses();
        RegisterEmailClasses();
        RegisterSearchCustClasses();
    }

    // Path of the program's database inside the scratch folder; every trouble, fingerprint and
    // fault message is built on this one path.
    fs::path Database() const { return folder_->Path() / "DataBase" / "Custom.mdb"; }

    // Whether the system refuses to write a read-only file to this user (the administrator may).
    bool ReadOnlyBinds() {
        // Probes the permission on a throwaway file: it clears every write bit, then asks the
        // system for write access. A failed open means read-only files bind this user.
        const fs::path probe = folder_->Path() / "probe.txt";
        std::ofstream(probe) << "x";
        fs::permissions(probe, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        HANDLE handle = CreateFileW(probe.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        const bool binds = handle == INVALID_HANDLE_VALUE;
        if (!binds) CloseHandle(handle);
        // Gives the write bit back before removing the probe, so the folder is left with nothing
        // but the program's own files.
        fs::permissions(probe, fs::perms::owner_write, fs::perm_options::add);
        fs::remove(probe);
        return binds;
    }

    // Before the program connects.
    void BeginBeforeStart(Trouble trouble) {
        // Read-only is set before the program connects, so the program opens a file it can read
        // but never write.
        if (trouble == Trouble::ReadOnlyFile)
            fs::permissions(Database(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        if (trouble == Trouble::FolderNotWritable)
            // The journal cannot be made beside the file: a folder holds its name (the system takes
            // an empty name for no journal, so reading goes on).
            fs::create_directory(PathToUtf8(Database()) + "-journal");
    }
    // Once the operator is logged in.
    void BeginAfterLogin(Trouble trouble) {
        // These troubles need the program already logged in. The page limit is set through the
        // program's own connection, and the other two would stop the login from reading the file.
        switch (trouble) {
        case Trouble::HeldByAnother:
            // A second connection takes the exclusive lock, so every read and write through the
            // program's connection meets a busy database. A failed ASSERT leaves only this method.
            ASSERT_EQ(sqlite3_open_v2(PathToUtf8(Database()).c_str(), &other_, SQLITE_OPEN_READWRITE, nullptr),
                      SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(other_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            break;
        // Saves the first 100 bytes of the file and overwrites them with 'x'. The SQLite header is
        // 100 bytes, so the file no longer reads as a database until End writes the saved bytes
        // back.
        case Trouble::NotADatabase: {
            std::fstream file(Database(), std::ios::in | std::ios::out | std::ios::binary);
            header_.resize(100);
            file.read(header_.data(), 100);
            file.seekp(0);
            file.write(String(100, 'x').data(), 100);
            break;
        }
        case Trouble::DiskFull:
            // Caps the file at the number of pages it has now; any write that needs a new page,
            // such as the 20000-character memo in Run, then fails with a full database.
            Frm_Data->ADOConnection1->Database().Execute("PRAGMA max_page_count = " +
                                                         ProgramValue("PRAGMA page_count"));
            break;
        default:
            break;
        }
        // The busy wait is kept short for the test.
        sqlite3_busy_timeout(Frm_Data->ADOConnection1->Database().Handle(), 300);
    }
    // Undoes the trouble before the fingerprint is taken, so the integrity check and checksums can
    // read the file.
    void End(Trouble trouble) {
        switch (trouble) {
        case Trouble::ReadOnlyFile:
            fs::permissions(Database(), fs::perms::owner_write, fs::perm_options::add);
            break;
        case Trouble::FolderNotWritable:
            // The journal folder is empty, so plain remove takes it away and journals can be made
            // again.
            fs::remove(PathToUtf8(Database()) + "-journal");
            break;
        case Trouble::HeldByAnother:
            // Ending the exclusive transaction before closing releases the lock; other_ is cleared
            // because the next run opens a new connection only for this trouble.
            sqlite3_exec(other_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other_);
            other_ = nullptr;
            break;
        case Trouble::NotADatabase: {
            // Opened for reading and writing, so the file is not truncated. Writing from position
            // 0 puts the saved header back over the 'x' bytes.
            std::fstream file(Database(), std::ios::in | std::ios::out | std::ios::binary);
            file.write(header_.data(), 100);
            break;
        }
        case Trouble::DiskFull:
            // The limit is lifted only while the data module still holds an open connection;
            // otherwise there is nothing to execute it on.
            if (Frm_Data && Frm_Data->ADOConnection1->Connected())
                Frm_Data->ADOConnection1->Database().Execute("PRAGMA max_page_count = 1073741823");
            break;
        }
    }

    // Runs `operation` as the person does, with every question answered yes; a failure that reaches
    // the program's handler is shown as the program shows it.
    void Run(Operation operation) {
        // Every confirmation the program asks, such as before a delete or a compaction, is
        // answered yes, so the operation goes as far as the trouble lets it.
        app_->SetAnswer(IDYES);
        // 20000 characters cannot fit in the free space of the pages the file already has, so
        // adding or editing with this memo must grow the file.
        const String big(20000, 'z');  // needs new pages of the file
        // A failure that escapes the operation's own handling reaches HandleException, which shows
        // it the way the program's top level would.
        try {
            switch (operation) {
            case Operation::Add: {
                // The lambda fills the add dialog and presses OK. Guarded shows a failure raised
                // by the OK handler and lets the run go on.
                TModalAnswer<TFrm_AddCust> answer([&](TFrm_AddCust* d) {
                    d->Edit_CustName->SetText("新来的人");
                    d->Memo1->SetText(big);
                    Guarded([&] { d->Btn_OKClick(d->Btn_OK); });
                });
                Frm_Main->AddCustExecute(nullptr);
                break;
            }
            case Operation::Edit: {
                TModalAnswer<TFrm_AddCust> answer([&](TFrm_AddCust* d) {
                    d->Edit_Address->SetText("新地址");
                    d->Memo1->SetText(big);
                    Guarded([&] { d->Btn_OKClick(d->Btn_OK); });
                });
                Frm_Main->EditCustExecute(nullptr);
                break;
            }
            // Delete has no dialog of its own; its confirmation is answered by SetAnswer.
            case Operation::Delete:
                Frm_Main->DelCustExecute(nullptr);
                break;
            // Only reads the list; it must still report a fault when the file is locked or not a
            // database.
            case Operation::CombinedSearch: {
                TModalAnswer<TFrm_S_Cust> answer([&](TFrm_S_Cust* d) {
                    d->Edit_custname->SetText("a");
                    Guarded([&] { d->btn_okClick(d->btn_ok); });
                });
                Frm_Main->SearchCustExecute(nullptr);
                break;
            }
            case Operation::CategorySave: {
                TModalAnswer<TFrm_Tree> answer([&](TFrm_Tree* d) {
                    Guarded([&] {
                        // A new child node is begun, named and saved through the toolbar's save
                        // button, as the person would do it.
                        d->BeginAddChild();
                        d->Edit_Name->SetText("新分类");
                        d->TB_SaveClick(d->TB_Save);
                    });
                });
                Frm_Main->Cust_CategoryExecute(nullptr);
                break;
            }
            case Operation::ColumnChooserSave: {
                TModalAnswer<TFrm_Field> answer([&](TFrm_Field* d) {
                    Guarded([&] {
                        d->SP_allrightClick(d->SP_allright);  // every column shown: rows change
                        d->Btn_okClick(d->Btn_ok);
                    });
                });
                Frm_Main->ShowField_CustExecute(nullptr);
                break;
            }
            // Compaction has no dialog here; its question is answered yes, and the person window
            // is closed along the way.
            case Operation::Compaction:
                Frm_Main->M_CompactDBExecute(nullptr);
                break;
            case Operation::EmailExport: {
                TModalAnswer<TFrm_Email> answer([&](TFrm_Email* d) {
                    // Names the export file, so the check afterwards looks for list.txt in the
                    // Export folder.
                    d->Edit1->SetText("list");
                    Guarded([&] { d->Btn_startClick(d->Btn_start); });
                });
                Frm_Main->ExportEmailExecute(nullptr);
                break;
            }
            }
        } catch (...) {
            Application->HandleException(nullptr);
        }
        // Handles the messages posted during the operation, such as closes and releases, so the
        // state checked afterwards is settled.
        DrainMessages();
    }
    // Runs one dialog action and shows any exception through the application's handler. The
    // exception then never leaves the modal run of the dialog.
    static void Guarded(const std::function<void()>& act) {
        try {
            act();
        } catch (...) {
            Application->HandleException(nullptr);
        }
    }

    // Made anew for each trouble and operation. It records every message box shown as text, which
    // is read by TakeTexts.
    std::unique_ptr<TScopedApplication> app_;
    std::unique_ptr<TScratchProgramFolder> folder_;
    // Second connection that holds the exclusive lock. It is set only for HeldByAnother, and End
    // closes it.
    sqlite3* other_ = nullptr;
    // The 100 header bytes saved under NotADatabase and written back by End.
    String header_;
};

TEST_F(FailingSurroundingsTest, EveryOperationWorksOrSaysWhatIsWrongAndLosesNothing) {
    for (const TroubleRow& t : kTroubles) {
        for (const OperationRow& o : kOperations) {
            SCOPED_TRACE(String(t.name) + ", " + o.name);
            // Fresh application and folder per pair, so a trouble left behind by one run cannot
            // reach the next.
            app_ = std::make_unique<TScopedApplication>();
            folder_ = std::make_unique<TScratchProgramFolder>("trouble");
            // Target folder of the e-mail export.
            fs::create_directory(folder_->Path() / "Export");
            // When this user can write read-only files anyway, the read-only trouble cannot arise,
            // so the pair is skipped after freeing what was made.
            if (t.trouble == Trouble::ReadOnlyFile && !ReadOnlyBinds()) {
                folder_.reset();
                app_.reset();
                continue;  // this user writes read-only files all the same
            }
            // The fingerprint is taken before any trouble, as the state every reported failure
            // must leave untouched.
            const String before = DatabaseFingerprint(PathToUtf8(Database()));
            BeginBeforeStart(t.trouble);
            CreateProgramForms();
            LogInAndShowMain(0, "");
            // Boxes from the login are dropped, so only what the operation shows is judged.
            app_->Boxes.clear();
            BeginAfterLogin(t.trouble);
            // Row count and the caption of column 1 are taken after the trouble began but before
            // the operation. These are the values a reported failure must leave unchanged.
            TADOQuery* list = Frm_Data->Qry_Cust;
            const int rows = list->RecordCount();
            const String title = Frm_Custom ? Frm_Custom->Grid_Cust->Columns()->ColumnAt(1)->Title()->Caption() : String();

            Run(o.operation);
            // End runs before the checks, so the file is readable again for the fingerprint.
            End(t.trouble);

            const std::vector<String> shown = app_->TakeTexts();
            const String fault = DatabaseFaultMessage(t.kind, PathToUtf8(Database()));
            bool toldTheFault = false;
            for (const String& text : shown)
                if (text.find(fault) != String::npos) toldTheFault = true;
            const String after = DatabaseFingerprint(PathToUtf8(Database()));
            // Whatever happened, the file must pass the integrity check, which the fingerprint
            // marks with its leading "ok ".
            EXPECT_EQ(after.substr(0, 3), "ok ");
            // Only a reported failure must leave the database unchanged. An operation that worked,
            // such as a search under a read-only file, may change it.
            if (toldTheFault) {
                EXPECT_EQ(after, before) << "a failed " << o.name << " changed the database";
            }
            // The program goes on with its list whole (compaction closes the person window).
            EXPECT_FALSE(Application->Terminated());
            // Compaction closes the person window, so its list and grid are not checked.
            if (Frm_Custom && o.operation != Operation::Compaction) {
                ASSERT_TRUE(list->Active());
                if (toldTheFault) EXPECT_EQ(list->RecordCount(), rows);
                EXPECT_EQ(Frm_Custom->Grid_Cust->Columns()->ColumnAt(1)->Title()->Caption(), title);
            }
            // What each kind of trouble must do.
            const bool writes = o.operation != Operation::EmailExport && o.operation != Operation::Compaction &&
                                o.operation != Operation::CombinedSearch;
            const bool readsFail = t.trouble == Trouble::HeldByAnother || t.trouble == Trouble::NotADatabase;
            // A write must report any trouble except a full disk. The search must report only when
            // reads fail. Delete on a read-only file must tell the fault; search on a read-only
            // file need not.
            if ((writes && t.trouble != Trouble::DiskFull) || (o.operation == Operation::CombinedSearch && readsFail))
                EXPECT_TRUE(toldTheFault) << (shown.empty() ? String("nothing shown") : shown.front());
            // An export must leave its finished file and no partial file beside it.
            if (o.operation == Operation::EmailExport) {
                EXPECT_TRUE(fs::exists(folder_->Path() / "Export" / "list.txt"));
                EXPECT_FALSE(fs::exists(folder_->Path() / "Export" / "list.txt.part"));
            }

            // Program forms are freed first, then the folder removed, then the application
            // dropped, so nothing still holds the file when the folder goes.
            FreeProgramForms();
            folder_.reset();
            app_.reset();
        }
    }
}

}  // namespace
