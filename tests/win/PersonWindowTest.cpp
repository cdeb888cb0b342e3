// The person window over a scratch copy of the shipped database: its grid's columns and captions
// from T_FieldShow, the category list with its status text, the quick search (and how a failed
// one leaves the window), the heading entries, F5, saving the column layout; the category dialog
// (adding, refusals, renaming, deleting, picking) and the column chooser.
#include "AppTestSupport.h"
#include "MessageRecorder.h"
#include "U_DataLogic.h"
#include "Dialogs.h"
#include "GridColumnSetup.h"
#include "Log.h"
#include "Streams.h"
#include "TestControls.h"
#include "TypeRegistry.h"
#include "U_AddCust.h"
#include "U_Custom.h"
#include "U_CustomTexts.h"
#include "U_Data.h"
#include "U_Field.h"
#include "U_FieldTexts.h"
#include "U_Main.h"
#include "U_S_Cust.h"
#include "U_email.h"
#include "U_login.h"
#include "U_tree.h"
#include "U_treeTexts.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Each test gets fresh program forms from the constructor and its own scratch folder. The
// destructor body frees the forms before any member is destroyed, so the forms are gone before
// `folder_` and then `app_` are torn down, in reverse order of declaration.
class PersonWindowTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The class registrations stay in place for
    // every test, while the forms built from them are created and freed per test.
    static void SetUpTestSuite() {
        StartWindowTests();
        RegisterDataModuleClasses();
        RegisterMainClasses();
        RegisterLoginClasses();
        RegisterDBGridEhClasses();
        RegisterTreeClasses();
        RegisterFieldClasses();
        RegisterCustomClasses();
    }

    // Every test starts from newly created forms, so no grid, tree or query state carries over
    // from an earlier test.
    PersonWindowTest() { CreateProgramForms(); }

    ~PersonWindowTest() override {
        // `Screen` outlives each test's forms. The cursor is put back first so that a test which
        // stopped inside a search or listing does not hand its busy cursor to the next test.
        Screen->SetCursor(crDefault);
        FreeProgramForms();
    }

    // Logs `index` (0 Admin, 1 李明) in; the main window then shows the person window. Without
    // it the test stops (by an exception, which also ends the test body).
    void LogIn(int index, const char* password) {
        // Every message box raised while logging in becomes a failure. The list is then cleared,
        // so later checks of `app_.Boxes` count only the boxes that the test's own steps raised.
        LogInAndShowMain(index, password);
        for (const auto& box : app_.Boxes) ADD_FAILURE() << "message: " << box.Text;
        app_.Boxes.clear();
        if (!Frm_Custom)
            throw std::runtime_error("the main window shows no person window");
    }

    // The one number `sql` answers (through a query of the test's own).
    static int Count(const String& sql) { return ProgramCount(sql); }

    // The second panel of the main window's status bar holds the count text, for example "当前共有 12
    // 条个人记录" after a list of 12 rows.
    static String Status() { return Frm_Main->StatusBar1->Panels()->Items(1)->Text(); }
    // The data module's query behind the person grid. Tests read its SQL text, its record count
    // and its current record to see what the window listed.
    static TADOQuery* Persons() { return Frm_Data->Qry_Cust; }

    // Field names in display order, read by column position, so a moved column shows up at its new
    // index.
    static std::vector<String> GridFields() {
        std::vector<String> fields;
        TDBGridColumnsEh* columns = Frm_Custom->Grid_Cust->Columns();
        for (int i = 0; i < columns->Count(); ++i) fields.push_back(columns->ColumnAt(i)->FieldName());
        return fields;
    }

    // Walks the flat list of all nodes at every depth and returns the first whose text matches
    // exactly, or nullptr when none does. Callers check the result before using it.
    static TTreeNode* NodeWithText(TCustomTreeView* view, const String& text) {
        for (int i = 0; i < view->Items()->Count(); ++i)
            if (view->Items()->Item(i)->Text() == text) return view->Items()->Item(i);
        return nullptr;
    }

    // Selects the node and clicks it as the tree's OnClick does.
    static void ClickNode(TTreeNode* node) {
        // Inside a void helper the assertion records the failure and returns from the helper only,
        // so a missing node is never clicked.
        ASSERT_NE(node, nullptr);
        node->SetSelected(true);
        // After the node is selected, the click handler is called with the tree as sender, so it
        // lists the persons of that selected node.
        Frm_Custom->TreeView1Click(Frm_Custom->TreeView1);
    }

    // Chooses the caption in the column list as a person does (OnChange follows).
    static void ChooseColumn(const String& caption) {
        // `IndexOf` gives -1 for a caption that is not in the list, and the assertion then stops
        // the helper before the index is used.
        TComboBox* combo = Frm_Custom->Combo_Type;
        const int index = combo->Items()->IndexOf(caption);
        ASSERT_GE(index, 0) << caption;
        // Setting the index from code does not raise the combo's change event, so the handler is
        // called right after, as a person's choice would trigger it.
        combo->SetItemIndex(index);
        Frm_Custom->Combo_TypeChange(combo);
    }

    // Records every message box (text, caption, flags) in `Boxes` and gives the answer set by
    // `SetAnswer` to boxes that ask a question.
    TScopedApplication app_;
    // The scratch copy that logins, inserts, triggers and locks write to. Its database file sits
    // under `DataBase/Custom.mdb` in this folder.
    TScratchProgramFolder folder_{"person"};
};

TEST_F(PersonWindowTest, ShowsTheStartListWithTheColumnsAndCaptionsOfTFieldShow) {
    LogIn(0, "");
    EXPECT_EQ(Frm_Custom->Caption(), "个人信息");
    EXPECT_TRUE(Frm_Custom->Btn_S_Cust->Enabled());
    // The start list is limited to the first 100 persons. The SQL text ends with CR LF because it
    // is read back as the lines of the query's SQL.
    EXPECT_EQ(Persons()->SQL()->Text(), "Select top 100 * from Custom\r\n");
    const int all = Count("select count(*) as n from Custom");
    // `std::min` keeps the check true whether the database holds more or fewer than 100 persons.
    EXPECT_EQ(Persons()->RecordCount(), std::min(all, 100));
    EXPECT_EQ(Status(), "当前共有 " + std::to_string(Persons()->RecordCount()) + " 条个人记录");

    // The grid's columns are the shown rows in position order, titled with their captions.
    TADOQuery* rows = New<TADOQuery>(nullptr);
    rows->SetConnection(Frm_Data->ADOConnection1);
    OpenQuery(rows, GridColumnsSql("Custom"));
    const std::vector<TGridColumnSetting> shown = ReadGridColumnSettings(rows);
    rows->Free();
    ASSERT_EQ(GridFields().size(), shown.size());
    TDBGridColumnsEh* columns = Frm_Custom->Grid_Cust->Columns();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i].Field);
        TColumnEh* column = columns->ColumnAt(static_cast<int>(i));
        EXPECT_EQ(column->FieldName(), shown[i].Field);
        EXPECT_EQ(column->Title()->Caption(), shown[i].Caption);
        EXPECT_EQ(column->Width(), shown[i].Width);
        // Only columns flagged `FooterSum` in their settings sum in the footer; every other column
        // has no footer value.
        EXPECT_EQ(column->Footer()->ValueType(), shown[i].FooterSum ? fvtSum : fvtNon);
    }
    EXPECT_EQ(Frm_Custom->Grid_Cust->FooterRowCount(), 1);
    EXPECT_TRUE(Frm_Custom->Grid_Cust->SumList()->Active());

    // The column list holds every caption and starts on the second.
    TComboBox* combo = Frm_Custom->Combo_Type;
    // The column list holds one entry per `T_FieldShow` row of the person table, not only the rows
    // whose columns are shown.
    EXPECT_EQ(combo->Items()->Count(), Count("select count(*) as n from T_FieldShow where tablename='custom'"));
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), "个人名称");
    EXPECT_EQ(Frm_Custom->QueryTable, "Custom");

    // The tree: the root, then the categories in code order, the root expanded.
    TTreeNodes* nodes = Frm_Custom->TreeView1->Items();
    // Needs at least the root and one category before `Item(1)` is read.
    ASSERT_GT(nodes->Count(), 1);
    EXPECT_EQ(nodes->Item(0)->Text(), "个人分类");
    EXPECT_EQ(nodes->Item(1)->Text(), "01-亲友");
    EXPECT_EQ(nodes->Count(), 1 + Count("select count(*) as n from Cust_Category"));
    EXPECT_TRUE(nodes->Item(0)->Expanded());
    // Category codes grow by two digits per level below the root: "01" is level 1, "0102" level 2,
    // and "010201" level 3.
    EXPECT_EQ(NodeWithText(Frm_Custom->TreeView1, "010201-大学同学")->Level(), 3);
    // The tree and the grid show their hints when the mouse rests on them.
    for (TWinControl* control : std::initializer_list<TWinControl*>{Frm_Custom->TreeView1, Frm_Custom->Grid_Cust}) {
        SCOPED_TRACE(control->Name());
        ASSERT_NE(Application->HintWindow(), nullptr);
        wchar_t text[64] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = control->Handle();
        // Looks the tool up by the control's window handle, both as window and as id, which is how
        // the hint window registers a control-wide tool. A true result means such a tool exists.
        tool.uId = reinterpret_cast<UINT_PTR>(control->Handle());
        tool.lpszText = text;
        EXPECT_TRUE(SendMessageW(Application->HintWindow(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)));
        tool.lpszText = text;  // the text is asked of the control
        // The 64 passed as the first parameter is the size of `text` in characters. The answer is
        // compared with the control's own hint.
        SendMessageW(Application->HintWindow(), TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&tool));
        EXPECT_EQ(FromWide(text), control->Hint());
    }
    // Every node shows the tree's one image.
    ASSERT_NE(Frm_Custom->TreeView1->Images(), nullptr);
    EXPECT_EQ(Frm_Custom->TreeView1->Images()->Count(), 1);
    EXPECT_EQ(nodes->Item(1)->ImageIndex(), 0);
}

TEST_F(PersonWindowTest, TheIncomeFooterShowsTheSumOfTheListedPersons) {
    LogIn(0, "");
    // The footer sums only the rows that are loaded. With at most 100 persons the start list holds
    // every person, so the table's sum must match it.
    ASSERT_LE(Count("select count(*) as n from custom"), 100) << "every person is listed";
    TDBGridEh* grid = Frm_Custom->Grid_Cust;
    TColumnEh* income = nullptr;
    for (int i = 0; i < grid->Columns()->Count(); ++i)
        if (SameText(grid->Columns()->ColumnAt(i)->FieldName(), "income")) income = grid->Columns()->ColumnAt(i);
    ASSERT_NE(income, nullptr);
    ASSERT_EQ(income->Footer()->ValueType(), fvtSum);
    // The text column holds whole numbers and blanks; the blanks count as nothing.
    const int sum = Count("select sum(income) as n from custom");
    EXPECT_GT(sum, 0);
    // Footer row 0 is the grid's only footer row. The sum is compared as its decimal text.
    EXPECT_EQ(grid->GetFooterValueText(0, income), std::to_string(sum));
}

TEST_F(PersonWindowTest, ACategoryListsItsPersonsAndTheStatusCountsThem) {
    LogIn(0, "");
    ClickNode(NodeWithText(Frm_Custom->TreeView1, "0102-同学"));
    // A prefix match also counts the subcategories, such as "010201", because a child's code
    // starts with its parent's code.
    const int inCategory = Count("select count(*) as n from custom where category like '0102%'");
    ASSERT_GT(inCategory, 1);
    EXPECT_EQ(Persons()->RecordCount(), inCategory);
    EXPECT_EQ(Status(), "当前共有 " + std::to_string(inCategory) + " 条客户记录");
    // Walks every listed row and checks that its category starts with the clicked code, so no row
    // of another category is listed.
    for (Persons()->First(); !Persons()->Eof(); Persons()->Next())
        EXPECT_EQ(Persons()->FieldByName("Category")->AsString().substr(0, 4), "0102");
    EXPECT_FALSE(GridFields().empty());

    // The root lists everyone, without the start list's limit.
    ClickNode(Frm_Custom->TreeView1->Items()->Item(0));
    // Unlike the start list, the root's list is not limited to 100 rows.
    EXPECT_EQ(Persons()->RecordCount(), Count("select count(*) as n from custom"));
    EXPECT_EQ(Status(), "当前共有 " + std::to_string(Persons()->RecordCount()) + " 条客户记录");
    // Listing sets a busy cursor while it reads; it must be back to the default afterwards.
    EXPECT_EQ(Screen->Cursor(), crDefault);

    // The tool bar's person list after a category: the count and the tree follow the whole list.
    ClickNode(NodeWithText(Frm_Custom->TreeView1, "0102-同学"));
    // The main window's person command lists everyone again. The root node becomes the selection,
    // so the tree no longer shows the earlier category as chosen.
    Frm_Main->Cust_CustContactExecute(nullptr);
    EXPECT_EQ(Persons()->RecordCount(), Count("select count(*) as n from custom"));
    EXPECT_EQ(Status(), "当前共有 " + std::to_string(Persons()->RecordCount()) + " 条个人记录");
    EXPECT_EQ(Frm_Custom->TreeView1->Selected(), Frm_Custom->TreeView1->Items()->Item(0));
}

// Listing again re-reads the persons without laying the grid out for a closed list on the way: the
// grid keeps its size and scroll bars.
TEST_F(PersonWindowTest, ListingAgainDoesNotResizeThePersonGrid) {
    LogIn(0, "");
    TTreeNode* root = Frm_Custom->TreeView1->Items()->Item(0);
    // A first listing, with its messages drained, uses up the layout work of the initial show, so
    // only the second listing is recorded.
    ClickNode(root);
    DrainMessages();
    TMessageRecorder recorder;
    // Only size and non-client size messages are kept. `WM_SIZE` is what is counted; the listing
    // of both kinds explains a failure.
    recorder.Only({WM_SIZE, WM_NCCALCSIZE});
    recorder.Attach(Frm_Custom->Grid_Cust);
    ClickNode(root);
    DrainMessages();
    EXPECT_EQ(recorder.Count(WM_SIZE), 0) << recorder.Listing();
    EXPECT_EQ(Persons()->RecordCount(), Count("select count(*) as n from custom"));
}

TEST_F(PersonWindowTest, ARestrictedOperatorSeesOnlyOwnPersonsOnEveryList) {
    // Operator 1 with its password. Its lists are restricted to persons whose `F_User` is that
    // operator.
    LogIn(1, "1234");
    EXPECT_EQ(Persons()->SQL()->Text(), "Select top 100 * from Custom where F_User='李明'\r\n");
    const int own = Count("select count(*) as n from custom where F_User='李明'");
    EXPECT_EQ(Persons()->RecordCount(), own);
    ClickNode(NodeWithText(Frm_Custom->TreeView1, "03-客户"));
    // A category click keeps the owner filter, so both conditions must hold for every listed row.
    EXPECT_EQ(Persons()->RecordCount(), Count("select count(*) as n from custom where category like '03%' and F_User='李明'"));
    ChooseColumn("个人名称");
    Frm_Custom->Edit_Key->SetText("张");
    Frm_Custom->Btn_S_Cust->Click();
    EXPECT_EQ(Persons()->RecordCount(), Count("select count(*) as n from custom where Company like '%张%' and F_User='李明'"));
    // Fewer rows than the unfiltered search shows that the owner filter removed some matches; the
    // data must hold matching persons of other operators.
    EXPECT_LT(Persons()->RecordCount(), Count("select count(*) as n from custom where Company like '%张%'"));
}

TEST_F(PersonWindowTest, QuickSearchFindsByTheChosenColumn) {
    LogIn(0, "");
    ChooseColumn("通讯地址");
    Frm_Custom->Edit_Key->SetText("深圳");
    Frm_Custom->Btn_S_Cust->Click();
    // The search drops the start list's limit and wraps the key in `%` on both sides. The column
    // comes from the chosen caption's `T_FieldShow` row.
    EXPECT_EQ(Persons()->SQL()->Text(), "Select * from custom where address like '%深圳%'\r\n");
    const int found = Count("select count(*) as n from custom where address like '%深圳%'");
    ASSERT_GT(found, 0);
    EXPECT_EQ(Persons()->RecordCount(), found);
    EXPECT_EQ(Status(), "当前共有 " + std::to_string(found) + " 条个人记录");
    EXPECT_TRUE(Frm_Custom->Btn_S_Cust->Enabled());
    EXPECT_EQ(Screen->Cursor(), crDefault);

    // Enter in the key searches; another key does not.
    ChooseColumn("个人名称");
    Frm_Custom->Edit_Key->SetText("晓");
    // `Edit_KeyKeyDown` takes the key by reference, so it is passed in a variable. A letter leaves
    // the list as the previous search left it.
    WORD key = 'A';
    Frm_Custom->Edit_KeyKeyDown(Frm_Custom->Edit_Key, key, TShiftState());
    EXPECT_EQ(Persons()->RecordCount(), found);
    // 13 is the Enter key, which runs the same search as the button.
    key = 13;
    Frm_Custom->Edit_KeyKeyDown(Frm_Custom->Edit_Key, key, TShiftState());
    EXPECT_EQ(Persons()->RecordCount(), Count("select count(*) as n from custom where Company like '%晓%'"));

    // A quote is a character of the key.
    Frm_Custom->Edit_Key->SetText("O'Brien");
    // Zero rows and no message box show that the quote became part of the search text and did not
    // break the built SQL.
    Frm_Custom->Btn_S_Cust->Click();
    EXPECT_EQ(Persons()->RecordCount(), 0);
    EXPECT_TRUE(app_.Boxes.empty());
}

TEST_F(PersonWindowTest, AFailedSearchRestoresTheButtonAndTheCursor) {
    LogIn(0, "");
    TADOQuery* change = New<TADOQuery>(nullptr);
    change->SetConnection(Frm_Data->ADOConnection1);
    // The caption's field text is no longer a plain column name, so the query built from it fails
    // with `EDatabaseError`.
    ExecQuery(change, "update T_FieldShow set Field='Company or 1=1' where Name='个人名称'");
    change->Free();
    ChooseColumn("个人名称");
    Frm_Custom->Edit_Key->SetText("x");
    const int before = Persons()->RecordCount();
    // The handler is called directly, so its exception reaches the test instead of the
    // application's handler.
    EXPECT_THROW(Frm_Custom->Btn_S_CustClick(Frm_Custom->Btn_S_Cust), EDatabaseError);
    // After the failure the button is enabled again, the cursor is restored, and the list keeps
    // the rows it held before the search.
    EXPECT_TRUE(Frm_Custom->Btn_S_Cust->Enabled());
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(Persons()->RecordCount(), before);

    // Without a chosen column the search asks for one.
    Frm_Custom->Combo_Type->SetItemIndex(-1);
    Frm_Custom->Btn_S_CustClick(Frm_Custom->Btn_S_Cust);
    ASSERT_EQ(app_.Boxes.size(), 1u);
    EXPECT_EQ(app_.Boxes[0].Text, "请选择一种查询条件进行查询！");
    EXPECT_EQ(app_.Boxes[0].Caption, "提示");
    // Only the icon bits of the flags are compared; the button bits may be anything.
    EXPECT_EQ(app_.Boxes[0].Flags & MB_ICONMASK, UINT(MB_ICONINFORMATION));
}

TEST_F(PersonWindowTest, WithoutRight4TheSearchButtonAndEnterDoNothing) {
    LogIn(0, "");
    // With right 4 taken away, showing the form again applies the rights, and the search button is
    // disabled.
    OperatorSession().Rights.Set(4, false);
    Frm_Custom->FormShow(Frm_Custom);
    EXPECT_FALSE(Frm_Custom->Btn_S_Cust->Enabled());
    Frm_Custom->Edit_Key->SetText("张");
    const String sql = Persons()->SQL()->Text();
    WORD key = 13;
    Frm_Custom->Edit_KeyKeyDown(Frm_Custom->Edit_Key, key, TShiftState());
    // An unchanged SQL text shows that Enter in the key ran no search.
    EXPECT_EQ(Persons()->SQL()->Text(), sql);
}

TEST_F(PersonWindowTest, HeadingEntriesAreSkippedAndLaterEntriesBelongToContacts) {
    LogIn(0, "");
    TComboBox* combo = Frm_Custom->Combo_Type;
    // An entry wrapped in `**` is a heading. Inserted at index 2, it moves the later entries down
    // by one.
    combo->Items()->Insert(2, "**客户选项**");
    combo->SetItemIndex(2);
    Frm_Custom->Combo_TypeChange(combo);
    // Choosing the heading moves the choice on to the next entry, index 3, which still belongs to
    // the person table.
    EXPECT_EQ(combo->ItemIndex(), 3);
    EXPECT_EQ(Frm_Custom->QueryTable, "Custom");
    // Index 8, past the inserted heading, switches the searched table to `Contact`.
    combo->SetItemIndex(8);
    Frm_Custom->Combo_TypeChange(combo);
    EXPECT_EQ(Frm_Custom->QueryTable, "Contact");
}

TEST_F(PersonWindowTest, SavingColumnsAfterAResizeWritesTheNewWidths) {
    LogIn(0, "");
    TDBGridEh* grid = Frm_Custom->Grid_Cust;
    // In the start layout, column 1 is `Company` and column 2 is `Category`.
    TColumnEh* company = grid->Columns()->ColumnAt(1);
    ASSERT_EQ(company->FieldName(), "Company");
    company->SetWidth(137);
    grid->Columns()->ColumnAt(2)->SetIndex(0);  // Category first
    // Saves the current order and widths to `T_FieldShow` and confirms with one box.
    Frm_Custom->N25Click(nullptr);
    ASSERT_EQ(app_.Boxes.size(), 1u);
    EXPECT_EQ(app_.Boxes[0].Text, "列属性已成功保存!");
    EXPECT_EQ(Count("select width as n from T_FieldShow where tablename='custom' and field='Company'"), 137);
    // Positions are renumbered in grid order: `Category` moved to 0, which pushes `CustCode` to 1
    // and `Company` to 2.
    EXPECT_EQ(Count("select showid as n from T_FieldShow where tablename='custom' and field='Category'"), 0);
    EXPECT_EQ(Count("select showid as n from T_FieldShow where tablename='custom' and field='CustCode'"), 1);
    // The next list load shows the saved layout.
    Frm_Custom->N6Click(nullptr);
    EXPECT_EQ(GridFields().at(0), "Category");
    EXPECT_EQ(grid->Columns()->ColumnAt(2)->Width(), 137);
}

TEST_F(PersonWindowTest, SortMarkersOrderThePersonList) {
    LogIn(0, "");
    TDBGridEh* grid = Frm_Custom->Grid_Cust;
    TColumnEh* code = grid->Columns()->ColumnAt(0);
    ASSERT_EQ(code->FieldName(), "CustCode");
    // An up marker sorts descending in this grid, so the first row holds the highest code.
    code->Title()->SetSortMarker(smUpEh);
    Frm_Custom->Grid_CustSortMarkingChanged(grid);
    EXPECT_EQ(Persons()->Sort(), "  CustCode DESC ");
    Persons()->First();
    EXPECT_EQ(Persons()->FieldByName("CustCode")->AsInteger(), Count("select max(CustCode) as n from custom"));
    // Clearing the last marker clears the query's sort to an empty string.
    code->Title()->SetSortMarker(smNoneEh);
    Frm_Custom->Grid_CustSortMarkingChanged(grid);
    EXPECT_EQ(Persons()->Sort(), "");
}

// The width of `text` in `font`.
int TextWidthIn(const TCustomFont* font, const String& text) {
    // Measures with a platform font made from the column's title font; `cx` of the extent is the
    // text's width in pixels.
    return TTextMeasure(&PlatformFont(*font)).Extent(text).cx;
}

TEST_F(PersonWindowTest, EveryTitleFitsBesideASortMarkerWithItsNumber) {
    LogIn(0, "");
    TDBGridEh* grid = Frm_Custom->Grid_Cust;
    TDBGridColumnsEh* columns = grid->Columns();
    ASSERT_GE(columns->Count(), 2);
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->ColumnAt(i);
        SCOPED_TRACE(column->FieldName());
        // Two columns sorted: this one second, so its marker carries the number 2.
        TColumnEh* other = columns->ColumnAt(i == 0 ? 1 : 0);
        other->Title()->SetSortMarker(smDownEh);
        column->Title()->SetSortMarker(smUpEh);
        ASSERT_EQ(column->Title()->SortIndex(), 2);
        const int digits = grid->SortIndexDigitsWidth(2);
        const int area = column->Title()->SortAreaWidth(column->Width(), digits);
        EXPECT_GE(area, 16 + digits);  // the marker and its number are both shown
        EXPECT_LE(TextWidthIn(column->Title()->Font(), column->Title()->Caption()) + 4 + area, column->Width() - 1)
            << column->Title()->Caption();
        // Both markers are cleared, so the next column again starts from an unsorted grid and gets
        // sort index 2.
        column->Title()->SetSortMarker(smNoneEh);
        other->Title()->SetSortMarker(smNoneEh);
    }
}

TEST_F(PersonWindowTest, EveryCategoryNameShowsWhole) {
    LogIn(0, "");
    TTreeView* tree = Frm_Custom->TreeView1;
    // Every node must be laid out before its rectangle is asked for; draining runs the layout
    // messages.
    tree->FullExpand();
    DrainMessages();
    RECT client;
    GetClientRect(tree->Handle(), &client);
    int deepest = 0;
    for (int i = 0; i < tree->Items()->Count(); ++i) {
        TTreeNode* node = tree->Items()->Item(i);
        SCOPED_TRACE(node->Text());
        deepest = std::max(deepest, node->Level());
        RECT text{};
        *reinterpret_cast<HTREEITEM*>(&text) = node->ItemId();
        ASSERT_TRUE(SendMessageW(tree->Handle(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text)));
        // A text that ends inside the client width is shown whole, not cut off at the edge.
        EXPECT_LE(text.right, client.right);
    }
    EXPECT_GE(deepest, 3);  // the root, then three levels of categories
}

TEST_F(PersonWindowTest, F5AnywhereInTheWindowReadsTheSameListAgainAndClosingFreesTheWindow) {
    LogIn(0, "");
    ClickNode(NodeWithText(Frm_Custom->TreeView1, "02-同事"));
    const String sql = Persons()->SQL()->Text();
    // F5 (the short-cut of the grid menu's "刷新") wherever the focus is in the window.
    const struct {
        const char* where;
        TWinControl* control;
    } places[] = {
        {"grid", Frm_Custom->Grid_Cust},
        {"tree", Frm_Custom->TreeView1},
        {"search key", Frm_Custom->Edit_Key},
        {"column list", Frm_Custom->Combo_Type},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.where);
        TADOQuery* change = New<TADOQuery>(nullptr);
        change->SetConnection(Frm_Data->ADOConnection1);
        // The person is added behind the program's back, so only a list read again can show it.
        // Category 0201 lies under the clicked 02.
        ExecQuery(change, "insert into custom (CustCode, Company, Category, F_User) values (900, '新同事', '0201', 'Admin')");
        change->Free();
        // Read after the insert but before F5, so the added row counts only when F5 has read the
        // list again.
        const int before = Persons()->RecordCount();
        place.control->SetFocus();
        // The key is posted to whichever window holds the focus after `SetFocus`, as a typed key
        // would be. Processing messages runs the short-cut handling.
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_F5, 1);
        Application->ProcessMessages();
        EXPECT_EQ(Persons()->SQL()->Text(), sql);
        EXPECT_EQ(Persons()->RecordCount(), before + 1);
        // The count follows the list read again.
        EXPECT_EQ(Status(), "当前共有 " + std::to_string(before + 1) + " 条个人记录");
    }

    // Closing frees the window: the global form pointer becomes null, and the status text is
    // emptied.
    Frm_Custom->Close();
    DrainMessages();
    EXPECT_EQ(Frm_Custom, nullptr);
    EXPECT_EQ(Status(), "");
    // The command that needs the window opens it again.
    Frm_Main->Cust_CustContactExecute(nullptr);
    ASSERT_NE(Frm_Custom, nullptr);
    EXPECT_FALSE(GridFields().empty());
}

// The main window's handlers named in its trace (channel "main").
std::vector<String>* gHandlers = nullptr;
// Keeps only lines of the "main" channel and strips their line ends. A line without a colon is
// kept whole; "DelCustExecute: start" is kept as "DelCustExecute"; any other line with a colon is
// dropped.
void CaptureHandler(const char* line) {
    String text = line;
    const String tag = "trace:main: ";
    if (!gHandlers || text.compare(0, tag.size(), tag) != 0)
        return;
    text.erase(0, tag.size());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.find(':') == String::npos || text.find("Execute:") != String::npos)
        gHandlers->push_back(text.substr(0, text.find(':')));
}

TEST_F(PersonWindowTest, GridKeysAndDoubleClickRunTheMainWindowsActionsWhileEnabled) {
    LogIn(0, "");
    std::vector<String> handlers;
    gHandlers = &handlers;
    const TLogSink previous = SetLogSink(CaptureHandler);
    // Trace level makes the main window log each handler it runs. Level and sink are restored at
    // the end of the test.
    LogMain.SetLevel(TLogLevel::Trace);
    struct TStep {
        const char* name;
        bool enabled;
        WORD key;  // 0: a double click
        const char* handler;
    } const steps[] = {
        {"Delete", true, 46, "DelCustExecute"},
        {"Delete, action disabled", false, 46, nullptr},
        {"another key", true, 'A', nullptr},
        {"double click", true, 0, "EditCustExecute"},
        {"double click, action disabled", false, 0, nullptr},
    };
    // The person dialog that EditCust opens is closed as soon as its loop idles.
    TModalAnswer<TFrm_AddCust> closer([](TFrm_AddCust* dialog) { dialog->Close(); });
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.name);
        handlers.clear();
        // Both actions are switched together, so each step checks that a disabled action is not
        // run by its key or by the double click.
        Frm_Main->DelCust->SetEnabled(step.enabled);
        Frm_Main->EditCust->SetEnabled(step.enabled);
        WORD key = step.key;
        if (key)
            Frm_Custom->Grid_CustKeyDown(Frm_Custom->Grid_Cust, key, TShiftState());
        else
            Frm_Custom->Grid_CustDblClick(Frm_Custom->Grid_Cust);
        // Each step must run exactly its one handler, or none at all.
        EXPECT_EQ(handlers, step.handler ? std::vector<String>{step.handler} : std::vector<String>{});
    }
    LogMain.SetLevel(TLogLevel::Error);
    SetLogSink(previous);
    gHandlers = nullptr;
}

// A description that cannot be read (here: its grid) is reported; the main window goes on
// without the window.
TEST_F(PersonWindowTest, APersonWindowThatCannotBeMadeIsReportedAndLeavesNothingBehind) {
    // The previous finder is kept so that it can be put back once the broken form has been tried.
    TFormResourceFinder previous = SetFormResourceFinder(nullptr);
    std::optional<String> text = ProgramResource("TFrm_Custom");
    ASSERT_TRUE(text);
    const String grid = "object Grid_Cust: TDBGridEh\n";
    const std::size_t at = text->find(grid);
    ASSERT_NE(at, String::npos);
    // Inserts an unknown property line right after the grid's header, so reading the form fails on
    // that property.
    const String broken = text->substr(0, at + grid.size()) + "        NoSuchProperty = 1\n" + text->substr(at + grid.size());
    // Only the person window gets the broken text; every other form reads its own resource.
    SetFormResourceFinder([&](const String& className) -> std::optional<String> {
        return className == "TFrm_Custom" ? std::optional<String>(broken) : ProgramResource(className);
    });
    Frm_Login->Show();
    DrainMessages();
    Frm_Login->Combo_User->SetItemIndex(0);
    Frm_Login->Edit_Pass->SetText("");
    // Logs in through the real login dialog: a click on OK posted as a button message and run by
    // draining.
    SendMessageW(Frm_Login->Btn_ok->Handle(), BM_CLICK, 0, 0);
    DrainMessages();
    Frm_Main->Show();
    DrainMessages();
    // Restored before any assertion, so a failed check does not leave later forms reading the
    // broken description.
    SetFormResourceFinder(previous);
    ASSERT_EQ(app_.Boxes.size(), 1u);
    EXPECT_NE(app_.Boxes[0].Text.find("NoSuchProperty"), String::npos) << app_.Boxes[0].Text;
    EXPECT_EQ(Frm_Custom, nullptr);
    // No half-made MDI child is left behind in the main window.
    EXPECT_EQ(Frm_Main->MDIChildCount(), 0);
    // The data module's person source lost nothing: another window can show it.
    Frm_Main->Cust_CustContactExecute(nullptr);
    EXPECT_NE(Frm_Custom, nullptr);
}

// ---- The category dialog -------------------------------------------------------------------------

TEST_F(PersonWindowTest, CategoryDialogAddsAChildWithTheProposedCode) {
    LogIn(0, "");
    // Runs the lambda once the dialog is shown modally. `Seen` then reports whether it ran.
    TModalAnswer<TFrm_Tree> answer([&](TFrm_Tree* tree) {
        EXPECT_EQ(tree->Caption(), "个人分类");
        EXPECT_EQ(tree->TreeTable, "Cust_Category");
        EXPECT_FALSE(tree->TB_Save->Enabled());
        // The tree's node image, and an image above each tool-bar caption.
        ASSERT_NE(tree->TreeView1->Images(), nullptr);
        EXPECT_EQ(tree->TreeView1->Images()->Count(), 1);
        auto* toolBar = dynamic_cast<TToolBar*>(tree->FindComponent("ToolBar1"));
        ASSERT_NE(toolBar, nullptr);
        ASSERT_NE(toolBar->Images(), nullptr);
        EXPECT_EQ(toolBar->Images()->Count(), 8);
        EXPECT_EQ(tree->TB_Add->ImageIndex(), 0);
        EXPECT_EQ(tree->TB_Close->ImageIndex(), 7);
        TTreeNode* node = NodeWithText(tree->TreeView1, "04-其他");
        ASSERT_NE(node, nullptr);
        node->SetSelected(true);
        tree->TreeView1Click(tree->TreeView1);
        // The edit fields split the node text at the dash into code and name.
        EXPECT_EQ(tree->Edit_Code->Text(), "04");
        EXPECT_EQ(tree->Edit_Name->Text(), "其他");
        tree->TB_AddClick(tree->TB_Add);
        // Adding under 04 proposes the parent's code followed by "01", its first child code. Add
        // stays disabled until the entry is saved or cancelled.
        EXPECT_EQ(tree->Edit_Code->Text(), "0401");
        EXPECT_EQ(tree->Edit_Name->Text(), "");
        EXPECT_TRUE(tree->TB_Save->Enabled());
        EXPECT_FALSE(tree->TB_Add->Enabled());
        // The stored name is trimmed, as the fields after saving show.
        tree->Edit_Name->SetText("  驴友 ");
        tree->TB_SaveClick(tree->TB_Save);
        EXPECT_TRUE(tree->TB_Add->Enabled());
        TTreeNode* added = NodeWithText(tree->TreeView1, "0401-驴友");
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->Parent(), node);
        // The parent, collapsed before, shows its new child, which is selected with its fields.
        EXPECT_TRUE(node->Expanded());
        EXPECT_TRUE(added->Selected());
        EXPECT_EQ(tree->Edit_Code->Text(), "0401");
        EXPECT_EQ(tree->Edit_Name->Text(), "驴友");
        // A sibling of the new node.
        added->SetSelected(true);
        // A sibling of 0401 takes the next code at that level, 0402.
        tree->N1Click(nullptr);
        EXPECT_EQ(tree->Edit_Code->Text(), "0402");
        tree->TB_CancelClick(nullptr);
        tree->TB_CloseClick(nullptr);
    });
    // The command shows the dialog modally and returns only after it is closed.
    Frm_Main->Cust_CategoryExecute(nullptr);
    EXPECT_TRUE(answer.Seen());
    EXPECT_EQ(Count("select count(*) as n from Cust_Category where code='0401' and name='驴友'"), 1);
    EXPECT_TRUE(app_.Boxes.empty());
    // The person window's tree shows it after its refresh.
    Frm_Custom->N2Click(nullptr);
    EXPECT_NE(NodeWithText(Frm_Custom->TreeView1, "0401-驴友"), nullptr);
}

TEST_F(PersonWindowTest, CategoryDialogRefusesBadCodesAndStaysInTheAddingState) {
    LogIn(0, "");
    TModalAnswer<TFrm_Tree> answer([&](TFrm_Tree* tree) {
        // With the root selected, adding proposes a top-level two-digit code.
        tree->TreeView1->Items()->Item(0)->SetSelected(true);
        tree->TB_AddClick(nullptr);
        const struct {
            const char* code;
            const char* name;
            const char* message;
        } cases[] = {
            {"1.5", "x", "编码必须是数字!"}, {"010", "x", "编码规则出错!"}, {"01", "x", "编码重复!,不能保存!"},
            {"0901", "x", "编码错误,父节点不存在!"}, {"06", "", "名称不能为空!"}, {"06", "   ", "名称不能为空!"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.code);
            app_.Boxes.clear();
            tree->Edit_Code->SetText(c.code);
            tree->Edit_Name->SetText(c.name);
            tree->TB_SaveClick(nullptr);
            ASSERT_EQ(app_.Boxes.size(), 1u);
            EXPECT_EQ(app_.Boxes[0].Text, c.message);
            EXPECT_EQ(app_.Boxes[0].Flags & MB_ICONMASK, UINT(MB_ICONINFORMATION));
            EXPECT_TRUE(tree->TB_Save->Enabled());
        }
        tree->TB_CancelClick(nullptr);
        tree->TB_CloseClick(nullptr);
    });
    const int before = Count("select count(*) as n from Cust_Category");
    Frm_Main->Cust_CategoryExecute(nullptr);
    EXPECT_TRUE(answer.Seen());
    // None of the refused entries reached the table.
    EXPECT_EQ(Count("select count(*) as n from Cust_Category"), before);
}

TEST_F(PersonWindowTest, CategoryDialogRefusesALongNameAndARefusedSaveLeavesNothingPending) {
    LogIn(0, "");
    // Another program's rule refuses one name: the row is refused when it is written.
    Frm_Data->ADOConnection1->Execute("create trigger refuse_full before insert on Cust_Category "
                                      "when new.name = '满盘类别' begin select raise(abort, 'refused'); end");
    String fiftyOne;
    // 51 copies of one character: over the limit when counted in characters, whatever their byte
    // length.
    for (int i = 0; i < 51; ++i) fiftyOne += "长";
    // Routes a thrown error to the application's handler, which shows it as a message box, as the
    // message loop does for an event.
    auto save = [&](TFrm_Tree* tree) {
        try {
            tree->TB_SaveClick(tree->TB_Save);
        } catch (...) {
            Application->HandleException(nullptr);
        }
    };
    TModalAnswer<TFrm_Tree> answer([&](TFrm_Tree* tree) {
        tree->TreeView1->Items()->Item(0)->SetSelected(true);
        // A name over the column's 50 characters: said in Chinese before anything is written;
        // the adding goes on, and a shorter name is saved once.
        tree->TB_AddClick(nullptr);
        tree->Edit_Code->SetText("06");
        tree->Edit_Name->SetText(fiftyOne);
        save(tree);
        ASSERT_EQ(app_.Boxes.size(), 1u);
        EXPECT_EQ(app_.Boxes[0].Text, "名称不能超过50个字符!");
        EXPECT_TRUE(tree->TB_Save->Enabled());
        app_.Boxes.clear();
        tree->Edit_Name->SetText("短名");
        save(tree);
        EXPECT_TRUE(app_.Boxes.empty()) << app_.Boxes[0].Text;
        EXPECT_NE(NodeWithText(tree->TreeView1, "06-短名"), nullptr);
        // A row the file refuses: cancelled, then another category is added.
        tree->TreeView1->Items()->Item(0)->SetSelected(true);
        tree->TB_AddClick(nullptr);
        tree->Edit_Code->SetText("07");
        // This name passes every check but is refused by the trigger. The box carries the
        // trigger's text.
        tree->Edit_Name->SetText("满盘类别");
        save(tree);
        ASSERT_EQ(app_.Boxes.size(), 1u);
        EXPECT_NE(app_.Boxes[0].Text.find("refused"), String::npos) << app_.Boxes[0].Text;
        app_.Boxes.clear();
        // Cancelling after the refusal must drop the refused row, so the next save writes only its
        // own category.
        tree->TB_CancelClick(nullptr);
        tree->TreeView1->Items()->Item(0)->SetSelected(true);
        tree->TB_AddClick(nullptr);
        tree->Edit_Code->SetText("08");
        tree->Edit_Name->SetText("另一个");
        save(tree);
        EXPECT_TRUE(app_.Boxes.empty()) << app_.Boxes[0].Text;
        // A long name for a name change: refused, nothing written.
        NodeWithText(tree->TreeView1, "06-短名")->SetSelected(true);
        tree->TB_EditClick(nullptr);
        tree->Edit_Name->SetText(fiftyOne);
        save(tree);
        ASSERT_EQ(app_.Boxes.size(), 1u);
        EXPECT_EQ(app_.Boxes[0].Text, "名称不能超过50个字符!");
        app_.Boxes.clear();
        tree->TB_CancelClick(nullptr);
        tree->TB_CloseClick(nullptr);
    });
    Frm_Main->Cust_CategoryExecute(nullptr);
    EXPECT_TRUE(answer.Seen());
    EXPECT_EQ(Count("select count(*) as n from Cust_Category where code='06' and name='短名'"), 1);
    EXPECT_EQ(Count("select count(*) as n from Cust_Category where code='07'"), 0);
    EXPECT_EQ(Count("select count(*) as n from Cust_Category where code='08' and name='另一个'"), 1);
    // No blank or empty name was written by any of the refused or cancelled saves.
    EXPECT_EQ(Count("select count(*) as n from Cust_Category where name is null or trim(name) = ''"), 0);
}

TEST_F(PersonWindowTest, CategoryDialogUnderALockSaysSoAndClosesWhenItCannotRead) {
    LogIn(0, "");
    const String file = PathToUtf8(folder_.Path() / "DataBase" / "Custom.mdb");
    sqlite3* other = nullptr;
    auto hold = [&] {
        // A second connection to the same file holds an exclusive transaction, so the program's
        // connection can neither read nor write the file.
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    };
    auto release = [&] {
        // Rolling back and closing lets go of the lock and resets the handle for the next `hold`.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        other = nullptr;
    };
    // The save's own connection meets the lock: the same words as every other command.
    TModalAnswer<TFrm_Tree> answer([&](TFrm_Tree* tree) {
        tree->TreeView1->Items()->Item(0)->SetSelected(true);
        tree->TB_AddClick(nullptr);
        tree->Edit_Code->SetText("06");
        tree->Edit_Name->SetText("锁着");
        // The lock is taken only after the fields are filled, so only the save meets it.
        hold();
        try {
            tree->TB_SaveClick(tree->TB_Save);
        } catch (...) {
            Application->HandleException(nullptr);
        }
        release();
        ASSERT_EQ(app_.Boxes.size(), 1u);
        EXPECT_NE(app_.Boxes[0].Text.find("正被其他程序使用"), String::npos) << app_.Boxes[0].Text;
        app_.Boxes.clear();
        // Once the other program lets go, the same save stores the category once.
        tree->TB_SaveClick(tree->TB_Save);
        EXPECT_TRUE(app_.Boxes.empty());
        tree->TB_CloseClick(nullptr);
    });
    Frm_Main->Cust_CategoryExecute(nullptr);
    EXPECT_TRUE(answer.Seen());
    EXPECT_EQ(Count("select count(*) as n from Cust_Category where code='06' and name='锁着'"), 1);

    // A tree that cannot be read: the lock is said and no empty dialog stays open.
    sqlite3_busy_timeout(Frm_Data->ADOConnection1->Database().Handle(), 300);
    hold();
    int dialogs = 0;
    // Counts dialogs that reach their modal loop. Zero means the dialog closed before showing an
    // unreadable tree.
    TModalAnswer<TFrm_Tree> never([&](TFrm_Tree* tree) {
        ++dialogs;
        tree->TB_CloseClick(nullptr);
    });
    Frm_Main->Cust_CategoryExecute(nullptr);
    release();
    EXPECT_EQ(dialogs, 0) << "the dialog was left open over an empty tree";
    ASSERT_EQ(app_.Boxes.size(), 1u);
    EXPECT_NE(app_.Boxes[0].Text.find("正被其他程序使用"), String::npos) << app_.Boxes[0].Text;
    app_.Boxes.clear();
}

TEST_F(PersonWindowTest, CategoryDialogRenamesAndDeletesTheSelectedNode) {
    LogIn(0, "");
    TModalAnswer<TFrm_Tree> answer([&](TFrm_Tree* tree) {
        // The last clicked node is 01; the selection moved to 0502 by keyboard.
        TTreeNode* first = NodeWithText(tree->TreeView1, "01-亲友");
        // The click makes 01 the clicked node; selecting 0502 without a click checks that editing
        // follows the selection.
        first->SetSelected(true);
        tree->TreeView1Click(nullptr);
        NodeWithText(tree->TreeView1, "0502-家政维修")->SetSelected(true);
        tree->TB_EditClick(nullptr);
        EXPECT_EQ(tree->Edit_Code->Text(), "0502");
        // The code cannot be changed while renaming.
        EXPECT_FALSE(tree->Edit_Code->Enabled());
        // An empty name is refused and the name change goes on.
        tree->Edit_Name->SetText(" ");
        tree->TB_SaveClick(nullptr);
        ASSERT_EQ(app_.Boxes.size(), 1u);
        EXPECT_EQ(app_.Boxes[0].Text, "名称不能为空!");
        EXPECT_TRUE(tree->TB_Save->Enabled());
        app_.Boxes.clear();
        tree->Edit_Name->SetText("维修服务");
        tree->TB_SaveClick(nullptr);
        EXPECT_NE(NodeWithText(tree->TreeView1, "0502-维修服务"), nullptr);
        EXPECT_EQ(NodeWithText(tree->TreeView1, "01-亲友"), first);

        // A node with children is refused; a leaf goes after the question.
        first->SetSelected(true);
        tree->TB_DelClick(nullptr);
        ASSERT_EQ(app_.Boxes.size(), 1u);
        EXPECT_EQ(app_.Boxes[0].Text, "不能删除有子目录的目录，请先删除子目录！");
        NodeWithText(tree->TreeView1, "0502-维修服务")->SetSelected(true);
        // Answering Cancel to the question keeps the node; answering OK deletes it.
        app_.SetAnswer(IDCANCEL);
        tree->TB_DelClick(nullptr);
        EXPECT_NE(NodeWithText(tree->TreeView1, "0502-维修服务"), nullptr);
        app_.SetAnswer(IDOK);
        tree->TB_DelClick(nullptr);
        EXPECT_EQ(NodeWithText(tree->TreeView1, "0502-维修服务"), nullptr);
        EXPECT_EQ(app_.Boxes.back().Text, "你真的要删除所选择的目录吗？\n\n0502-维修服务");
        // The root is never deleted: with its children it is refused like any parent.
        const std::size_t boxes = app_.Boxes.size();
        TTreeNode* root = tree->TreeView1->Items()->Item(0);
        root->SetSelected(true);
        tree->TB_DelClick(nullptr);
        ASSERT_EQ(app_.Boxes.size(), boxes + 1);
        EXPECT_EQ(app_.Boxes.back().Text, "不能删除有子目录的目录，请先删除子目录！");
        EXPECT_EQ(tree->TreeView1->Items()->Item(0), root);
        tree->TB_CloseClick(nullptr);
    });
    Frm_Main->Cust_CategoryExecute(nullptr);
    EXPECT_TRUE(answer.Seen());
    EXPECT_EQ(Count("select count(*) as n from Cust_Category where code='0502'"), 0);
    EXPECT_EQ(Count("select count(*) as n from Cust_Category where code='01' and name='亲友'"), 1);
}

TEST_F(PersonWindowTest, CategoryDialogPicksForThePersonDialogAndRemembersIt) {
    LogIn(0, "");
    auto* person = New<TFrm_AddCust>(Frm_Main);
    // The tree dialog is owned by the person dialog, and pick mode 1 writes the picked category
    // into it.
    auto* tree = New<TFrm_Tree>(person);
    tree->TreeTable = "Cust_Category";
    tree->TreeCaption = "个人分类";
    tree->PickMode = 1;
    TModalAnswer<TFrm_Tree> answer([&](TFrm_Tree* t) {
        NodeWithText(t->TreeView1, "030101-上海客户")->SetSelected(true);
        // A double click in pick mode takes the selected node's code and name.
        t->TreeView1DblClick(nullptr);
    });
    tree->ShowModal();
    EXPECT_TRUE(answer.Seen());
    EXPECT_EQ(person->CategoryCode, "030101");
    EXPECT_EQ(person->CategoryText(), "上海客户");
    // Freed child first, then owner. The picked category is read back from the ini file
    // afterwards.
    tree->Free();
    person->Free();
    // The last pick is remembered under the "login" section, name and code apart.
    EXPECT_EQ(Frm_Data->IniFile->ReadString("login", "Category", ""), "上海客户");
    EXPECT_EQ(Frm_Data->IniFile->ReadString("login", "Catecode", ""), "030101");
}

TEST_F(PersonWindowTest, GoodsCategoriesHaveTheirOwnTreeAndCaption) {
    LogIn(0, "");
    TModalAnswer<TFrm_Tree> answer([&](TFrm_Tree* tree) {
        EXPECT_EQ(tree->Caption(), "商品分类");
        EXPECT_EQ(tree->TreeTable, "Goods_Category");
        EXPECT_EQ(tree->PickMode, 0);
        TTreeNodes* nodes = tree->TreeView1->Items();
        EXPECT_EQ(nodes->Count(), 1 + Count("select count(*) as n from Goods_Category"));
        EXPECT_EQ(nodes->Item(0)->Text(), "商品分类");
        EXPECT_EQ(nodes->Item(1)->Text(), "01-办公用品");
        // Picking in management mode only selects.
        nodes->Item(1)->SetSelected(true);
        // Outside pick mode, Select only moves the selection, so the dialog stays open.
        tree->TB_SelectClick(nullptr);
        EXPECT_TRUE(tree->Visible());
        tree->TB_CloseClick(nullptr);
    });
    Frm_Main->Goods_CategoryExecute(nullptr);
    EXPECT_TRUE(answer.Seen());
}

// After the program switched to another database the dialog edits that one.
TEST_F(PersonWindowTest, CategoryDialogConnectsWithTheCurrentConnectionText) {
    LogIn(0, "");
    const fs::path other = folder_.Path() / "Other.mdb";
    // The copy holds the same categories, so a write can only be told apart by the table it
    // reaches.
    fs::copy_file(folder_.Path() / "DataBase" / "Custom.mdb", other);
    TADOConnection* connection = Frm_Data->ADOConnection1;
    // An empty folder and the copy's path give the text for connecting to that file alone.
    const String text = BuildConnectionString(String(), PathToUtf8(other));
    connection->Close();
    connection->SetConnectionString(text);
    connection->Open();
    // Written only into the copy, so the dialog can show this node only if it reads the copy.
    ExecQuery(Frm_Data->Qry_Temp, "insert into Cust_Category (code, name) values ('06', '另一个库')");
    TModalAnswer<TFrm_Tree> answer([&](TFrm_Tree* tree) {
        EXPECT_EQ(tree->Qry_Hy->ConnectionString(), text);
        EXPECT_EQ(tree->Qry_repeat->ConnectionString(), text);
        EXPECT_EQ(tree->Qry->ConnectionString(), text);
        // The code field accepts at most 11 characters.
        EXPECT_EQ(tree->Edit_Code->MaxLength(), 11);
        ASSERT_NE(NodeWithText(tree->TreeView1, "06-另一个库"), nullptr);
        tree->TreeView1->Items()->Item(0)->SetSelected(true);
        tree->TB_AddClick(nullptr);
        // Adding at the root proposes 07, the code after the copy's 06.
        EXPECT_EQ(tree->Edit_Code->Text(), "07");
        tree->Edit_Name->SetText("新分类");
        tree->TB_SaveClick(nullptr);
        tree->TB_CloseClick(nullptr);
    });
    Frm_Main->Cust_CategoryExecute(nullptr);
    EXPECT_TRUE(answer.Seen());
    EXPECT_EQ(Count("select count(*) as n from Cust_Category where code='07'"), 1);
    connection->Close();
    // Connects to the scratch folder's own database again: a folder path with a trailing backslash
    // and no file.
    connection->SetConnectionString(BuildConnectionString(PathToUtf8(folder_.Path()) + "\\", String()));
    connection->Open();
    // Neither code is in the first database, so the dialog wrote only to the connection the
    // program was using.
    EXPECT_EQ(Count("select count(*) as n from Cust_Category where code in ('06', '07')"), 0);
}

// ---- The column chooser ----------------------------------------------------------------------------

TEST_F(PersonWindowTest, ColumnChooserSwitchesColumnsOnAndOff) {
    LogIn(0, "");
    TModalAnswer<TFrm_Field> answer([&](TFrm_Field* chooser) {
        EXPECT_EQ(chooser->Caption(), "选择显示的字段");
        // The list of hidden captions starts with the fax caption.
        EXPECT_EQ(chooser->SrcList->Items()->Strings(0), "传真号码");
        // Two shown columns switched off arrive in reverse order.
        const int age = chooser->DstList->Items()->IndexOf("年龄");
        const int qq = chooser->DstList->Items()->IndexOf("QQ号");
        ASSERT_GE(age, 0);
        ASSERT_GE(qq, 0);
        chooser->DstList->SetSelected(age, true);
        chooser->DstList->SetSelected(qq, true);
        chooser->SP_leftClick(nullptr);
        const int n = chooser->SrcList->Count();
        // The two moved captions are appended at the end of the hidden list.
        EXPECT_EQ(chooser->SrcList->Items()->Strings(n - 2), "QQ号");
        EXPECT_EQ(chooser->SrcList->Items()->Strings(n - 1), "年龄");
        chooser->SrcList->SetSelected(0, true);
        // Leaves only the first hidden caption selected, so exactly one caption is moved to the
        // shown list.
        for (int i = 1; i < chooser->SrcList->Count(); ++i) chooser->SrcList->SetSelected(i, false);
        chooser->SP_rightClick(nullptr);  // 传真号码 on
        chooser->Btn_okClick(nullptr);
    });
    Frm_Main->ShowField_CustExecute(nullptr);
    EXPECT_TRUE(answer.Seen());
    // The chooser's global pointer is cleared once the chooser closes.
    EXPECT_EQ(Frm_Field, nullptr);
    ASSERT_FALSE(app_.Boxes.empty());
    EXPECT_EQ(app_.Boxes.back().Text, "修改完成！");
    EXPECT_EQ(Count("select show as n from T_FieldShow where tablename='custom' and Name='年龄'"), 0);
    EXPECT_EQ(Count("select show as n from T_FieldShow where tablename='custom' and Name='QQ号'"), 0);
    EXPECT_EQ(Count("select show as n from T_FieldShow where tablename='custom' and Name='传真号码'"), 1);
    // The grid follows at the next list load; fax takes its old place.
    Frm_Custom->N6Click(nullptr);
    const std::vector<String> fields = GridFields();
    EXPECT_EQ(std::count(fields.begin(), fields.end(), "MainContact"), 0);
    const auto fax = std::find(fields.begin(), fields.end(), "fax");
    ASSERT_NE(fax, fields.end());
    // The fax column comes back at its old position, right after `tel`.
    EXPECT_EQ(*(fax - 1), "tel");
}

TEST_F(PersonWindowTest, ColumnChooserMovesAllAndCancelWritesNothing) {
    LogIn(0, "");
    TModalAnswer<TFrm_Field> answer([&](TFrm_Field* chooser) {
        chooser->SP_allleftClick(nullptr);
        EXPECT_EQ(chooser->DstList->Count(), 0);
        // With nothing shown, the buttons that move shown captions are disabled, while moving all
        // back is still possible.
        EXPECT_FALSE(chooser->SP_left->Enabled());
        EXPECT_FALSE(chooser->SP_allleft->Enabled());
        EXPECT_TRUE(chooser->SP_allright->Enabled());
        chooser->SP_allrightClick(nullptr);
        EXPECT_EQ(chooser->SrcList->Count(), 0);
        EXPECT_FALSE(chooser->SP_right->Enabled());
        // Exit closes without writing, so the count of shown columns stays as it was.
        chooser->Btn_exitClick(nullptr);
    });
    const int shown = Count("select count(*) as n from T_FieldShow where tablename='custom' and show=1");
    Frm_Main->ShowField_CustExecute(nullptr);
    EXPECT_TRUE(answer.Seen());
    EXPECT_EQ(Count("select count(*) as n from T_FieldShow where tablename='custom' and show=1"), shown);
}

TEST_F(PersonWindowTest, CategoryDialogFieldsFollowTheSelectionAndDeleteNamesWhatItDeletes) {
    LogIn(0, "");
    TModalAnswer<TFrm_Tree> answer([&](TFrm_Tree* tree) {
        // While open, the dialog is reachable through its global pointer, which is cleared after
        // it closes.
        EXPECT_EQ(Frm_Tree, tree);
        // A selection by keyboard or program shows the node's fields, the root's too.
        NodeWithText(tree->TreeView1, "0502-家政维修")->SetSelected(true);
        // Selecting from code fills the fields through the tree's change handling, without any
        // click.
        EXPECT_EQ(tree->Edit_Code->Text(), "0502");
        EXPECT_EQ(tree->Edit_Name->Text(), "家政维修");
        tree->TreeView1->Items()->Item(0)->SetSelected(true);
        EXPECT_EQ(tree->Edit_Code->Text(), "");
        EXPECT_EQ(tree->Edit_Name->Text(), "个人分类");
        // N1, the sibling entry, is disabled on the root, which has no siblings.
        EXPECT_FALSE(tree->N1->Enabled());

        // 编辑 puts the cursor in the name; while a name is typed a new selection leaves the fields
        // alone; 取消 drops what was typed and shows the selected node as it is stored.
        tree->TreeView1->SetFocus();
        NodeWithText(tree->TreeView1, "0502-家政维修")->SetSelected(true);
        tree->TB_EditClick(nullptr);
        EXPECT_EQ(GetFocus(), tree->Edit_Name->Handle());
        tree->Edit_Name->SetText("维修");
        // While a name is being typed, a new selection changes neither field.
        NodeWithText(tree->TreeView1, "01-亲友")->SetSelected(true);
        EXPECT_EQ(tree->Edit_Code->Text(), "0502");
        EXPECT_EQ(tree->Edit_Name->Text(), "维修");
        // Cancel shows the node selected now (01), as it is stored, and not the node that was
        // being renamed.
        tree->TB_CancelClick(nullptr);
        EXPECT_EQ(tree->Edit_Code->Text(), "01");
        EXPECT_EQ(tree->Edit_Name->Text(), "亲友");
        EXPECT_TRUE(tree->TB_Edit->Enabled());
        // The same after a refused save of a new node.
        tree->TB_AddClick(nullptr);
        // Refused because parent 09 does not exist; the box is cleared before the cancel.
        tree->Edit_Code->SetText("0901");
        tree->Edit_Name->SetText("无父");
        tree->TB_SaveClick(nullptr);
        app_.Boxes.clear();
        tree->TB_CancelClick(nullptr);
        EXPECT_EQ(tree->Edit_Code->Text(), "01");
        EXPECT_EQ(tree->Edit_Name->Text(), "亲友");

        // Deleting the leaf 0502 moves the selection: the fields and the next question follow it.
        TTreeNode* leaf = NodeWithText(tree->TreeView1, "0502-家政维修");
        leaf->SetSelected(true);
        TTreeNode* parent = leaf->Parent();
        // Recorded before the delete: if 0502 was its parent's only child, the parent is a leaf
        // afterwards.
        const bool onlyChild = parent->Count() == 1;
        // No answer is set, so the question gets the default answer, which deletes 0502, as the
        // final count shows.
        tree->TB_DelClick(nullptr);
        ASSERT_FALSE(app_.Boxes.empty());
        EXPECT_EQ(app_.Boxes.back().Text, "你真的要删除所选择的目录吗？\n\n0502-家政维修");
        TTreeNode* now = tree->TreeView1->Selected();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(tree->Edit_Code->Text(), SplitNodeText(now->Text()).Code);
        EXPECT_EQ(tree->Edit_Name->Text(), SplitNodeText(now->Text()).Name);
        app_.SetAnswer(IDCANCEL);
        tree->TB_DelClick(nullptr);
        // Only a node without children gets the question; otherwise the refusal box comes instead.
        if (onlyChild || now->Count() == 0) {
            EXPECT_EQ(app_.Boxes.back().Text, "你真的要删除所选择的目录吗？\n\n" + now->Text());
        }
        tree->TB_CloseClick(nullptr);
    });
    Frm_Main->Cust_CategoryExecute(nullptr);
    EXPECT_TRUE(answer.Seen());
    EXPECT_EQ(Frm_Tree, nullptr);
    EXPECT_EQ(Count("select count(*) as n from Cust_Category where code='0502'"), 0);
    // The parent 05 stays after its child is deleted.
    EXPECT_EQ(Count("select count(*) as n from Cust_Category where code='05'"), 1);
}

struct TPopupsSeen {
    int count = 0;
    void Popup(TObject*) {
        ++count;
        // The Esc key ends the menu's own loop, so posting the right click does not block the
        // test.
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);  // the menu closes again
    }
};

TEST_F(PersonWindowTest, ARightClickOnTheCategoryTreeOpensItsMenu) {
    LogIn(0, "");
    TTreeView* tree = Frm_Custom->TreeView1;
    TPopupsSeen popups;
    Frm_Custom->Menu_Tree->OnPopup = Event<&TPopupsSeen::Popup>(&popups);
    TTreeNode* node = NodeWithText(tree, "03-客户");
    ASSERT_NE(node, nullptr);
    RECT r{};
    const HTREEITEM item = node->ItemId();
    // `TVM_GETITEMRECT` takes the item handle in the first bytes of the rectangle.
    std::memcpy(&r, &item, sizeof item);  // the message takes the item in the rectangle
    ASSERT_TRUE(SendMessageW(tree->Handle(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
    // A point 4 pixels into the node's text, at half its height, so the right click lands on that
    // node.
    const LPARAM at = MAKELPARAM(r.left + 4, (r.top + r.bottom) / 2);
    // The clicks are posted rather than sent, so they go through the message loop, where the tree
    // opens its menu.
    PostMessageW(tree->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, at);
    PostMessageW(tree->Handle(), WM_RBUTTONUP, 0, at);
    DrainMessages();
    EXPECT_EQ(popups.count, 1);
    // `popups` lives only in this test, so the handler is taken off the menu before it goes out of
    // scope.
    Frm_Custom->Menu_Tree->OnPopup = nullptr;
}

// Keys as a person types them: posted to the window with the focus (in the active dialog: its
// active control) and run through the application's message loop.
HWND KeyTarget() {
    // Takes the first modal form that has a window. A focus inside it is kept; otherwise its
    // active control or the form itself gets the key. With no modal form, the focused window gets
    // it.
    HWND focus = GetFocus();
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* form = Screen->Forms(i);
        if (!form->FormState().Contains(fsModal) || !form->HandleAllocated())
            continue;
        if (focus && (focus == form->Handle() || IsChild(form->Handle(), focus)))
            return focus;
        return form->ActiveControl() ? form->ActiveControl()->Handle() : form->Handle();
    }
    return focus;
}

// The application's own message processing: keys go through its short-cut and dialog-key steps.
void Press(WORD key) {
    // A low `lParam` of 1 is a repeat count of one, as for a single key press.
    PostMessageW(KeyTarget(), WM_KEYDOWN, key, 1);
    Application->ProcessMessages();
}

void PressAlt(WORD key, wchar_t character) {
    // Bit 29 is the context code that marks the Alt key as held; the repeat count is again 1.
    const LPARAM alt = 1 | (1 << 29);
    HWND target = KeyTarget();
    PostMessageW(target, WM_SYSKEYDOWN, key, alt);
    // A zero character posts no character message, as for Alt+F4, which has none.
    if (character)
        PostMessageW(target, WM_SYSCHAR, character, alt);
    Application->ProcessMessages();
}

TEST_F(PersonWindowTest, CategoryDialogKeysWorkAsInAnyDialog) {
    LogIn(0, "");
    TModalAnswer<TFrm_Tree> answer([&](TFrm_Tree* tree) {
        NodeWithText(tree->TreeView1, "04-其他")->SetSelected(true);
        tree->TreeView1->SetFocus();
        // The tool bar's underlined letters.
        PressAlt('A', L'a');
        EXPECT_TRUE(tree->TB_Save->Enabled()) << "Alt+A adds";
        EXPECT_EQ(tree->Edit_Code->Text(), "0401");
        // Esc drops the entry, Enter in the name saves it.
        Press(VK_ESCAPE);
        EXPECT_TRUE(tree->TB_Add->Enabled()) << "Esc cancels the entry";
        EXPECT_TRUE(tree->Visible());
        PressAlt('A', L'a');
        tree->Edit_Name->SetText("驴友");
        // Enter must reach the name field, where it saves the entry.
        ASSERT_EQ(KeyTarget(), tree->Edit_Name->Handle());
        Press(VK_RETURN);
        EXPECT_TRUE(tree->TB_Add->Enabled()) << "Enter saves";
        EXPECT_NE(NodeWithText(tree->TreeView1, "0401-驴友"), nullptr);
        // The drop-down menu's F3 (a sibling) and F4 (a child).
        tree->TreeView1->SetFocus();
        // F3 adds a sibling of the newly saved 0401, giving 0402; F4 on 0401 adds its child
        // 040101.
        Press(VK_F3);
        EXPECT_EQ(tree->Edit_Code->Text(), "0402") << "F3 adds a sibling";
        Press(VK_ESCAPE);
        NodeWithText(tree->TreeView1, "0401-驴友")->SetSelected(true);
        tree->TreeView1->SetFocus();
        Press(VK_F4);
        EXPECT_EQ(tree->Edit_Code->Text(), "040101") << "F4 adds a child";
        Press(VK_ESCAPE);
        EXPECT_TRUE(tree->TB_Add->Enabled());
        // Alt+R refreshes (the tree is read again, the first node selected); Alt+Q closes.
        PressAlt('R', L'r');
        EXPECT_EQ(tree->TreeView1->Selected(), tree->TreeView1->Items()->GetFirstNode());
        PressAlt('Q', L'q');
        // Alt+Q closes with a cancel result, as the Close button does.
        EXPECT_EQ(tree->ModalResult(), mrCancel);
    });
    Frm_Main->Cust_CategoryExecute(nullptr);
    EXPECT_TRUE(answer.Seen());
    EXPECT_EQ(Count("select count(*) as n from Cust_Category where code='0401' and name='驴友'"), 1);
    EXPECT_TRUE(app_.Boxes.empty());
}

// Esc, and Alt+F4, close each dialog that has a cancel or exit button, as its button does.
TEST_F(PersonWindowTest, EscAndAltF4CloseTheDialogs) {
    LogIn(0, "");
    const struct {
        const char* name;
        bool altF4;
    } keys[] = {{"Esc", false}, {"Alt+F4", true}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        const auto close = [&](TCustomForm* dialog) {
            // Drains the dialog's show messages first, so the key reaches a dialog that already
            // has its focus.
            DrainMessages();
            if (k.altF4)
                PressAlt(VK_F4, 0);
            else
                Press(VK_ESCAPE);
            EXPECT_EQ(dialog->ModalResult(), mrCancel) << dialog->ClassName();
        };
        {
            TModalAnswer<TFrm_Tree> answer([&](TFrm_Tree* tree) { close(tree); });
            Frm_Main->Cust_CategoryExecute(nullptr);
            EXPECT_TRUE(answer.Seen());
        }
        {
            TModalAnswer<TFrm_Field> answer([&](TFrm_Field* chooser) { close(chooser); });
            Frm_Main->ShowField_CustExecute(nullptr);
            EXPECT_TRUE(answer.Seen());
        }
        {
            TModalAnswer<TFrm_Login> answer([&](TFrm_Login* login) { close(login); });
            Frm_Main->Sys_ReloginClick(nullptr);
            EXPECT_TRUE(answer.Seen());
            // Cancelling the new login keeps the operator who was logged in.
            EXPECT_EQ(Frm_Main->OperatorName, "Admin");
        }
        // The person dialog, new and edit, and the combined search close like 关闭 and 退出.
        for (const bool edit : {false, true}) {
            TModalAnswer<TFrm_AddCust> answer([&](TFrm_AddCust* d) { close(d); });
            if (edit)
                Frm_Main->EditCustExecute(nullptr);
            else
                Frm_Main->AddCustExecute(nullptr);
            EXPECT_TRUE(answer.Seen());
        }
        {
            TModalAnswer<TFrm_S_Cust> answer([&](TFrm_S_Cust* d) { close(d); });
            Frm_Main->SearchCustExecute(nullptr);
            EXPECT_TRUE(answer.Seen());
        }
        {
            TModalAnswer<TFrm_Email> answer([&](TFrm_Email* d) { close(d); });
            Frm_Main->ExportEmailExecute(nullptr);
            EXPECT_TRUE(answer.Seen());
        }
    }
    EXPECT_TRUE(app_.Boxes.empty());
}

// After a dialog started from the person grid (the person dialog, the combined search) the keys go
// to the grid again: an arrow moves the current person without a click into the grid first.
TEST_F(PersonWindowTest, TheGridHasTheKeysAgainAfterADialogItStarted) {
    LogIn(0, "");
    TDBGridEh* grid = Frm_Custom->Grid_Cust;
    TADOQuery* persons = Persons();
    ASSERT_GT(persons->RecordCount(), 2);
    const struct {
        const char* name;
        // `std::function` lets lambdas with different captures share one array.
        std::function<void()> run;
    } dialogs[] = {
        {"add", [] {
             TModalAnswer<TFrm_AddCust> answer([](TFrm_AddCust*) {});
             Frm_Main->AddCustExecute(nullptr);
         }},
        {"edit (double click)", [grid] {
             TModalAnswer<TFrm_AddCust> answer([](TFrm_AddCust*) {});
             // A cell of column 2 in the top row. The messages come in the order Windows sends for
             // a double click: down, up, double click, up.
             const TRect cell = grid->CellRect(2, grid->TopRow());
             const LPARAM at = MAKELPARAM(cell.Left + 4, cell.Top + 4);
             grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
             grid->Perform(WM_LBUTTONUP, 0, at);
             grid->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
             grid->Perform(WM_LBUTTONUP, 0, at);
         }},
        {"combined search", [] {
             TModalAnswer<TFrm_S_Cust> answer([](TFrm_S_Cust*) {});
             Frm_Main->SearchCustExecute(nullptr);
         }},
    };
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        grid->SetFocus();
        Application->ProcessMessages();
        // Starting from the first person leaves a next record for the down arrow, since the list
        // holds more than two rows.
        persons->First();
        ASSERT_EQ(GetFocus(), grid->Handle());
        dialog.run();
        Application->ProcessMessages();
        EXPECT_EQ(GetFocus(), grid->Handle());
        const int before = persons->RecNo();
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_DOWN, 1);
        Application->ProcessMessages();
        // The arrow moved the current person by one, so the grid had the keys without a click.
        EXPECT_EQ(persons->RecNo(), before + 1);
    }
}

TEST_F(PersonWindowTest, ColumnChooserRefusesToShowNoColumn) {
    LogIn(0, "");
    bool stillOpen = false;
    TModalAnswer<TFrm_Field> answer([&](TFrm_Field* chooser) {
        chooser->SP_allleftClick(nullptr);
        chooser->Btn_okClick(nullptr);
        // Read inside the modal loop: the dialog is still visible with no result after OK was
        // refused.
        stillOpen = chooser->Visible() && chooser->ModalResult() == mrNone;
    });
    const int shown = Count("select count(*) as n from T_FieldShow where tablename='custom' and show=1");
    Frm_Main->ShowField_CustExecute(nullptr);
    EXPECT_TRUE(answer.Seen());
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(app_.Boxes.size(), 1u);
    EXPECT_EQ(app_.Boxes[0].Text, "请至少选择一个要显示的字段！");
    EXPECT_EQ(app_.Boxes[0].Caption, "警告");
    // The refused OK wrote nothing to the table.
    EXPECT_EQ(Count("select count(*) as n from T_FieldShow where tablename='custom' and show=1"), shown);
}

}  // namespace
