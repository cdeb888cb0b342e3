// The data-aware edit's tips for text that does not fit (asked through the application's hint path,
// and shown in the real tip window), its flat non-client border in the active and inactive states,
// and the separators beside its buttons.
#include "DBCtrlsEhControls.h"
#include "Forms.h"
#include "TestControls.h"

#include <commctrl.h>

#include <functional>

#include <gtest/gtest.h>

namespace {

// RGB of a system colour as GetPixel answers it.
COLORREF Sys(int index) { return GetSysColor(index); }

class DBEditTipsAndBorder : public ::testing::Test {
protected:
    void SetUp() override {
        StartWindowTests();
        RegisterDBCtrlsEhClasses();
        SetCursorPos(1, 1);  // the mouse is over none of the controls
        form_.reset(New<TForm>(nullptr, CreateNew));
        form_->SetBounds(100, 100, 400, 300);
        edit = New<TDBEditEh>(form_.get());
        edit->SetParent(form_.get());
        edit->SetBounds(10, 10, 120, 21);
        other = New<TDBEditEh>(form_.get());
        other->SetParent(form_.get());
        other->SetBounds(10, 200, 120, 21);
        form_->Show();
        SetWindowPos(form_->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        other->SetFocus();
        DrainMessages();
    }
    void TearDown() override {
        if (HWND tips = Application->HintWindow()) SendMessageW(tips, TTM_POP, 0, 0);
        form_.reset();
        DrainMessages();
    }

    // The width of `text` in the edit's font, measured as the tip test measures it.
    int TextWidth(const String& text) {
        TTextMeasure measure(edit->Font());
        const std::wstring wide = ToWide(text);
        RECT r{0, 0, 0, 0};
        DrawTextW(measure.DC(), wide.c_str(), static_cast<int>(wide.size()), &r, DT_CALCRECT | DT_NOPREFIX);
        return r.right - r.left;
    }
    // Sizes the edit so that its edit rectangle is `width` pixels wide.
    void SetEditRectWidth(int width) {
        const int frame = edit->Width() - edit->ClientWidth();
        edit->SetBounds(edit->Left(), edit->Top(), width + frame + edit->ButtonsWidth(), edit->Height());
        ASSERT_EQ(edit->EditRect().Width(), width);
    }
    // A pixel of the edit's window (non-client area included), as drawn on the screen.
    COLORREF WindowPixel(TWinControl* control, int x, int y) {
        HDC dc = GetWindowDC(control->Handle());
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(control->Handle(), dc);
        return c;
    }
    COLORREF ClientPixel(TWinControl* control, int x, int y) {
        HDC dc = GetDC(control->Handle());
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(control->Handle(), dc);
        return c;
    }
    // The outer (ring 0) or inner (ring 1) one-pixel frame of the window: the middle of each side.
    struct TRing {
        COLORREF Top, Left, Bottom, Right;
    };
    TRing Ring(TWinControl* control, int ring) {
        RECT r;
        GetWindowRect(control->Handle(), &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        return TRing{WindowPixel(control, w / 2, ring), WindowPixel(control, ring, h / 2),
                     WindowPixel(control, w / 2, h - 1 - ring), WindowPixel(control, w - 1 - ring, h / 2)};
    }

    std::unique_ptr<TForm, TFree> form_;
    TDBEditEh* edit = nullptr;
    TDBEditEh* other = nullptr;
};

// ---- Tips ----

TEST_F(DBEditTipsAndBorder, TheTipShowsTheWholeTextWhenItDoesNotFit) {
    const String longText = "A text much too long for the narrow edit it is shown in";
    const String shortText = "Ann";
    struct Case {
        const char* name;
        bool tooltips, showHint;
        String text;
        bool shown;
        String hint;  // the text shown
    };
    const Case cases[] = {
        {"too wide: the whole text", true, false, longText, true, longText},
        {"fits, no ShowHint: no hint at all", true, false, shortText, false, ""},
        {"fits, ShowHint: the control's own hint", true, true, shortText, true, "own hint"},
        {"too wide and ShowHint: the text wins", true, true, longText, true, longText},
        {"no Tooltips: the own hint however long the text", false, true, longText, true, "own hint"},
        {"empty text fits", true, false, "", false, ""},
    };
    edit->SetHint("own hint|long part");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit->SetTooltips(c.tooltips);
        edit->SetShowHint(c.showHint);
        edit->SetValue(Variant(c.text));
        THintInfo info;
        EXPECT_EQ(Application->HintInfoFor(edit, info), c.shown);
        if (!c.shown) continue;
        EXPECT_EQ(info.HintStr, c.hint);
        if (c.hint == c.text) {
            // In the edit's font, at the control's bottom-left corner.
            EXPECT_EQ(info.HintFont, edit->Font());
            EXPECT_EQ(info.HintPos, form_->ClientToScreen(TPoint{edit->Left(), edit->Top() + edit->Height()}));
        } else {
            EXPECT_EQ(info.HintFont, nullptr);
        }
    }
}

TEST_F(DBEditTipsAndBorder, HintsAreWatchedWhileTooltipsOrShowHintIsSet) {
    const HWND window = edit->Handle();
    auto watched = [&] {
        HWND tips = Application->HintWindow();
        if (!tips) return false;
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = window;
        tool.uId = reinterpret_cast<UINT_PTR>(window);
        return SendMessageW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
    };
    EXPECT_FALSE(watched());
    edit->SetTooltips(true);
    EXPECT_TRUE(watched());
    EXPECT_FALSE(edit->ShowHint());  // the property keeps its own value
    edit->SetShowHint(true);
    edit->SetTooltips(false);
    EXPECT_TRUE(watched());
    edit->SetShowHint(false);
    EXPECT_FALSE(watched());
}

// The rectangle less 2 pixels is the limit, the text measured without prefix processing ("&&"
// would count as one "&" with it).
TEST_F(DBEditTipsAndBorder, TheTextIsTooWideWhenWiderThanTheEditRectangleLessTwo) {
    edit->SetTooltips(true);
    for (const String& text : {String("Some text"), String("&&&&&&&&&&&&&&&&")}) {
        SCOPED_TRACE(text);
        edit->SetValue(Variant(text));
        const int width = TextWidth(text);
        SetEditRectWidth(width + 2);
        EXPECT_FALSE(edit->TextNeedsTooltip());
        SetEditRectWidth(width + 1);
        EXPECT_TRUE(edit->TextNeedsTooltip());
    }
}

TEST_F(DBEditTipsAndBorder, AWrappingEditNeedsATipOnlyWhenTheLinesAreTooTall) {
    edit->SetTooltips(true);
    edit->SetWordWrap(true);
    edit->SetAutoSize(false);
    const String text = "one two three four five six seven eight nine ten";
    edit->SetValue(Variant(text));
    TTextMeasure measure(edit->Font());
    const int line = measure.Metrics().tmHeight;
    // Wide enough for the longest word, many lines tall: the wrapped text fits.
    edit->SetBounds(10, 10, 80, line * 12 + 8);
    EXPECT_FALSE(edit->TextNeedsTooltip());
    // One line high: the wrapped lines do not.
    edit->SetBounds(10, 10, 80, line + 6);
    EXPECT_TRUE(edit->TextNeedsTooltip());
    // Without wrapping the same text in the tall edit is too wide.
    edit->SetWordWrap(false);
    edit->SetBounds(10, 10, 80, line * 12 + 8);
    EXPECT_TRUE(edit->TextNeedsTooltip());
}

// The real tip window: the mouse rests over the edit (no pause before the tip), and the tip window
// shows the text where the edit asked.
TEST_F(DBEditTipsAndBorder, TheTipWindowShowsTheTextAtTheControlsBottomLeftInItsFont) {
    edit->Font()->SetName("Courier New");
    edit->Font()->SetHeight(-15);
    edit->SetTooltips(true);
    const String text = "A text much too long for the narrow edit it is shown in";
    edit->SetValue(Variant(text));
    HWND tips = Application->HintWindow();
    ASSERT_NE(tips, nullptr);
    SendMessageW(tips, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
    const TPoint at = edit->ClientToScreen(TPoint{5, 5});
    SetCursorPos(at.X, at.Y);
    SendMessageW(edit->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    // The tip shows from the tool-tip window's own (zero) timer: a bounded wait on it.
    for (int i = 0; i < 100 && !IsWindowVisible(tips); ++i) {
        DrainMessages();
        Sleep(10);
    }
    SendMessageW(tips, TTM_SETDELAYTIME, TTDT_AUTOMATIC, -1);
    ASSERT_TRUE(IsWindowVisible(tips));

    RECT shown;
    GetWindowRect(tips, &shown);
    const TPoint corner = form_->ClientToScreen(TPoint{edit->Left(), edit->Top() + edit->Height()});
    EXPECT_EQ(shown.left, corner.X);
    EXPECT_EQ(shown.top, corner.Y);
    // The whole text, in the edit's font: at least as wide as the text.
    wchar_t buffer[256] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.lpszText = buffer;
    ASSERT_TRUE(SendMessageW(tips, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_EQ(tool.hwnd, edit->Handle());
    tool.lpszText = buffer;
    SendMessageW(tips, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(FromWide(buffer), text);
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(tips, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, L"Courier New");
    EXPECT_EQ(font.lfHeight, -15);
    EXPECT_GE(shown.right - shown.left, TextWidth(text));

    // The mouse leaving the cursor rectangle (the client area) takes the tip away; text that fits
    // leaves the tip no text to show.
    SendMessageW(edit->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, edit->ClientHeight() + 1));
    EXPECT_FALSE(IsWindowVisible(tips));
    edit->SetValue(Variant(String("Ann")));
    buffer[0] = L'x';
    tool.lpszText = buffer;
    SendMessageW(tips, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(FromWide(buffer), "");
    SetCursorPos(1, 1);
}

// ---- Flat border ----

TEST_F(DBEditTipsAndBorder, AFlatEditDrawsItsBorderByTheActiveState) {
    edit->SetAutoSize(false);  // the frame changes without a change of size
    edit->SetFlat(true);
    DrainMessages();
    const COLORREF face = Sys(COLOR_BTNFACE);
    // Inactive: both rings in the button face.
    TRing outer = Ring(edit, 0), inner = Ring(edit, 1);
    EXPECT_EQ(outer.Top, face);
    EXPECT_EQ(outer.Left, face);
    EXPECT_EQ(outer.Bottom, face);
    EXPECT_EQ(outer.Right, face);
    EXPECT_EQ(inner.Top, face);
    EXPECT_EQ(inner.Left, face);
    EXPECT_EQ(inner.Bottom, face);
    EXPECT_EQ(inner.Right, face);

    // Active (focused, under the mouse, or always): a sunken outer edge, the inner ring as before.
    struct Case {
        const char* name;
        std::function<void()> activate, deactivate;
    };
    const Case cases[] = {
        {"always shown", [&] { edit->SetAlwaysShowBorder(true); }, [&] { edit->SetAlwaysShowBorder(false); }},
        {"focused", [&] { edit->SetFocus(); }, [&] { other->SetFocus(); }},
        {"under the mouse", [&] { edit->Perform(CM_MOUSEENTER); }, [&] { edit->Perform(CM_MOUSELEAVE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.activate();
        DrainMessages();
        EXPECT_TRUE(edit->BorderActive());
        outer = Ring(edit, 0);
        inner = Ring(edit, 1);
        EXPECT_EQ(outer.Top, Sys(COLOR_BTNSHADOW));
        EXPECT_EQ(outer.Left, Sys(COLOR_BTNSHADOW));
        EXPECT_EQ(outer.Bottom, Sys(COLOR_BTNHIGHLIGHT));
        EXPECT_EQ(outer.Right, Sys(COLOR_BTNHIGHLIGHT));
        EXPECT_EQ(inner.Top, face);
        EXPECT_EQ(inner.Right, face);
        c.deactivate();
        DrainMessages();
        EXPECT_FALSE(edit->BorderActive());
        EXPECT_EQ(Ring(edit, 0).Top, face);
        EXPECT_EQ(Ring(edit, 0).Bottom, face);
    }

    // A repainted frame keeps the state's look.
    RedrawWindow(edit->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    DrainMessages();
    EXPECT_EQ(Ring(edit, 0).Top, face);
    EXPECT_EQ(Ring(edit, 1).Left, face);
    edit->SetAlwaysShowBorder(true);
    RedrawWindow(edit->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    DrainMessages();
    EXPECT_EQ(Ring(edit, 0).Top, Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(Ring(edit, 1).Left, face);
}

TEST_F(DBEditTipsAndBorder, AnEditThatIsNotFlatKeepsTheSystemBorder) {
    // The system's 3-D border: its inner ring is dark, never the button face.
    const TRing inner = Ring(edit, 1);
    EXPECT_NE(inner.Top, Sys(COLOR_BTNFACE));
    edit->SetAlwaysShowBorder(true);
    DrainMessages();
    EXPECT_EQ(Ring(edit, 1).Top, inner.Top);
}

// ---- Separators ----

TEST_F(DBEditTipsAndBorder, EachVisibleButtonOfAFlatEditHasASeparatorOnItsInnerSide) {
    edit->SetBounds(10, 10, 160, 21);
    edit->SetColor(clYellow);
    TEditButtonEh* first = edit->EditButtons()->Add();
    first->SetVisible(true);
    TEditButtonEh* hidden = edit->EditButtons()->Add();
    hidden->SetVisible(false);
    TEditButtonEh* last = edit->EditButtons()->Add();
    last->SetWidth(15);
    last->SetVisible(true);
    DrainMessages();
    const auto& separators = edit->ButtonSeparators();
    const auto& buttons = edit->ButtonControls();
    ASSERT_EQ(separators.size(), 4u);  // the main button's and one per further button
    ASSERT_EQ(buttons.size(), 4u);
    for (TShape* separator : separators) EXPECT_FALSE(separator->Visible());  // not flat

    edit->SetFlat(true);
    DrainMessages();
    const bool visible[] = {false, true, false, true};  // the main button of the edit is hidden
    int room = 0;
    for (std::size_t i = 0; i < separators.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(separators[i]->Visible(), visible[i]);
        if (!visible[i]) continue;
        EXPECT_EQ(separators[i]->Left(), buttons[i]->Left() - 1);
        EXPECT_EQ(separators[i]->Width(), 1);
        EXPECT_EQ(separators[i]->Top(), 0);
        EXPECT_EQ(separators[i]->Height(), buttons[i]->Height());
        room += buttons[i]->Width() + 1;
    }
    EXPECT_EQ(buttons[3]->Left() + buttons[3]->Width(), edit->ClientWidth());  // the last outermost
    EXPECT_EQ(buttons[1]->Left() + buttons[1]->Width(), separators[3]->Left());
    EXPECT_EQ(edit->ButtonsWidth(), room);
    EXPECT_EQ(edit->EditRect().Right, edit->ClientWidth() - room);

    // Drawn in the button face while the border is active, else in the edit's colour.
    auto separatorPixel = [&](std::size_t i) { return ClientPixel(edit, separators[i]->Left(), 2); };
    edit->Invalidate();
    DrainMessages();
    EXPECT_EQ(separatorPixel(1), static_cast<COLORREF>(ColorToRGB(clYellow)));
    EXPECT_EQ(separatorPixel(3), static_cast<COLORREF>(ColorToRGB(clYellow)));
    edit->SetAlwaysShowBorder(true);
    DrainMessages();
    EXPECT_EQ(separatorPixel(1), Sys(COLOR_BTNFACE));
    EXPECT_EQ(separatorPixel(3), Sys(COLOR_BTNFACE));
    EXPECT_EQ(separators[1]->Brush()->Color(), clBtnFace);
    edit->SetAlwaysShowBorder(false);
    edit->SetColor(clAqua);  // the inactive separators follow the edit's colour
    DrainMessages();
    EXPECT_EQ(separators[1]->Brush()->Color(), clAqua);
    EXPECT_EQ(separatorPixel(1), static_cast<COLORREF>(ColorToRGB(clAqua)));

    // Fewer buttons: their separators go with them.
    edit->EditButtons()->Delete(2);
    DrainMessages();
    EXPECT_EQ(separators.size(), 3u);
}

}  // namespace
