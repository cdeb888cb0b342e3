// The grid's cell editor under keys as a person types them (key down, the character the system
// makes of it): Backspace in lookup, key-list and pick-list cells, the keys the editor hands to the
// grid, pasted text completing like typed text, the cell's parameters (colour, font, read-only),
// the drop-down closed by another control's press, a pick list resized by its grip, the calculator
// closed by "=", and the buttons (up-down, ellipsis, the calculator's) pressed with the mouse.
#include "DBGridEhTestSupport.h"
#include "ExtCtrls.h"

#include "Buttons.h"
#include "CalculatorEhControls.h"
#include "Forms.h"

#include <functional>

using namespace gridwin;

namespace {

const char* kItemsScript = R"(
CREATE TABLE cats (code INTEGER PRIMARY KEY, title TEXT(20));
INSERT INTO cats VALUES (1, 'Abel'), (2, 'Baker'), (3, 'Charlie'), (4, 'Abbott');
CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT(8), amount FLOAT, cat INTEGER, size TEXT(10));
INSERT INTO items VALUES (1, 'one', 1.5, 1, 'small'), (2, 'two', 2.5, 9, 'big'), (3, 'three', 3, NULL, NULL);
)";

// Grid columns (after the indicator): id, name, amount, cat, size, catName.
enum { kName = 2, kAmount = 3, kSize = 5, kCatName = 6 };

// A not-in-list handler only has to be there for the editor to keep text no entry has.
struct NotInListHandler {
    void Handle(TObject*, Variant, bool&) {}
};

struct ClickCounter {
    int clicks = 0;
    void Click(TObject*) { ++clicks; }
};

class GridEditorKeys : public CellEditorTest {
protected:
    void SetUp() override {
        path_ = folder_.File("items.mdb");
        dbtest::BuildDatabase(path_, {{"items.sql", kItemsScript}});
        session_ = std::make_unique<dbtest::Session>(path_);
        cats_ = session_->NewQuery();
        OpenQuery(cats_, "select * from cats order by code");
        items_ = session_->query;
        AddField<TIntegerField>(items_, "id");
        AddField<TStringField>(items_, "name", 8);
        AddField<TFloatField>(items_, "amount");
        AddField<TIntegerField>(items_, "cat");
        AddField<TStringField>(items_, "size", 10);
        TStringField* catName = AddField<TStringField>(items_, "catName", 20);
        catName->SetFieldKind(fkLookup);
        catName->KeyFields = "cat";
        catName->LookupDataSet = cats_;
        catName->LookupKeyFields = "code";
        catName->LookupResultField = "title";
        OpenQuery(items_, "select * from items order by id");

        form_.reset(New<TForm>(nullptr, CreateNew));
        form_->SetBounds(100, 100, 760, 320);
        TDataSource* source = New<TDataSource>(form_.get());
        source->SetDataSet(items_);
        grid = New<TDBGridEh>(form_.get());
        grid->SetParent(form_.get());
        grid->SetBounds(0, 0, 720, 200);
        grid->Font()->SetName("Tahoma");
        grid->Font()->SetHeight(-11);
        grid->SetDataSource(source);
        for (const char* s : {"small", "medium", "enormous"}) Column(kSize)->PickList()->Add(s);
        form_->Show();
        grid->SetFocus();
        DrainMessages();
        previousBox_ = SetMessageBoxFunction([this](HWND, const String& text, const String&, UINT) {
            messages.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override {
        SetMessageBoxFunction(previousBox_);
        SetModifiers(false, false);
        form_.reset();
        DrainMessages();
    }

    // A key pressed in the editor as a person presses it: the key goes through the message queue,
    // where the system makes its character (if any), with Ctrl held when asked.
    void UserKey(WORD key, bool ctrl = false) {
        SetModifiers(false, ctrl);
        const LPARAM data = 1 | (static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16);
        PostMessageW(EditorWindow(), WM_KEYDOWN, key, data);
        DrainMessages();
        SetModifiers(false, false);
    }
    // Keys with no character of interest, sent straight to the editor.
    void Press(WORD key, bool alt = false) {
        const LPARAM data = 1 | (alt ? 0x20000000 : 0);
        SendMessageW(EditorWindow(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, data);
        if (key == VK_RETURN) SendMessageW(EditorWindow(), WM_CHAR, L'\r', data);
        if (key == VK_ESCAPE) SendMessageW(EditorWindow(), WM_CHAR, 27, data);
    }
    void SelectAll() { SendMessageW(EditorWindow(), EM_SETSEL, 0, -1); }
    void PutOnClipboard(const String& text) { ASSERT_TRUE(PutTextOnClipboard(form_->Handle(), text)); }
    // Two texts with their keys in the size column.
    void MakeKeyList() {
        TColumnEh* column = Column(kSize);
        column->PickList()->Clear();
        for (const char* s : {"Small one", "Big one"}) column->PickList()->Add(s);
        for (const char* s : {"small", "big"}) column->KeyList()->Add(s);
    }
    String StoredText(int id, const String& column) {
        TADOQuery* check = session_->NewQuery();
        OpenQuery(check, "select " + column + " as v from items where id = " + std::to_string(id));
        return check->FieldByName("v")->AsString();
    }
    // Presses and releases the left button over `control` (a graphic control) at its centre, or at
    // `y` from its top.
    static void ClickControl(TControl* control, int y = -1) {
        const LPARAM at = MAKELPARAM(control->Left() + control->Width() / 2, control->Top() + (y < 0 ? control->Height() / 2 : y));
        HWND window = control->Parent() ? control->Parent()->Handle() : nullptr;
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(window, WM_LBUTTONUP, 0, at);
    }

    dbtest::TempFolder folder_;
    String path_;
    std::unique_ptr<dbtest::Session> session_;
    TADOQuery* cats_ = nullptr;
    TADOQuery* items_ = nullptr;
    std::unique_ptr<TForm, TFree> form_;
    std::vector<String> messages;
    TMessageBoxFunction previousBox_;
};

// Backspace in a lookup or key-list column: without a not-in-list handler it widens the completed
// part (as Left does) and the value stays; with one it takes the completion and the last typed
// letter. Either way the character it makes deletes nothing more, and typing completes again.
TEST_F(GridEditorKeys, BackspaceInALookupOrKeyListColumnNeverWipesTheValue) {
    struct Case {
        const char* name;
        int col;
        bool keyList;
        bool handler;
        const char* typed;
        const char* retyped;
        const char* completed;
        const char* afterBack;
        int selStart, selLength;
        const char* field;
        const char* stored;
    } cases[] = {
        {"lookup", kCatName, false, false, "ab", "b", "Abel", "Abel", 1, 3, "cat", "1"},
        {"lookup, not-in-list handler", kCatName, false, true, "ab", "b", "Abel", "A", 1, 0, "cat", "1"},
        {"key list", kSize, true, false, "sm", "m", "Small one", "Small one", 1, 8, "size", "small"},
        {"key list, not-in-list handler", kSize, true, true, "sm", "m", "Small one", "S", 1, 0, "size", "small"},
    };
    NotInListHandler handler;
    MakeKeyList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Column(c.col)->OnNotInList = c.handler ? Event<&NotInListHandler::Handle>(&handler) : TNotInListEventEh();
        items_->First();
        EditCell(c.col);
        SelectAll();
        Type(c.typed);
        ASSERT_EQ(Editor()->Text(), c.completed);
        UserKey(VK_BACK);
        EXPECT_EQ(Editor()->Text(), c.afterBack);
        EXPECT_EQ(Editor()->SelStart(), c.selStart);
        EXPECT_EQ(Editor()->SelLength(), c.selLength);
        Type(c.retyped);
        EXPECT_EQ(Editor()->Text(), c.completed);
        Press(VK_DOWN);
        EXPECT_EQ(items_->FieldByName("id")->AsInteger(), 2);
        EXPECT_EQ(StoredText(1, c.field), c.stored);
        Column(c.col)->OnNotInList = TNotInListEventEh();
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(GridEditorKeys, BackspaceInAPickListColumnDeletesAndDoesNotCompleteAgain) {
    EditCell(kSize);
    SelectAll();
    Type("me");
    ASSERT_EQ(Editor()->Text(), "medium");
    UserKey(VK_BACK);  // the completed tail goes
    EXPECT_EQ(Editor()->Text(), "me");
    UserKey(VK_BACK);  // then the letter before the caret
    EXPECT_EQ(Editor()->Text(), "m");
    EXPECT_EQ(Editor()->SelStart(), 1);
    Type("e");  // typing still completes
    EXPECT_EQ(Editor()->Text(), "medium");
    UserKey(VK_BACK);
    Press(VK_DOWN);
    EXPECT_EQ(StoredText(1, "size"), "me");
}

// Recorded calls of the find dialog.
std::vector<String> gFindDialogCalls;
void RecordFindDialog(TCustomDBGridEh*, const String& text, bool) { gFindDialogCalls.push_back(text); }

// Enter (as Tab), Tab and Right at the end of the text leave the cell for the next column; the
// typed text reaches the field on the way, and leaving the last column posts the row.
TEST_F(GridEditorKeys, KeysThatMoveToTheNextColumnKeepTheTypedText) {
    struct Case {
        const char* name;
        WORD key;
        TDBGridOptions options;
        TDBGridEhOptions optionsEh;
    } cases[] = {
        {"Enter as Tab", VK_RETURN, TDBGridOptions{}, TDBGridEhOptions{dghEnterAsTab}},
        {"Tab", VK_TAB, TDBGridOptions{dgTabs}, TDBGridEhOptions{}},
        {"Right", VK_RIGHT, TDBGridOptions{}, TDBGridEhOptions{}},
    };
    const TDBGridOptions options = grid->Options();
    const TDBGridEhOptions optionsEh = grid->OptionsEh();
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->SetOptions(options + c.options);
        grid->SetOptionsEh(optionsEh + c.optionsEh);
        const String typed = "n" + std::to_string(++round);
        items_->Locate("id", Variant(2), 0);
        EditCell(kName);
        SelectAll();
        Type(typed);
        UserKey(c.key);
        EXPECT_EQ(grid->Col(), kAmount);
        EXPECT_EQ(items_->FieldByName("name")->AsString(), typed);
        EXPECT_EQ(items_->FieldByName("id")->AsInteger(), 2);
        if (c.key == VK_RIGHT) {
            Press(VK_UP);
            EXPECT_EQ(items_->FieldByName("id")->AsInteger(), 1);
        } else {
            grid->SetCol(kCatName);
            UserKey(c.key);
            EXPECT_EQ(items_->FieldByName("id")->AsInteger(), 3);
        }
        EXPECT_EQ(StoredText(2, "name"), typed);
    }
    grid->SetOptions(options);
    grid->SetOptionsEh(optionsEh);
    EXPECT_TRUE(messages.empty());

    // Text the field refuses keeps the cell current, with the field's message.
    EditCell(kAmount);
    SelectAll();
    Type("1-2");
    UserKey(VK_RIGHT);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("'1-2' is not a valid floating point value"), String::npos) << messages[0];
    EXPECT_EQ(grid->Col(), kAmount);
    EXPECT_TRUE(grid->EditorShown());
    EXPECT_EQ(Editor()->Text(), "1-2");
}

TEST_F(GridEditorKeys, CopyFromTheRecordAboveAndTheSearchKeysReachTheGridWhileEditing) {
    items_->Next();
    // Ctrl+' takes the value of the record above into the open editor.
    EditCell(kName);
    ASSERT_EQ(Editor()->Text(), "two");
    UserKey(VK_OEM_7, true);
    EXPECT_EQ(items_->FieldByName("name")->AsString(), "one");
    EXPECT_TRUE(grid->EditorShown());
    EXPECT_EQ(Editor()->Text(), "one");
    Press(VK_ESCAPE);
    SendMessageW(grid->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    ASSERT_EQ(items_->State(), dsBrowse);

    // Ctrl+F starts the incremental search (the editor goes); with only the find dialog it opens that.
    grid->SetOptionsEh(grid->OptionsEh() + TDBGridEhOptions{dghIncSearch});
    EditCell(kName);
    UserKey('F', true);
    EXPECT_TRUE(grid->IncSearchActive());
    EXPECT_FALSE(grid->EditorShown());
    EXPECT_EQ(items_->FieldByName("name")->AsString(), "two");
    SendMessageW(grid->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    grid->SetOptionsEh(grid->OptionsEh() - TDBGridEhOptions{dghIncSearch} + TDBGridEhOptions{dghDialogFind});
    const TFindDialogRoutineEh previous = DBGridEhFindDialogRoutine();
    DBGridEhFindDialogRoutine() = &RecordFindDialog;
    gFindDialogCalls.clear();
    EditCell(kName);
    UserKey('F', true);
    DBGridEhFindDialogRoutine() = previous;
    EXPECT_EQ(gFindDialogCalls.size(), 1u);
    EXPECT_EQ(Editor()->Text(), "two");  // the character of Ctrl+F typed nothing
    EXPECT_TRUE(messages.empty());
}

TEST_F(GridEditorKeys, PastedTextCompletesInLookupAndKeyListColumnsAsTypedTextDoes) {
    MakeKeyList();
    items_->Next();  // id 2: cat 9 (in no list record), size big
    struct Case {
        const char* name;
        int col;
        const char* pasted;
        const char* text;
        int selStart, selLength;
        const char* field;
        const char* stored;
    } cases[] = {
        {"lookup: completed, the key posted", kCatName, "ba", "Baker", 2, 3, "cat", "2"},
        {"lookup: no record, pasted as usual", kCatName, "zz", "zz", 2, 0, "cat", ""},
        {"key list: completed, the key posted", kSize, "sm", "Small one", 2, 7, "size", "small"},
        {"key list: no entry, nothing pasted", kSize, "zz", "Small one", 0, 9, "size", "small"},
        {"plain text", kName, "xy", "xy", 2, 0, "name", "xy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        items_->Locate("id", Variant(2), 0);
        EditCell(c.col);
        PutOnClipboard(c.pasted);
        SelectAll();
        SendMessageW(EditorWindow(), WM_PASTE, 0, 0);
        EXPECT_EQ(Editor()->Text(), c.text);
        EXPECT_EQ(Editor()->SelStart(), c.selStart);
        EXPECT_EQ(Editor()->SelLength(), c.selLength);
        Press(VK_UP);
        EXPECT_EQ(items_->FieldByName("id")->AsInteger(), 1);
        EXPECT_EQ(StoredText(2, c.field), c.stored);
    }
    // A read-only column takes nothing.
    Column(kName)->SetReadOnly(true);
    items_->Locate("id", Variant(2), 0);
    EditCell(kName);
    PutOnClipboard("zz");
    SelectAll();
    SendMessageW(EditorWindow(), WM_PASTE, 0, 0);
    EXPECT_EQ(Editor()->Text(), "xy");
    EXPECT_TRUE(messages.empty());
}

// The cell's look and read-only state as the grid's and the column's parameter events give them.
struct CellParamsLog {
    TColor background = clNone;
    bool readOnly = false;
    int editModeCalls = 0;
    void GridParams(TObject*, TColumnEh*, TCustomFont*, TColor& color, TGridDrawState) {
        if (background != clNone) color = background;
    }
    void ColumnParams(TObject*, bool editMode, TColCellParamsEh* params) {
        if (!editMode) return;
        ++editModeCalls;
        if (readOnly) params->ReadOnly = true;
    }
};

TEST_F(GridEditorKeys, TheEditorTakesTheCellsColourFontAndReadOnlyState) {
    CellParamsLog log;
    grid->OnGetCellParams = Event<&CellParamsLog::GridParams>(&log);
    Column(kName)->SetOnGetCellParams(Event<&CellParamsLog::ColumnParams>(&log));
    Column(kName)->Font()->SetStyle(TFontStyles{fsBold});
    Column(kAmount)->SetColor(clAqua);

    // The column's colour and font; the grid's event may change the colour.
    EditCell(kAmount);
    EXPECT_EQ(Editor()->Color(), clAqua);
    EXPECT_FALSE(Editor()->Font()->Style().Contains(fsBold));
    log.background = clYellow;
    EditCell(kName);
    EXPECT_EQ(Editor()->Color(), clYellow);
    EXPECT_TRUE(Editor()->Font()->Style().Contains(fsBold));
    EXPECT_FALSE(Editor()->ReadOnly());
    EXPECT_GT(log.editModeCalls, 0);
    Press(VK_ESCAPE);

    // A cell the column's event makes read-only takes no typing, deleting or pasting.
    log.readOnly = true;
    EditCell(kAmount);
    EditCell(kName);
    EXPECT_TRUE(Editor()->ReadOnly());
    Type("x");
    UserKey(VK_BACK);
    UserKey(VK_DELETE);
    PutOnClipboard("zz");
    SendMessageW(EditorWindow(), WM_PASTE, 0, 0);
    EXPECT_EQ(Editor()->Text(), "one");
    EXPECT_EQ(items_->State(), dsBrowse);
    // The next cell is writable again.
    EditCell(kAmount);
    EXPECT_FALSE(Editor()->ReadOnly());
    grid->OnGetCellParams = nullptr;
}

TEST_F(GridEditorKeys, APressOnAnotherControlClosesTheDropDownWithoutAccepting) {
    TSpeedButton* speed = New<TSpeedButton>(form_.get());
    speed->SetParent(form_.get());
    speed->SetBounds(10, 240, 40, 24);
    EditCell(kSize);
    Press(VK_DOWN, true);
    ASSERT_TRUE(Editor()->ListVisible());
    Press(VK_DOWN);
    ASSERT_EQ(Editor()->Text(), "medium");
    ClickControl(speed);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_FALSE(IsWindowVisible(Editor()->PickListBox()->Handle()));
    EXPECT_EQ(Editor()->Text(), "small");
    EXPECT_TRUE(grid->EditorShown());

    // A press on the editor's own button closes the list as before, and does not open it again.
    Press(VK_DOWN, true);
    ASSERT_TRUE(Editor()->ListVisible());
    ClickControl(Editor()->DefaultButton());
    EXPECT_FALSE(Editor()->ListVisible());
    ClickControl(Editor()->DefaultButton());
    EXPECT_TRUE(Editor()->ListVisible());
    Press(VK_ESCAPE);
}

TEST_F(GridEditorKeys, APickListResizedByItsGripKeepsItsRowsAndWidthForTheColumn) {
    TColumnEh* column = Column(kSize);
    for (int i = 0; i < 7; ++i) column->PickList()->Add("x" + std::to_string(i));
    column->SetDropDownSizing(true);
    const int rowsBefore = column->DropDownRows();
    const int widthBefore = column->DropDownWidth();
    EditCell(kSize);
    Press(VK_DOWN, true);
    TPopupListboxEh* list = Editor()->PickListBox();
    ASSERT_TRUE(Editor()->ListVisible());
    ASSERT_EQ(list->Rows(), 7);
    Press(VK_ESCAPE);
    EXPECT_EQ(column->DropDownRows(), rowsBefore);  // not resized: nothing stored
    EXPECT_EQ(column->DropDownWidth(), widthBefore);

    // Dragged by the grip: two rows lower and 30 pixels wider.
    Press(VK_DOWN, true);
    TSizeGripEh* grip = list->SizeGrip();
    ASSERT_TRUE(grip->Visible());
    const TPoint start = grip->ClientToScreen(TPoint{2, 2});
    SetCursorPos(start.X, start.Y);
    SendMessageW(grip->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SetCursorPos(start.X + 30, start.Y + 2 * list->ItemHeight());
    SendMessageW(grip->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(32, 2 + 2 * list->ItemHeight()));
    SendMessageW(grip->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(32, 2 + 2 * list->ItemHeight()));
    const int width = list->Width();
    const int rows = list->ClientHeight() / list->ItemHeight();
    EXPECT_EQ(rows, 9);
    Press(VK_ESCAPE);
    EXPECT_EQ(column->DropDownRows(), rows);
    EXPECT_EQ(column->DropDownWidth(), width);
    Press(VK_DOWN, true);
    EXPECT_EQ(Editor()->PickListBox()->Rows(), 9);
    Press(VK_ESCAPE);
}

TEST_F(GridEditorKeys, APickListOpensOnNoItemForANullFieldAndFitsItsWidestText) {
    TColumnEh* column = Column(kSize);
    column->PickList()->Add("an entry wider than the cell is");
    items_->Last();  // size is Null
    EditCell(kSize);
    Type("m");
    ASSERT_EQ(Editor()->Text(), "medium");
    Press(VK_DOWN, true);
    TPopupListboxEh* list = Editor()->PickListBox();
    ASSERT_TRUE(Editor()->ListVisible());
    EXPECT_EQ(list->ItemIndex(), -1);
    const int widest = TextWidthIn(Editor()->Font(), "an entry wider than the cell is");
    RECT client{};
    GetClientRect(list->Handle(), &client);
    EXPECT_EQ(client.right, widest + 4);
    Press(VK_ESCAPE);

    // With a scroll bar the client area still holds the widest text.
    for (int i = 0; i < 7; ++i) column->PickList()->Add("x" + std::to_string(i));
    Press(VK_DOWN, true);
    ASSERT_EQ(list->Rows(), 7);
    ASSERT_TRUE(GetWindowLongPtrW(list->Handle(), GWL_STYLE) & WS_VSCROLL);
    GetClientRect(list->Handle(), &client);
    EXPECT_EQ(client.right, widest + 4);
    Press(VK_ESCAPE);
}

TEST_F(GridEditorKeys, EqualsClosesTheCalculatorAcceptingWhenNothingIsPending) {
    Column(kAmount)->SetButtonStyle(cbsDropDown);
    EditCell(kAmount);
    Press(VK_DOWN, true);
    ASSERT_TRUE(Editor()->ListVisible());
    TPopupCalculatorEh* calculator = Editor()->Calculator();
    Type("*4=");
    EXPECT_TRUE(Editor()->ListVisible());  // the first "=" completes the sum
    EXPECT_EQ(calculator->DisplayText(), "6");
    Type("=");
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->Text(), "6");
    Press(VK_DOWN);
    EXPECT_EQ(StoredText(1, "amount"), "6");
}

// The cell editor hands a drop-down editor the cell's value and the grid's look, and takes the
// value back from it: all through IDropDownEditorEh, whatever the drop-down's class.
TEST_F(GridEditorKeys, TheCellEditorWorksItsDropDownEditorThroughTheInterface) {
    Column(kAmount)->SetButtonStyle(cbsDropDown);
    EditCell(kAmount);
    Press(VK_DOWN, true);
    ASSERT_TRUE(Editor()->ListVisible());
    IDropDownEditorEh* dropDown = Editor()->DropDownEditor();
    ASSERT_NE(dropDown, nullptr);
    EXPECT_EQ(dynamic_cast<TWinControl*>(dropDown), Editor()->ActiveList());
    EXPECT_EQ(dropDown->GetValue().AsDouble(), 1.5);  // the cell's value, handed in
    EXPECT_EQ(dropDown->GetFlat(), grid->Flat());
    dropDown->SetFlat(!grid->Flat());
    EXPECT_EQ(dropDown->GetFlat(), !grid->Flat());
    for (TSpeedButton* key : Editor()->Calculator()->Buttons()) EXPECT_EQ(key->Flat(), !grid->Flat());
    dropDown->SetFlat(grid->Flat());

    EXPECT_TRUE(dropDown->ReadEnterCanClose());
    Type("+2");
    EXPECT_FALSE(dropDown->ReadEnterCanClose()) << "an addition is pending";
    Press(VK_RETURN);  // completes it, stays open
    EXPECT_TRUE(Editor()->ListVisible());
    EXPECT_EQ(dropDown->GetValue().AsDouble(), 3.5);
    EXPECT_TRUE(dropDown->ReadEnterCanClose());

    // A value set from outside is what Enter takes to the cell.
    dropDown->SetValue(Variant(42.25));
    Press(VK_RETURN);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->Text(), "42.25");
    Press(VK_DOWN);
    EXPECT_EQ(StoredText(1, "amount"), "42.25");

    // In the error state it holds no value: an accepting close leaves the cell as it was.
    grid->SetCol(kAmount);
    EditCell(kAmount);
    Press(VK_DOWN, true);
    ASSERT_TRUE(Editor()->ListVisible());
    const String before = Editor()->Text();
    Type("/0=");
    EXPECT_TRUE(VarIsNull(dropDown->GetValue()));
    Press(VK_DOWN, true);  // Alt+Down closes accepting
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->Text(), before);
    Press(VK_ESCAPE);

    // A pick list edits no value of its own.
    EditCell(kSize);
    Press(VK_DOWN, true);
    ASSERT_TRUE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->DropDownEditor(), nullptr);
    Press(VK_ESCAPE);
}

TEST_F(GridEditorKeys, CalculatorButtonsClickedWithTheMouseComputeTheValue) {
    Column(kAmount)->SetButtonStyle(cbsDropDown);
    EditCell(kAmount);
    Press(VK_DOWN, true);
    TPopupCalculatorEh* calculator = Editor()->Calculator();
    ASSERT_TRUE(Editor()->ListVisible());
    // A tool window with a two-pixel border of its own round all its keys (the form's 184 x 127,
    // scaled by the font's text height against the form's 13), whatever the cell's width; never
    // focused.
    HWND window = calculator->Handle();
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(GetWindowLongPtrW(window, GWL_STYLE) & WS_BORDER);
    RECT client{};
    GetClientRect(window, &client);
    const int textHeight = TTextMeasure(calculator->Font()).Extent("0").cy;
    EXPECT_EQ(client.right, MulDiv(184, textHeight, 13));
    EXPECT_EQ(client.bottom, MulDiv(127, textHeight, 13));
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, client.right + 4);
    EXPECT_GT(client.right, Editor()->Width());
    EXPECT_TRUE(SendMessageW(window, WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB);
    EXPECT_FALSE(calculator->CanFocus());
    EXPECT_NE(GetFocus(), window);
    auto button = [&](const char* caption) -> TSpeedButton* {
        for (TSpeedButton* b : calculator->Buttons())
            if (b->Text() == caption) return b;
        return nullptr;
    };
    for (const char* caption : {"C", "7", "*", "3"}) {
        SCOPED_TRACE(caption);
        ASSERT_NE(button(caption), nullptr);
        ClickControl(button(caption));
    }
    EXPECT_EQ(calculator->DisplayText(), "3");
    ClickControl(calculator->EqualButton());
    EXPECT_EQ(calculator->DisplayText(), "21");
    // In the error state Ctrl+C copies nothing: what the clipboard held stays.
    {
        for (const char32_t key : {U'/', U'0', U'='}) calculator->PressCalcKey(key);
        ASSERT_EQ(calculator->DisplayText(), "Error");
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
        calculator->PressCalcKey(3);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr) << "nothing copied";
        CloseClipboard();
        for (const char32_t key : {U'C', U'2', U'1'}) calculator->PressCalcKey(key);
        ASSERT_EQ(calculator->DisplayText(), "21");
    }
    // Its form: the display is the label on the white panel; the keys are glyph buttons drawn active.
    ASSERT_NE(calculator->TextBox(), nullptr);
    EXPECT_EQ(calculator->TextBox()->Caption(), "21");
    auto* panel = dynamic_cast<TPanel*>(calculator->FindComponent("Panel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Width(), MulDiv(171, textHeight, 13));
    EXPECT_EQ(panel->Top(), MulDiv(4, textHeight, 13));
    EXPECT_EQ(ColorToRGB(panel->Color()), ColorToRGB(clWindow));
    ASSERT_EQ(calculator->Buttons().size(), 23u);
    for (TSpeedButton* b : calculator->Buttons()) {
        auto* key = dynamic_cast<TSpeedButtonEh*>(b);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->Style(), ebsGlyphEh);
        EXPECT_TRUE(key->Active());
        EXPECT_EQ(key->Flat(), grid->Flat());  // the grid's flatness
    }
    EXPECT_EQ(calculator->EqualButton()->Name(), "spEqual");
    EXPECT_TRUE(Editor()->ListVisible());  // the button computes what was pending
    EXPECT_EQ(calculator->EqualButton()->Text(), "Ok");
    ClickControl(calculator->EqualButton());  // nothing pending: "Ok" closes and takes the value
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->Text(), "21");
}

TEST_F(GridEditorKeys, TheUpDownButtonStepsTheValueAndHandsTypedTextOverFirst) {
    TColumnEh* column = Column(kAmount);
    column->SetButtonStyle(cbsUpDown);
    EditCell(kAmount);
    TEditButtonControlEh* button = Editor()->DefaultButton();
    ClickControl(button, 2);  // the upper half
    EXPECT_EQ(items_->FieldByName("amount")->AsFloat(), 2.5);
    EXPECT_EQ(Editor()->Text(), FloatToStr(2.5));
    ClickControl(button, button->Height() - 2);  // the lower half
    EXPECT_EQ(items_->FieldByName("amount")->AsFloat(), 1.5);
    SelectAll();
    Type("10");
    ClickControl(button, 2);
    EXPECT_EQ(items_->FieldByName("amount")->AsFloat(), 11);
    Press(VK_DOWN);
    EXPECT_EQ(StoredText(1, "amount"), "11");
}

TEST_F(GridEditorKeys, TheEllipsisButtonAndCtrlEnterRunTheGridsEditButtonClick) {
    ClickCounter counter;
    grid->OnEditButtonClick = Event<&ClickCounter::Click>(&counter);
    Column(kName)->SetButtonStyle(cbsEllipsis);
    EditCell(kName);
    ClickControl(Editor()->DefaultButton());
    EXPECT_EQ(counter.clicks, 1);
    UserKey(VK_RETURN, true);
    EXPECT_EQ(counter.clicks, 2);
    EXPECT_EQ(Editor()->Text(), "one");  // its character typed nothing
    // So does Ctrl+Enter in a drop-down cell with no list; in a numeric one it opens the calculator.
    Column(kName)->SetButtonStyle(cbsDropDown);
    Column(kAmount)->SetButtonStyle(cbsDropDown);
    grid->SetCol(kAmount);
    EditCell(kName);
    UserKey(VK_RETURN, true);
    EXPECT_EQ(counter.clicks, 3);
    EditCell(kAmount);
    UserKey(VK_RETURN, true);
    EXPECT_EQ(counter.clicks, 3);
    EXPECT_TRUE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->ActiveList(), Editor()->Calculator());
    Press(VK_ESCAPE);
    // A plain cell has no button to click.
    Column(kName)->SetButtonStyle(cbsNone);
    EditCell(kName);
    UserKey(VK_RETURN, true);
    EXPECT_EQ(counter.clicks, 3);
    EXPECT_EQ(Editor()->Text(), "one");
    grid->OnEditButtonClick = nullptr;
}

}  // namespace
