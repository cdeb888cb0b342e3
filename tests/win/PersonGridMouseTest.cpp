// The person grid under the mouse, over a scratch copy of the shipped database, driven by the
// messages a person's mouse sends: after ordering by one title or by two, a click, a Ctrl+click and
// a Shift+click choose the rows under the pointer (also when the order takes the current person from
// one end of the list to the other), and the delete takes exactly those persons with their linked
// rows; the top-left title cell selects every person listed, and copy and delete take them all; a
// double click whose dialog takes the release leaves no mouse state behind, so
// moving the pointer afterwards moves nothing.
#include "AppTestSupport.h"
#include "DBGridEhTestSupport.h"
#include "DBGridEh.h"
#include "TestControls.h"
#include "U_AddCust.h"
#include "U_Custom.h"
#include "U_Data.h"
#include "U_Main.h"
#include "U_login.h"
#include "U_MainLogic.h"
#include "ComCtrls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// `text` cut at every `separator` (an empty text gives no piece).
std::vector<String> SplitString(const String& text, const String& separator) {
    std::vector<String> pieces;
    if (text.empty()) return pieces;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != String::npos; from = at + separator.size())
        pieces.push_back(text.substr(from, at - from));
    pieces.push_back(text.substr(from));
    return pieces;
}

class PersonGridMouseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        StartWindowTests();
        RegisterDataModuleClasses();
        RegisterMainClasses();
        RegisterLoginClasses();
        RegisterDBGridEhClasses();
        RegisterCustomClasses();
        RegisterAddCustClasses();
    }

    PersonGridMouseTest() { CreateProgramForms(); }
    ~PersonGridMouseTest() override {
        gridwin::SetModifiers(false, false);
        Screen->SetCursor(crDefault);
        FreeProgramForms();
    }

    void LogIn() {
        LogInAndShowMain(0, "");
        for (const auto& box : app_.Boxes) ADD_FAILURE() << "message: " << box.Text;
        app_.Boxes.clear();
        if (!Frm_Custom) throw std::runtime_error("the main window shows no person window");
        grid_ = Frm_Custom->Grid_Cust;
        persons_ = Frm_Data->Qry_Cust;
        DrainMessages();
    }

    static int Count(const String& sql) { return ProgramCount(sql); }

    // ---- The mouse, as messages to the grid's window ----
    TPoint Centre(int gridCol, int gridRow) const {
        const TRect r = grid_->CellRect(gridCol, gridRow);
        EXPECT_FALSE(r.IsEmpty()) << gridCol << "," << gridRow;
        return Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    void Send(UINT msg, WPARAM keys, TPoint at) {
        SendMessageW(grid_->Handle(), msg, keys, PointToLParam(at.X, at.Y));
    }
    void Click(TPoint at, WPARAM keys) {
        gridwin::SetModifiers(keys & MK_SHIFT, keys & MK_CONTROL);
        Send(WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
        Send(WM_LBUTTONUP, keys, at);
    }
    // A click on data row `row` (1 = the first shown), in the name's column.
    void ClickRow(int row, WPARAM keys = 0) { Click(Centre(NameCol(), row), keys); }
    // A click on the title of `field`'s column; with Ctrl the order waits for the Ctrl key to go up.
    void ClickTitle(const char* field, bool ctrl) { Click(Centre(GridColOf(field), 0), ctrl ? MK_CONTROL : 0); }
    // A key pressed with Ctrl held, then both released.
    void PressCtrl(WORD key) {
        gridwin::SetModifiers(false, true);
        SendMessageW(grid_->Handle(), WM_KEYDOWN, key, 1);
        SendMessageW(grid_->Handle(), WM_KEYUP, key, 0xC0000001);
        ReleaseCtrl();
    }
    void ReleaseCtrl() {
        gridwin::SetModifiers(false, false);
        SendMessageW(grid_->Handle(), WM_KEYUP, VK_CONTROL, 0xC0000001);
    }

    // Ctrl+C in the grid; the person numbers of the rows it put on the clipboard (after the titles,
    // before the footers), in their order.
    std::vector<String> CopiedCodes() {
        HWND owner = grid_->Handle();
        if (OpenClipboard(owner)) {
            EmptyClipboard();
            CloseClipboard();
        }
        PressCtrl('C');
        std::vector<String> lines = SplitString(gridwin::ClipboardUnicodeText(owner), "\r\n");
        std::vector<String> codes;
        if (lines.empty()) return codes;
        const std::vector<String> titles = SplitString(lines[0], "\t");
        const auto at = std::find(titles.begin(), titles.end(), String("个人编号"));
        if (at == titles.end()) {
            ADD_FAILURE() << "no number column on the clipboard: " << lines[0];
            return codes;
        }
        const std::size_t footers = static_cast<std::size_t>(grid_->FooterRowCount());
        for (std::size_t i = 1; i + footers < lines.size(); ++i)
            codes.push_back(SplitString(lines[i], "\t").at(static_cast<std::size_t>(at - titles.begin())));
        return codes;
    }
    // Every person number the list shows, from the first row down.
    std::vector<String> ListedCodes() const {
        std::vector<String> codes;
        for (const TBookmark& mark : EveryRowBookmark(persons_)) {
            const TBookmark saved = persons_->Bookmark();
            persons_->GotoBookmark(mark);
            codes.push_back(CurrentCode());
            persons_->GotoBookmark(saved);
        }
        return codes;
    }

    int GridColOf(const char* field) const {
        for (int i = 0; i < grid_->Columns()->Count(); ++i)
            if (SameText(grid_->Columns()->ColumnAt(i)->FieldName(), field)) return i + 1;  // after the indicator
        ADD_FAILURE() << "no column " << field;
        return 1;
    }
    int NameCol() const { return GridColOf("Company"); }

    // ---- What the grid shows and holds ----
    // The person number on data row `row` (1 = the first shown), as the grid draws it.
    String CodeOnRow(int row) const {
        TGridDataLinkEh* link = grid_->DataLink();
        const int saved = link->ActiveRecord();
        link->SetActiveRecord(row - 1);
        const String code = persons_->FieldByName("CustCode")->AsString();
        link->SetActiveRecord(saved);
        return code;
    }
    String CurrentCode() const { return persons_->FieldByName("CustCode")->AsString(); }
    std::vector<String> SelectedCodes() const {
        std::vector<String> codes;
        TBookmarkListEh* rows = grid_->SelectedRowBookmarks();
        const TBookmark saved = persons_->Bookmark();
        for (int i = 0; i < rows->Count(); ++i) {
            persons_->GotoBookmark(rows->Items(i));
            codes.push_back(CurrentCode());
        }
        persons_->GotoBookmark(saved);
        std::sort(codes.begin(), codes.end());
        return codes;
    }

    // The rows linked to the persons `codes`: contacts, activities, bills and their lines.
    struct TLinked {
        int persons, contacts, activities, bills, lines;
        bool operator==(const TLinked&) const = default;
    };
    static TLinked Linked(const String& where, const String& textWhere) {
        return TLinked{Count("select count(*) from custom where " + where),
                       Count("select count(*) from contact where " + where),
                       Count("select count(*) from T_Schedule where " + textWhere),
                       Count("select count(*) from T_Bill where " + where),
                       Count("select count(*) from T_BillDetail where BillCode in (select BillCode from T_Bill where " +
                             where + ")")};
    }
    static String InList(const std::vector<String>& codes, bool quoted) {
        String list;
        for (const String& code : codes) list += (list.empty() ? "" : ",") + (quoted ? "'" + code + "'" : code);
        return "(" + list + ")";
    }

    // Deletes the chosen persons as Ctrl+D does, answering the question with Yes; checks that exactly
    // `codes` went, each with all its linked rows, and nothing else.
    void DeleteAndExpectGone(const std::vector<String>& codes) {
        const String in = "CustCode in " + InList(codes, false);
        const String textIn = "CustCode in " + InList(codes, true);
        const TLinked theirs = Linked(in, textIn);
        const TLinked all = Linked("1=1", "1=1");
        ASSERT_EQ(theirs.persons, static_cast<int>(codes.size()));
        app_.SetAnswer(IDYES);
        Frm_Main->DelCust->Execute();
        EXPECT_EQ(app_.TakeTexts(), std::vector<String>{"确定要删除个人记录吗！"});
        EXPECT_EQ(Linked(in, textIn), (TLinked{0, 0, 0, 0, 0}));
        const TLinked left = Linked("1=1", "1=1");
        EXPECT_EQ(left, (TLinked{all.persons - theirs.persons, all.contacts - theirs.contacts,
                                 all.activities - theirs.activities, all.bills - theirs.bills,
                                 all.lines - theirs.lines}))
            << "persons other than the chosen ones lost rows";
    }

    TScopedApplication app_;
    TScratchProgramFolder folder_{"person-mouse"};
    TDBGridEh* grid_ = nullptr;
    TADOQuery* persons_ = nullptr;
};

// Ordering gives the grid no scroll of its own; the clicks that follow must still act on the rows
// under the pointer, wherever the current row was, and the delete must take exactly those persons.
TEST_F(PersonGridMouseTest, AfterOrderingByTitlesClicksChooseTheRowsTheDeleteTakes) {
    LogIn();
    struct TTitle {
        const char* field;
        bool ctrl;
    };
    struct TClick {
        int row;
        WPARAM keys;
    };
    struct TCase {
        const char* name;
        int startRow;  // the row made current before the order changes
        WORD ctrlKey;  // then moved with Ctrl and this key (0: none)
        int startShownOn;  // where the order shows the current person: 1 the first row, -1 the last, 0 anywhere
        std::vector<TTitle> titles;
        std::vector<TClick> clicks;
        std::vector<int> chosen;  // the rows the clicks choose, as shown after ordering
    } const cases[] = {
        // The order takes the last person, reached by Ctrl+End, to the top of the list (an order of
        // no title yet, ascending, then descending).
        {"Ctrl+End, then the number's title twice: click, Ctrl+click", 1, VK_END, 1,
         {{"CustCode", false}, {"CustCode", false}}, {{3, 0}, {5, MK_CONTROL}}, {3, 5}},
        // And the first person, reached by Ctrl+Home, to the bottom (descending, then ascending).
        {"Ctrl+Home, then the number's title once: click, Ctrl+click", 4, VK_HOME, -1, {{"CustCode", false}},
         {{2, 0}, {1, MK_CONTROL}}, {1, 2}},
        {"one title: click, Ctrl+click, Shift+click", 5, 0, 0, {{"Company", false}},
         {{3, 0}, {6, MK_CONTROL}, {9, MK_SHIFT}}, {3, 6, 7, 8, 9}},
        {"two titles: click, Ctrl+click, Shift+click", 8, 0, 0, {{"Category", false}, {"CustCode", true}},
         {{2, 0}, {4, MK_CONTROL}, {7, MK_SHIFT}}, {2, 4, 5, 6, 7}},
        {"the same title again (the other way): one click", 1, 0, 0, {{"Category", false}}, {{4, 0}}, {4}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClickRow(c.startRow);
        ASSERT_EQ(CurrentCode(), CodeOnRow(c.startRow));
        if (c.ctrlKey) PressCtrl(c.ctrlKey);
        const String start = CurrentCode();
        for (const TTitle& title : c.titles) ClickTitle(title.field, title.ctrl);
        ReleaseCtrl();
        ASSERT_FALSE(persons_->Sort().empty());
        EXPECT_EQ(CurrentCode(), start) << "ordering moved the current person";
        ASSERT_GE(grid_->DataLink()->RecordCount(), 9);
        if (c.startShownOn != 0)
            ASSERT_EQ(CodeOnRow(c.startShownOn > 0 ? 1 : persons_->RecordCount()), start) << "the road was not taken";
        std::map<int, String> shown;
        for (int row = 1; row <= 9; ++row) shown[row] = CodeOnRow(row);

        for (const TClick& click : c.clicks) {
            ClickRow(click.row, click.keys);
            EXPECT_EQ(CurrentCode(), shown[click.row]) << "after the click on row " << click.row;
            EXPECT_EQ(CodeOnRow(click.row), shown[click.row]) << "the view moved";
        }
        gridwin::SetModifiers(false, false);
        std::vector<String> chosen;
        for (int row : c.chosen) chosen.push_back(shown[row]);
        std::sort(chosen.begin(), chosen.end());
        EXPECT_EQ(SelectedCodes(), chosen);
        DeleteAndExpectGone(chosen);
    }
}

// The top-left title cell selects every person listed: a copy takes them all and a delete takes them
// all (and nobody of another list), whichever person was current.
TEST_F(PersonGridMouseTest, SelectAllByTheTopLeftCellThenCopyAndDeleteTakeEveryPersonListed) {
    LogIn();
    TTreeNode* category = nullptr;
    for (int i = 0; i < Frm_Custom->TreeView1->Items()->Count(); ++i)
        if (Frm_Custom->TreeView1->Items()->Item(i)->Text() == "02-同事") category = Frm_Custom->TreeView1->Items()->Item(i);
    ASSERT_NE(category, nullptr);
    category->SetSelected(true);
    Frm_Custom->TreeView1Click(Frm_Custom->TreeView1);
    ASSERT_GE(persons_->RecordCount(), 3);
    ASSERT_LT(persons_->RecordCount(), Count("select count(*) from custom"));
    ClickRow(2);
    Click(Centre(0, 0), 0);  // the clicked row was selected: the cell takes that selection away
    EXPECT_EQ(grid_->SelectionType(), gstNon);
    Click(Centre(0, 0), 0);
    ASSERT_EQ(grid_->SelectionType(), gstAll);
    const std::vector<String> listed = ListedCodes();
    EXPECT_EQ(CopiedCodes(), listed);
    std::vector<String> chosen = listed;
    std::sort(chosen.begin(), chosen.end());
    DeleteAndExpectGone(chosen);
    EXPECT_TRUE(persons_->IsEmpty());
    EXPECT_EQ(grid_->SelectionType(), gstNon);
}

// The double click's dialog takes the release with it: the grid must not go on following the
// pointer as if the button were still held.
TEST_F(PersonGridMouseTest, ADoubleClickWhoseDialogTakesTheReleaseLeavesTheRowAlone) {
    LogIn();
    TModalAnswer<TFrm_AddCust> closer([](TFrm_AddCust* dialog) { dialog->Close(); });
    const TPoint at = Centre(NameCol(), 4);
    Click(at, 0);
    const String chosen = CurrentCode();
    ASSERT_EQ(chosen, CodeOnRow(4));
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, at);  // the dialog opens and closes inside
    EXPECT_TRUE(closer.Seen());
    EXPECT_EQ(grid_->MouseState(), 0);
    for (int row : {7, 9, 2}) Send(WM_MOUSEMOVE, 0, Centre(NameCol(), row));
    EXPECT_EQ(CurrentCode(), chosen) << "the row followed the pointer";
    // The auto-scroll timer has nothing to follow either.
    Send(WM_MOUSEMOVE, 0, Point(at.X, grid_->ClientHeight() + 40));
    SendMessageW(grid_->Handle(), WM_TIMER, TCustomDBGridEh::kAutoScrollTimer, 0);
    EXPECT_EQ(CurrentCode(), chosen);
    EXPECT_EQ(SelectedCodes(), std::vector<String>{chosen});
    DeleteAndExpectGone({chosen});
}

}  // namespace
