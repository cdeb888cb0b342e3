// The data grid's remaining messages and looks, driven by real messages: an external scroll bar
// moving the records, an input method's composition opening the cell editor first, the Flat
// grid's own border, the IME a column asks for, tips over titles, cells and footers (in the cell's
// font, at once over cells that show tips), clicks on check-box cells, cells of number columns
// that hold text, and up-down cell buttons drawn as their two halves.
#include "DBGridEhTestSupport.h"

#include "Forms.h"

#include <imm.h>

using namespace gridwin;

namespace {

class TExternalVertBar : public TWinControl {
    VESTREL_CLASS(TExternalVertBar, TWinControl)
public:
    using TWinControl::TWinControl;

protected:
    void CreateParams(TCreateParams& params) override {
        TWinControl::CreateParams(params);
        CreateSubClass(params, L"SCROLLBAR");
        params.Style |= SBS_VERT;
    }
};

// The form moved onto the screen (tests that read the mouse or the screen need it there).
void OnScreen(GridOnForm& g) {
    g.form->SetBounds(20, 20, g.form->Width(), g.form->Height());
    g.Show();
}

// Reopens the people query after `sql` changed the table.
void Requery(GridOnForm& g, const String& sql) {
    g.session->connection->Execute(sql);
    g.query->Close();
    g.query->Open();
    DrainMessages();
}

TEST(DBGridEhMessages, AnExternalScrollBarMovesTheRecords) {
    GridOnForm g(100);
    g.Show();
    auto* bar = New<TExternalVertBar>(g.form.get());
    bar->SetParent(g.form.get());
    bar->SetBounds(g.grid->Width() + 2, 0, 16, 200);
    g.grid->VertScrollBar()->SetExtScrollBar(bar);
    DrainMessages();
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(bar->Handle(), SB_CTL, &info));
    EXPECT_EQ(info.nMin, 1);
    EXPECT_EQ(info.nPos, 1);

    const int shown = g.grid->DataLink()->RecordCount();  // the records in the window
    // The bar's own notifications, as the scroll bar control sends them to its parent.
    auto scroll = [&](WORD code, int pos = 0) {
        SendMessageW(g.form->Handle(), WM_VSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(bar->Handle()));
    };
    scroll(SB_LINEDOWN);
    EXPECT_EQ(g.CurrentId(), shown + 1);  // the record below the last shown
    scroll(SB_BOTTOM);
    EXPECT_EQ(g.CurrentId(), 100);
    scroll(SB_TOP);
    EXPECT_EQ(g.CurrentId(), 1);
    // Dropping the thumb goes to its record; the thumb stays where the record is.
    info.fMask = SIF_POS;
    info.nPos = 40;
    SetScrollInfo(bar->Handle(), SB_CTL, &info, FALSE);
    scroll(SB_THUMBPOSITION, 40);
    EXPECT_EQ(g.CurrentId(), 40);
    info.fMask = SIF_ALL;
    GetScrollInfo(bar->Handle(), SB_CTL, &info);
    EXPECT_EQ(info.nPos, 40);
    // The grid's own bar has nothing to scroll meanwhile.
    SCROLLINFO own{};
    own.cbSize = sizeof own;
    own.fMask = SIF_RANGE;
    if (GetScrollInfo(g.grid->Handle(), SB_VERT, &own)) {
        EXPECT_EQ(own.nMax, own.nMin);
    }
    g.grid->VertScrollBar()->SetExtScrollBar(nullptr);
}

TEST(DBGridEhMessages, ACompositionOpensTheEditorSoTheWholeCommitLandsInTheCell) {
    GridOnForm g(5);
    g.Show();
    g.grid->SetCol(g.grid->DataColToGridCol(1));  // "name"
    ASSERT_FALSE(g.grid->EditorShown());
    SendMessageW(g.grid->Handle(), WM_IME_STARTCOMPOSITION, 0, 0);
    ASSERT_TRUE(g.grid->EditorShown());
    HWND focus = GetFocus();
    ASSERT_EQ(focus, g.grid->InplaceEditor()->Handle());
    // The commit: its characters arrive at the window with the keyboard, one after the other.
    SendMessageW(focus, EM_SETSEL, 0, -1);
    for (wchar_t ch : std::wstring(L"\u5f20\u4e09\u4e30")) PostMessageW(focus, WM_CHAR, ch, 1);
    DrainMessages();
    wchar_t typed[16] = {};
    GetWindowTextW(focus, typed, 16);
    EXPECT_EQ(std::wstring(typed), L"\u5f20\u4e09\u4e30");
    SendMessageW(focus, WM_KEYDOWN, VK_DOWN, 1);  // to the next record: the cell is written
    DrainMessages();
    g.query->First();
    EXPECT_EQ(g.query->FieldByName("name")->AsString(), "\xe5\xbc\xa0\xe4\xb8\x89\xe4\xb8\xb0");
}

TEST(DBGridEhMessages, AFlatGridDrawsItsOwnThinBorder) {
    GridOnForm g(5);
    OnScreen(g);
    auto frame = [&] {
        RECT window, client;
        GetWindowRect(g.grid->Handle(), &window);
        GetClientRect(g.grid->Handle(), &client);
        const LONG_PTR style = GetWindowLongPtrW(g.grid->Handle(), GWL_STYLE);
        const int bars = (style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
        return (window.right - window.left) - client.right - bars;
    };
    EXPECT_TRUE(GetWindowLongPtrW(g.grid->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(frame(), 4);  // the client edge: two pixels a side
    g.grid->SetFlat(true);
    DrainMessages();
    EXPECT_EQ(g.grid->NonClientBorder(), 1);
    EXPECT_FALSE(GetWindowLongPtrW(g.grid->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(frame(), 2);  // one pixel a side, drawn by the grid
    RedrawWindow(g.grid->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetWindowDC(g.grid->Handle());
    RECT window;
    GetWindowRect(g.grid->Handle(), &window);
    const int w = window.right - window.left, h = window.bottom - window.top;
    // A sunken edge: shadow at the top and left, highlight at the bottom and right.
    EXPECT_EQ(GetPixel(dc, w / 2, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(GetPixel(dc, 0, h / 2), ColorToRGB(clBtnShadow));
    EXPECT_EQ(GetPixel(dc, w / 2, h - 1), ColorToRGB(clBtnHighlight));
    ReleaseDC(g.grid->Handle(), dc);
    // Without a border style nothing is drawn.
    g.grid->SetBorderStyle(bsNone);
    DrainMessages();
    EXPECT_EQ(g.grid->NonClientBorder(), 0);
    EXPECT_EQ(frame(), 0);
}

TEST(DBGridEhMessages, AColumnEnteredBringsItsImeAndTheGridsOwnComesBack) {
    GridOnForm g(5);
    g.grid->SetImeMode(imOpen);
    g.grid->RecreateWnd();  // the grid's own IME is saved with its window
    g.Show();
    g.grid->Columns()->ColumnAt(2)->SetImeMode(imClose);
    g.grid->Columns()->ColumnAt(3)->SetImeMode(imDisable);
    struct Step {
        const char* name;
        int dataCol;
        TImeMode mode;
    } steps[] = {
        {"city asks for a closed IME", 2, imClose},
        {"name follows the grid", 1, imOpen},
        {"amount has none", 3, imDisable},
        {"back to the grid's own", 0, imOpen},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        g.grid->SetSelectedIndex(s.dataCol);
        EXPECT_EQ(g.grid->AppliedImeMode(), s.mode);
        HIMC context = ImmGetContext(g.grid->Handle());
        if (s.mode == imDisable) {
            EXPECT_EQ(context, nullptr);
        } else if (context) {
            EXPECT_EQ(ImmGetOpenStatus(context) != FALSE, s.mode == imOpen);
        }
        if (context) ImmReleaseContext(g.grid->Handle(), context);
    }
    // Leaving the grid on a column without an IME gives the window its input context back.
    g.grid->SetSelectedIndex(3);
    HIMC none = ImmGetContext(g.grid->Handle());
    EXPECT_EQ(none, nullptr);
    if (none) ImmReleaseContext(g.grid->Handle(), none);
    ASSERT_TRUE(g.grid->Focused());
    SetFocus(nullptr);
    DrainMessages();
    HIMC back = ImmGetContext(g.grid->Handle());
    EXPECT_NE(back, nullptr);
    if (back) ImmReleaseContext(g.grid->Handle(), back);
}

TEST(DBGridEhMessages, TipsShowAtOnceInTheCellsFontAndOverFootersToo) {
    GridOnForm g(12);
    g.grid->SetFooterRowCount(1);
    TColumnEh* name = g.grid->Columns()->ColumnAt(1);
    TColumnEh* amount = g.grid->Columns()->ColumnAt(3);
    amount->Footer()->SetValueType(fvtSum);
    amount->Footer()->SetToolTips(true);
    amount->SetWidth(14);
    g.grid->SumList()->SetActive(true);
    name->Title()->SetToolTips(true);
    name->Title()->SetCaption("A caption much wider than its narrow column");
    name->Title()->Font()->SetHeight(-24);
    name->SetWidth(40);
    OnScreen(g);
    DrainMessages();

    auto centre = [&](int gridCol, int gridRow) {
        const TRect r = g.grid->CellRect(gridCol, gridRow);
        return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    auto pauseAt = [&](TPoint at) {
        const TPoint screen = g.grid->ClientToScreen(at);
        SetCursorPos(screen.X, screen.Y);
        int pause = 500;  // the application's
        g.grid->Perform(CM_HINTSHOWPAUSE, 1, reinterpret_cast<LPARAM>(&pause));
        return pause;
    };
    const int footerRow = g.grid->RowCount() - 1;
    EXPECT_EQ(pauseAt(centre(g.grid->DataColToGridCol(3), footerRow)), 0);
    EXPECT_EQ(pauseAt(centre(g.grid->DataColToGridCol(1), 0)), 0);
    EXPECT_EQ(pauseAt(centre(g.grid->DataColToGridCol(2), 2)), 500);  // no tips there
    name->Title()->SetHint("own hint");
    EXPECT_EQ(pauseAt(centre(g.grid->DataColToGridCol(1), 0)), 500);
    name->Title()->SetHint("");

    // The footer's sum does not fit its column: the tip shows it.
    const TPoint footer = centre(g.grid->DataColToGridCol(3), footerRow);
    g.grid->Perform(WM_MOUSEMOVE, 0, PointToLParam(footer.X, footer.Y));
    ASSERT_NE(g.grid->CellHint(), nullptr);
    EXPECT_TRUE(g.grid->CellHint()->Showing());
    EXPECT_EQ(g.grid->CellHint()->Caption(), "117");

    // The title's tip is as high as the title's big font needs, not the system tip font.
    const TPoint title = centre(g.grid->DataColToGridCol(1), 0);
    g.grid->Perform(WM_MOUSEMOVE, 0, PointToLParam(title.X, title.Y));
    ASSERT_TRUE(g.grid->CellHint()->Showing());
    EXPECT_EQ(g.grid->CellHint()->Caption(), name->Title()->Caption());
    THintWindow plain;
    const int plainHeight = plain.CalcHintRect(name->Title()->Caption()).Height();
    const int tipHeight = g.grid->CellHint()->CalcHintRect(name->Title()->Caption()).Height();
    EXPECT_GE(tipHeight, 24);
    EXPECT_GT(tipHeight, plainHeight);
    g.grid->Perform(WM_MOUSEMOVE, 0, PointToLParam(1, g.grid->ClientHeight() - 1));
}

class CheckCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        Requery(g, "ALTER TABLE people ADD COLUMN active BOOLEAN");
        g.session->connection->Execute("UPDATE people SET active = 0");
        g.query->Close();
        g.query->Open();
        g.Show();
        column = g.grid->Columns()->ColumnAt(5);
        ASSERT_EQ(column->FieldName(), "active");
        ASSERT_EQ(column->GetColumnType(), ctCheckboxes);
        g.grid->Columns()->ColumnAt(4)->SetWidth(30);  // the note: the check boxes come into view
        DrainMessages();
        const TRect r = g.grid->CellRect(g.grid->DataColToGridCol(5), g.grid->TitleOffset());
        ASSERT_LT(r.Right, g.grid->ClientWidth());
        at = PointToLParam((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    bool Active() { return g.query->FieldByName("active")->AsBoolean(); }
    void Click() {
        SendMessageW(g.grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(g.grid->Handle(), WM_LBUTTONUP, 0, at);
    }
    void DoubleClick() {
        Click();
        SendMessageW(g.grid->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        SendMessageW(g.grid->Handle(), WM_LBUTTONUP, 0, at);
    }

    GridOnForm g{3, 900};
    TColumnEh* column = nullptr;
    LPARAM at = 0;
};

TEST_F(CheckCellTest, ADoubleClickStepsTheValueOnce) {
    Click();
    EXPECT_TRUE(Active());
    DoubleClick();  // the first click steps it, the second press and its release do not
    EXPECT_FALSE(Active());
    DoubleClick();
    EXPECT_TRUE(Active());
}

TEST_F(CheckCellTest, WithDoubleClickStepsOnlyTheDoubleClickSteps) {
    column->SetDblClickNextVal(true);
    Click();
    EXPECT_FALSE(Active());
    DoubleClick();
    EXPECT_TRUE(Active());
}

TEST(DBGridEhMessages, ANumberColumnHoldingTextShowsTheText) {
    GridOnForm g(3);
    Requery(g, "UPDATE people SET amount = 'abc' WHERE id = 2");
    const auto texts = RecordText(g.grid);
    EXPECT_NE(FindText(texts, "abc"), nullptr);
    EXPECT_NE(FindText(texts, "4.5"), nullptr);  // the other rows as before
    // Its cell editor opens on that text too (before, opening it raised).
    ASSERT_TRUE(g.query->Locate("id", Variant(2), 0));
    g.grid->SetSelectedIndex(3);
    SendMessageW(g.grid->Handle(), WM_KEYDOWN, VK_F2, 1);
    ASSERT_TRUE(g.grid->EditorShown());
    EXPECT_EQ(g.grid->InplaceEditor()->Text(), "abc");
}

class TBufferedGrid : public TDBGridEh {
    VESTREL_CLASS(TBufferedGrid, TDBGridEh)
public:
    using TDBGridEh::TDBGridEh;
    int paints = 0;

protected:
    bool UseBufferedPaint() override { return true; }
    void Paint() override {
        ++paints;
        TDBGridEh::Paint();
    }
};

TEST(DBGridEhMessages, ABufferedGridPaintsTheSameThroughItsBitmap) {
    GridOnForm g(5);
    auto* buffered = New<TBufferedGrid>(g.form.get());
    buffered->SetParent(g.form.get());
    buffered->SetBounds(0, 0, 600, 300);
    buffered->Font()->Assign(g.grid->Font());
    buffered->SetDataSource(g.source);
    g.grid->SetVisible(false);
    g.form->SetBounds(20, 20, g.form->Width(), g.form->Height());
    g.form->Show();
    DrainMessages();
    RedrawWindow(buffered->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_GT(buffered->paints, 0);
    // What reached the window is what the grid paints.
    TBitmap expected;
    expected.SetSize(buffered->ClientWidth(), buffered->ClientHeight());
    SendMessageW(buffered->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(expected.Canvas()->Handle()), PRF_CLIENT);
    HDC dc = GetDC(buffered->Handle());
    int differing = 0;
    for (int x = 5; x < buffered->ClientWidth(); x += 37)
        for (int y = 3; y < buffered->ClientHeight(); y += 11)
            if (GetPixel(dc, x, y) != static_cast<COLORREF>(expected.Canvas()->Pixels[x][y])) ++differing;
    ReleaseDC(buffered->Handle(), dc);
    EXPECT_EQ(differing, 0);
}

TEST(DBGridEhMessages, UpDownCellButtonsAreDrawnAsTwoHalves) {
    GridOnForm g(3);
    TColumnEh* amount = g.grid->Columns()->ColumnAt(3);
    amount->SetButtonStyle(cbsUpDown);
    amount->SetAlwaysShowEditButton(true);
    g.grid->Columns()->ColumnAt(2)->SetButtonStyle(cbsEllipsis);
    g.grid->Columns()->ColumnAt(2)->SetAlwaysShowEditButton(true);
    DrainMessages();
    const int gridRow = g.grid->TitleOffset() + 1;  // not the current row
    const int w = g.grid->EditButtonWidth();

    // The face the painter draws for a button of that size, to find among the cell's pixels.
    auto reference = [&](int width, int height, TEditButtonDrawKindEh kind) {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetSize(width, height);
        PaintEditButtonFace(bitmap->Canvas()->Handle(), TRect{0, 0, width, height}, clWindow, 0, true, false, false,
                            0, kind);
        return bitmap;
    };
    auto painted = g.Paint();
    auto matches = [&](const TRect& cell, TEditButtonDrawKindEh kind) {
        for (int h = g.grid->EditButtonHeight() - 1; h <= g.grid->EditButtonHeight() + 1; ++h) {
            if (h <= 0 || h > cell.Height() + 1) continue;
            auto face = reference(w, h, kind);
            for (int dx = -2; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    const int left = cell.Right - w + dx, top = cell.Top + dy;
                    bool same = true;
                    for (int x = 0; x < w && same; ++x)
                        for (int y = 0; y < h && same; ++y)
                            same = painted->Canvas()->Pixels[left + x][top + y] == face->Canvas()->Pixels[x][y];
                    if (same) return true;
                }
        }
        return false;
    };
    const TRect amountCell = g.grid->CellRect(g.grid->DataColToGridCol(3), gridRow);
    EXPECT_TRUE(matches(amountCell, bdkUpDown));
    EXPECT_FALSE(matches(amountCell, bdkDropDown));
    const TRect cityCell = g.grid->CellRect(g.grid->DataColToGridCol(2), gridRow);
    EXPECT_TRUE(matches(cityCell, bdkEllipsis));
}

}  // namespace
