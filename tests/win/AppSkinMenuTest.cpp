// Skinned menus against the probe skin (one flat colour per element and frame): the item painter's
// pixels for a normal, hot, disabled, checked item and a separator; a popup-menu window skinned
// while it is shown, its items drawn over its background; the system menu's owner-drawn copy; and
// a form's popup menus owner-drawn only while the form is skinned.
#include "AppSkinMenu.h"

#include "AppSkinData.h"
#include "AppSkinForm.h"
#include "SkinArt.h"
#include "SkinManage.h"
#include "SkinTestSupport.h"

#include "Forms.h"
#include "TestControls.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using skintest::ElementIndex;
using skintest::PumpUntil;
using skintest::Rgb;
using skintest::TPixelBuffer;

// Hands every message to the default procedure, so whatever skinning the test window gets comes
// from the skin manager and not from code of its own.
LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

class SkinMenuTest : public ::testing::Test {
protected:
    // Each test starts with the probe skin covering the main, popup and system menu kinds, held by
    // holder_, and with the plain window class registered.
    void SetUp() override {
        StartWindowTests();
        holder_.reset(skintest::LoadProbeSkin("xcMainMenu, xcPopupMenu, xcSystemMenu"));
        // The skin data is looked up by its component name and is not checked for null here; the
        // tests use skin_ directly.
        skin_ = static_cast<TSkinData*>(holder_->FindComponent("SkinData1"));
        ASSERT_NE(SkinManager(), nullptr);
        WNDCLASSW wc{};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VestrelSkinMenuWindow";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        // The return value is ignored, so when a later SetUp in the same process tries to register
        // the class again and fails, the first registration stays in use.
        RegisterClassW(&wc);
    }
    void TearDown() override {
        // The window goes first, while the skin and manager still exist. Then the skin is freed,
        // the engine switched off, and pending messages drained so nothing queued by one test
        // reaches the next.
        if (window_ && IsWindow(window_)) DestroyWindow(window_);
        holder_.reset();
        SetSkinEngineEnabled(false);
        DrainMessages();
    }

    // Creates and shows a plain window and pumps messages until the manager reports a skinner for
    // it in the fsSkinned state. It uses EXPECT, not ASSERT, so the window is returned even on a
    // timeout.
    HWND ShowSkinned() {
        window_ = CreateWindowExW(0, L"VestrelSkinMenuWindow", L"menus", WS_OVERLAPPEDWINDOW, 60, 60, 320, 200,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ShowWindow(window_, SW_SHOWNORMAL);
        SetForegroundWindow(window_);
        EXPECT_TRUE(PumpUntil([&] {
            TAppSkinForm* f = SkinManager()->FindForm(window_);
            return f && f->State == TAppSkinForm::fsSkinned;
        }));
        return window_;
    }

    // The holder releases the loaded skin with Free rather than delete.
    struct TFree {
        void operator()(TComponent* c) const { c->Free(); }
    };
    std::unique_ptr<TComponent, TFree> holder_;
    TSkinData* skin_ = nullptr;
    HWND window_ = nullptr;
};

// Paints one 200 by 20 item per state into an offscreen buffer and reads back single pixels and
// colour counts in fixed boxes.
TEST_F(SkinMenuTest, ItemPainterDrawsEachStateFromTheSkin) {
    TSkinMenuPainter painter(SkinManager(), skin_);
    const int item = ElementIndex("menuitem.bmp");
    const int width = 200, height = 20;
    struct Case {
        const char* what;
        TSkinMenuEntry entry;
        bool selected;
        std::uint32_t ground;    // at the item's right end, away from any text
        int textColour;          // the caption's colour, -1 when there is no caption
        int otherColour;         // a caption colour that must not appear
    };
    TSkinMenuEntry normal;
    normal.Caption = "&Open";
    TSkinMenuEntry disabled = normal;
    disabled.Enabled = false;
    TSkinMenuEntry checked = normal;
    checked.Checked = true;
    // Hot takes frame 4 of the item element and the highlight text colour. Normal, disabled and
    // checked take frame 1. Only disabled draws its caption in the button shadow colour, and each
    // case names the other caption colour, which must be absent.
    const Case cases[] = {
        {"normal", normal, false, skinart::ProbeColour(item, 1), skin_->MenuText, skin_->ButtonShadow},
        {"hot", normal, true, skinart::ProbeColour(item, 4), skin_->HilightText, skin_->MenuText},
        {"disabled", disabled, false, skinart::ProbeColour(item, 1), skin_->ButtonShadow, skin_->MenuText},
        {"checked", checked, false, skinart::ProbeColour(item, 1), skin_->MenuText, skin_->ButtonShadow},
    };
    // The caption box starts at x 23 and the glyph box covers x 4 to 20, so a check glyph and the
    // caption text are counted in separate columns.
    const RECT captionBox{23, 0, 120, height}, glyphBox{4, 0, 20, height};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPixelBuffer buffer(width, height);
        painter.Paint(buffer.DC(), TRect(0, 0, width, height), c.entry, c.selected, nullptr);
        // x 194 at mid-height lies past the caption, so it shows the frame's plain ground.
        EXPECT_EQ(buffer.At(width - 6, height / 2), c.ground);
        EXPECT_GT(buffer.Count(captionBox, Rgb(c.textColour)), 0);
        EXPECT_EQ(buffer.Count(captionBox, Rgb(c.otherColour)), 0);
        // A glyph in the button text colour must appear exactly when the entry is checked, and not
        // for the other three.
        EXPECT_EQ(buffer.Count(glyphBox, Rgb(clBtnText)) > 0, c.entry.Checked);
    }

    // A separator: the line cut from frame 1 across the middle, the menu colour elsewhere (no
    // popup window shows this menu).
    TSkinMenuEntry line;
    // A caption of "-" makes the entry a separator.
    line.Caption = "-";
    TPixelBuffer buffer(width, 8);
    painter.Paint(buffer.DC(), TRect(0, 0, width, 8), line, false, nullptr);
    // In an 8-pixel item, rows 3 and 4 carry the line taken from frame 1, and rows 0 and 7 keep
    // the flat menu colour.
    EXPECT_EQ(buffer.At(width / 2, 3), skinart::ProbeColour(item, 1));
    EXPECT_EQ(buffer.At(width / 2, 4), skinart::ProbeColour(item, 1));
    EXPECT_EQ(buffer.At(width / 2, 0), Rgb(skin_->Menu));
    EXPECT_EQ(buffer.At(width / 2, 7), Rgb(skin_->Menu));

    // A skin without a menu-item element: flat fills of the menu and highlight colours.
    std::unique_ptr<TDataSkinObject> kept = std::move(skin_->MenuItem);
    TPixelBuffer plain(width, height);
    painter.Paint(plain.DC(), TRect(0, 0, width, height), normal, false, nullptr);
    EXPECT_EQ(plain.At(width - 6, height / 2), Rgb(skin_->Menu));
    painter.Paint(plain.DC(), TRect(0, 0, width, height), normal, true, nullptr);
    EXPECT_EQ(plain.At(width - 6, height / 2), Rgb(skin_->Hilight));
    skin_->MenuItem = std::move(kept);
}

// The program's own skin: a caption reads clearly on its item, highlighted or not, and the
// separator between groups is a line that shows (its item face is the menu's own colour).
TEST(SkinMenuCalmTest, ItemsReadableAndSeparatorsShown) {
    // Runs without the fixture, so it starts the window tests itself and undoes them at the end in
    // the same order as the fixture's TearDown.
    StartWindowTests();
    std::unique_ptr<TComponent, void (*)(TComponent*)> holder(
        skintest::LoadBuiltSkin("calm.skn", "xcMainMenu, xcPopupMenu, xcSystemMenu"), [](TComponent* c) { c->Free(); });
    auto* skin = static_cast<TSkinData*>(holder->FindComponent("SkinData1"));
    ASSERT_NE(skin, nullptr);
    TSkinMenuPainter painter(SkinManager(), skin);
    const int width = 200, height = 20;
    TSkinMenuEntry entry;
    entry.Caption = "&Edit";
    entry.ShortCut = "Ctrl+E";
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "highlighted" : "normal");
        TPixelBuffer buffer(width, height);
        painter.Paint(buffer.DC(), TRect(0, 0, width, height), entry, selected, nullptr);
        // The ground is sampled at x 196, right of the scanned area, which spans x 20 to 191 and
        // leaves out the left glyph column.
        const std::uint32_t ground = buffer.At(width - 4, height / 2);
        // Starts at 1, the lowest contrast, and keeps the largest contrast against the ground of
        // any scanned pixel. At least one caption pixel must reach 4.5.
        double best = 1;
        for (int y = 0; y < height; ++y)
            for (int x = 20; x < width - 8; ++x) best = std::max(best, skintest::Contrast(buffer.At(x, y), ground));
        EXPECT_GE(best, 4.5) << std::hex << "ground " << ground;
        // The skin's configured text colour for this state must also reach 4.5 against the ground,
        // not just the pixels that happened to be drawn.
        EXPECT_GE(skintest::Contrast(Rgb(selected ? skin->HilightText : skin->MenuText), ground), 4.5);
    }

    TSkinMenuEntry line;
    line.Caption = "-";
    const int lineHeight = 9;
    TPixelBuffer buffer(width, lineHeight);
    painter.Paint(buffer.DC(), TRect(0, 0, width, lineHeight), line, false, nullptr);
    // With the top row as the ground, some pixel down the middle column of the 9-pixel separator
    // must reach a contrast of 1.8, and the bottom row must match the ground again.
    const std::uint32_t ground = buffer.At(width / 2, 0);
    double across = 1;
    for (int y = 0; y < lineHeight; ++y) across = std::max(across, skintest::Contrast(buffer.At(width / 2, y), ground));
    EXPECT_GE(across, 1.8) << "a line runs across the middle";
    EXPECT_EQ(buffer.At(width / 2, lineHeight - 1), ground);
    // Frees the built skin before switching the engine off and draining messages, the same order
    // as the fixture.
    holder.reset();
    SetSkinEngineEnabled(false);
    DrainMessages();
}

// What a timer saw of the popup-menu window while it was shown.
struct TPopupSight {
    // Set only once a popup-menu window was found.
    bool seen = false;
    bool skinned = false;
    // frame is the pixel at (1,1) of the popup. item is read near the right end of item 0, and
    // lineGround on the top row of item 1.
    std::uint32_t frame = 0, item = 0, lineGround = 0;
    // Counts only the ticks on which a visible popup was found.
    int ticks = 0;
    // The popup's handle, needed to ask for item rectangles. It stays null when a test does not
    // want the item pixels.
    HMENU menu = nullptr;
};
// Kept at namespace scope because a timer callback receives no user data. Each test resets it
// before starting the timer.
TPopupSight sight;

// Runs on a thread timer inside the menu's modal loop. "#32768" is the system popup-menu window
// class. Because of short-circuiting, the tick counter rises only while the popup is visible, and
// the callback waits until the fourth such tick before looking.
void CALLBACK LookAtPopup(HWND, UINT, UINT_PTR id, DWORD) {
    HWND popup = FindWindowW(L"#32768", nullptr);
    if ((!popup || !IsWindowVisible(popup) || ++sight.ticks < 4) && sight.ticks < 100) return;
    // The timer is killed before EndMenu so it cannot fire again while the menu closes.
    KillTimer(nullptr, id);
    if (popup) {
        sight.seen = true;
        // The skinner answers SM_ISSKINNED with 1. Anything else, including no handler, counts as
        // not skinned.
        sight.skinned = SendMessageW(popup, SM_ISSKINNED, 0, 0) == 1;
        RECT w{};
        GetWindowRect(popup, &w);
        // The buffer is the size of the window rectangle, so buffer coordinates are
        // window-relative.
        TPixelBuffer buffer(w.right - w.left, w.bottom - w.top);
        buffer.GrabWindow(popup);
        sight.frame = buffer.At(1, 1);
        RECT first{}, line{};
        // GetMenuItemRect gives screen coordinates, and subtracting the window's origin maps them
        // into the buffer. Both rectangles must be found before either pixel is taken.
        if (sight.menu && GetMenuItemRect(nullptr, sight.menu, 0, &first) && GetMenuItemRect(nullptr, sight.menu, 1, &line)) {
            sight.item = buffer.At(first.right - w.left - 4, (first.top + first.bottom) / 2 - w.top);
            sight.lineGround = buffer.At((line.left + line.right) / 2 - w.left, line.top - w.top);
        }
    }
    // Ends the menu loop, so the test's Popup call returns.
    EndMenu();
}

TEST_F(SkinMenuTest, PopupMenuWindowSkinnedWhileShown) {
    TSkinMenuPainter painter(SkinManager(), skin_);
    auto* menu = New<TPopupMenu>(holder_.get());
    for (const char* caption : {"One", "-", "Two"}) {
        auto* item = New<TMenuItem>(menu);
        item->SetCaption(caption);
        menu->Items()->Add(item);
    }
    // The painter prepares the three items before owner draw is switched on, so the popup is drawn
    // through the painter.
    painter.PrepareItems(menu->Items(), true, false, 1);
    menu->SetOwnerDraw(true);

    sight = TPopupSight();
    // The handle is read before Popup so the callback can locate the items of the menu being
    // shown.
    sight.menu = menu->Handle();
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, LookAtPopup);
    // Blocks in the menu loop until the timer callback calls EndMenu. The timer is killed again
    // afterwards in case the callback never got that far.
    menu->Popup(100, 100);
    KillTimer(nullptr, timer);

    ASSERT_TRUE(sight.seen);
    EXPECT_TRUE(sight.skinned);
    const int background = ElementIndex("menubackground.bmp"), item = ElementIndex("menuitem.bmp");
    EXPECT_EQ(sight.frame, skinart::ProbeColour(background, 1));
    EXPECT_EQ(sight.item, skinart::ProbeColour(item, 1));
    // The separator's ground is the popup's skinned background behind it.
    EXPECT_EQ(sight.lineGround, skinart::ProbeColour(background, 1));
    // The window's skinner goes with the window.
    EXPECT_EQ(SkinManager()->PopupCount(), 0);
    EXPECT_EQ(SkinManager()->MenuKind, 0);
}

TEST_F(SkinMenuTest, PopupMenuKeepsTheSystemLookWhenItsKindIsNotSkinned) {
    // Clears the popup-menu kind from the skin's controls, so the same timer must report the popup
    // as not skinned.
    skin_->SkinControls &= ~SkinBit(xcPopupMenu);
    auto* menu = New<TPopupMenu>(holder_.get());
    auto* item = New<TMenuItem>(menu);
    item->SetCaption("One");
    menu->Items()->Add(item);
    sight = TPopupSight();
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, LookAtPopup);
    menu->Popup(100, 100);
    KillTimer(nullptr, timer);
    ASSERT_TRUE(sight.seen);
    EXPECT_FALSE(sight.skinned);
}

TEST_F(SkinMenuTest, SystemMenuShownAsASkinnedCopy) {
    HWND window = ShowSkinned();
    TAppSkinForm* form = SkinManager()->FindForm(window);
    ASSERT_NE(form, nullptr);
    RECT w{};
    GetWindowRect(window, &w);
    sight = TPopupSight();
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, LookAtPopup);
    // The point is 100 right of and 10 below the window's top-left corner, on the caption.
    // SendMessage returns only after the timer has ended the menu that opens.
    SendMessageW(window, WM_NCRBUTTONDOWN, HTCAPTION, MAKELPARAM(w.left + 100, w.top + 10));
    KillTimer(nullptr, timer);
    ASSERT_TRUE(sight.seen);
    EXPECT_TRUE(sight.skinned);
    EXPECT_EQ(sight.frame, skinart::ProbeColour(ElementIndex("menubackground.bmp"), 1));

    // The skinned system menu comes from a copy the form's skinner keeps. The copy has one item
    // per system-menu item, and each carries its command in Tag.
    TPopupMenu* copy = form->SystemMenuCopy();
    ASSERT_NE(copy, nullptr);
    HMENU system = GetSystemMenu(window, FALSE);
    ASSERT_EQ(copy->Items()->Count(), GetMenuItemCount(system));
    TMenuItem* close = nullptr;
    for (int i = 0; i < copy->Items()->Count(); ++i) {
        TMenuItem* item = copy->Items()->Items(i);
        SCOPED_TRACE(item->Caption());
        // Every copied item draws through the form's own menu painter, compared as object plus
        // method.
        EXPECT_EQ(item->OnDrawItem, Event<&TSkinMenuPainter::DrawItem>(form->MenuPainter()));
        switch (item->Tag()) {
        case SC_RESTORE: EXPECT_FALSE(item->Enabled()); break;  // the window is normal
        case SC_MAXIMIZE: EXPECT_TRUE(item->Enabled()); break;
        case SC_CLOSE: close = item; break;
        default: break;
        }
    }
    ASSERT_NE(close, nullptr);
    // Clicking the copy's Close must close the real window. TearDown then skips DestroyWindow
    // because IsWindow is false.
    close->Click();
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
}

TEST_F(SkinMenuTest, FormPopupMenusOwnerDrawnOnlyWhileSkinned) {
    Owned<TForm> form(New<TForm>(nullptr, CreateNew));
    form->SetBounds(60, 60, 300, 200);
    auto* menu = New<TPopupMenu>(form.get());
    auto* item = New<TMenuItem>(menu);
    item->SetCaption("Open");
    menu->Items()->Add(item);
    auto* sub = New<TMenuItem>(menu);
    sub->SetCaption("Deeper");
    item->Add(sub);
    // A handler of the test's own on the submenu item. It must still be in place both while
    // skinned and after unskinning, while the handlers the skin adds come and go.
    struct TOwnMeasure {
        void Measure(TObject*, TCanvas*, int& width, int&) { width = 77; }
    } own;
    sub->OnMeasureItem = Event<&TOwnMeasure::Measure>(&own);
    auto* exempt = New<TPopupMenu>(form.get());
    // Tagging a menu with the skin's disable tag keeps it, and its item, system drawn.
    exempt->SetTag(skin_->DisableTag);
    auto* exemptItem = New<TMenuItem>(exempt);
    exempt->Items()->Add(exemptItem);

    form->Show();
    SetForegroundWindow(form->Handle());
    ASSERT_TRUE(PumpUntil([&] {
        TAppSkinForm* f = SkinManager()->FindForm(form->Handle());
        return f && f->State == TAppSkinForm::fsSkinned;
    }));
    // While the form is skinned, the ordinary menu is owner-drawn and its items have draw and
    // measure handlers. The submenu item gets a draw handler but keeps its own measure handler.
    EXPECT_TRUE(menu->OwnerDraw());
    EXPECT_TRUE(item->OnDrawItem);
    EXPECT_TRUE(item->OnMeasureItem);
    EXPECT_TRUE(sub->OnDrawItem);
    EXPECT_EQ(sub->OnMeasureItem, Event<&TOwnMeasure::Measure>(&own));
    EXPECT_FALSE(exempt->OwnerDraw());
    EXPECT_FALSE(exemptItem->OnDrawItem);

    // Unskinning removes only what skinning added. The submenu item's own measure handler
    // survives.
    SkinManager()->UnskinAll();
    EXPECT_FALSE(menu->OwnerDraw());
    EXPECT_FALSE(item->OnDrawItem);
    EXPECT_FALSE(item->OnMeasureItem);
    EXPECT_FALSE(sub->OnDrawItem);
    EXPECT_EQ(sub->OnMeasureItem, Event<&TOwnMeasure::Measure>(&own));
}

}  // namespace

namespace {

// A small form with a main menu: File (separators to tidy), Edit, and Help without a drop-down.
class SkinMenuBarTest : public SkinMenuTest {
protected:
    // The Windows menu is attached before the form is shown. The wait lasts until the skinner has
    // built a bar with the three top items.
    void SetUp() override {
        SkinMenuTest::SetUp();
        form_.reset(New<TForm>(nullptr, CreateNew));
        form_->SetBounds(60, 60, 360, 220);
        main_ = New<TMainMenu>(form_.get());
        auto add = [this](TMenuItem* parent, const char* caption) {
            // Items are owned by the form and appended to the given parent, which is returned so
            // calls can nest, as with Edit and Copy.
            auto* item = New<TMenuItem>(form_.get());
            item->SetCaption(caption);
            parent->Add(item);
            return item;
        };
        file_ = add(main_->Items(), "&File");
        // Separators sit at positions 0, 2, 3 and 5, which gives a leading, a doubled and a
        // trailing one.
        for (const char* caption : {"-", "&Open", "-", "-", "E&xit", "-"}) add(file_, caption);
        add(add(main_->Items(), "&Edit"), "&Copy");
        add(main_->Items(), "&Help");
        SetMenu(form_->Handle(), main_->Handle());
        // The client rectangle is taken with the Windows menu still attached, before skinning, for
        // later comparison.
        GetClientRect(form_->Handle(), &clientBefore_);
        form_->Show();
        SetForegroundWindow(form_->Handle());
        ASSERT_TRUE(PumpUntil([&] {
            TAppSkinForm* f = SkinManager()->FindForm(form_->Handle());
            return f && f->State == TAppSkinForm::fsSkinned && f->MenuBar() && f->MenuBar()->Count() == 3;
        }));
        skinner_ = SkinManager()->FindForm(form_->Handle());
    }
    // The form is freed while the skin still exists, then the base fixture tears down.
    void TearDown() override {
        form_.reset();
        SkinMenuTest::TearDown();
    }

    Owned<TForm> form_;
    TMainMenu* main_ = nullptr;
    TMenuItem* file_ = nullptr;
    TAppSkinForm* skinner_ = nullptr;
    RECT clientBefore_{};
};

TEST_F(SkinMenuBarTest, BarDrawnInTheStripInsteadOfTheWindowsMenu) {
    HWND window = form_->Handle();
    // While skinned, the Windows menu is detached, yet the client area keeps its size because the
    // strip takes the menu's height.
    EXPECT_EQ(GetMenu(window), nullptr);
    RECT c{}, w{};
    GetClientRect(window, &c);
    GetWindowRect(window, &w);
    EXPECT_EQ(c.right, clientBefore_.right);
    EXPECT_EQ(c.bottom, clientBefore_.bottom);
    const skinrules::TFrameSizes frame = skinner_->Frame();
    ASSERT_GT(frame.MenuBar, 0);
    const int width = w.right - w.left, height = w.bottom - w.top;
    // stripY is the strip's middle row, and emptyX lies 8 pixels inside the right frame, past the
    // last caption. For example, with a 30-pixel caption and a 20-pixel strip, stripY is 40.
    const int stripY = frame.Caption + frame.MenuBar / 2, emptyX = width - frame.Right - 8;
    const int bar = ElementIndex("menubar.bmp");

    TPixelBuffer active(width, height);
    SendMessageW(window, WM_NCACTIVATE, TRUE, 0);
    // The frame is painted into the given DC only when lParam carries SM_MAGIC, and the message
    // echoes it back.
    EXPECT_EQ(SendMessageW(window, SM_PAINTFRAMETO, reinterpret_cast<WPARAM>(active.DC()), SM_MAGIC), SM_MAGIC);
    // The active strip shows frame 1 of the bar element, and after WM_NCACTIVATE FALSE it shows
    // frame 2.
    EXPECT_EQ(active.At(emptyX, stripY), skinart::ProbeColour(bar, 1));
    // The captions, in the bar's text colour, from the left.
    const TMenuBtn& fileButton = skinner_->MenuBar()->Item(0);
    EXPECT_GT(active.Count(fileButton.Rect, Rgb(skin_->MenuBarText)), 0);
    TPixelBuffer inactive(width, height);
    SendMessageW(window, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(window, SM_PAINTFRAMETO, reinterpret_cast<WPARAM>(inactive.DC()), SM_MAGIC);
    EXPECT_EQ(inactive.At(emptyX, stripY), skinart::ProbeColour(bar, 2));

    // Button rectangles are in window coordinates, so the window origin is added to get the screen
    // point that WM_NCHITTEST expects.
    const POINT onFile{w.left + (fileButton.Rect.left + fileButton.Rect.right) / 2, w.top + stripY};
    EXPECT_EQ(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(onFile.x, onFile.y)), HTMENU);
    EXPECT_EQ(skinner_->MenuBar()->ItemAt({onFile.x - w.left, onFile.y - w.top}), 0);

    // Unskinning puts the Windows menu back, and the client size is unchanged either way.
    SkinManager()->UnskinAll();
    EXPECT_EQ(GetMenu(window), main_->Handle());
    GetClientRect(window, &c);
    EXPECT_EQ(c.right, clientBefore_.right);
    EXPECT_EQ(c.bottom, clientBefore_.bottom);
}

constexpr LPARAM AltHeld = 0x20000000;  // key data of a character typed with Alt down

// The press a CM_DIALOGCHAR posted to `window`, as the bar item under it (-1 when none was posted).
int PostedBarPress(HWND window, TAppSkinMenu* bar) {
    MSG msg;
    if (!PeekMessageW(&msg, window, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE)) return -1;
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(HTMENU));
    RECT w{};
    GetWindowRect(window, &w);
    // The casts to short keep negative screen coordinates, such as those on a monitor left of the
    // primary, from reading as large positive values.
    return bar->ItemAt({static_cast<short>(LOWORD(msg.lParam)) - w.left, static_cast<short>(HIWORD(msg.lParam)) - w.top});
}

TEST_F(SkinMenuBarTest, AltLetterReachingTheFormOpensTheItemWithThatAccelerator) {
    HWND window = form_->Handle();
    SendMessageW(window, SM_PAINTFRAME, 0, 0);
    struct Case {
        const char* what;
        wchar_t key;
        LPARAM keyData;
        int item;  // the item pressed, -1 for none (the key is not handled)
    };
    // 'e' matches &Edit at index 1, and a capital 'H' still matches &Help at index 2. A key
    // without Alt, or with no matching accelerator, is not handled and posts nothing.
    const Case cases[] = {
        {"Alt+E", L'e', AltHeld, 1},
        {"capital letter", L'H', AltHeld, 2},
        {"without Alt", L'e', 0, -1},
        {"no item has it", L'q', AltHeld, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LRESULT handled = form_->Perform(CM_DIALOGCHAR, c.key, c.keyData);
        // The return value is nonzero exactly when a press was posted.
        EXPECT_EQ(handled != 0, c.item >= 0);
        EXPECT_EQ(PostedBarPress(window, skinner_->MenuBar()), c.item);
    }
    // Unskinned, the form's own handling is all there is.
    SkinManager()->UnskinAll();
    EXPECT_EQ(form_->Perform(CM_DIALOGCHAR, L'e', AltHeld), 0);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, window, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE));
}

// The Tools item is added and the Windows menu set again. After the class library's
// CM_MENUCHANGED, the skinner must detach the menu once more, rebuild the bar with four items, and
// leave the client height as it was.
TEST_F(SkinMenuBarTest, AMenuSetAgainIsTakenIntoTheBarWhenTheClassLibraryReportsIt) {
    HWND window = form_->Handle();
    RECT before{};
    GetClientRect(window, &before);
    auto* tools = New<TMenuItem>(form_.get());
    tools->SetCaption("&Tools");
    main_->Items()->Add(tools);
    SetMenu(window, main_->Handle());
    form_->Perform(CM_MENUCHANGED, 0, 0);
    EXPECT_EQ(GetMenu(window), nullptr);
    ASSERT_EQ(skinner_->MenuBar()->Count(), 4);
    EXPECT_EQ(skinner_->MenuBar()->Item(3).Caption, "&Tools");
    RECT after{};
    GetClientRect(window, &after);
    EXPECT_EQ(after.bottom, before.bottom);
}

// Forms of the program with their MDI style from the start.
template <TFormStyle Style>
class TStyledForm : public TForm {
public:
    // The style is set in the constructor, so the form has it from creation.
    explicit TStyledForm(TComponent* owner) : TForm(owner, CreateNew) { SetFormStyle(Style); }
};

// An MDI frame with a menu, skinned, and its children.
class SkinMdiMenuTest : public SkinMenuTest {
protected:
    // The scoped application owns the MDI frame created through Application. Each of its two top
    // items gets one submenu entry, and the wait lasts until the bar holds both.
    void SetUp() override {
        SkinMenuTest::SetUp();
        app_ = std::make_unique<TScopedApplication>();
        Application->CreateForm(frame_);
        frame_->SetBounds(40, 40, 520, 380);
        menu_ = New<TMainMenu>(frame_);
        for (const char* caption : {"&File", "&Edit"}) {
            auto* top = New<TMenuItem>(frame_);
            top->SetCaption(caption);
            auto* sub = New<TMenuItem>(frame_);
            sub->SetCaption("&Open");
            top->Add(sub);
            menu_->Items()->Add(top);
        }
        SetMenu(frame_->Handle(), menu_->Handle());
        frame_->Show();
        SetForegroundWindow(frame_->Handle());
        ASSERT_TRUE(PumpUntil([&] {
            TAppSkinForm* f = SkinManager()->FindForm(frame_->Handle());
            return f && f->State == TAppSkinForm::fsSkinned && f->MenuBar() && f->MenuBar()->Count() == 2;
        }));
        skinner_ = SkinManager()->FindForm(frame_->Handle());
    }
    void TearDown() override {
        // The application and its forms go before the base fixture frees the skin.
        app_.reset();
        SkinMenuTest::TearDown();
    }

    // The child is owned by Application and is not freed here. It goes with the application unless
    // a test frees it.
    TForm* NewChild() {
        auto* child = New<TStyledForm<fsMDIChild>>(Application);
        child->SetBounds(10, 10, 220, 160);
        EXPECT_TRUE(PumpUntil([&] {
            TAppSkinForm* f = SkinManager()->FindForm(child->Handle());
            return f && f->State == TAppSkinForm::fsSkinned;
        }));
        return child;
    }

    // The frame's non-client area as painted now.
    std::unique_ptr<TPixelBuffer> FramePixels() {
        RECT w{};
        GetWindowRect(frame_->Handle(), &w);
        auto buffer = std::make_unique<TPixelBuffer>(w.right - w.left, w.bottom - w.top);
        // Paints the frame's non-client area into a fresh buffer of the window's size.
        SendMessageW(frame_->Handle(), SM_PAINTFRAMETO, reinterpret_cast<WPARAM>(buffer->DC()), SM_MAGIC);
        return buffer;
    }

    std::unique_ptr<TScopedApplication> app_;
    TStyledForm<fsMDIForm>* frame_ = nullptr;
    TMainMenu* menu_ = nullptr;
    TAppSkinForm* skinner_ = nullptr;
};

TEST_F(SkinMdiMenuTest, MaximisedChildsButtonsSitInTheFramesStripAndWork) {
    HWND frame = frame_->Handle();
    TForm* child = NewChild();
    // Alt+letter typed in a child opens the frame's item.
    EXPECT_NE(child->Perform(CM_DIALOGCHAR, L'e', AltHeld), 0);
    EXPECT_EQ(PostedBarPress(frame, skinner_->MenuBar()), 1);

    SendMessageW(frame_->ClientHandle(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->Handle()), 0);
    // Both the child being zoomed and the manager's MDIMaximized flag are awaited, since either
    // could settle first.
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(child->Handle()) && SkinManager()->MDIMaximized; }));
    RECT w{};
    GetWindowRect(frame, &w);
    const int width = w.right - w.left;
    const skinrules::TFrameSizes f = skinner_->Frame();
    ASSERT_GT(f.MenuBar, 0);
    const int buttons = ElementIndex("mdicontrols.bmp"), bar = ElementIndex("menubar.bmp");
    // Minimise, restore and close, 16 pixels wide and 4 apart, ending at the strip's right margin.
    auto centre = [&](int i) {
        // The buttons sit on a 20-pixel pitch from the right. For a 520-pixel window with Right 4
        // and LeftWidth 2, button 0 starts at 454 with its centre at 462, and button 2 starts at
        // 494 with its centre at 502.
        const int left = width - 20 * (3 - i) - f.Right - skin_->MenuBar->LeftWidth;
        return POINT{left + 8, f.Caption + f.MenuBar / 2};
    };
    // The strip's own background, between the items and the buttons.
    const POINT ground{centre(0).x - 24, centre(0).y};
    auto pixels = FramePixels();
    const std::uint32_t background = pixels->At(ground.x, ground.y);
    // Either bar frame is accepted, because the frame may be painted active or inactive at this
    // point.
    EXPECT_TRUE(background == skinart::ProbeColour(bar, 1) || background == skinart::ProbeColour(bar, 2))
        << std::hex << background;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Each button uses a group of four frames in the element, and its normal look is the first
        // of its group: frames 1, 5 and 9.
        EXPECT_EQ(pixels->At(centre(i).x, centre(i).y), skinart::ProbeColour(buttons, 4 * i + 1));
    }
    // Hot, by the mouse over it.
    const POINT restore{w.left + centre(1).x, w.top + centre(1).y};
    SendMessageW(frame, WM_NCMOUSEMOVE, HTMENU, MAKELPARAM(restore.x, restore.y));
    pixels = FramePixels();
    // Restore's hot look is frame 8, the last of its group, which starts at frame 5.
    EXPECT_EQ(pixels->At(centre(1).x, centre(1).y), skinart::ProbeColour(buttons, 4 + 4));
    // A click on the restore button restores the child; the strip loses the buttons.
    SendMessageW(frame, WM_NCLBUTTONDOWN, HTMENU, MAKELPARAM(restore.x, restore.y));
    SendMessageW(frame, WM_NCLBUTTONUP, HTMENU, MAKELPARAM(restore.x, restore.y));
    ASSERT_TRUE(PumpUntil([&] { return !IsZoomed(child->Handle()); }));
    EXPECT_FALSE(SkinManager()->MDIMaximized);
    pixels = FramePixels();
    // Once restored, the button's spot shows the same colour as the strip background beside it.
    EXPECT_EQ(pixels->At(centre(1).x, centre(1).y), pixels->At(ground.x, ground.y));
}

TEST_F(SkinMdiMenuTest, MenuSetByTheClientIsMergedIntoTheStrip) {
    HWND frame = frame_->Handle();
    RECT before{};
    GetClientRect(frame, &before);
    // The skin's MenuUpdate flag is saved, because having a child open turns it off.
    const bool update = skin_->MenuUpdate;
    TForm* child = NewChild();
    EXPECT_FALSE(skin_->MenuUpdate);  // while a child is open

    HMENU merged = CreateMenu();
    HMENU window = CreatePopupMenu();
    AppendMenuW(window, MF_STRING, 301, L"&Tile");
    AppendMenuW(merged, MF_POPUP, reinterpret_cast<UINT_PTR>(window), L"&Window");
    AppendMenuW(merged, MF_STRING, 302, L"&Tools");
    // The menu set through the MDI client replaces the bar's items outright. The submenu handle
    // and the command of a plain item are both kept.
    SendMessageW(frame_->ClientHandle(), WM_MDISETMENU, reinterpret_cast<WPARAM>(merged), 0);
    EXPECT_EQ(GetMenu(frame), nullptr);
    TAppSkinMenu* bar = skinner_->MenuBar();
    ASSERT_EQ(bar->Count(), 2);
    EXPECT_EQ(bar->Item(0).Caption, "&Window");
    EXPECT_EQ(bar->Item(0).SubMenu, window);
    EXPECT_EQ(bar->Item(1).Caption, "&Tools");
    EXPECT_EQ(bar->Item(1).Command, 302);
    RECT after{};
    GetClientRect(frame, &after);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(after.right, before.right);

    // The last child gone, the bar follows the menu again.
    child->Free();
    DrainMessages();
    EXPECT_EQ(skin_->MenuUpdate, update);
    SkinManager()->UnskinAll();
    // After unskinning, the merged menu is on the frame again. It was created here, so the test
    // detaches and destroys it.
    EXPECT_EQ(GetMenu(frame), merged);
    SetMenu(frame, nullptr);
    DestroyMenu(merged);
}

struct TBarSight {
    TAppSkinMenu* bar = nullptr;
    HWND window = nullptr;
    // Each distinct open index, in the order seen.
    std::vector<int> opened;
    bool skinned = false;
    std::uint32_t frame = 0;
    // Set once the first drop-down has been sampled and the right arrow sent, so this happens only
    // once.
    bool movedRight = false;
    int ticks = 0;
};
TBarSight barSight;

// Gives up after 200 ticks and ends the menu, so a missing popup cannot leave the loop running
// forever.
void CALLBACK WatchBar(HWND, UINT, UINT_PTR id, DWORD) {
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (++barSight.ticks > 200) {
        KillTimer(nullptr, id);
        EndMenu();
        return;
    }
    if (!popup || !IsWindowVisible(popup)) return;
    const int open = barSight.bar->OpenIndex();
    // Only changes are recorded, so a drop-down that stays open over several ticks appears once.
    if (barSight.opened.empty() || barSight.opened.back() != open) barSight.opened.push_back(open);
    if (open == 0 && !barSight.movedRight) {
        barSight.skinned = SendMessageW(popup, SM_ISSKINNED, 0, 0) == 1;
        // An 8 by 8 grab is enough to read the pixel at (1,1).
        TPixelBuffer buffer(8, 8);
        buffer.GrabWindow(popup);
        barSight.frame = buffer.At(1, 1);
        barSight.movedRight = true;
        // Posted, so the menu loop now running takes the key and moves the bar to its next item.
        PostMessageW(barSight.window, WM_KEYDOWN, VK_RIGHT, 0);
    } else if (open == 1) {
        KillTimer(nullptr, id);
        EndMenu();
    }
}

TEST_F(SkinMenuBarTest, AltLetterOpensADropDownAndTheRightArrowMovesOn) {
    barSight = TBarSight();
    barSight.bar = skinner_->MenuBar();
    barSight.window = form_->Handle();
    const UINT_PTR timer = SetTimer(nullptr, 0, 40, WatchBar);
    // SC_KEYMENU with 'f' opens File through its accelerator. SendMessage returns once WatchBar
    // has ended the menu loop.
    SendMessageW(form_->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 'f');
    KillTimer(nullptr, timer);
    EXPECT_EQ(barSight.opened, (std::vector<int>{0, 1}));
    EXPECT_TRUE(barSight.skinned);
    EXPECT_EQ(barSight.frame, skinart::ProbeColour(ElementIndex("menubackground.bmp"), 1));
    EXPECT_FALSE(skinner_->MenuBar()->Tracking());
    // File's leading, doubled and trailing separators were hidden before it opened.
    std::vector<bool> visible;
    for (int i = 0; i < file_->Count(); ++i) visible.push_back(file_->Items(i)->Visible());
    // Of the doubled separators, the first is hidden and the second kept. The leading and trailing
    // ones are hidden, and the entries stay hidden after the menu closes.
    EXPECT_EQ(visible, (std::vector<bool>{false, true, false, true, true, false}));
    // Its entries are owner-drawn only while it is open.
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    // Position 0 is read by position (TRUE). After the drop-down closed, its type must no longer
    // include owner draw.
    GetMenuItemInfoW(file_->Handle(), 0, TRUE, &info);
    EXPECT_EQ(info.fType & MFT_OWNERDRAW, 0u);
}

}  // namespace
