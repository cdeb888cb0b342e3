/*
 * Skins the system tab control and the older tab set. TSkinTab rebuilds its images for the tab
 * side in PrepareImages. On each paint it clips out the child windows, draws the tab strip into
 * Strip (turned for left or right tabs), and frames the display area with the page image. Each
 * strip paint refills CloseRects, which CloseHit reads on a left click to ask the form to close a
 * tab. TSkinTab31 reads the tab set through named properties, lets TabSetLayout place the tabs,
 * and draws into buffer_. Both classes own an up-down skinner from AttachUpDown and remove it from
 * the form's skinner list before freeing it.
 */
#include "SkinTabs.h"

#include "AppSkinForm.h"
#include "SkinBitmapUtils.h"
#include "SkinImageDraw.h"
#include "SkinRangeControls.h"

#include "ComCtrls.h"
#include "Lists.h"

#include <commctrl.h>

#include <algorithm>

using namespace skinrules;

TSkinTab::TSkinTab(TComponent* owner)
    : TSkinControl(owner), TabImage(std::make_unique<TBitmap>()), PageImage(std::make_unique<TBitmap>()),
      Strip(std::make_unique<TBitmap>()) {
    // Strip's format is set once here; the formats of TabImage and PageImage are set after each
    // copy in PrepareImages.
    Strip->SetPixelFormat(pf24bit);
}

TSkinTab::~TSkinTab() {
    // UpDown is cleared before the skinner is removed and freed, so the field never points at a
    // freed skinner.
    if (UpDown) {
        TSkinControl* arrows = UpDown;
        UpDown = nullptr;
        if (Form) Form->Skinners().Remove(arrows);
        arrows->Free();
    }
}

void TSkinTab::AttachControl(TAppSkinForm* form, TSkinData* skinData, bool changeColor, TCanvas* canvas) {
    TSkinControl::AttachControl(form, skinData, changeColor, canvas);
    if (!Handle) return;
    WindowEnabled = (Style() & WS_DISABLED) == 0;
    // Close crosses are offered only for page controls whose Tag is 7777.
    CloseButtons = Control && Control->Tag() == 7777 && dynamic_cast<TPageControl*>(Control);
    PrepareImages();
    FindArrows();
    // Enabled is set only after the images and the arrows skinner are ready.
    Enabled = true;
    UnicodeTabs = IsWindowUnicode(Handle) != FALSE;
}

void TSkinTab::AttachWindow(HWND window, TSkinData* skinData, TAppSkinForm* form, TCanvas* canvas) {
    TSkinControl::AttachWindow(window, skinData, form, canvas);
    // A window attached directly records whether it already has the keyboard focus.
    Focused = GetFocus() == window;
    WindowEnabled = (Style() & WS_DISABLED) == 0;
    PrepareImages();
    FindArrows();
    Enabled = true;
    UnicodeTabs = IsWindowUnicode(window) != FALSE;
}

void TSkinTab::RefreshSkin() {
    TSkinControl::RefreshSkin();
    PrepareImages();
}

void TSkinTab::PrepareImages() {
    // Sides as the strip code uses them: 0 tabs above the page, 1 below, 2 left, 3 right.
    Side = TabSide(static_cast<std::uint32_t>(Style()));
    // Both images are emptied first. A skin without a Tabs picture leaves both empty, and
    // PaintSkin then skips the strip and the page frame.
    TabImage->SetSize(0, 0);
    PageImage->SetSize(0, 0);
    auto* tabs = dynamic_cast<TDataSkinBorder*>(SkinData->Tabs.get());
    if (!SkinData->Tabs || SkinData->Tabs->Image->Empty()) return;
    CopyBitmap(SkinData->Tabs->Image, TabImage.get());
    // Style 0 takes the page frame from the element's second image, and Style 1 from the TabPane
    // element. Any other style leaves the page frame empty.
    if (SkinData->Tabs->Style == 0 && tabs) CopyBitmap(tabs->Image2, PageImage.get());
    else if (SkinData->Tabs->Style == 1 && SkinData->TabPane) CopyBitmap(SkinData->TabPane->Image, PageImage.get());
    TabImage->SetPixelFormat(pf24bit);
    PageImage->SetPixelFormat(pf24bit);
    // Tabs below are flipped upside down. For left and right only the page frame is turned,
    // because the strip is drawn lying across and turned as a whole in PaintTabStrip.
    if (Side == 1) {
        FlipVertical(TabImage.get());
        if (!PageImage->Empty()) FlipVertical(PageImage.get());
    } else if (Side == 2 && !PageImage->Empty()) {
        RotateLeft(PageImage.get());
    } else if (Side == 3 && !PageImage->Empty()) {
        RotateRight(PageImage.get());
    }
}

void TSkinTab::FindArrows() {
    // Runs once; the first up-down child window found gets a skinner.
    if (UpDown || !Handle) return;
    if (HWND arrows = FindWindowExW(Handle, nullptr, UPDOWN_CLASSW, nullptr))
        UpDown = AttachUpDown(arrows, SkinData, Form, false, false);
}

// p is in control client coordinates, matching CloseRects. Any hit returns true whether or not the
// tab closes, so the click never selects the tab.
bool TSkinTab::CloseHit(POINT p) {
    for (std::size_t i = 0; i < CloseRects.size(); ++i) {
        const TRect& r = CloseRects[i];
        if (p.x < r.Left || p.x >= r.Right || p.y < r.Top || p.y >= r.Bottom) continue;
        HWND formWindow = Form ? Form->Window() : GetParent(Handle);
        // The form, or the parent when there is no form, answers with the tab index. An answer of
        // 0 lets this code free the tab's page itself.
        const LRESULT answer = SendMessageW(formWindow, SM_CLOSETAB, reinterpret_cast<WPARAM>(Handle),
                                            static_cast<LPARAM>(i));
        if (answer == 0)
            if (auto* pages = dynamic_cast<TPageControl*>(Control))
                // The tab's own page: hidden pages have no tab, so tab and page numbers differ.
                for (int k = 0; k < pages->PageCount(); ++k)
                    if (pages->Pages(k)->TabIndex() == static_cast<int>(i)) {
                        pages->Pages(k)->Free();
                        break;
                    }
        return true;
    }
    return false;
}

bool TSkinTab::BeforeMessage(TMessage& m) {
    switch (m.Msg) {
    case WM_PAINT: PaintMessage(m); return false;
    case WM_ERASEBKGND: m.Result = 1; return false;
    case WM_LBUTTONDOWN:
        // Casting through short keeps negative coordinates negative.
        if (CloseButtons && CloseHit({static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))})) {
            m.Result = 0;
            return false;
        }
        break;
    default: break;
    }
    return TSkinControl::BeforeMessage(m);
}

void TSkinTab::PaintSkin(HDC dc, const TRect& rect) {
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    // Side and WindowEnabled are read again on every paint, because the style can change after
    // attach.
    Side = TabSide(static_cast<std::uint32_t>(Style()));
    WindowEnabled = (Style() & WS_DISABLED) == 0;
    RECT adjusted{rect.Left, rect.Top, rect.Right, rect.Bottom};
    // With FALSE, TCM_ADJUSTRECT shrinks the rectangle to the display area; TabDisplayRect then
    // adjusts it for the side.
    SendMessageW(Handle, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&adjusted));
    const TRectI display =
        TabDisplayRect({adjusted.left, adjusted.top, adjusted.right, adjusted.bottom}, Side);
    // The sheets and arrows are windows of their own: nothing is painted over them.
    const int clipSaved = SaveDC(dc);
    for (HWND child = GetWindow(Handle, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT c{};
        GetWindowRect(child, &c);
        MapWindowPoints(nullptr, Handle, reinterpret_cast<POINT*>(&c), 2);
        ExcludeClipRect(dc, c.left, c.top, c.right, c.bottom);
    }
    // Every exclusion made above is undone by the RestoreDC at the end.
    FillFace(dc, rect);
    TDataSkinObject* tabs = SkinData->Tabs.get();
    if (tabs && !TabImage->Empty()) PaintTabStrip(dc, rect, display);
    if (!PageImage->Empty()) {
        TSkinMargins margins{4, 5, 4, 4};
        // The default page margins are used unless the Tabs element has a nonzero style and a
        // TabPane element exists.
        if (tabs && tabs->Style != 0 && SkinData->TabPane) margins = SkinData->TabPane->Margins();
        try {
            DrawFitted(dc, TRect(display.Left, display.Top, display.Right, display.Bottom), PageImage.get(), false,
                       false, false, 1, 1, margins);
        } catch (...) {
        }
        // Runs after the page frame, so the focused tab's opening overwrites the frame's edge.
        if (tabs && !TabImage->Empty()) JoinFocusedTab(dc, display);
    }
    RestoreDC(dc, clipSaved);
}

// The chosen tab opens into its page: the page's edge under it takes the tab's own bottom row.
void TSkinTab::JoinFocusedTab(HDC dc, const TRectI& display) {
    // Only tabs above or below are joined.
    if (Side > 1) return;
    const int focus = static_cast<int>(SendMessageW(Handle, TCM_GETCURFOCUS, 0, 0));
    RECT r{};
    if (focus < 0 || !SendMessageW(Handle, TCM_GETITEMRECT, static_cast<WPARAM>(focus), reinterpret_cast<LPARAM>(&r)))
        return;
    // Keeps the copied span one pixel inside both the tab and the display area; nothing is copied
    // when they do not overlap.
    const int left = std::max<int>(r.left + 1, display.Left + 1);
    const int right = std::min<int>(r.right - 1, display.Right - 1);
    if (right <= left) return;
    // The source row lies just outside the page. For example, with tabs on top and display.Top 30,
    // rows 30 and 31 take a copy of row 29.
    const int from = Side == 0 ? display.Top - 1 : display.Bottom;
    for (int row = 0; row < 2; ++row) {
        const int y = Side == 0 ? display.Top + row : display.Bottom - 1 - row;
        BitBlt(dc, left, y, right - left, 1, dc, left, from, SRCCOPY);
    }
}

// The tabs, drawn across in Strip and turned for tabs on the left or right.
void TSkinTab::PaintTabStrip(HDC dc, const TRect& rect, const TRectI& display) {
    // area is the part of the control beyond the display area on the tab side.
    TRectI area{rect.Left, rect.Top, rect.Right, rect.Bottom};
    switch (Side) {
    case 0: area.Bottom = display.Top; break;
    case 1: area.Top = display.Bottom; break;
    case 2: area.Right = display.Left; break;
    default: area.Left = display.Right; break;
    }
    const bool across = Side <= 1;
    // length runs along the tabs and depth across them. For left or right tabs the strip is built
    // lying across, length by depth, so turning it gives area's own size.
    const int length = across ? area.Right - area.Left : area.Bottom - area.Top;
    const int depth = across ? area.Bottom - area.Top : area.Right - area.Left;
    if (length <= 0 || depth <= 0) return;
    Strip->SetSize(length, depth);
    HDC sdc = Strip->Canvas()->Handle();
    FillFace(sdc, TRect(0, 0, length, depth));
    HGDIOBJ oldFont = SelectObject(sdc, WindowFont());
    const int count = static_cast<int>(SendMessageW(Handle, TCM_GETITEMCOUNT, 0, 0));
    const int focus = static_cast<int>(SendMessageW(Handle, TCM_GETCURFOCUS, 0, 0));
    // Resized to the tab count and zeroed on every strip paint; tabs that draw no cross leave
    // empty rectangles, which CloseHit can never hit.
    CloseRects.assign(static_cast<std::size_t>(std::max(count, 0)), TRect());
    for (int i = 0; i < count; ++i) PaintTab(sdc, i, i == focus ? 2 : 1, area);
    SelectObject(sdc, oldFont);
    GdiFlush();
    if (Side == 2) RotateLeft(Strip.get());
    else if (Side == 3) RotateRight(Strip.get());
    BitBlt(dc, area.Left, area.Top, Strip->Width(), Strip->Height(), Strip->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// Tab `index` in frame `state` (2 focused), with its close cross, image and text; `area` is the
// strip's place in the control.
void TSkinTab::PaintTab(HDC sdc, int index, int state, const TRectI& area) {
    // One more character than cchTextMax, so the text always ends in a terminating null.
    wchar_t text[81] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = text;
    item.cchTextMax = 80;
    SendMessageW(Handle, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    RECT r{};
    if (!SendMessageW(Handle, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r))) return;
    TRect t;
    switch (Side) {
    // Tab rectangles move into strip coordinates: one pixel down for top tabs, one pixel up for
    // bottom tabs. For left and right tabs the axes are swapped for the turned strip.
    case 0: t = TRect(r.left - area.Left, r.top - area.Top + 1, r.right - area.Left, r.bottom - area.Top + 1); break;
    case 1: t = TRect(r.left - area.Left, r.top - area.Top - 1, r.right - area.Left, r.bottom - area.Top - 1); break;
    default: t = TRect(r.top - area.Top, r.left - area.Left, r.bottom - area.Top, r.right - area.Left); break;
    }
    const TDataSkinObject* tabs = SkinData->Tabs.get();
    DrawFitted(sdc, t, TabImage.get(), false, tabs->Tile == 1, tabs->Trans == 1, tabs->FrameCount, state,
               tabs->Margins());
    if (CloseButtons) DrawCloseCross(sdc, index, t, area);
    TColor colour = Control ? Control->Font()->Color() : SkinData->ButtonText;
    // Unfocused tabs use NormalColour and the focused tab MouseOverColour. A value of -1 keeps the
    // control's font colour, or ButtonText when there is no control.
    const TColor given = state == 1 ? tabs->NormalColour : tabs->MouseOverColour;
    if (given != -1) colour = given;
    SetTextColor(sdc, static_cast<COLORREF>(ColorToRGB(colour)));
    auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(Handle, TCM_GETIMAGELIST, 0, 0));
    DrawImageText(sdc, t, 1, FromWide(text), item.iImage, images);
    // The focus rectangle needs the focused frame, the keyboard focus on this control, and the
    // skin's no-focus-rect option bit clear.
    if (state == 2 && GetFocus() == Handle && (SkinData->Options & SkinBit(xoNoFocusRect)) == 0) DrawTabFocus(sdc, t, text);
}

// The keyboard's place: a dotted rectangle around the focused tab's text.
void TSkinTab::DrawTabFocus(HDC sdc, const TRect& tab, const wchar_t* text) {
    RECT box{0, 0, 0, 0};
    // DT_CALCRECT only measures the text, giving its width and height in box.right and box.bottom.
    DrawTextW(sdc, text, -1, &box, DT_CALCRECT | DT_SINGLELINE | DT_NOCLIP);
    const int w = box.right, h = box.bottom;
    // Centres a box padded by 2 across and 1 down. For example, 40 by 13 text in a 60 by 20 tab at
    // the origin gives (8, 2, 52, 17), which is then clipped to one pixel inside the tab.
    RECT focus{tab.Left + (tab.Width() - w) / 2 - 2, tab.Top + (tab.Height() - h) / 2 - 1, 0, 0};
    focus.right = focus.left + w + 4;
    focus.bottom = focus.top + h + 2;
    const RECT inside{tab.Left + 1, tab.Top + 1, tab.Right - 1, tab.Bottom - 1};
    IntersectRect(&focus, &focus, &inside);
    // DrawFocusRect draws by XOR with a dotted pattern; fixed black and white give the same dots
    // whatever colours were selected before.
    SetTextColor(sdc, RGB(0, 0, 0));
    SetBkColor(sdc, RGB(255, 255, 255));
    DrawFocusRect(sdc, &focus);
}

// The close cross of tab `index` at its place `tab` in the strip; its place in the control is kept
// in CloseRects for the mouse.
void TSkinTab::DrawCloseCross(HDC sdc, int index, const TRect& tab, const TRectI& area) {
    const TRectI c = TabCloseRect({tab.Left, tab.Top, tab.Right, tab.Bottom});
    HPEN pen = CreatePen(PS_SOLID, 1, static_cast<COLORREF>(ColorToRGB(clWindowText)));
    HGDIOBJ oldPen = SelectObject(sdc, pen);
    MoveToEx(sdc, c.Left, c.Top, nullptr);
    LineTo(sdc, c.Right, c.Bottom);
    // LineTo stops short of its end point, so the second diagonal is offset by one pixel to mirror
    // the first.
    MoveToEx(sdc, c.Right - 1, c.Top, nullptr);
    LineTo(sdc, c.Left - 1, c.Bottom);
    SelectObject(sdc, oldPen);
    DeleteObject(pen);
    // Stored shifted by the strip's offset in the control, which is where CloseHit tests the
    // mouse.
    CloseRects[static_cast<std::size_t>(index)] =
        TRect(c.Left + area.Left, c.Top + area.Top, c.Right + area.Left, c.Bottom + area.Top);
}

// ---- The older tab set ----

TSkinTab31::TSkinTab31(TComponent* owner)
    : TSkinControl(owner), TabImage(std::make_unique<TBitmap>()), buffer_(std::make_unique<TBitmap>()) {
    // One buffer is kept and resized on each paint instead of being created every time.
    buffer_->SetPixelFormat(pf24bit);
}

TSkinTab31::~TSkinTab31() { FreeUpDown(); }

// Used by the destructor and by Notification, whichever comes first; the null check makes a second
// call do nothing.
void TSkinTab31::FreeUpDown() {
    if (!UpDown) return;
    TSkinControl* arrows = UpDown;
    UpDown = nullptr;
    if (Form) Form->Skinners().Remove(arrows);
    arrows->Free();
}

void TSkinTab31::AttachControl(TAppSkinForm* form, TSkinData* skinData, bool changeColor, TCanvas* canvas) {
    TSkinControl::AttachControl(form, skinData, changeColor, canvas);
    // Nothing is set up unless the attach succeeded and a VCL control is present.
    if (!Attached || !Control) return;
    PrepareImage();
    TComponent* first = Control->ComponentCount() > 0 ? Control->Components(0) : nullptr;
    // The scroller is the first component only if it is a windowed control that is not itself a
    // skinner and no arrows skinner exists yet. Otherwise Scroller is left empty.
    Scroller = dynamic_cast<TWinControl*>(first);
    if (Scroller && !dynamic_cast<TSkinControl*>(first) && !UpDown)
        UpDown = AttachUpDown(Scroller->Handle(), SkinData, Form, false, true);
    else
        Scroller = nullptr;
}

void TSkinTab31::Notification(TComponent* component, TOperation operation) {
    TSkinControl::Notification(component, operation);
    // The scroller's removal also frees its arrows skinner, whose window goes away with it.
    if (operation == opRemove && component == Scroller) {
        Scroller = nullptr;
        FreeUpDown();
    }
}

void TSkinTab31::RefreshSkin() {
    TSkinControl::RefreshSkin();
    PrepareImage();
}

void TSkinTab31::PrepareImage() {
    TabImage->SetSize(0, 0);
    if (!SkinData || !SkinData->Tabs || SkinData->Tabs->Image->Empty()) return;
    CopyBitmap(SkinData->Tabs->Image, TabImage.get());
    TabImage->SetPixelFormat(pf24bit);
    // The tab set's tabs hang below its strip, so the Tabs image is turned upside down.
    FlipVertical(TabImage.get());
}

bool TSkinTab31::BeforeMessage(TMessage& m) {
    switch (m.Msg) {
    case WM_PAINT:
        PaintMessage(m);
        return true;  // the tab set's own painting runs as well
    case WM_ERASEBKGND: m.Result = 1; return false;
    default: return TSkinControl::BeforeMessage(m);
    }
}

void TSkinTab31::PaintSkin(HDC dc, const TRect& rect) {
    if (!Control || rect.Width() <= 0 || rect.Height() <= 0) return;
    WindowEnabled = (Style() & WS_DISABLED) == 0;
    buffer_->SetSize(rect.Width(), rect.Height());
    HDC bdc = buffer_->Canvas()->Handle();
    const TRect all(0, 0, rect.Width(), rect.Height());
    FillFace(bdc, all);
    // The published Font property is preferred; without it the window's font is selected.
    auto* font = dynamic_cast<TFont*>(GetObjProp(Control, "Font", nullptr));
    HGDIOBJ oldFont = SelectObject(bdc, font ? font->Handle() : WindowFont());
    TDataSkinObject* tabs = SkinData ? SkinData->Tabs.get() : nullptr;
    auto* list = dynamic_cast<TStrings*>(GetObjProp(Control, "Tabs", nullptr));
    if (tabs && list && !TabImage->Empty()) {
        std::vector<int> widths;
        std::vector<std::wstring> texts;
        for (int i = 0; i < list->Count(); ++i) {
            texts.push_back(ToWide(list->Strings(i)));
            SIZE size{};
            // Widths are measured with the same font that draws the captions, so the layout
            // matches the text.
            GetTextExtentPoint32W(bdc, texts.back().c_str(), static_cast<int>(texts.back().size()), &size);
            widths.push_back(size.cx);
        }
        const bool scrollerShown = Scroller && Scroller->HandleAllocated() && IsWindowVisible(Scroller->WindowHandle());
        // TabSetLayout places the tabs from FirstIndex and sets each cell's frame. The margins are
        // kept non-negative, and the visible scroller changes the layout.
        const auto cells = TabSetLayout(widths, GetIntProp(Control, "FirstIndex"), GetIntProp(Control, "TabIndex"),
                                        all.Width(), all.Height(), std::max(GetIntProp(Control, "StartMargin"), 0),
                                        std::max(GetIntProp(Control, "EndMargin"), 0), scrollerShown);
        for (const TTabSetCell& cell : cells) {
            const TRect r(cell.Rect.Left, cell.Rect.Top, cell.Rect.Right, cell.Rect.Bottom);
            DrawFitted(bdc, r, TabImage.get(), false, tabs->Tile == 1, tabs->Trans == 1, tabs->FrameCount, cell.Frame,
                       tabs->Margins());
            TColor colour = font ? font->Color() : SkinData->ButtonText;
            // As in TSkinTab: frame 1 takes NormalColour and other frames MouseOverColour, with -1
            // keeping the font colour or ButtonText.
            const TColor given = cell.Frame == 1 ? tabs->NormalColour : tabs->MouseOverColour;
            if (given != -1) colour = given;
            SetTextColor(bdc, static_cast<COLORREF>(ColorToRGB(colour)));
            DrawCaption(bdc, r, DT_CENTER | DT_SINGLELINE, WindowEnabled,
                        list->Strings(cell.Index));
        }
    }
    SelectObject(bdc, oldFont);
    GdiFlush();
    BitBlt(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), bdc, 0, 0, SRCCOPY);
}
