// The grid's cell editor beyond plain text: typing that follows the column's edit mask, multi-line
// text in tall rows, the column's recently-used list while typing, the image beside the text and
// where the text goes (clear of borders, buttons and image).
#include "DBGridEhTestSupport.h"

#include "Forms.h"
#include "ImgList.h"

using namespace gridwin;

namespace {

// Grid columns (after the indicator): id, name, city, amount, note.
enum { kId = 1, kName = 2, kCity = 3, kAmount = 4 };

class GridEditorFeatures : public CellEditorTest {
protected:
    void SetUp() override {
        view.form->SetBounds(100, 100, 640, 360);  // on the screen, so that its pixels can be read
        view.Show();
        grid = view.grid;
        previousBox_ = SetMessageBoxFunction([this](HWND, const String& text, const String&, UINT) {
            messages.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override {
        SetMessageBoxFunction(previousBox_);
        SetModifiers(false, false);
    }

    void Press(WORD key) {
        SendMessageW(EditorWindow(), WM_KEYDOWN, key, 1);
        if (key == VK_RETURN) SendMessageW(EditorWindow(), WM_CHAR, L'\r', 1);
        if (key == VK_ESCAPE) SendMessageW(EditorWindow(), WM_CHAR, 27, 1);
        if (key == VK_BACK) SendMessageW(EditorWindow(), WM_CHAR, 8, 1);
    }
    void SelectAllText() { SendMessageW(EditorWindow(), EM_SETSEL, 0, -1); }
    // Rows fitted to two lines of text: wrapping columns edit multi-line text.
    void FitRowsToText(bool on) {
        TDBGridEhOptions options = grid->OptionsEh();
        if (on)
            options.Include(dghFitRowHeightToText);
        else
            options.Exclude(dghFitRowHeightToText);
        grid->SetOptionsEh(options);
        grid->SetRowLines(on ? 3 : 0);
        grid->SetRowHeight(0);
    }
    // The editor on `gridCol`, its contents chosen afresh.
    void ReopenCell(int gridCol) {
        grid->SetEditorMode(false);
        EditCell(gridCol);
    }
    LONG_PTR EditorStyle() { return GetWindowLongPtrW(EditorWindow(), GWL_STYLE); }
    String StoredName(int id) {
        TADOQuery* check = view.session->NewQuery();
        OpenQuery(check, "select name from people where id = " + std::to_string(id));
        return check->FieldByName("name")->AsString();
    }
    // The editor as the screen shows it after a repaint: the pixel at (x, y).
    COLORREF EditorPixel(int x, int y) {
        RedrawWindow(EditorWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        HDC dc = GetDC(EditorWindow());
        const COLORREF pixel = GetPixel(dc, x, y);
        ReleaseDC(EditorWindow(), dc);
        return pixel;
    }

    GridOnForm view{20};
    std::vector<String> messages;

private:
    TMessageBoxFunction previousBox_;
};

// ---- Edit masks ----

TEST_F(GridEditorFeatures, TypingIntoAMaskedCellFollowsTheMaskAndARefusedTextIsKept) {
    Column(kName)->SetEditMask(">LL-000;1;_");
    EditCell(kName);
    EXPECT_EQ(Editor()->EditMask(), ">LL-000;1;_");
    SelectAllText();
    Type("ab1");
    // Letters upper-cased, the literal stepped over; a letter in a digit place is refused.
    EXPECT_EQ(Editor()->Text(), "AB-1__");
    Type("x");
    EXPECT_EQ(Editor()->Text(), "AB-1__");
    Type("23");
    EXPECT_EQ(Editor()->Text(), "AB-123");
    Press(VK_DOWN);  // posts the row
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(StoredName(1), "AB-123");
    EXPECT_EQ(view.CurrentId(), 2);

    // An unfilled required place: reported, the text stays in the editor, nothing is posted.
    EditCell(kName);
    SelectAllText();
    Type("C");
    ASSERT_EQ(Editor()->Text(), "C_-___");
    Press(VK_DOWN);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(kMaskValidationErrorText), String::npos) << messages[0];
    EXPECT_EQ(view.CurrentId(), 2);
    ASSERT_TRUE(grid->EditorShown());
    EXPECT_EQ(Editor()->Text(), "C_-___");
    EXPECT_EQ(StoredName(2), "P2");
    // Leaving the cell for another column is refused the same way.
    SendMessageW(EditorWindow(), WM_KEYDOWN, VK_TAB, 1);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(grid->Col(), kName);
    EXPECT_EQ(Editor()->Text(), "C_-___");
    // Esc gives the cell's text back; then the row can be left.
    Press(VK_ESCAPE);
    if (view.query->State() != dsBrowse) SendMessageW(grid->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(view.query->State(), dsBrowse);
    EXPECT_EQ(StoredName(2), "P2");
}

TEST_F(GridEditorFeatures, TheFieldsEditMaskAppliesWhenTheColumnHasNone) {
    view.query->FieldByName("city")->SetEditMask("LLL;1;_");
    EditCell(kCity);
    EXPECT_EQ(Editor()->EditMask(), "LLL;1;_");
    EditCell(kName);
    EXPECT_EQ(Editor()->EditMask(), "");  // the next cell's own (none) replaces it
    SelectAllText();
    Type("a1-");
    EXPECT_EQ(Editor()->Text(), "a1-");
}

// ---- Word wrap ----

TEST_F(GridEditorFeatures, RowsFittedToTextMakeAWrappingColumnsEditorMultiLine) {
    grid->SetOptions(grid->Options() + TDBGridOptions{dgAlwaysShowEditor});
    EditCell(kName);
    EXPECT_TRUE(EditorStyle() & ES_AUTOHSCROLL);
    EXPECT_FALSE(EditorStyle() & ES_MULTILINE);
    EXPECT_FALSE(Editor()->WordWrap());

    FitRowsToText(true);
    ReopenCell(kName);
    EXPECT_TRUE(Editor()->WordWrap());
    EXPECT_TRUE(EditorStyle() & ES_MULTILINE);
    EXPECT_FALSE(EditorStyle() & ES_AUTOHSCROLL);
    EXPECT_EQ(Editor()->Text(), "P1");
    EXPECT_EQ(GetFocus(), EditorWindow());

    // A column that does not wrap (a number) gets a single-line window again, with its text.
    const HWND before = EditorWindow();
    SendMessageW(EditorWindow(), WM_KEYDOWN, VK_TAB, 1);
    SendMessageW(EditorWindow(), WM_KEYDOWN, VK_TAB, 1);
    ASSERT_EQ(grid->Col(), kAmount);
    ASSERT_TRUE(grid->EditorShown());
    EXPECT_FALSE(Editor()->WordWrap());
    EXPECT_NE(EditorWindow(), before);
    EXPECT_TRUE(EditorStyle() & ES_AUTOHSCROLL);
    EXPECT_EQ(Editor()->Text(), "1.5");
    EXPECT_EQ(GetFocus(), EditorWindow());
}

TEST_F(GridEditorFeatures, UpAndDownMoveInsideWrappedTextAndLeaveItFromTheEdgeLines) {
    grid->SetOptions(grid->Options() + TDBGridOptions{dgAlwaysShowEditor});
    FitRowsToText(true);
    Column(kName)->SetWidth(60);
    view.query->Next();  // row 2 holds a text of several lines
    view.query->Edit();
    view.query->FieldByName("name")->SetAsString("aaa bbb ccc ddd eee fff ggg");
    view.query->Post();
    EditCell(kName);
    ASSERT_TRUE(Editor()->WordWrap());
    ASSERT_EQ(Editor()->Text(), "aaa bbb ccc ddd eee fff ggg");
    const int lines = static_cast<int>(SendMessageW(EditorWindow(), EM_GETLINECOUNT, 0, 0));
    ASSERT_GE(lines, 3);
    struct Case {
        const char* name;
        WORD key;
        int line;  // -1: the whole text selected
        bool leaves;
    } cases[] = {
        {"Up inside", VK_UP, 1, false},
        {"Down inside", VK_DOWN, 1, false},
        {"Down on the first line", VK_DOWN, 0, false},
        {"Up on the last line", VK_UP, lines - 1, false},
        {"Up on the first line", VK_UP, 0, true},
        {"Down on the last line", VK_DOWN, lines - 1, true},
        {"Up with all selected", VK_UP, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.query->SetRecNo(2);
        ASSERT_EQ(view.CurrentId(), 2);
        ASSERT_TRUE(grid->EditorShown());
        if (c.line < 0) {
            SelectAllText();
        } else {
            const auto at = SendMessageW(EditorWindow(), EM_LINEINDEX, static_cast<WPARAM>(c.line), 0);
            SendMessageW(EditorWindow(), EM_SETSEL, static_cast<WPARAM>(at), at);
        }
        SendMessageW(EditorWindow(), WM_KEYDOWN, c.key, 1);
        EXPECT_EQ(view.CurrentId() != 2, c.leaves);
    }
}

TEST_F(GridEditorFeatures, CtrlEntersLineFeedIsDroppedFromSingleLineText) {
    EditCell(kName);
    SelectAllText();
    Type("ab");
    SendMessageW(EditorWindow(), WM_CHAR, L'\n', 1);
    Type("c");
    EXPECT_EQ(Editor()->Text(), "abc");
}

// ---- Recently-used list ----

class GridEditorMRU : public GridEditorFeatures {
protected:
    void SetUp() override {
        GridEditorFeatures::SetUp();
        mru = Column(kName)->MRUList();
        for (const char* item : {"alpine", "beta", "alpha", "Alps"}) mru->Items()->Add(item);
        mru->SetActive(true);
        EditCell(kName);
        SelectAllText();
    }
    TMRUListboxEh* Box() { return Editor()->MRUListBox(); }
    std::vector<String> Shown() {
        std::vector<String> items;
        for (int i = 0; i < Box()->Count(); ++i) items.push_back(Box()->ItemText(i));
        return items;
    }
    void ClickBoxRow(int index) {
        RECT r{};
        SendMessageW(Box()->Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageW(Box()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(Box()->Handle(), WM_LBUTTONUP, 0, at);
    }

    TMRUListEh* mru = nullptr;
};

TEST_F(GridEditorMRU, TypingOffersTheMatchingEntriesAndTheKeyboardChoosesOne) {
    EXPECT_FALSE(Editor()->MRUListVisible());
    Type("al");
    ASSERT_TRUE(Editor()->MRUListVisible());
    EXPECT_TRUE(IsWindowVisible(Box()->Handle()));
    EXPECT_EQ(Shown(), (std::vector<String>{"alpha", "alpine", "Alps"}));  // case ignored, sorted
    EXPECT_EQ(Box()->ItemIndex(), -1);
    Type("pi");
    EXPECT_EQ(Shown(), (std::vector<String>{"alpine"}));
    Press(VK_BACK);
    Press(VK_BACK);
    EXPECT_EQ(Shown().size(), 3u);
    // The list takes Down and Up; the grid's row stays.
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_UP);
    Press(VK_DOWN);
    EXPECT_EQ(Box()->ItemIndex(), 1);
    EXPECT_EQ(view.CurrentId(), 1);
    SendMessageW(EditorWindow(), WM_KEYDOWN, VK_END, 1);
    SetModifiers(false, true);
    SendMessageW(EditorWindow(), WM_KEYDOWN, VK_HOME, 1);
    SetModifiers(false, false);
    EXPECT_EQ(Box()->ItemIndex(), 0);
    Press(VK_DOWN);
    Press(VK_RETURN);  // takes the entry; the Enter goes no further
    EXPECT_FALSE(Editor()->MRUListVisible());
    EXPECT_FALSE(IsWindowVisible(Box()->Handle()));
    EXPECT_EQ(Editor()->Text(), "alpine");
    EXPECT_EQ(view.CurrentId(), 1);
    ASSERT_TRUE(grid->EditorShown());
    Press(VK_DOWN);
    EXPECT_EQ(StoredName(1), "alpine");
}

TEST_F(GridEditorMRU, TheMouseChoosesAnEntryAndEscClosesTheListKeepingTheText) {
    Type("b");
    ASSERT_EQ(Shown(), (std::vector<String>{"beta"}));
    ClickBoxRow(0);
    EXPECT_FALSE(Editor()->MRUListVisible());
    EXPECT_EQ(Editor()->Text(), "beta");
    // Esc closes an open list only: the text and the editor stay.
    SelectAllText();
    Type("a");
    ASSERT_TRUE(Editor()->MRUListVisible());
    Press(VK_DOWN);
    Press(VK_ESCAPE);
    EXPECT_FALSE(Editor()->MRUListVisible());
    EXPECT_EQ(Editor()->Text(), "a");
    EXPECT_TRUE(grid->EditorShown());
    EXPECT_EQ(view.query->State(), dsEdit);
    // A text nothing starts with shows no list.
    Type("x");
    EXPECT_FALSE(Editor()->MRUListVisible());
}

TEST_F(GridEditorMRU, BackspaceToAnEmptyTextOffersEverythingAndLosingTheFocusCloses) {
    Type("z");
    EXPECT_FALSE(Editor()->MRUListVisible());
    Press(VK_BACK);
    ASSERT_TRUE(Editor()->MRUListVisible());
    EXPECT_EQ(Shown().size(), 4u);
    ::SetFocus(grid->Handle());
    EXPECT_FALSE(Editor()->MRUListVisible());
    EXPECT_FALSE(IsWindowVisible(Box()->Handle()));
}

TEST_F(GridEditorMRU, AnInactiveListOrAReadOnlyEditorOffersOrTakesNothing) {
    mru->SetActive(false);
    Type("al");
    EXPECT_FALSE(Editor()->MRUListVisible());
    mru->SetActive(true);
    SelectAllText();
    Type("b");
    ASSERT_TRUE(Editor()->MRUListVisible());
    Editor()->SetReadOnly(true);
    ClickBoxRow(0);
    EXPECT_FALSE(Editor()->MRUListVisible());
    EXPECT_EQ(Editor()->Text(), "b");
}

TEST_F(GridEditorMRU, TheColumnsOwnDropDownReplacesTheRecentlyUsedList) {
    TColumnEh* city = Column(kCity);
    for (const char* item : {"Athens", "Berlin"}) city->PickList()->Add(item);
    city->MRUList()->Items()->Add("Zagreb");
    city->MRUList()->SetActive(true);
    EditCell(kCity);
    ASSERT_EQ(Editor()->EditStyle(), esPickListEh);
    SelectAllText();
    Type("z");  // no pick-list entry: typed as usual, and the recently-used list offers its own
    ASSERT_TRUE(Editor()->MRUListVisible());
    EXPECT_EQ(Shown(), (std::vector<String>{"Zagreb"}));
    SendMessageW(EditorWindow(), WM_SYSKEYDOWN, VK_DOWN, 0x20000001);  // Alt+Down
    EXPECT_TRUE(Editor()->ListVisible());
    EXPECT_FALSE(Editor()->MRUListVisible());
    // While the pick list is open, typing offers no recently-used list.
    Type("a");
    EXPECT_FALSE(Editor()->MRUListVisible());
}

TEST_F(GridEditorMRU, AListTheUserResizesKeepsItsRowsForTheColumn) {
    Type("a");
    ASSERT_TRUE(Editor()->MRUListVisible());
    const int rowsBefore = mru->Rows();
    ASSERT_EQ(rowsBefore, 7);  // the open list is only as high as its three entries
    EXPECT_EQ(Box()->Width(), Editor()->Width());
    const int itemHeight = Box()->ItemHeight();
    const int wider = Editor()->Width() + 40;
    Box()->SetBounds(Box()->Left(), Box()->Top(), wider, itemHeight * 2 + Box()->BorderHeight());
    EXPECT_EQ(mru->Rows(), 2);
    EXPECT_EQ(mru->Width(), wider);
    // Opened again, it is that wide and at most that many rows high.
    Press(VK_ESCAPE);
    SelectAllText();
    Type("a");
    ASSERT_TRUE(Editor()->MRUListVisible());
    EXPECT_EQ(Box()->Width(), wider);
    EXPECT_EQ(Box()->Height(), itemHeight * 2 + Box()->BorderHeight());
}

// ---- Image and edit rectangle ----

TEST_F(GridEditorFeatures, TheValuesImageIsDrawnLeftOfTheTextWhichStartsAfterIt) {
    // Three 10 x 10 pictures: red, blue, lime; the city column's pick list gives the index.
    TImageList* images = New<TImageList>(view.form.get());
    images->SetWidth(10);
    images->SetHeight(10);
    for (TColor color : {clRed, clBlue, clLime}) {
        TBitmap picture;
        picture.SetSize(10, 10);
        picture.Canvas()->Brush()->SetColor(color);
        picture.Canvas()->FillRect(Bounds(0, 0, 10, 10));
        images->Add(&picture, nullptr);
    }
    TColumnEh* city = Column(kCity);
    for (const char* item : {"Athens", "Berlin", "Cairo", "Delhi"}) city->PickList()->Add(item);
    city->SetImageList(images);
    city->SetShowImageAndText(true);
    city->SetNotInKeyListIndex(1);
    EditCell(kCity);
    ASSERT_EQ(Editor()->Text(), "Cairo");
    EXPECT_EQ(Editor()->ImageIndex(), 2);
    const int middle = Editor()->ClientHeight() / 2;
    EXPECT_EQ(EditorPixel(7, middle), RGB(0, 255, 0));
    // The text begins after the image and its gap.
    const LRESULT margins = SendMessageW(EditorWindow(), EM_GETMARGINS, 0, 0);
    EXPECT_EQ(LOWORD(margins), 2 + 10 + 5);
    const LRESULT first = SendMessageW(EditorWindow(), EM_POSFROMCHAR, 0, 0);
    EXPECT_GE(static_cast<short>(LOWORD(first)), 2 + 10 + 5);
    // A click on the image leaves the caret where it is.
    SendMessageW(EditorWindow(), EM_SETSEL, 3, 3);
    SendMessageW(EditorWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, middle));
    SendMessageW(EditorWindow(), WM_LBUTTONUP, 0, MAKELPARAM(5, middle));
    EXPECT_EQ(Editor()->SelStart(), 3);

    struct Case {
        const char* typed;
        int notInList;
        int index;
        COLORREF pixel;
    } cases[] = {
        {"a", 1, 0, RGB(255, 0, 0)},   // completed to Athens
        {"b", 1, 1, RGB(0, 0, 255)},   // Berlin
        {"zz", 1, 1, RGB(0, 0, 255)},  // no entry: NotInKeyListIndex
        {"zz", -1, -1, static_cast<COLORREF>(ColorToRGB(clWindow))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        city->SetNotInKeyListIndex(c.notInList);
        SelectAllText();
        Type(c.typed);
        EXPECT_EQ(Editor()->ImageIndex(), c.index);
        EXPECT_EQ(EditorPixel(7, middle), c.pixel);
    }

    // Without ShowImageAndText there is no image and the text starts at the border.
    city->SetShowImageAndText(false);
    ReopenCell(kCity);
    EXPECT_EQ(LOWORD(SendMessageW(EditorWindow(), EM_GETMARGINS, 0, 0)), 2);
}

TEST_F(GridEditorFeatures, TheTextKeepsClearOfTheBordersAndTheButtons) {
    Column(kName)->SetButtonStyle(cbsEllipsis);
    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat" : "3D");
        grid->SetFlat(flat);
        EditCell(kName);
        const int buttons = Editor()->ButtonWidth();
        ASSERT_GT(buttons, 0);
        const LRESULT margins = SendMessageW(EditorWindow(), EM_GETMARGINS, 0, 0);
        EXPECT_EQ(LOWORD(margins), 2);
        EXPECT_EQ(HIWORD(margins), buttons + 2);
        // Multi-line text takes the whole rectangle: top 1 in a flat grid, else 2.
        FitRowsToText(true);
        ReopenCell(kName);
        ASSERT_TRUE(Editor()->WordWrap());
        RECT r{};
        SendMessageW(EditorWindow(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
        EXPECT_EQ(r.left, 2);
        EXPECT_EQ(r.top, flat ? 1 : 2);
        EXPECT_EQ(r.right, Editor()->ClientWidth() - 2 - Editor()->ButtonWidth());
        FitRowsToText(false);
        grid->SetEditorMode(false);
    }
}

}  // namespace
