/*
 * Paints skinned menu items and runs the menu strip that a skinned window shows in place of its
 * own menu. MenuEntryOf and MenuEntryAt turn a class-library menu item or a raw system menu entry
 * into a TSkinMenuEntry. TSkinMenuPainter draws that entry into an off-screen buffer over the
 * skin's menu-item picture or plain skin colours, measures items, and puts its draw and measure
 * handlers on a form's popup and main menus or takes them off. TAppSkinMenu takes the window's
 * menu off the window, lays out and paints the strip, and opens each drop-down with
 * TrackPopupMenu. While a drop-down is open, a thread message-filter hook found through the shared
 * trackingBar pointer moves to a neighbouring strip item on arrow keys or mouse movement. The
 * entries of the open drop-down are owner-drawn only while it is open, and its WM_MEASUREITEM and
 * WM_DRAWITEM requests come back through MeasureItem and DrawItem.
 */
#include "AppSkinMenu.h"

#include "AppSkinData.h"
#include "AppSkinPopMenu.h"
#include "SkinImageDraw.h"
#include "SkinManage.h"
#include "SkinMenuRules.h"

#include "Forms.h"
#include "ImgList.h"

#include <algorithm>
#include <cwctype>

using namespace skinrules;

namespace {

// Drops each '&' that has a character after it and keeps that character, so "&File" gives "File"
// and "a&&b" gives "a&b"; a lone '&' at the end stays.
String WithoutAccelerators(const String& text) {
    String out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// Splits at the first tab only: "Open\tCtrl+O" gives "Open" and "Ctrl+O"; text without a tab gives
// the whole text and an empty rest.
void SplitAtTab(const String& text, String& caption, String& rest) {
    const std::size_t tab = text.find('\t');
    caption = tab == String::npos ? text : text.substr(0, tab);
    rest = tab == String::npos ? String() : text.substr(tab + 1);
}

// A brush is made and deleted on each call; ColorToRGB turns system colour constants into real RGB
// values first.
void Fill(HDC dc, const RECT& r, TColor colour) {
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(colour)));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

RECT Win(const TRectI& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// The system's check mark, in `colour`, centred in `box`.
void DrawCheckMark(HDC dc, const RECT& box, TColor colour) {
    // The mark is the smallest of the system check-mark width and the box's two sides, e.g. 15 in
    // a 20×12 box gives 12, and it is centred in the box.
    const int size = std::min({static_cast<int>(GetSystemMetrics(SM_CXMENUCHECK)), static_cast<int>(box.right - box.left),
                               static_cast<int>(box.bottom - box.top)});
    if (size <= 0) return;
    HDC mono = CreateCompatibleDC(dc);
    // A one-bit mask receives the system check glyph; black text and white background on the
    // target make the monochrome-to-colour blit map the mask's two values predictably.
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(mono, mask);
    RECT cell{0, 0, size, size};
    DrawFrameControl(mono, &cell, DFC_MENU, DFCS_MENUCHECK);
    const int x = box.left + (box.right - box.left - size) / 2, y = box.top + (box.bottom - box.top - size) / 2;
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(colour)));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0)), oldBack = SetBkColor(dc, RGB(255, 255, 255));
    BitBlt(dc, x, y, size, size, mono, 0, 0, 0x00B8074A);  // black of the mask takes the brush
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    SelectObject(mono, oldMask);
    DeleteObject(mask);
    DeleteDC(mono);
}

// The sunken, dotted ground of a checked item's image.
void DrawCheckedGround(HDC dc, const RECT& box) {
    // An 8×8 checkerboard in face and highlight colours (highlight where x+y is odd) becomes a
    // pattern brush; the bitmap is selected out of its DC before the brush is made from it.
    const COLORREF face = static_cast<COLORREF>(ColorToRGB(clBtnFace));
    const COLORREF light = static_cast<COLORREF>(ColorToRGB(clBtnHighlight));
    HDC pdc = CreateCompatibleDC(dc);
    HBITMAP pattern = CreateCompatibleBitmap(dc, 8, 8);
    HGDIOBJ old = SelectObject(pdc, pattern);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) SetPixel(pdc, x, y, (x + y) % 2 ? light : face);
    SelectObject(pdc, old);
    DeleteDC(pdc);
    HBRUSH brush = CreatePatternBrush(pattern);
    FillRect(dc, &box, brush);
    DeleteObject(brush);
    DeleteObject(pattern);
    RECT edge = box;
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
}

}  // namespace

TSkinMenuEntry MenuEntryOf(TMenuItem* item) {
    TSkinMenuEntry e;
    String rest;
    SplitAtTab(item->Caption(), e.Caption, rest);
    // The item's own ShortCut property wins; without one, the text after a tab in the caption is
    // shown as the key text.
    e.ShortCut = item->ShortCut() != scNone ? ShortCutToText(item->ShortCut()) : rest;
    e.Enabled = item->Enabled();
    e.Checked = item->Checked();
    e.Default = item->Default();
    e.ImageIndex = item->ImageIndex();
    // Image list comes from the parent menu, so an item outside any menu gets none.
    if (TMenu* menu = item->GetParentMenu()) e.Images = menu->Images();
    return e;
}

TSkinMenuEntry MenuEntryAt(HMENU menu, UINT position, bool byPosition) {
    TSkinMenuEntry e;
    const UINT flag = byPosition ? MF_BYPOSITION : MF_BYCOMMAND;
    // The first call, with no buffer, gives the text length; the buffer is one longer for the
    // terminator, which the resize drops again.
    const int length = GetMenuStringW(menu, position, nullptr, 0, flag);
    std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
    if (length > 0) GetMenuStringW(menu, position, text.data(), length + 1, flag);
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_FTYPE;
    // If this call fails, info stays zeroed and the entry counts as enabled and unchecked.
    GetMenuItemInfoW(menu, position, byPosition ? TRUE : FALSE, &info);
    String rest;
    SplitAtTab(FromWide(text.c_str()), e.Caption, rest);
    e.ShortCut = rest;
    // A separator entry, or any entry without text, gets the caption "-".
    if (e.Caption.empty() || (info.fType & MFT_SEPARATOR) != 0) e.Caption = "-";
    e.Enabled = (info.fState & (MFS_GRAYED | MFS_DISABLED)) == 0;
    e.Checked = (info.fState & MFS_CHECKED) != 0;
    return e;
}

// ---- The painter ----

TSkinMenuPainter::TSkinMenuPainter(TSkinManage* manager, TSkinData* data) : manager_(manager), data_(data) {
    // The fonts are made from the system's menu font, plus a bold copy for default items, only
    // when the metrics query succeeds.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        font_ = CreateFontIndirectW(&metrics.lfMenuFont);
        metrics.lfMenuFont.lfWeight = FW_BOLD;
        boldFont_ = CreateFontIndirectW(&metrics.lfMenuFont);
    }
}

TSkinMenuPainter::~TSkinMenuPainter() {
    if (font_) DeleteObject(font_);
    if (boldFont_) DeleteObject(boldFont_);
}

void TSkinMenuPainter::Paint(HDC dc, const TRect& rect, const TSkinMenuEntry& entry, bool selected, HMENU parentMenu) {
    if (manager_) {
        // The manager learns which popup menu is being painted, so the popup's skinned background
        // can be found below.
        if (manager_->MenuKind == 1) manager_->MarkPopupsFromBar();
        manager_->BindPopupMenu(parentMenu);
    }
    const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    if (w <= 0 || h <= 0) return;
    // Everything is composed in a 24-bit buffer of the item's size and copied to `dc` in one blit
    // at the end.
    TBitmap buffer;
    buffer.SetPixelFormat(pf24bit);
    buffer.SetSize(w, h);
    HDC b = buffer.Canvas()->Handle();
    const RECT all{0, 0, w, h};
    const TDataSkinObject* e = data_->MenuItem.get();
    if (!e || !e->Image || e->Image->Empty()) {
        // Without a menu-item picture the item is a flat fill: highlight colour when selected
        // (separators never), menu colour otherwise.
        Fill(b, all, selected && !entry.IsLine() ? data_->Hilight : data_->Menu);
        PaintContent(b, TRect(0, 0, w, h), entry, selected);
    } else {
        TAppSkinPopMenu* popup = manager_ ? manager_->PopupOf(parentMenu) : nullptr;
        TBitmap* ground = popup ? popup->Background() : nullptr;
        // With a popup background, the slice under this item is copied first, so transparent parts
        // of the item picture show the popup's own ground.
        if (ground) {
            const POINT off = popup->ClientOffset();
            BitBlt(b, 0, 0, w, h, ground->Canvas()->Handle(), rect.Left + off.x, rect.Top + off.y, SRCCOPY);
        } else {
            Fill(b, all, data_->Menu);
        }
        if (entry.IsLine()) {
            // Separators get the picture fitted into a 2-pixel strip at mid height, e.g. h = 9
            // gives rows 3 and 4, with left and right margins only.
            const int y = h / 2 - 1;
            const COLORREF ground = GetPixel(b, w / 2, y);
            DrawFitted(b, TRect(0, y, w, y + 2), e->Image, false, e->Tile == 1, e->Trans == 1, e->FrameCount, 1,
                       {e->LeftWidth, 0, e->RightWidth, 0});
            // An item face in the menu's own colour leaves no line to see: the etched one instead.
            if (GetPixel(b, w / 2, y) == ground && GetPixel(b, w / 2, y + 1) == ground) {
                RECT line{e->LeftWidth, y, w - e->RightWidth, y + 2};
                DrawEdge(b, &line, EDGE_ETCHED, BF_TOP);
            }
        } else {
            // Frame 4 of the picture for a selected item, frame 1 otherwise.
            DrawFitted(b, TRect(0, 0, w, h), e->Image, false, e->Tile == 1, e->Trans == 1, e->FrameCount,
                       selected ? 4 : 1, e->Margins());
            PaintContent(b, TRect(0, 0, w, h), entry, selected);
        }
    }
    // Pending GDI drawing into the buffer is flushed before the buffer is copied out.
    GdiFlush();
    BitBlt(dc, rect.Left, rect.Top, w, h, b, 0, 0, SRCCOPY);
}

void TSkinMenuPainter::PaintContent(HDC dc, const TRect& r, const TSkinMenuEntry& entry, bool selected) {
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    if (entry.IsLine()) {
        // Separators drawn here (only on the path without a picture) use a fixed etched line at
        // rows 4–5.
        RECT line{0, 4, w, 6};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    const TDataSkinObject* e = data_->MenuItem.get();
    const bool element = e && e->Image && !e->Image->Empty();
    TCustomImageList* images = entry.Images;
    // The layout reserves the picture's left width and the image list's width, so captions line up
    // with the glyph column.
    const TMenuItemLayout l = LayoutMenuItem(w, h, element ? e->LeftWidth : 0, images ? images->Width() : 0, false);
    const RECT glyph = Win(l.Glyph);
    if (images && entry.ImageIndex >= 0 && entry.ImageIndex < images->Count()) {
        if (entry.Checked) DrawCheckedGround(dc, glyph);
        TCanvas canvas;
        canvas.SetHandle(dc);
        // The image is centred in the glyph box and drawn greyed when the entry is disabled; a
        // checked entry with an image gets the dotted ground instead of a check mark.
        images->Draw(&canvas, glyph.left + (glyph.right - glyph.left - images->Width()) / 2,
                     (h - images->Height()) / 2, entry.ImageIndex, entry.Enabled);
        canvas.SetHandle(nullptr);
    } else if (entry.Checked) {
        DrawCheckMark(dc, glyph, clBtnText);
    }
    TColor colour = selected ? data_->HilightText : data_->MenuText;
    // Disabled text uses the skin's shadow colour, or the system's when the skin's equals the
    // normal menu text, so disabled items stay distinguishable.
    if (!entry.Enabled) colour = data_->ButtonShadow == data_->MenuText ? clBtnShadow : data_->ButtonShadow;
    HGDIOBJ oldFont = SelectObject(dc, entry.Default && boldFont_ ? boldFont_ : font_);
    const int mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(colour)));
    const std::wstring caption = ToWide(entry.Caption);
    RECT box = Win(l.Caption);
    // Without DT_NOPREFIX the '&' in the caption becomes an underline; the key text below is drawn
    // with DT_NOPREFIX so it shows literally.
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &box, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (!entry.ShortCut.empty()) {
        const std::wstring keys = ToWide(entry.ShortCut);
        RECT keyBox = Win(l.ShortCut);
        DrawTextW(dc, keys.c_str(), static_cast<int>(keys.size()), &keyBox,
                  DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    }
    SetTextColor(dc, oldColour);
    SetBkMode(dc, mode);
    SelectObject(dc, oldFont);
}

// Sizes an entry of a menu not built by the class library: caption without accelerators plus four
// spaces and the key text, measured in the menu font on the screen DC.
SIZE TSkinMenuPainter::MeasureForeign(const TSkinMenuEntry& entry) {
    const TDataSkinObject* e = data_->MenuItem.get();
    const TMenuItemElement element{e && e->Image && !e->Image->Empty(), e ? e->LeftWidth : 0};
    SIZE extent{0, 0};
    const std::wstring text = ToWide(WithoutAccelerators(entry.Caption) +
                                     (entry.ShortCut.empty() ? String() : "    " + entry.ShortCut));
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font_);
    // Empty text is measured as one space so the height is never zero.
    GetTextExtentPoint32W(dc, text.empty() ? L" " : text.c_str(), text.empty() ? 1 : static_cast<int>(text.size()),
                          &extent);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    const TPointI size = ForeignItemSize(extent.cx, extent.cy, entry.IsLine(), element);
    return {size.X, size.Y};
}

void TSkinMenuPainter::DrawItem(TObject* sender, TCanvas* canvas, TRect rect, bool selected) {
    // Only menu items are handled; any other sender is ignored.
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item) return;
    HMENU parent = item->Parent() ? item->Parent()->Handle() : nullptr;
    Paint(canvas->Handle(), rect, MenuEntryOf(item), selected, parent);
}

void TSkinMenuPainter::DefaultMeasure(TMenuItem* item, TCanvas* canvas, int& width, int& height) {
    // The item's own handler is taken off for the call, so MeasureItem gives the default size
    // instead of calling back into this painter; it is restored on every exit, including a thrown
    // exception.
    const TMenuMeasureItemEvent own = item->OnMeasureItem;
    item->OnMeasureItem = nullptr;
    try {
        item->MeasureItem(canvas, width, height);
    } catch (...) {
        item->OnMeasureItem = own;
        throw;
    }
    item->OnMeasureItem = own;
}

// The default size is kept for separators; other items get their width widened by SkinnedItemWidth
// for the picture's left part and, when the menu has one, the image column.
void TSkinMenuPainter::MeasureItem(TObject* sender, TCanvas* canvas, int& width, int& height) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item) return;
    DefaultMeasure(item, canvas, width, height);
    if (item->IsLine()) return;
    const TDataSkinObject* e = data_->MenuItem.get();
    const TMenu* menu = item->GetParentMenu();
    width = SkinnedItemWidth(width, {e && e->Image && !e->Image->Empty(), e ? e->LeftWidth : 0},
                             menu && menu->Images());
}

// The same as MeasureItem, but widened by SkinnedMainItemWidth for items under a main menu.
void TSkinMenuPainter::MeasureMainItem(TObject* sender, TCanvas* canvas, int& width, int& height) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item) return;
    DefaultMeasure(item, canvas, width, height);
    if (item->IsLine()) return;
    const TDataSkinObject* e = data_->MenuItem.get();
    const TMenu* menu = item->GetParentMenu();
    width = SkinnedMainItemWidth(width, {e && e->Image && !e->Image->Empty(), e ? e->LeftWidth : 0},
                                 menu && menu->Images());
}

void TSkinMenuPainter::PrepareItems(TMenuItem* item, bool on, bool secondMeasurer, int fromDepth, int depth) {
    // Events bound to this painter, compared by code address so that a handler of another painter
    // instance is recognised too.
    const TMenuDrawItemEvent draw = Event<&TSkinMenuPainter::DrawItem>(this);
    const TMenuMeasureItemEvent measure = secondMeasurer ? Event<&TSkinMenuPainter::MeasureMainItem>(this)
                                                         : Event<&TSkinMenuPainter::MeasureItem>(this);
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* child = item->Items(i);
        // A child at depth+1 below fromDepth keeps its handlers, but recursion goes on; starting
        // at depth 0 with fromDepth 2, the main menu's top-level items are skipped and only their
        // drop-downs are painted.
        if (depth + 1 >= fromDepth) {
            // A handler of the menu's own stays; only the painter's come off again.
            if (on) {
                // A handler left by another painter (a window of the form made again) is this one's now.
                if (!child->OnDrawItem || child->OnDrawItem.Code() == draw.Code()) child->OnDrawItem = draw;
                if (!child->OnMeasureItem || child->OnMeasureItem.Code() == measure.Code()) child->OnMeasureItem = measure;
            } else {
                // Removal compares the whole event, object included, so only this painter's own
                // handlers come off.
                if (child->OnDrawItem == draw) child->OnDrawItem = nullptr;
                if (child->OnMeasureItem == measure) child->OnMeasureItem = nullptr;
            }
        }
        PrepareItems(child, on, secondMeasurer, fromDepth, depth + 1);
    }
}

void TSkinMenuPainter::PrepareFormMenus(TCustomForm* form, bool on) {
    if (!form || !data_) return;
    const TSkinControlTypes set = data_->SkinControls;
    // Besides the form itself, every screen form whose parent chain contains the form is searched,
    // so menus of embedded sub-forms are painted as well.
    std::vector<TComponent*> owners{form};
    if (Screen)
        for (int i = 0; i < Screen->FormCount(); ++i) {
            TCustomForm* inner = Screen->Forms(i);
            if (inner == form) continue;
            for (TWinControl* p = inner->Parent(); p; p = p->Parent())
                if (p == form) {
                    owners.push_back(inner);
                    break;
                }
        }
    // Popup menus are painted only when the skin's popup bit is set and the form is not of one
    // named class; a popup tagged with the skin's DisableTag is also left alone.
    const bool popups = (set & SkinBit(xcPopupMenu)) != 0 && form->ClassName() != "TwwRichEditForm";
    for (TComponent* owner : owners)
        for (int i = 0; i < owner->ComponentCount(); ++i) {
            TComponent* c = owner->Components(i);
            if (auto* popup = dynamic_cast<TPopupMenu*>(c)) {
                if (!popups || popup->Tag() == data_->DisableTag) continue;
                PrepareItems(popup->Items(), on, false, 1);
                popup->SetOwnerDraw(on);
            } else if (auto* main = dynamic_cast<TMainMenu*>(c)) {
                if ((set & SkinBit(xcMenuItem)) == 0) continue;
                // Main menus need the menu-item bit; their top-level items start at fromDepth 2
                // and so keep the default look.
                PrepareItems(main->Items(), on, true, 2);
                main->SetOwnerDraw(on);
            }
        }
}

// ---- The menu bar ----

namespace {

TAppSkinMenu* trackingBar = nullptr;  // one drop-down tracks at a time

// Only the first single '&' counts and is compared case-insensitively: "Save &As" matches 'a',
// while "R&&D" has no accelerator.
bool HasAccelerator(const String& caption, wchar_t key) {
    const std::wstring text = ToWide(caption);
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != L'&') continue;
        if (text[i + 1] == L'&') {
            ++i;
            continue;
        }
        return std::towupper(text[i + 1]) == std::towupper(key);
    }
    return false;
}

}  // namespace

TAppSkinMenu::TAppSkinMenu(HWND window, TSkinData* data, TSkinMenuPainter* painter, TSkinManage* manager)
    : window_(window), data_(data), painter_(painter), manager_(manager) {}

// Clearing trackingBar here keeps the filter hook from reaching a freed bar.
TAppSkinMenu::~TAppSkinMenu() {
    if (hook_) UnhookWindowsHookEx(hook_);
    if (trackingBar == this) trackingBar = nullptr;
}

void TAppSkinMenu::Rebuild(TMainMenu* menu) {
    menu_ = menu;
    Build(false);
}

void TAppSkinMenu::Merge() { Build(true); }

// The menu currently on the window, or, once it has been taken off, the handle kept from before;
// with neither there is nothing to build.
void TAppSkinMenu::Build(bool merging) {
    HMENU handle = GetMenu(window_);
    if (!handle) handle = menuHandle_;
    if (!handle) return;
    menuHandle_ = handle;
    items_.clear();
    const int count = GetMenuItemCount(handle);
    for (int i = 0; i < count; ++i) {
        TMenuBtn b;
        b.Index = i;
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE;
        // Entries are read by position; a failed read leaves a zeroed info, i.e. no sub-menu,
        // enabled, command 0.
        GetMenuItemInfoW(handle, static_cast<UINT>(i), TRUE, &info);
        const TSkinMenuEntry entry = MenuEntryAt(handle, static_cast<UINT>(i), true);
        b.SubMenu = info.hSubMenu;
        b.Enabled = (info.fState & (MFS_GRAYED | MFS_DISABLED)) == 0;
        b.Command = static_cast<int>(info.wID);
        b.Caption = entry.IsLine() ? String() : entry.Caption;
        // A merged menu keeps its own entries; only those without a text are completed.
        if (menu_ && (!merging || b.Caption.empty())) {
            TMenuItem* item = b.SubMenu ? menu_->FindItem(reinterpret_cast<std::intptr_t>(b.SubMenu), fkHandle)
                                        : menu_->FindItem(b.Command, fkCommand);
            if (item) {
                item->InitiateAction();
                b.Caption = item->Caption();
                b.Enabled = item->Enabled();
                b.LinkedItem = item;
                // A merged entry takes its command and drop-down from the class-library item, with
                // no drop-down when that item has no children.
                if (merging) {
                    b.Command = item->Command();
                    b.SubMenu = item->Count() > 0 ? item->Handle() : nullptr;
                }
            }
        }
        items_.push_back(b);
    }
    // The menu is taken off the window so the system draws none; Restore puts menuHandle_ back.
    SetMenu(window_, nullptr);
}

void TAppSkinMenu::Restore() {
    // Only while the window still exists and has not received another menu meanwhile.
    if (menuHandle_ && IsWindow(window_) && !GetMenu(window_)) SetMenu(window_, menuHandle_);
}

void TAppSkinMenu::PaintCaption(HDC dc, const TMenuBtn& item) {
    // Separators and items left without a box in the last layout draw nothing.
    if (item.Caption.empty() || item.Rect.right <= item.Rect.left) return;
    HGDIOBJ old = SelectObject(dc, painter_->MenuFont());
    const int mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF colour = SetTextColor(
        dc, static_cast<COLORREF>(ColorToRGB(item.Enabled ? data_->MenuBarText : data_->ButtonShadow)));
    const std::wstring text = ToWide(item.Caption);
    RECT r = item.Rect;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    SetTextColor(dc, colour);
    SetBkMode(dc, mode);
    SelectObject(dc, old);
}

void TAppSkinMenu::Paint(HDC dc, const RECT& strip, bool active) {
    const int w = strip.right - strip.left, h = strip.bottom - strip.top;
    if (w <= 0 || h <= 0) return;
    auto scratch = std::make_unique<TBitmap>();
    scratch->SetPixelFormat(pf24bit);
    scratch->SetSize(w, h);
    HDC s = scratch->Canvas()->Handle();
    const TDataSkinObject* e = data_->MenuBar.get();
    const bool element = e && e->Image && !e->Image->Empty();
    if (element) {
        // Frame 1 of the strip picture when active or when the picture has fewer than 2 frames,
        // frame 2 otherwise.
        const int frame = active || e->FrameCount < 2 ? 1 : 2;
        if (e->Tile == 1)
            DrawFitted(s, TRect(0, 0, w, h), e->Image, true, false, false, e->FrameCount, frame, e->Margins());
        else
            DrawThreeSlice(s, TRect(0, 0, w, h), e->Image, true, false, e->FrameCount, frame, e->Margins());
    } else {
        Fill(s, {0, 0, w, h}, data_->Menubar);
    }
    // The bare strip, before any caption, is kept with its place, so PaintItem can repaint one
    // item over its own ground.
    barRect_ = strip;
    GdiFlush();
    background_ = std::make_unique<TBitmap>();
    background_->SetPixelFormat(pf24bit);
    background_->SetSize(w, h);
    BitBlt(background_->Canvas()->Handle(), 0, 0, w, h, s, 0, 0, SRCCOPY);

    std::vector<TBarItemFacts> facts;
    HGDIOBJ old = SelectObject(s, painter_->MenuFont());
    for (const TMenuBtn& b : items_) {
        RECT calc{0, 0, 0, 0};
        const std::wstring text = ToWide(b.Caption);
        // Caption widths are measured with DT_CALCRECT in the menu font, the same font
        // PaintCaption draws with.
        if (!text.empty())
            DrawTextW(s, text.c_str(), static_cast<int>(text.size()), &calc, DT_SINGLELINE | DT_CALCRECT | DT_NOCLIP);
        facts.push_back({static_cast<int>(calc.right - calc.left), b.Caption.empty(), b.Visible});
    }
    SelectObject(s, old);
    const int start = BarStartX({element, e ? e->LeftWidth : 0, e ? e->RightWidth : 0, RightToLeft}, 0, w);
    const std::vector<TRectI> boxes = LayoutBarItems(facts, start, 0, h - 1, RightToLeft);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        TMenuBtn& b = items_[i];
        const TRectI& r = boxes[i];
        // Boxes come in strip coordinates; an empty box becomes an empty rect and is not moved,
        // the others move by the strip's origin so they are in window coordinates like the strip
        // itself.
        b.Rect = r.Right > r.Left ? RECT{r.Left, r.Top, r.Right, r.Bottom} : RECT{};
        PaintCaption(s, b);
        if (b.Rect.right > b.Rect.left) OffsetRect(&b.Rect, strip.left, strip.top);
    }
    GdiFlush();
    BitBlt(dc, strip.left, strip.top, w, h, s, 0, 0, SRCCOPY);
}

void TAppSkinMenu::PaintItem(HDC dc, int index) {
    // Nothing is drawn before the first full Paint has stored the strip's ground.
    if (index < 0 || index >= Count() || !background_) return;
    const TMenuBtn& b = items_[static_cast<std::size_t>(index)];
    const int w = b.Rect.right - b.Rect.left, h = b.Rect.bottom - b.Rect.top;
    if (w <= 0 || h <= 0) return;
    // The item's patch of the stored ground is copied back, e.g. an item at x 110 in a strip
    // starting at x 8 reads from x 102.
    BitBlt(dc, b.Rect.left, b.Rect.top, w, h, background_->Canvas()->Handle(), b.Rect.left - barRect_.left,
           b.Rect.top - barRect_.top, SRCCOPY);
    // States 2 and 3 add a frame in the skin's highlight colour.
    if (b.State == 2 || b.State == 3) {
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(data_->ButtonHilight)));
        FrameRect(dc, &b.Rect, brush);
        DeleteObject(brush);
    }
    PaintCaption(dc, b);
}

void TAppSkinMenu::SetItemState(int index, int state) {
    // Repaints at once through the window DC, but only on a real change of state within range.
    if (index < 0 || index >= Count() || items_[static_cast<std::size_t>(index)].State == state) return;
    items_[static_cast<std::size_t>(index)].State = state;
    if (HDC dc = GetWindowDC(window_)) {
        PaintItem(dc, index);
        ReleaseDC(window_, dc);
    }
}

int TAppSkinMenu::ItemAt(POINT p) const {
    std::vector<TRectI> boxes;
    std::vector<bool> empty;
    for (const TMenuBtn& b : items_) {
        boxes.push_back({b.Rect.left, b.Rect.top, b.Rect.right, b.Rect.bottom});
        // Separators and invisible items count as empty, so they are never hit.
        empty.push_back(b.Caption.empty() || !b.Visible);
    }
    return BarItemAt(boxes, empty, {p.x, p.y});
}

int TAppSkinMenu::ItemByAccelerator(wchar_t key) const {
    for (const TMenuBtn& b : items_)
        if (b.Enabled && b.Visible && HasAccelerator(b.Caption, key)) return b.Index;
    return -1;
}

void TAppSkinMenu::TidySeparators(TMenuItem* item) {
    std::vector<TMenuEntryFacts> facts;
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* child = item->Items(i);
        // A separator hidden before may be wanted again.
        facts.push_back({child->IsLine(), child->IsLine() || child->Visible()});
    }
    const std::vector<bool> visible = skinrules::TidySeparators(facts);
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* child = item->Items(i);
        if (child->IsLine() && child->Visible() != visible[static_cast<std::size_t>(i)])
            child->SetVisible(visible[static_cast<std::size_t>(i)]);
    }
}

void TAppSkinMenu::OwnerDrawEntries(HMENU menu, bool on, std::vector<std::pair<HMENU, UINT>>& changed) {
    // Turning off clears the owner-draw flag only on the entries recorded when it was turned on,
    // so entries already owner-drawn before stay owner-drawn.
    if (!on) {
        for (const auto& [m, position] : changed) {
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_FTYPE;
            if (!GetMenuItemInfoW(m, position, TRUE, &info)) continue;
            info.fType &= ~static_cast<UINT>(MFT_OWNERDRAW);
            SetMenuItemInfoW(m, position, TRUE, &info);
        }
        changed.clear();
        return;
    }
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_SUBMENU;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
        if ((info.fType & MFT_OWNERDRAW) == 0) {
            info.fMask = MIIM_FTYPE;
            info.fType |= MFT_OWNERDRAW;
            // Each entry changed here is recorded by menu and position; sub-menus are walked
            // recursively with the same list.
            if (SetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) changed.emplace_back(menu, static_cast<UINT>(i));
        }
        if (info.hSubMenu) OwnerDrawEntries(info.hSubMenu, true, changed);
    }
}

bool TAppSkinMenu::OpenFrom(int index) {
    bool any = false;
    next_ = index;
    // The filter hook may name another item in next_ while one drop-down is open; after tracking
    // returns that item opens next, until none is named or the window is gone.
    while (next_ >= 0 && next_ < Count()) {
        const int current = next_;
        next_ = -1;
        // State 2 while the item's drop-down is open, 1 afterwards.
        SetItemState(current, 2);
        // The result is true when at least one opened item had a drop-down.
        any = OpenItem(current) || any;
        SetItemState(current, 1);
        if (!IsWindow(window_)) break;
    }
    next_ = -1;
    return any;
}

bool TAppSkinMenu::OpenItem(int index) {
    TMenuBtn& b = items_[static_cast<std::size_t>(index)];
    // An item without a drop-down posts its command, when enabled and non-zero, and reports no
    // drop-down.
    if (!b.SubMenu) {
        // An item without a drop-down is a command.
        if (b.Enabled && b.Command) PostMessageW(window_, WM_COMMAND, static_cast<WPARAM>(b.Command), 0);
        return false;
    }
    // The items are brought up to date before the drop-down shows (not by a posted message, which
    // would only arrive once the tracking runs).
    if (menu_) menu_->DispatchPopup(b.SubMenu);
    if (b.LinkedItem) TidySeparators(b.LinkedItem);
    // A linked class-library item with children supplies the drop-down handle, which is kept for
    // later openings.
    HMENU sub = b.LinkedItem && b.LinkedItem->Count() > 0 ? b.LinkedItem->Handle() : b.SubMenu;
    b.SubMenu = sub;
    std::vector<std::pair<HMENU, UINT>> changed;
    OwnerDrawEntries(sub, true, changed);
    open_ = index;
    trackingBar = this;
    Suspended = true;
    // The drop-down opens below the item at its left edge, or its right edge right-to-left, moved
    // from window to screen coordinates.
    POINT at{RightToLeft ? b.Rect.right : b.Rect.left, b.Rect.bottom};
    RECT w{};
    GetWindowRect(window_, &w);
    at.x += w.left;
    at.y += w.top;
    manager_->MenuKind = 1;
    manager_->MenuFromBar = true;
    selectedMenu_ = nullptr;
    // No selected entry and 0xFFFF flags mean nothing selected yet for the filter's arrow-key
    // tests.
    selectedFlags_ = 0xFFFF;
    firstMessage_ = false;
    GetCursorPos(&lastMouse_);
    // The thread hook lives only as long as TrackPopupMenu blocks; a disabled item still installs
    // and removes it but shows no drop-down, and the call still returns true.
    hook_ = SetWindowsHookExW(WH_MSGFILTER, FilterProcedure, nullptr, GetCurrentThreadId());
    if (b.Enabled)
        TrackPopupMenu(sub, TPM_NONOTIFY | TPM_RIGHTBUTTON | (RightToLeft ? TPM_RIGHTALIGN : TPM_LEFTALIGN), at.x, at.y,
                       0, window_, nullptr);
    if (hook_) UnhookWindowsHookEx(hook_);
    hook_ = nullptr;
    selectedMenu_ = nullptr;
    open_ = -1;
    trackingBar = nullptr;
    firstMessage_ = false;
    Suspended = false;
    // The manager's menu mode is reset only when no popup of its own remains.
    if (manager_->PopupCount() == 0) {
        manager_->MenuKind = 0;
        manager_->MenuFromBar = false;
    }
    OwnerDrawEntries(sub, false, changed);
    return true;
}

void TAppSkinMenu::MenuSelect(WPARAM wParam, LPARAM lParam) {
    if (open_ < 0) return;
    const UINT flags = HIWORD(wParam);
    // The notification of a closed menu (flags 0xFFFF with no menu) is ignored so the last
    // selection stays for the filter.
    if (flags == 0xFFFF && lParam == 0) return;
    selectedFlags_ = flags;
    selectedMenu_ = reinterpret_cast<HMENU>(lParam);
}

LRESULT CALLBACK TAppSkinMenu::FilterProcedure(int code, WPARAM wParam, LPARAM lParam) {
    TAppSkinMenu* bar = trackingBar;
    auto* msg = reinterpret_cast<MSG*>(lParam);
    // Right-to-left, the Left and Right keys are swapped in the message itself before the menu or
    // any other hook sees them.
    if (bar && msg && bar->RightToLeft && (msg->message == WM_KEYDOWN) &&
        (msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT))
        msg->wParam = msg->wParam == VK_LEFT ? VK_RIGHT : VK_LEFT;
    const LRESULT next = CallNextHookEx(bar ? bar->hook_ : nullptr, code, wParam, lParam);
    // The bar acts only on menu-loop messages while tracking and when the next hook left the
    // message untouched.
    if (!bar || next != 0 || code != MSGF_MENU || !msg) return next;
    if (!bar->firstMessage_) {
        bar->firstMessage_ = true;
        // A Down key is posted to the menu window once, at the first message of each tracking.
        PostMessageW(msg->hwnd, WM_KEYDOWN, VK_DOWN, 0);
    }
    int pick = -1;
    const HMENU open = bar->items_[static_cast<std::size_t>(bar->open_)].SubMenu;
    switch (msg->message) {
    case WM_KEYDOWN:
        if (msg->wParam == VK_LEFT) {
            // Left moves to another strip item only when nothing is selected or the selection is
            // in the top drop-down itself, not in one of its sub-menus.
            if (!bar->selectedMenu_ || bar->selectedMenu_ == open) pick = NextBarItem(bar->Count(), bar->open_, false);
        } else if (msg->wParam == VK_RIGHT) {
            // Right moves on only when the selected entry opens no sub-menu.
            if (!bar->selectedMenu_ || (bar->selectedFlags_ & MF_POPUP) == 0)
                pick = NextBarItem(bar->Count(), bar->open_, true);
        }
        break;
    case WM_SYSKEYDOWN:
        if (msg->wParam == VK_MENU) bar->Suspended = false;
        break;
    case WM_MOUSEMOVE: {
        // A mouse message without movement is skipped, so the pointer resting over another strip
        // item does not switch by itself.
        if (msg->pt.x == bar->lastMouse_.x && msg->pt.y == bar->lastMouse_.y) break;
        bar->lastMouse_ = msg->pt;
        RECT w{};
        GetWindowRect(bar->window_, &w);
        pick = bar->ItemAt({msg->pt.x - w.left, msg->pt.y - w.top});
        break;
    }
    default: break;
    }
    // A different, visible strip item is stored in next_ and the tracking is closed with EndMenu;
    // OpenFrom then opens that item.
    if (pick >= 0 && pick != bar->open_ && bar->items_[static_cast<std::size_t>(pick)].Visible) {
        bar->next_ = pick;
        EndMenu();
    }
    return next;
}

bool TAppSkinMenu::MeasureItem(MEASUREITEMSTRUCT& m) {
    if (m.CtlType != ODT_MENU) return false;
    // A class-library item with this command is measured by the painter in the menu font, through
    // the window DC.
    if (menu_) {
        if (TMenuItem* item = menu_->FindItem(static_cast<std::intptr_t>(m.itemID), fkCommand)) {
            TCanvas canvas;
            HDC dc = GetWindowDC(window_);
            canvas.SetHandle(dc);
            SelectObject(dc, painter_->MenuFont());
            int width = 0, height = 0;
            painter_->MeasureMainItem(item, &canvas, width, height);
            canvas.SetHandle(nullptr);
            ReleaseDC(window_, dc);
            m.itemWidth = static_cast<UINT>(std::max(width, 0));
            m.itemHeight = static_cast<UINT>(std::max(height, 0));
            return true;
        }
        // An unknown identifier from 1 to 4095 is left unanswered; others are looked up by command
        // in the open drop-down.
        if (m.itemID >= 1 && m.itemID <= 4095) return false;
    }
    if (open_ < 0) return false;
    const TSkinMenuEntry entry = MenuEntryAt(items_[static_cast<std::size_t>(open_)].SubMenu, m.itemID, false);
    const SIZE size = painter_->MeasureForeign(entry);
    m.itemWidth = static_cast<UINT>(size.cx);
    m.itemHeight = static_cast<UINT>(size.cy);
    return true;
}

bool TAppSkinMenu::DrawItem(const DRAWITEMSTRUCT& d) {
    if (d.CtlType != ODT_MENU) return false;
    // For menu items this field holds the menu handle, not a window.
    auto menu = reinterpret_cast<HMENU>(d.hwndItem);
    const TRect rect(d.rcItem.left, d.rcItem.top, d.rcItem.right, d.rcItem.bottom);
    const bool selected = (d.itemState & ODS_SELECTED) != 0;
    if (menu_) {
        if (TMenuItem* item = menu_->FindItem(static_cast<std::intptr_t>(d.itemID), fkCommand)) {
            painter_->Paint(d.hDC, rect, MenuEntryOf(item), selected, menu);
            return true;
        }
        if (d.itemID >= 1 && d.itemID <= 4095) return false;
    }
    if (open_ < 0) return false;
    // Entries are found by position when they have no command of their own (separators, sub-menus).
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_DATA;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        if (info.wID == d.itemID && info.dwItemData == d.itemData) {
            painter_->Paint(d.hDC, rect, MenuEntryAt(menu, static_cast<UINT>(i), true), selected, menu);
            return true;
        }
    }
    // With no match by position, the entry is looked up by command.
    painter_->Paint(d.hDC, rect, MenuEntryAt(menu, d.itemID, false), selected, menu);
    return true;
}
