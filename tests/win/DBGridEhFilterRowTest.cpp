// The grid's filter row: typed expressions filter the rows through the column filters and the
// footer sums follow, a bad expression shows its message and keeps the previous filter, the
// editor's keys move between filter cells (skipping columns whose filter is hidden) and back to
// the data, and the drop-down's fixed items (empty, all, clear every filter, order) do their work.
#include "DBGridEhSelection.h"
#include "DBGridEhTestSupport.h"

using namespace gridwin;

namespace {

class DBGridEhFilterRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousBox_ = SetMessageBoxFunction([this](HWND, const String& text, const String&, UINT) {
            messages.push_back(text);
            return IDOK;
        });
        g.grid->SetFooterRowCount(1);
        amount()->Footer()->SetValueType(fvtSum);
        g.grid->SumList()->SetActive(true);
        // The filters reach the data set through the features a program registers for it.
        RegisterDataSetFeaturesEh(std::make_unique<TClientDataSetFeaturesEh>());
        g.grid->STFilter()->SetVisible(true);
        // The city and amount filters list the values the grid's records hold.
        column(2)->STFilter()->SetListSource(g.source);
        amount()->STFilter()->SetListSource(g.source);
        g.Show();
    }
    void TearDown() override {
        SetModifiers(false, false);
        SetMessageBoxFunction(previousBox_);
        UnregisterDataSetFeaturesEh("TDataSet");
    }

    TColumnEh* column(int i) { return g.grid->Columns()->ColumnAt(i); }
    TColumnEh* amount() { return column(3); }
    TInplaceFilterEditEh* editor() { return g.grid->FilterEditor(); }
    // The window that has the keyboard in the editor.
    HWND editWindow() { return editor()->Handle(); }
    // Runs the queued messages through the application's key handling.
    void Pump() {
        for (int i = 0; i < 20; ++i) Application->ProcessMessages();
    }
    // Types `text` into the editor as key presses, replacing what it holds.
    void Type(const String& text) {
        SendMessageW(editWindow(), EM_SETSEL, 0, -1);
        PostMessageW(editWindow(), WM_CHAR, L'\b', 1);
        for (wchar_t ch : ToWide(text)) PostMessageW(editWindow(), WM_CHAR, ch, 1);
        Pump();
    }
    void Press(WORD key, bool shift = false, bool ctrl = false) {
        SetModifiers(shift, ctrl);
        PostMessageW(editWindow(), WM_KEYDOWN, key, 1);
        Pump();
        SetModifiers(false, false);
    }
    void GridKey(WORD key, bool ctrl = false) {
        SetModifiers(false, ctrl);
        g.grid->Perform(WM_KEYDOWN, key, 1);
        SetModifiers(false, false);
    }
    // The list opens (filled when empty) and entry `text` is highlighted.
    void Highlight(const String& text) {
        if (!editor()->ListVisible()) editor()->DropDown();
        ASSERT_TRUE(editor()->ListVisible());
        editor()->PopupList()->SetItemIndex(editor()->Items()->IndexOf(text));
    }
    // A person picks entry `text` of the list: the list closes with it accepted.
    void Choose(const String& text) {
        Highlight(text);
        editor()->CloseUp(true);
    }
    int DroppedWidth() { return editor()->DropDownBox()->Width(); }
    int DropDownRows() { return editor()->DropDownBox()->Rows(); }
    int Rows() { return g.query->RecordCount(); }
    String Sum() { return g.grid->GetFooterValueText(0, amount()); }

    GridOnForm g{12};
    std::vector<String> messages;

private:
    TMessageBoxFunction previousBox_;
};

TEST_F(DBGridEhFilterRowTest, TypedExpressionsFilterTheRowsAndTheFooterFollows) {
    ASSERT_EQ(g.grid->TitleOffset(), 2);  // the title row, then the filter row
    EXPECT_EQ(Sum(), "117");              // 1.5 * (1 + ... + 12)
    // Up on the first record (at the beginning) enters the current column's filter cell.
    g.grid->SetSelectedIndex(2);
    GridKey(VK_UP, /*ctrl=*/true);
    ASSERT_TRUE(g.grid->FilterEditing());
    ASSERT_NE(editor(), nullptr);
    EXPECT_TRUE(editor()->Visible());
    EXPECT_EQ(g.grid->FilterCol(), 2);
    EXPECT_FALSE(g.grid->EditorShown());

    struct Case {
        int col;
        const char* text;
        int rows;
        const char* sum;
    } cases[] = {
        {2, "Delhi", 3, "27"},             // ids 2, 6, 10
        {2, "", 12, "117"},                // an empty text: no filter
        {3, ">= 9 and < 15", 4, "45"},     // amounts 9, 10.5, 12, 13.5
        {3, "", 12, "117"},
        {1, "P1*", 4, "51"},               // P1, P10, P11, P12
        {2, "In ('Cairo', 'Athens')", 2, "18"},  // with P1*: P1 (Cairo), P11 (Athens)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g.grid->StartFilterEditing(c.col);
        Type(c.text);
        Press(VK_RETURN);
        EXPECT_EQ(column(c.col)->STFilter()->ExpressionText(), c.text);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(Sum(), c.sum);
        EXPECT_TRUE(g.grid->FilterEditing());  // the editor stays for the next change
    }
    EXPECT_TRUE(messages.empty());
    // The filter cells show their expressions.
    EXPECT_NE(FindText(RecordText(g.grid), "P1*"), nullptr);
}

// The grid's start-up registers no features of its own: without them (and without an OnApplyFilter
// handler) a typed filter changes only the filter row, never the records.
TEST_F(DBGridEhFilterRowTest, WithoutRegisteredFeaturesAFilterChangesOnlyItsRow) {
    UnregisterDataSetFeaturesEh("TDataSet");
    EXPECT_EQ(FeaturesForDataSetClass(TDataSet::StaticClass()), nullptr);
    g.grid->StartFilterEditing(2);
    Type("Delhi");
    Press(VK_RETURN);
    EXPECT_EQ(column(2)->STFilter()->ExpressionText(), "Delhi");
    EXPECT_EQ(Rows(), 12);
    EXPECT_EQ(Sum(), "117");
    EXPECT_TRUE(messages.empty());
}

TEST_F(DBGridEhFilterRowTest, BadExpressionShowsItsMessageAndKeepsThePreviousFilter) {
    g.grid->StartFilterEditing(3);
    Type("> 5");
    Press(VK_RETURN);
    ASSERT_EQ(Rows(), 9);  // 6 .. 18
    const String sum = Sum();

    struct Case {
        const char* text;
        const char* message;  // empty: any conversion message
    } cases[] = {
        {"In (1, 2", "')' expected: In (1, 2."},  // the application adds the full stop
        {"> 1 > 2", "Unexpected AND or OR: > 1 > 2."},
        {"> abc", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        messages.clear();
        Type(c.text);
        Press(VK_RETURN);
        ASSERT_EQ(messages.size(), 1u);
        if (*c.message) {
            EXPECT_EQ(messages[0], c.message);
        }
        // The unreadable text never becomes the column's expression (what was readable while it
        // was typed may); the records stay filtered as before.
        EXPECT_NE(amount()->STFilter()->ExpressionText(), c.text);
        EXPECT_EQ(Rows(), 9);
        EXPECT_EQ(Sum(), sum);
    }
}

TEST_F(DBGridEhFilterRowTest, KeysMoveBetweenFilterCellsAndBackToTheData) {
    column(1)->STFilter()->SetVisible(false);  // "name" has no filter cell
    g.grid->StartFilterEditing(0);
    ASSERT_EQ(g.grid->FilterCol(), 0);
    struct Step {
        const char* name;
        WORD key;
        bool shift;
        bool ctrl;
        int col;
    } steps[] = {
        {"Right at the end goes on, skipping the hidden filter", VK_RIGHT, false, false, 2},
        {"Left at the start goes back", VK_LEFT, false, false, 0},
        {"Left before the first wraps to the last", VK_LEFT, false, false, 4},
        {"Ctrl+Left: the first", VK_LEFT, false, true, 0},
        {"Ctrl+End: the last", VK_END, false, true, 4},
        {"Ctrl+Home: the first", VK_HOME, false, true, 0},
        {"Up stays", VK_UP, false, false, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Press(s.key, s.shift, s.ctrl);
        EXPECT_EQ(g.grid->FilterCol(), s.col);
        EXPECT_TRUE(g.grid->FilterEditing());
    }
    // Text in the way: Right moves the caret, not the cell.
    g.grid->StartFilterEditing(2);
    Type("ab");
    SendMessageW(editWindow(), EM_SETSEL, 0, 0);
    Press(VK_RIGHT);
    EXPECT_EQ(g.grid->FilterCol(), 2);

    // Down leaves the filter row for the first record shown, in the filter's column.
    g.query->MoveBy(3);
    Type("");
    Press(VK_DOWN);
    EXPECT_FALSE(g.grid->FilterEditing());
    EXPECT_FALSE(editor()->Visible());
    EXPECT_EQ(g.CurrentId(), 1);
    EXPECT_EQ(g.grid->SelectedIndex(), 2);
}

TEST_F(DBGridEhFilterRowTest, FixedItemsOfTheDropDown) {
    TDBGridEhOptions options = g.grid->OptionsEh();
    options.Include(dghAutoSortMarking);
    g.grid->SetOptionsEh(options);
    column(2)->Title()->SetTitleButton(true);
    g.grid->StartFilterEditing(2);
    g.grid->FilterEditDropDown(editor());
    TStrings* items = editor()->Items();
    // The column's distinct values, then the fixed items.
    const std::vector<String> expected = {"Athens", "Berlin", "Cairo", "Delhi", "(Empty)", "(Not empty)", "(All)",
                                          "(Clear filter)", "-", "(Order by ascending)", "(Order by descending)"};
    ASSERT_EQ(items->Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < items->Count(); ++i) EXPECT_EQ(items->Strings(i), expected[static_cast<std::size_t>(i)]);

    auto choose = [&](const String& text) { Choose(text); };
    choose("(Not empty)");
    EXPECT_EQ(editor()->Text(), "<>Null");
    choose("(Empty)");
    EXPECT_EQ(editor()->Text(), "=Null");
    // A list closed without a choice changes nothing.
    Highlight("(Clear filter)");
    editor()->CloseUp(false);
    EXPECT_TRUE(g.grid->FilterEditing());
    EXPECT_EQ(editor()->Text(), "=Null");
    choose("Cairo");
    EXPECT_EQ(editor()->Text(), "Cairo");
    Press(VK_RETURN);
    EXPECT_EQ(Rows(), 3);

    // Ordering: every other marker goes, this column sorts descending, one notice.
    int notices = 0;
    struct Counter {
        int* n;
        void Notice(TObject*) { ++*n; }
    } counter{&notices};
    g.grid->OnSortMarkingChanged = Event<&Counter::Notice>(&counter);
    column(1)->Title()->SetSortMarker(smDownEh);
    g.grid->FilterEditDropDown(editor());
    choose("(Order by descending)");
    EXPECT_EQ(column(2)->Title()->SortMarker(), smUpEh);
    EXPECT_EQ(column(1)->Title()->SortMarker(), smNoneEh);
    ASSERT_EQ(g.grid->SortMarkedColumnList()->Count(), 1);
    EXPECT_EQ(g.grid->SortMarkedColumnList()->ColumnAt(0), column(2));
    EXPECT_EQ(notices, 1);

    // "(Clear filter)" clears every column's expression and applies at once.
    g.grid->StartFilterEditing(3);
    Type("> 3");
    Press(VK_RETURN);
    EXPECT_EQ(Rows(), 2);  // Cairo rows 5 and 9
    g.grid->FilterEditDropDown(editor());
    choose("(Clear filter)");
    EXPECT_EQ(column(2)->STFilter()->ExpressionText(), "");
    EXPECT_EQ(amount()->STFilter()->ExpressionText(), "");
    EXPECT_FALSE(g.grid->FilterEditing());
    EXPECT_EQ(Rows(), 12);
    EXPECT_EQ(Sum(), "117");
}

TEST_F(DBGridEhFilterRowTest, ClickOnAFilterCellStartsEditingAndElsewhereEnds) {
    auto click = [&](int col, int row) {
        const TRect r = g.grid->CellRect(col, row);
        const LPARAM at = PointToLParam((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        g.grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
        g.grid->Perform(WM_LBUTTONUP, 0, at);
    };
    click(g.grid->DataColToGridCol(3), 1);
    EXPECT_TRUE(g.grid->FilterEditing());
    EXPECT_EQ(g.grid->FilterCol(), 3);
    const TRect cell = g.grid->CellRect(g.grid->DataColToGridCol(3), 1);
    EXPECT_EQ(editor()->Left(), cell.Left + 1);
    EXPECT_EQ(editor()->Top(), cell.Top);
    Type("< 3");
    click(g.grid->DataColToGridCol(1), 3);  // a data cell: the typed text is stored
    EXPECT_FALSE(g.grid->FilterEditing());
    EXPECT_FALSE(editor()->Visible());
    EXPECT_EQ(amount()->STFilter()->ExpressionText(), "< 3");
    // The row switched off ends filter editing too.
    click(g.grid->DataColToGridCol(2), 1);
    ASSERT_TRUE(g.grid->FilterEditing());
    g.grid->STFilter()->SetVisible(false);
    EXPECT_FALSE(g.grid->FilterEditing());
}

TEST_F(DBGridEhFilterRowTest, ListBasedFilterOffersItsListAndKeepsTheRecordsOfTheKeyChosen) {
    // The id column filters through a list of labels keyed by id.
    TADOQuery* list = g.session->NewQuery();
    OpenQuery(list, "select id as k, name as label from people where id % 3 = 0");
    TDataSource* listSource = New<TDataSource>(g.form.get());
    listSource->SetDataSet(list);
    TSTColumnFilterEh* filter = column(0)->STFilter();
    filter->KeyField = "k";
    filter->ListField = "label";

    // The cell paints its list's button at the right once the filter has a list.
    const int gridCol = g.grid->DataColToGridCol(0);
    const TRect cell = g.grid->CellRect(gridCol, 1);
    const int bx = cell.Right - 5, by = cell.Top + (cell.Bottom - cell.Top) / 2;
    const TColor plain = g.Paint()->Canvas()->Pixels[bx][by];
    filter->SetListSource(listSource);
    const TColor withButton = g.Paint()->Canvas()->Pixels[bx][by];
    EXPECT_NE(ColorToRGB(withButton), ColorToRGB(plain));

    // A press on the button starts filter editing and opens the list of labels.
    g.grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(bx, by));
    ASSERT_TRUE(g.grid->FilterEditing());
    EXPECT_EQ(g.grid->FilterCol(), 0);
    EXPECT_TRUE(editor()->DroppedDown());
    const std::vector<String> expected = {"P12", "P3", "P6", "P9", "(Empty)", "(Not empty)", "(All)", "(Clear filter)"};
    ASSERT_EQ(editor()->Items()->Count(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(editor()->Items()->Strings(static_cast<int>(i)), expected[i]);
    editor()->CloseUp(false);
    ReleaseCapture();
    Pump();

    Choose("P6");
    EXPECT_EQ(editor()->Text(), "P6");
    Press(VK_RETURN);
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(g.CurrentId(), 6);
    EXPECT_EQ(filter->KeyValues().AsInteger(), 6);
    EXPECT_EQ(Sum(), "9");
    // A label the list does not hold: no key, no records.
    Type("P7");
    Press(VK_RETURN);
    EXPECT_EQ(Rows(), 0);
    Type("");
    Press(VK_RETURN);
    EXPECT_EQ(Rows(), 12);
    EXPECT_TRUE(messages.empty());
}

TEST_F(DBGridEhFilterRowTest, TheListOpensAtItsRememberedSize) {
    TSTColumnFilterEh* city = column(2)->STFilter();
    g.grid->StartFilterEditing(2);
    EXPECT_EQ(DropDownRows(), 17);  // nothing remembered yet: 17 rows, 100 pixels
    EXPECT_EQ(DroppedWidth(), 100);

    city->DropDownListWidth = 160;
    city->DropDownListRows = 5;
    g.grid->StartFilterEditing(3);
    EXPECT_EQ(DroppedWidth(), 100);
    g.grid->StartFilterEditing(2);
    EXPECT_EQ(DropDownRows(), 5);
    EXPECT_EQ(DroppedWidth(), 160);
    // The open list has that width (at least the cell's) and those rows.
    editor()->DropDown();
    ASSERT_TRUE(editor()->ListVisible());
    RECT listRect{};
    GetWindowRect(editor()->PopupList()->Handle(), &listRect);
    EXPECT_GE(listRect.right - listRect.left, 160);
    EXPECT_LE(listRect.right - listRect.left, std::max(160, editor()->Width()));
    EXPECT_EQ(editor()->PopupList()->Rows(), 5);
    editor()->CloseUp(false);
    Pump();

    // The size the list had when an entry was chosen is kept for its next opening.
    Highlight("Cairo");
    TPopupListboxEh* list = editor()->PopupList();
    list->SetBounds(list->Left(), list->Top(), 220, list->Height());  // as its size grip does
    editor()->CloseUp(true);
    EXPECT_EQ(editor()->Text(), "Cairo");
    EXPECT_EQ(city->DropDownListWidth, 220);
    EXPECT_EQ(city->DropDownListRows, 5);
    g.grid->StartFilterEditing(3);
    g.grid->StartFilterEditing(2);
    EXPECT_EQ(DroppedWidth(), 220);
}

TEST_F(DBGridEhFilterRowTest, CharactersTypedOnTheGridGoToTheFilterEditor) {
    g.grid->StartFilterEditing(2);
    Type("");
    for (wchar_t ch : std::wstring(L"Cai")) PostMessageW(g.grid->Handle(), WM_CHAR, ch, 1);
    Pump();
    EXPECT_EQ(editor()->Text(), "Cai");
    PostMessageW(g.grid->Handle(), WM_CHAR, VK_BACK, 1);
    Pump();
    EXPECT_EQ(editor()->Text(), "Ca");
    // The grid's focus goes on to the editor while filter editing, and stays after it.
    g.grid->SetFocus();
    Pump();
    EXPECT_TRUE(editor()->HasFocus());
    Press(VK_DOWN);
    EXPECT_FALSE(g.grid->FilterEditing());
    EXPECT_TRUE(g.grid->Focused());
    g.grid->SetFocus();
    EXPECT_TRUE(g.grid->Focused());
    // Leaving stores the typed text without applying it.
    EXPECT_EQ(column(2)->STFilter()->ExpressionText(), "Ca");
    EXPECT_EQ(Rows(), 12);
}

TEST_F(DBGridEhFilterRowTest, TheListIsChosenByKeyboardAndMouse) {
    g.grid->StartFilterEditing(2);
    EXPECT_EQ(editor()->InplaceEditHolder(), g.grid);
    EXPECT_EQ(editor()->Owner(), g.grid);

    // F4 opens the list with the column's values and the fixed items; the arrows move in the list
    // (not between filter cells); Enter takes the entry without applying, the next Enter applies.
    Press(VK_F4);
    ASSERT_TRUE(editor()->ListVisible());
    EXPECT_EQ(editor()->PopupList()->Items()->Count(), 8);  // four cities, four fixed items
    Press(VK_DOWN);
    Press(VK_DOWN);
    EXPECT_TRUE(editor()->ListVisible());
    EXPECT_TRUE(g.grid->FilterEditing());
    Press(VK_RETURN);
    EXPECT_FALSE(editor()->ListVisible());
    EXPECT_EQ(editor()->Text(), "Berlin");
    EXPECT_EQ(Rows(), 12);
    Press(VK_RETURN);
    EXPECT_EQ(column(2)->STFilter()->ExpressionText(), "Berlin");
    EXPECT_EQ(Rows(), 3);

    // A fixed item chosen by keyboard does its work in place of its text.
    Press(VK_F4);
    ASSERT_TRUE(editor()->ListVisible());
    Press(VK_END, false, /*ctrl=*/true);  // "(Clear filter)", the last one
    Press(VK_UP);
    Press(VK_UP);
    EXPECT_EQ(editor()->PopupList()->ItemIndex(), editor()->Items()->IndexOf("(Not empty)"));
    Press(VK_RETURN);
    EXPECT_EQ(editor()->Text(), "<>Null");
    EXPECT_EQ(Rows(), 3);  // not applied on closing
    Press(VK_RETURN);
    EXPECT_EQ(Rows(), 12);

    // The mouse: a press on another filter cell's right end moves the editor there and goes on
    // to its button, which opens the list; a click on an entry takes it.
    const int gridCol = g.grid->DataColToGridCol(3);
    const TRect cell = g.grid->CellRect(gridCol, 1);
    g.grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(cell.Right - 8, (cell.Top + cell.Bottom) / 2));
    ASSERT_EQ(g.grid->FilterCol(), 3);
    ASSERT_TRUE(editor()->ListVisible());
    TEditButtonControlEh* button = editor()->ButtonControls().at(0);
    SendMessageW(editor()->Handle(), WM_LBUTTONUP, 0,
                 MAKELPARAM(button->Left() + button->Width() / 2, button->Top() + button->Height() / 2));
    EXPECT_TRUE(editor()->ListVisible());  // the click that opened it keeps it open
    TPopupListboxEh* list = editor()->PopupList();
    const int empty = editor()->Items()->IndexOf("(Empty)");
    ASSERT_GE(empty, 0);
    RECT r{};
    SendMessageW(list->Handle(), LB_GETITEMRECT, static_cast<WPARAM>(empty), reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list->Handle(), WM_LBUTTONUP, 0, at);
    EXPECT_FALSE(editor()->ListVisible());
    EXPECT_EQ(editor()->Text(), "=Null");
    Press(VK_RETURN);
    EXPECT_EQ(amount()->STFilter()->ExpressionText(), "=Null");
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(DBGridEhFilterRowTest, FilterCellsArePaintedInTheRowColourWithBlueText) {
    column(1)->STFilter()->SetExpressionText("P1*");
    g.grid->SetFixedColor(static_cast<TColor>(RGB(200, 200, 176)));
    const TColor rowColour = g.grid->FilterRowColor();
    const TRect cell = g.grid->CellRect(g.grid->DataColToGridCol(1), 1);
    auto bitmap = g.Paint();
    // Most of the cell is the row colour (the text and the lines take the rest); nothing of the
    // dark look of selected fixed cells.
    EXPECT_GT(CountColour(bitmap.get(), cell, rowColour), cell.Width() * cell.Height() / 2);
    EXPECT_EQ(CountColour(bitmap.get(), cell, static_cast<TColor>(RGB(64, 64, 64))), 0);
    const TTextRecord* text = FindText(RecordText(g.grid), "P1*");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(SameRgb(text->TextColor, clBlue));

    // A column that looks selected shows the selection's colours in its filter cell too, as in
    // its title.
    g.grid->Selection()->Columns()->SelectColumn(column(1), false);
    ASSERT_EQ(g.grid->SelectionType(), gstColumns);
    bitmap = g.Paint();
    EXPECT_LT(CountColour(bitmap.get(), cell, rowColour), cell.Width() * cell.Height() / 4);
    text = FindText(RecordText(g.grid), "P1*");
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(SameRgb(text->TextColor, clBlue));
}

TEST_F(DBGridEhFilterRowTest, OnlyAFilterWithAListOffersItsButtonAndList) {
    g.grid->StartFilterEditing(1);  // "name": no list
    EXPECT_FALSE(editor()->EditButton()->Visible());
    Press(VK_F4);
    Press(VK_DOWN, false, false);
    EXPECT_FALSE(editor()->ListVisible());
    g.grid->StartFilterEditing(1);
    SetModifiers(false, false);
    SendMessageW(editWindow(), WM_SYSKEYDOWN, VK_DOWN, 1 | (1 << 29));
    Pump();
    EXPECT_FALSE(editor()->ListVisible());

    g.grid->StartFilterEditing(2);  // "city": listed
    EXPECT_TRUE(editor()->EditButton()->Visible());
    Press(VK_F4);
    EXPECT_TRUE(editor()->ListVisible());
    editor()->CloseUp(false);
    Pump();
}

TEST_F(DBGridEhFilterRowTest, TabGoesToTheNextFilterCellAndTypedTextIsTheExpression) {
    g.grid->StartFilterEditing(1);
    Type("P1*");
    // Kept as the column's expression while typed, applied only by Enter.
    EXPECT_EQ(column(1)->STFilter()->ExpressionText(), "P1*");
    EXPECT_EQ(Rows(), 12);
    PostMessageW(editWindow(), WM_KEYDOWN, VK_TAB, 1);
    PostMessageW(editWindow(), WM_CHAR, L'\t', 1);
    Pump();
    EXPECT_EQ(g.grid->FilterCol(), 2);
    EXPECT_TRUE(editor()->HasFocus());
    EXPECT_EQ(editor()->Text().find('\t'), String::npos);
    EXPECT_EQ(column(1)->STFilter()->ExpressionText(), "P1*");
    Press(VK_TAB, /*shift=*/true);
    EXPECT_EQ(g.grid->FilterCol(), 1);
    EXPECT_EQ(editor()->Text(), "P1*");
    Press(VK_RETURN);
    EXPECT_EQ(Rows(), 4);
}

TEST_F(DBGridEhFilterRowTest, CancelModeClosesTheFilterList) {
    g.grid->StartFilterEditing(2);
    Press(VK_F4);
    ASSERT_TRUE(editor()->ListVisible());
    g.grid->Perform(CM_CANCELMODE, 0, 0);
    EXPECT_FALSE(editor()->ListVisible());
    EXPECT_TRUE(g.grid->FilterEditing());
}

TEST_F(DBGridEhFilterRowTest, AMovedColumnKeepsItsFilterEditor) {
    g.grid->StartFilterEditing(2);
    Type("Cairo");
    TColumnEh* city = column(2);
    // The city column moves to the front (as a title drag does); the editor stays with it.
    g.grid->MoveColumn(g.grid->DataColToGridCol(2), g.grid->DataColToGridCol(0));
    ASSERT_EQ(column(0), city);
    EXPECT_EQ(g.grid->FilterCol(), 0);
    const TRect cell = g.grid->CellRect(g.grid->DataColToGridCol(0), 1);
    EXPECT_EQ(editor()->Left(), cell.Left + 1);
    Press(VK_RETURN);
    EXPECT_EQ(city->STFilter()->ExpressionText(), "Cairo");
    EXPECT_EQ(Rows(), 3);
}

TEST(DBGridEhFilterRow, RowColourIsTheFixedColourLightenedByAnEighth) {
    GridOnForm g(1);
    struct Case {
        TColor fixed;
        TColor row;
    } cases[] = {
        {static_cast<TColor>(RGB(80, 160, 8)), static_cast<TColor>(RGB(90, 180, 9))},
        {static_cast<TColor>(RGB(240, 250, 0)), static_cast<TColor>(RGB(255, 255, 0))},
        {static_cast<TColor>(RGB(4, 12, 20)), static_cast<TColor>(RGB(4, 14, 22))},  // halves to even
    };
    for (const Case& c : cases) {
        g.grid->SetFixedColor(c.fixed);
        EXPECT_EQ(ColorToRGB(g.grid->FilterRowColor()), ColorToRGB(c.row));
    }
}

}  // namespace
