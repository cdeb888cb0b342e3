// The main window's commands that no control reaches, over a scratch copy of the shipped database:
// compaction (and a file held open by another handle), another database (right and wrong
// password), the deletes of contacts, activities, goods and bills (refusals and transactions), the
// list views, the shell's documents, and the workbook import through its mapping dialog.
#include "../TestDataPaths.h"
#include "AppTestSupport.h"
#include "ADODialect.h"
#include "ExcelAutomation.h"
#include "FileDialogs.h"
#include "LongOperation.h"
#include "ShellSeam.h"
#include "Streams.h"
#include "TestControls.h"
#include "TypeRegistry.h"
#include "DBGridEh.h"
#include "U_Custom.h"
#include "U_Data.h"
#include "U_DataLogic.h"
#include "U_Import.h"
#include "U_Main.h"
#include "U_MainLogic.h"
#include "U_login.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Each test gets its own application and a scratch program folder named "commands". Both members
// are built before the constructor body runs and destroyed after the destructor body, so the
// program's forms exist only while both are alive.
class MainCommandsTest : public ::testing::Test {
protected:
    // Registers the window tests and every form and grid class the tests build, once for the whole
    // suite. It runs before any fixture is constructed, so the classes are known when
    // CreateProgramForms runs in each test's constructor.
    static void SetUpTestSuite() {
        StartWindowTests();
        RegisterDataModuleClasses();
        RegisterMainClasses();
        RegisterLoginClasses();
        RegisterDBGridEhClasses();
        RegisterCustomClasses();
        RegisterImportClasses();
    }

    MainCommandsTest() { CreateProgramForms(); }
    // The cursor goes back to the default before the forms are freed, so a cursor that a command
    // set does not carry into the next test.
    ~MainCommandsTest() override {
        Screen->SetCursor(crDefault);
        FreeProgramForms();
    }

    // Logs in as the operator at `index` and shows the main window. Any box shown during login
    // fails the test. The boxes are then cleared, so later LastBox and size checks count only what
    // the test itself caused.
    void LogIn(int index, const char* password) {
        LogInAndShowMain(index, password);
        for (const auto& box : app_.Boxes) ADD_FAILURE() << "message: " << box.Text;
        app_.Boxes.clear();
    }

    static int Count(const String& sql) { return ProgramCount(sql); }

    // Gives an empty text when no box was shown, so a check on a silent command fails by
    // comparison instead of reading past an empty list.
    String LastBox() const { return app_.Boxes.empty() ? String() : app_.Boxes.back().Text; }
    fs::path Database() const { return folder_.Path() / "DataBase" / "Custom.mdb"; }

    // Lists the files in the database folder whose names start with "~CP". The compaction tests
    // expect none, after success and after failure alike.
    std::vector<String> CopiesLeft() const {
        std::vector<String> names;
        // An rfind from position 0 can only match at the start, so this is a prefix test:
        // "~CP1.mdb" counts and "a~CP.mdb" does not.
        for (const auto& entry : fs::directory_iterator(folder_.Path() / "DataBase"))
            if (entry.path().filename().string().rfind("~CP", 0) == 0) names.push_back(entry.path().filename().string());
        return names;
    }

    TScopedApplication app_;
    TScratchProgramFolder folder_{"commands"};
};

// ---- Compaction -------------------------------------------------------------------------------------

TEST_F(MainCommandsTest, CompactionClosesTheChildrenReportsAndReconnects) {
    // Operator 0 logs in with an empty password, as in most tests below.
    LogIn(0, "");
    const int persons = Count("select count(*) from custom");
    // Deleting every contact changes the file before compaction. The person count taken above is
    // the check that the data survived the reconnect.
    Frm_Data->ADOConnection1->Execute("delete from contact");
    Frm_Main->M_CompactDBExecute(nullptr);
    // Handles whatever the command left queued before the box, the MDI children and the connection
    // are checked.
    DrainMessages();
    EXPECT_EQ(LastBox(), "压缩数据库成功!");
    EXPECT_EQ(Frm_Main->MDIChildCount(), 0);
    EXPECT_TRUE(Frm_Data->ADOConnection1->Connected());
    EXPECT_EQ(Count("select count(*) from custom"), persons);
    EXPECT_TRUE(CopiesLeft().empty());
}

TEST_F(MainCommandsTest, CompactionOfAFileHeldOpenFailsAndLeavesItAsItWas) {
    LogIn(0, "");
    const int persons = Count("select count(*) from custom");
    // Another program holds the file open without letting it be replaced.
    HANDLE holder = CreateFileW(Database().wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The share mode lacks FILE_SHARE_DELETE. While this handle is open, others may read and write
    // the file but cannot delete or rename it, so replacing the file cannot succeed.
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // The connection is closed before the snapshot is taken. The command must then leave the
    // connection open again, as checked below.
    Frm_Data->ADOConnection1->Close();
    // The file's bytes before compaction. The failed command must leave them identical.
    const String before = FileBytes(Database());
    // Compaction through the menu item's handler rather than the action's, so both entry points
    // are exercised across the two tests.
    Frm_Main->Sys_CompactClick(nullptr);
    // The handle is closed right after the command, so the reads below are not blocked by it.
    CloseHandle(holder);
    EXPECT_EQ(LastBox(), "压缩数据库失败!");
    EXPECT_EQ(FileBytes(Database()), before);
    EXPECT_TRUE(Frm_Data->ADOConnection1->Connected());
    EXPECT_EQ(Count("select count(*) from custom"), persons);
    EXPECT_TRUE(CopiesLeft().empty());
}

// ---- Another database -------------------------------------------------------------------------------

TEST_F(MainCommandsTest, AnotherDatabaseConnectsOnlyWithItsOwnPassword) {
    LogIn(0, "");
    // A copy that records the other database's password, with one person of its own.
    const fs::path other = folder_.Path() / "Other.mdb";
    // The copy starts as the shipped database. It then gets another password and one marker
    // person, so the program's success in opening it can be told apart from the start-up file.
    fs::copy_file(Database(), other);
    {
        // The copy is opened directly under the shipped password to change it. The scope ends
        // before the program is asked to open the file.
        SqliteConnection db;
        db.Open(other.string(), kDatabasePassword, 1000);
        std::string error;
        ASSERT_EQ(sqldialect::RecordPassword(db.Handle(), kOtherDatabasePassword, &error), 0) << error;
        db.Execute("insert into custom (CustCode, Company) values (9001, '别处的人')");
    }
    // The starting connection string and the ini's DBConn are kept, so the refused choice and the
    // cancelled one can be shown to change nothing.
    const String start = Frm_Data->ADOConnection1->ConnectionString();
    // The "unset" default tells a missing key apart from any stored value.
    const String startConn = Frm_Data->IniFile->ReadString("Config", "DBConn", "unset");

    {
        // The program's own file records the start-up password: refused, the previous file back.
        TChosenFile chosen(Database().string());
        // The open throws EADOError, yet the checks after the block require the old connection,
        // connection string and DBConn to be back.
        EXPECT_THROW(Frm_Main->Sys_OpenClick(nullptr), EADOError);
    }
    EXPECT_TRUE(Frm_Data->ADOConnection1->Connected());
    EXPECT_EQ(Frm_Data->ADOConnection1->ConnectionString(), start);
    EXPECT_EQ(Frm_Data->IniFile->ReadString("Config", "DBConn", "unset"), startConn);

    {
        // An empty chosen file stands for a cancelled file dialog.
        TChosenFile cancelled("");
        Frm_Main->Sys_OpenClick(nullptr);
    }
    EXPECT_EQ(Frm_Data->ADOConnection1->ConnectionString(), start);

    {
        TChosenFile chosen(other.string());
        Frm_Main->Sys_OpenClick(nullptr);
    }
    // The new string must be the one built for the other file, both on the connection and in the
    // data module's own copy, and DBConn must hold the file's path.
    EXPECT_EQ(Frm_Data->ADOConnection1->ConnectionString(), OtherDatabaseConnectionString(other.string()));
    EXPECT_EQ(Frm_Data->ConnectionString, OtherDatabaseConnectionString(other.string()));
    EXPECT_EQ(Frm_Data->IniFile->ReadString("Config", "DBConn", "unset"), other.string());
    EXPECT_EQ(Count("select count(*) from custom where Company='别处的人'"), 1);
}

// ---- Deletes ----------------------------------------------------------------------------------------

TEST_F(MainCommandsTest, AContactOrActivityOfAnotherOperatorIsRefusedAtTheRestrictedLevel) {
    // Operator 1 with password "1234" logs in at the restricted level.
    LogIn(1, "1234");
    TFrm_Data* data = Frm_Data;
    // With their master sources detached, the queries list every contact and activity rather than
    // those of the current person, so Locate can reach rows of any owner.
    data->Qry_Contact->SetDataSource(nullptr);
    data->Qry_Schedule->SetDataSource(nullptr);
    OpenQuery(data->Qry_Contact, "select * from contact");
    OpenQuery(data->Qry_Schedule, "select * from T_Schedule");
    const int contacts = data->Qry_Contact->RecordCount();
    const int schedules = data->Qry_Schedule->RecordCount();

    ASSERT_TRUE(data->Qry_Contact->Locate("ContactName", Variant("张小雨"), {}));  // Admin's
    Frm_Main->DelContactExecute(nullptr);
    // Exactly one box: the refusal, and no question before it.
    ASSERT_EQ(app_.Boxes.size(), 1u);
    EXPECT_EQ(app_.Boxes[0].Text, "不是你的联系人，你没有权限删除！");
    ASSERT_TRUE(data->Qry_Schedule->Locate("Subject", Variant("同学聚会"), {}));  // Admin's
    Frm_Main->DelScheduleExecute(nullptr);
    ASSERT_EQ(app_.Boxes.size(), 2u);
    EXPECT_EQ(app_.Boxes[1].Text, "不是你的联系活动，你没有权限删除！");
    EXPECT_EQ(app_.Boxes[1].Caption, "警告");
    EXPECT_EQ(Count("select count(*) from contact"), contacts);
    EXPECT_EQ(Count("select count(*) from T_Schedule"), schedules);

    // Their own: asked, and deleted on Yes.
    app_.SetAnswer(IDYES);
    ASSERT_TRUE(data->Qry_Contact->Locate("ContactName", Variant("周敏"), {}));
    Frm_Main->DelContactExecute(nullptr);
    EXPECT_EQ(app_.Boxes.back().Text, "你确定要删除该联系人吗！");
    ASSERT_TRUE(data->Qry_Schedule->Locate("Subject", Variant("洽谈订单"), {}));
    Frm_Main->DelScheduleExecute(nullptr);
    EXPECT_EQ(app_.Boxes.back().Text, "您确定要删除这条联系活动记录吗？");
    EXPECT_EQ(Count("select count(*) from contact"), contacts - 1);
    EXPECT_EQ(Count("select count(*) from T_Schedule"), schedules - 1);

    // An empty activity list holds nothing of the operator's own: refused the same way, nothing asked.
    OpenQuery(data->Qry_Schedule, "select * from T_Schedule where 1=0");
    // Boxes seen so far, so the check below looks at the one box this delete adds.
    const std::size_t boxes = app_.Boxes.size();
    Frm_Main->DelScheduleExecute(nullptr);
    ASSERT_EQ(app_.Boxes.size(), boxes + 1);
    EXPECT_EQ(app_.Boxes.back().Text, "不是你的联系活动，你没有权限删除！");
    // Still one less than at the start. The refused delete removed nothing more.
    EXPECT_EQ(Count("select count(*) from T_Schedule"), schedules - 1);
}

TEST_F(MainCommandsTest, GoodsAndBillsGoWithTheirLinesOrNotAtAll) {
    LogIn(0, "");
    TFrm_Data* data = Frm_Data;
    // Closed lists, and an empty activity list at the full level: nothing to delete, nothing asked.
    Frm_Main->DelGoodsExecute(nullptr);
    Frm_Main->DelBillExecute(nullptr);
    data->Qry_Schedule->SetDataSource(nullptr);
    OpenQuery(data->Qry_Schedule, "select * from T_Schedule where 1=0");
    Frm_Main->DelScheduleExecute(nullptr);
    // No box at all. At the full level the empty activity list is skipped silently, unlike the
    // restricted refusal above.
    EXPECT_TRUE(app_.Boxes.empty());

    app_.SetAnswer(IDYES);
    OpenQuery(data->Qry_Goods, "select * from Goods");
    ASSERT_TRUE(data->Qry_Goods->Locate("GoodsCode", Variant("G0001"), {}));
    Frm_Main->DelGoodsExecute(nullptr);
    EXPECT_EQ(app_.Boxes.back().Text, "您确定要删除这条商品记录吗？");
    // After G0001 goes, one goods row and one bill line remain from the shipped data, so the goods
    // row's lines went with it.
    EXPECT_EQ(Count("select count(*) from Goods"), 1);
    EXPECT_EQ(Count("select count(*) from T_BillDetail"), 1);

    // A bill whose lines cannot go: rolled back, the failure said.
    data->ADOConnection1->Execute(
        "create trigger refuse before delete on T_BillDetail begin select raise(abort, 'refused'); end");
    // The trigger added above aborts every delete of a bill line. The bill's delete therefore
    // fails partway, and its row, the open list and the transaction state must all be as before.
    OpenQuery(data->Qry_Bill, "select * from T_Bill");
    ASSERT_TRUE(data->Qry_Bill->Locate("BillCode", Variant("XS20240520-01"), {}));
    Frm_Main->DelBillExecute(nullptr);
    ASSERT_GE(app_.Boxes.size(), 2u);
    // The question is the second-to-last box and the failure is the last. The question's caption
    // carries a trailing space, exactly as compared.
    EXPECT_EQ(app_.Boxes[app_.Boxes.size() - 2].Text, "你确定要删除这条单据吗？");
    EXPECT_EQ(app_.Boxes[app_.Boxes.size() - 2].Caption, "警告 ");
    EXPECT_EQ(app_.Boxes.back().Text, "删除记录失败!");
    EXPECT_EQ(Count("select count(*) from T_Bill"), 2);
    EXPECT_EQ(data->Qry_Bill->RecordCount(), 2);
    // The rollback must leave no transaction open on the connection.
    EXPECT_FALSE(data->ADOConnection1->InTransaction());
}

namespace {

// Matches the field name case-insensitively and returns nullptr when no column shows it. The
// caller asserts on that.
TColumnEh* ColumnOf(TDBGridEh* grid, const char* field) {
    for (int i = 0; i < grid->Columns()->Count(); ++i)
        if (SameText(grid->Columns()->ColumnAt(i)->FieldName(), field)) return grid->Columns()->ColumnAt(i);
    return nullptr;
}

// Selects the persons on rows `rows` (1 first) as Ctrl+clicks do; their codes.
std::vector<String> SelectPersonRows(TDBGridEh* grid, TADOQuery* persons, std::initializer_list<int> rows) {
    std::vector<String> codes;
    for (int row : rows) {
        // SetRecNo counts from 1. Marking the current row adds its bookmark to the grid's
        // selection, and the code is read after the move, so codes[i] belongs to rows[i].
        persons->SetRecNo(row);
        grid->SelectedRowBookmarks()->SetSelectedCurrentRow(true);
        codes.push_back(persons->FieldByName("CustCode")->AsString());
    }
    return codes;
}

}  // namespace

TEST_F(MainCommandsTest, SelectedPersonsGoWithTheirLinkedRowsAndTheFooterFollows) {
    LogIn(0, "");
    TFrm_Data* data = Frm_Data;
    TDBGridEh* grid = Frm_Custom->Grid_Cust;
    TADOQuery* persons = data->Qry_Cust;
    // The income column carries the footer sum checked at the end.
    TColumnEh* income = ColumnOf(grid, "income");
    ASSERT_NE(income, nullptr);
    const int all = Count("select count(*) from custom");
    const String footerBefore = grid->GetFooterValueText(0, income);
    // Rows 1, 3 and 4 are not adjacent, so the delete must walk the bookmarks, not a range.
    const std::vector<String> codes = SelectPersonRows(grid, persons, {1, 3, 4});
    ASSERT_EQ(grid->SelectedRowBookmarks()->Count(), 3);

    // No: nothing goes.
    app_.SetAnswer(IDNO);
    // Runs through the action's Execute, which reaches DelCustExecute by way of the action.
    Frm_Main->DelCust->Execute();
    EXPECT_EQ(LastBox(), "确定要删除个人记录吗！");
    EXPECT_EQ(app_.Boxes.back().Caption, "警告");
    EXPECT_EQ(Count("select count(*) from custom"), all);

    app_.SetAnswer(IDYES);
    Frm_Main->DelCust->Execute();
    // Three fewer persons, matching the three bookmarks selected above.
    EXPECT_EQ(Count("select count(*) from custom"), all - 3);
    for (const String& code : codes) {
        SCOPED_TRACE(code.c_str());
        // T_Schedule's CustCode is compared as text (quoted), while contact and T_Bill compare it
        // unquoted.
        EXPECT_EQ(Count("select count(*) from contact where CustCode=" + code), 0);
        EXPECT_EQ(Count("select count(*) from T_Schedule where CustCode='" + code + "'"), 0);
        EXPECT_EQ(Count("select count(*) from T_Bill where CustCode=" + code), 0);
    }
    // The delete clears the bookmarks and the selection type, so no stale selection points at
    // deleted rows.
    EXPECT_EQ(grid->SelectedRowBookmarks()->Count(), 0);
    EXPECT_EQ(grid->SelectionType(), gstNon);
    EXPECT_EQ(persons->RecordCount(), all - 3);
    // The footer follows: the sum of those left.
    EXPECT_EQ(grid->GetFooterValueText(0, income), std::to_string(Count("select sum(income) from custom")));
    EXPECT_NE(grid->GetFooterValueText(0, income), footerBefore);
}

TEST_F(MainCommandsTest, ARestrictedOperatorDeletesNoneWhenOneSelectedPersonIsAnothers) {
    LogIn(1, "1234");
    const String restricted = OperatorSession().OperatorName;
    ASSERT_FALSE(restricted.empty());
    // Two persons of the operator's, the rest another's; the list shows all of them.
    Frm_Data->ADOConnection1->Execute("update custom set F_User='Admin'");
    Frm_Data->ADOConnection1->Execute("update custom set F_User=" + QuotedSql(restricted) +
                                      " where CustID in (select CustID from custom order by CustID limit 2)");
    TADOQuery* persons = Frm_Data->Qry_Cust;
    // Ordered by CustID, so rows 1 and 2 are the operator's and row 3 is Admin's.
    OpenQuery(persons, "select * from custom order by CustID");
    TDBGridEh* grid = Frm_Custom->Grid_Cust;
    const int all = Count("select count(*) from custom");
    SelectPersonRows(grid, persons, {1, 2, 3});  // the third is Admin's
    // The current row is the operator's own, so the refusal can only come from the selection, not
    // from the current row.
    persons->SetRecNo(1);                         // the current row is the operator's own
    app_.SetAnswer(IDYES);
    Frm_Main->DelCustExecute(nullptr);
    // One foreign person in the selection refuses the whole delete. Even the operator's own two
    // remain.
    EXPECT_EQ(LastBox(), "不是你的客户，你没有权限删除！");
    EXPECT_EQ(Count("select count(*) from custom"), all);
    // Only their own: deleted.
    grid->SelectedRowBookmarks()->Clear();
    SelectPersonRows(grid, persons, {1, 2});
    Frm_Main->DelCustExecute(nullptr);
    EXPECT_EQ(LastBox(), "确定要删除个人记录吗！");
    EXPECT_EQ(Count("select count(*) from custom"), all - 2);
    // The count follows the list.
    EXPECT_EQ(Frm_Main->StatusBar1->Panels()->Items(1)->Text(), "当前共有 " + std::to_string(all - 2) + " 条个人记录");
}

TEST_F(MainCommandsTest, KeysAndClicksGivenDuringADeleteAnswerNoQuestion) {
    // An impatient person presses Delete and Enter again, and clicks, while the delete runs: none
    // of it may open and answer a question that nobody saw.
    LogIn(0, "");
    TDBGridEh* grid = Frm_Custom->Grid_Cust;
    TADOQuery* persons = Frm_Data->Qry_Cust;
    const int all = Count("select count(*) from custom");
    SelectPersonRows(grid, persons, {1, 2});
    int questions = 0;
    // The hook counts questions. On the first one it posts Delete, Enter and a click at (5, 30) to
    // the grid. These wait in the queue while the delete runs and must not reach another delete.
    TMessageBoxFunction previous = SetMessageBoxFunction([&](HWND, const String& text, const String&, UINT) {
        ++questions;
        if (questions == 1) {
            // Given once the question is answered, while the delete begins.
            PostMessageW(grid->Handle(), WM_KEYDOWN, VK_DELETE, 0);
            PostMessageW(grid->Handle(), WM_KEYUP, VK_DELETE, 0);
            PostMessageW(grid->Handle(), WM_KEYDOWN, VK_RETURN, 0);
            PostMessageW(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 30));
            PostMessageW(grid->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 30));
        }
        EXPECT_EQ(text, "确定要删除个人记录吗！");
        return IDYES;
    });
    // DrainMessages handles everything posted. If the input reached the delete command, a second
    // question would raise `questions` above 1.
    Frm_Main->DelCust->Execute();
    DrainMessages();
    // The previous box function is restored before the checks, so later tests see the usual one.
    SetMessageBoxFunction(previous);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(Count("select count(*) from custom"), all - 2);
    EXPECT_EQ(persons->RecordCount(), all - 2);
}

TEST_F(MainCommandsTest, ALongStepShowsItsProgressStopsOnRequestAndDropsOtherInput) {
    LogIn(0, "");
    TDBGridEh* grid = Frm_Custom->Grid_Cust;
    // The grid's current record before the cases. No case may move it.
    const int row = Frm_Data->Qry_Cust->RecNo();
    // `goesOn` is what the second Step must return: true unless the stop button or Esc asked to
    // stop.
    struct Case {
        const char* name;
        std::function<void(HWND window)> act;
        bool goesOn;
    } const cases[] = {
        {"nothing", [](HWND) {}, true},
        {"keys and clicks for the program's windows", [&](HWND) {
             PostMessageW(grid->Handle(), WM_KEYDOWN, VK_DOWN, 0);
             PostMessageW(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 40));
             PostMessageW(grid->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 40));
         }, true},
        {"the stop button", [](HWND window) {
             // Control id 1 of the progress window is clicked as the stop button.
             PostMessageW(GetDlgItem(window, 1), BM_CLICK, 0, 0);
         }, false},
        {"Esc", [&](HWND) { PostMessageW(grid->Handle(), WM_KEYDOWN, VK_ESCAPE, 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh operation per case, owned by the main window.
        TLongOperation operation(Frm_Main->Handle(), "删除个人记录", 0);
        // The first of three steps. It must report that the work goes on and must leave a visible
        // progress window behind.
        ASSERT_TRUE(operation.Step("正在删除个人记录：1 / 3", 1, 3));
        const HWND window = operation.Window();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_EQ(GetWindow(window, GW_OWNER), Frm_Main->Handle());
        EXPECT_NE(GetForegroundWindow(), window) << "the window takes no keys meant for others";
        // The case's input is posted after the window is shown and before the second Step, which
        // must account for it.
        c.act(window);
        EXPECT_EQ(operation.Step("正在删除个人记录：2 / 3", 2, 3), c.goesOn);
        wchar_t text[64] = {};
        // The first child of the progress window holds the step's text. It must read the second
        // step's text even after a stop.
        GetWindowTextW(GetWindow(window, GW_CHILD), text, 64);
        EXPECT_EQ(FromWide(text), "正在删除个人记录：2 / 3");
        // The progress bar's position is 2, the number given to the second Step.
        EXPECT_EQ(SendMessageW(FindWindowExW(window, nullptr, PROGRESS_CLASSW, nullptr), PBM_GETPOS, 0, 0), 2);
        EXPECT_EQ(Frm_Data->Qry_Cust->RecNo(), row) << "the grid got none of it";
    }
}

// ---- List views and the shell -----------------------------------------------------------------------

TEST_F(MainCommandsTest, ContactViewListsTheOperatorsContactsAndThePersonViewComesBack) {
    LogIn(1, "1234");  // right 8 off
    Frm_Main->Cust_ContactExecute(nullptr);
    DrainMessages();
    // The contact view keeps the same custom form, with its page and panel hidden.
    ASSERT_NE(Frm_Custom, nullptr);
    EXPECT_FALSE(Frm_Custom->Page_Cust->Visible());
    EXPECT_FALSE(Frm_Custom->Panel6->Visible());
    // In the contact view the contact list has no master source, so it counts every contact of the
    // operator, not those of one person.
    EXPECT_EQ(Frm_Data->Qry_Contact->DataSource(), nullptr);
    EXPECT_EQ(Frm_Data->Qry_Contact->RecordCount(), Count("select count(*) from contact where F_User='李明'"));

    Frm_Main->Cust_CustExecute(nullptr);
    EXPECT_TRUE(Frm_Custom->Page_Cust->Visible());
    EXPECT_TRUE(Frm_Custom->Panel6->Visible());
    // The person view puts DS_Cust back as the contact list's master.
    EXPECT_EQ(Frm_Data->Qry_Contact->DataSource(), Frm_Data->DS_Cust);
    EXPECT_EQ(Frm_Data->Qry_Cust->RecordCount(), Count("select count(*) from custom where F_User='李明'"));
    // The contacts follow the current person again.
    const String code = Frm_Data->Qry_Cust->FieldByName("CustCode")->AsString();
    EXPECT_EQ(Frm_Data->Qry_Contact->RecordCount(),
              Count("select count(*) from contact where F_User='李明' and CustCode=" + code));
}

TEST_F(MainCommandsTest, DocumentsOpenThroughTheShellFromTheProgramFolder) {
    LogIn(0, "");
    std::vector<TShellExecuteRequest> requests;
    // The hook records each request and returns 42. ShellExecute counts any value above 32 as
    // success, so the commands see their documents opened.
    TShellExecuteFunction previous = SetShellExecuteFunction([&](const TShellExecuteRequest& r) {
        requests.push_back(r);
        return std::intptr_t(42);
    });
    // The calls run in this order so that requests[i] lines up with files[i] below.
    Frm_Main->HelpExecute(nullptr);
    Frm_Main->N10Click(nullptr);
    Frm_Main->N8Click(nullptr);
    Frm_Main->N13Click(nullptr);
    Frm_Main->N16Click(nullptr);
    Frm_Main->N17Click(nullptr);
    SetShellExecuteFunction(std::move(previous));
    // The first four documents lie in the program folder. The calculator and Notepad are given by
    // bare name, for the system to find.
    const String folder = folder_.Folder();
    const std::vector<String> files = {folder + "Help.chm", folder + "wnl.htm", folder + "idn.exe",
                                       folder + "search.exe", "CALC.EXE", "Notepad.exe"};
    ASSERT_EQ(requests.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(requests[i].File, files[i]);
        EXPECT_EQ(requests[i].Verb, "open");
        EXPECT_EQ(requests[i].ShowCommand, SW_SHOWNORMAL);
    }
}

// ---- The workbook import ----------------------------------------------------------------------------

TEST_F(MainCommandsTest, ImportMapsThroughTheDialogAndAddsThePersonsOwnedByTheOperator) {
    LogIn(0, "");
    const int persons = Count("select count(*) from custom");
    const int highest = Count("select max(CustCode) from custom");
    // A workbook of 20 persons, in the shipped test workbooks folder.
    TChosenFile chosen(HostPath((std::string(TestWorkbooksFolder()) + "/persons-20.xls").c_str()).string());
    // The callback drives the modal mapping dialog while sss1Click below waits in it.
    TModalAnswer<TFrm_Import> answer([&](TFrm_Import* dialog) {
        EXPECT_EQ(Frm_Import, dialog);
        EXPECT_EQ(dialog->Caption(), "字段映射");
        EXPECT_EQ(dialog->Label1->Caption(), "Excel中共有 20 条记录");
        TDBGridColumnsEh* columns = dialog->DBGridEh1->Columns();
        // Two columns: a read-only caption column and the target column, whose pick list holds the
        // sheet's 11 headers.
        ASSERT_EQ(columns->Count(), 2);
        EXPECT_TRUE(columns->ColumnAt(0)->ReadOnly());
        ASSERT_EQ(columns->ColumnAt(1)->PickList()->Count(), 11);
        EXPECT_EQ(columns->ColumnAt(1)->PickList()->Strings(0), "个人名称");
        // The proposal: the n-th target got the n-th header.
        TADOQuery* mapping = dialog->Qry_Import;
        mapping->First();
        EXPECT_EQ(mapping->FieldByName("F_Field")->AsString(), "个人名称");
        // A header is picked in the grid with the keyboard: the editor's list of the sheet's headers.
        TDBGridEh* grid = dialog->DBGridEh1;
        grid->SetFocus();
        // Grid column 2 is where the pick-list editor opens, as the esPickListEh check below
        // confirms.
        grid->SetCol(2);
        SendMessageW(grid->Handle(), WM_KEYDOWN, VK_F2, 1);
        auto* editor = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor());
        ASSERT_TRUE(editor && grid->EditorShown());
        EXPECT_EQ(editor->EditStyle(), esPickListEh);
        // WM_SYSKEYDOWN with bit 29 of lParam set is Alt+Down. This drops the editor's list.
        SendMessageW(editor->Handle(), WM_SYSKEYDOWN, VK_DOWN, 0x20000001);
        ASSERT_TRUE(editor->ListVisible());
        EXPECT_EQ(editor->PickListBox()->Count(), 11);
        // Two Downs from the first entry, the proposed header, reach entry 2. That entry is the
        // one `picked` reads below.
        SendMessageW(editor->Handle(), WM_KEYDOWN, VK_DOWN, 1);
        SendMessageW(editor->Handle(), WM_KEYDOWN, VK_DOWN, 1);
        SendMessageW(editor->Handle(), WM_KEYDOWN, VK_RETURN, 1);
        // The character Enter that TranslateMessage would follow the key with, as a real keystroke
        // gives both.
        SendMessageW(editor->Handle(), WM_CHAR, L'\r', 1);
        EXPECT_FALSE(editor->ListVisible());
        const String picked = columns->ColumnAt(1)->PickList()->Strings(2);
        EXPECT_EQ(editor->Text(), picked);
        // Down leaves the row, which posts it. Only then does First read the new header from the
        // data set.
        SendMessageW(editor->Handle(), WM_KEYDOWN, VK_DOWN, 1);  // the row is posted on leaving it
        mapping->First();
        EXPECT_EQ(mapping->FieldByName("F_Field")->AsString(), picked);
        // The operator keeps four of them.
        const std::map<String, String> chosenMap = {
            {"Company", "个人名称"}, {"OtherInfo", "性别"}, {"address", "通讯地址"}, {"ContactName", "联系人姓名"}};
        // Each mapping row gets its chosen header, or a single space when the operator keeps none
        // for that target.
        for (mapping->First(); !mapping->Eof(); mapping->Next()) {
            const auto found = chosenMap.find(mapping->FieldByName("S_Field")->AsString());
            mapping->Edit();
            mapping->FieldByName("F_Field")->SetAsString(found == chosenMap.end() ? String(" ") : found->second);
            mapping->Post();
        }
        dialog->Btn_StartClick(dialog->Btn_Start);
        // The start button is enabled again once the import has run.
        EXPECT_TRUE(dialog->Btn_Start->Enabled());
        // Exit closes the dialog, which ends sss1Click's modal wait.
        dialog->Btn_ExitClick(dialog->Btn_Exit);
    });
    Frm_Main->sss1Click(nullptr);
    EXPECT_TRUE(answer.Seen());
    EXPECT_EQ(LastBox(), "导入数据成功!");
    // One new person for each of the workbook's 20 rows.
    EXPECT_EQ(Count("select count(*) from custom"), persons + 20);
    // The first new person takes the code after the old highest and is owned by the operator who
    // logged in.
    EXPECT_EQ(Count("select count(*) from custom where F_User='Admin' and CustCode=" + std::to_string(highest + 1) +
                    " and Company='王伟' and OtherInfo='男'"),
              1);
    // Each of the 20 new persons gets one contact, all with codes above the old highest.
    EXPECT_EQ(Count("select count(*) from contact where CustCode>" + std::to_string(highest)), 20);
    // The spreadsheet objects are gone with the dialog.
    EXPECT_EQ(Frm_Main->ExcelApp, nullptr);
    EXPECT_EQ(Frm_Import, nullptr);
}

// A system without the spreadsheet program's objects: said so, nothing imported, nothing left alive.
TEST_F(MainCommandsTest, ImportWithoutTheSpreadsheetProgramSaysSo) {
    LogIn(0, "");
    const int persons = Count("select count(*) from custom");
    std::vector<String> asked;
    // The hook records each object asked for and throws only for "Excel.Sheet". The application
    // object is made first, and the sheet then fails.
    TExcelFactoryHook previous = SetExcelFactoryHook([&](const String& progId) {
        asked.push_back(progId);
        if (progId == "Excel.Sheet")
            throw EOleException("Invalid class string");
    });
    TChosenFile chosen(HostPath((std::string(TestWorkbooksFolder()) + "/persons-20.xls").c_str()).string());
    TModalAnswer<TFrm_Import> answer([](TFrm_Import*) {});
    Frm_Main->sss1Click(nullptr);
    SetExcelFactoryHook(std::move(previous));
    EXPECT_FALSE(answer.Seen());
    // The order shows the application was asked for before the sheet.
    EXPECT_EQ(asked, (std::vector<String>{"Excel.Application", "Excel.Sheet"}));
    ASSERT_EQ(app_.Boxes.size(), 1u);
    EXPECT_EQ(app_.Boxes[0].Text, "您系统未安装MS-EXCEL");
    EXPECT_EQ(Count("select count(*) from custom"), persons);
    // Both pointers are null: the application made before the failure was released too.
    EXPECT_EQ(Frm_Main->ExcelApp, nullptr);
    EXPECT_EQ(Frm_Main->ExcelSheet, nullptr);
}

TEST_F(MainCommandsTest, AFileThatIsNotAWorkbookIsSaidSoAndNothingImported) {
    LogIn(0, "");
    const int persons = Count("select count(*) from custom");
    const fs::path text = folder_.Path() / "persons.xls";
    // Plain comma-separated text saved under a workbook's extension.
    std::ofstream(text) << "个人名称,性别\n王伟,男\n";
    TChosenFile chosen(text.string());
    TModalAnswer<TFrm_Import> answer([](TFrm_Import*) {});
    Frm_Main->sss1Click(nullptr);
    EXPECT_FALSE(answer.Seen());
    // The box need only contain the message, so a substring search is used.
    EXPECT_NE(LastBox().find("不是Excel工作簿文件"), String::npos) << LastBox();
    EXPECT_EQ(Count("select count(*) from custom"), persons);
    // The failed open leaves no spreadsheet application behind.
    EXPECT_EQ(Frm_Main->ExcelApp, nullptr);
}

}  // namespace
