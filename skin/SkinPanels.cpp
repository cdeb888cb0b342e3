/*
 * Draws the status bar, group box and panel skins, along with small drawing helpers for captions,
 * bevels and graphic children. The status bar skinner takes WM_PAINT and WM_ERASEBKGND away from
 * the bar. It paints the whole bar into one bitmap shared by every bar: the face, the panel frames
 * and texts, or the simple text, then the size grip. It copies that bitmap to the screen, then
 * paints the bar's graphic children and asks the parent to draw owner-drawn panels on top. The
 * group box skinner draws a rounded frame and its caption. The panel skinner only swaps the
 * control's colour for the skin's face colour and restores it on unskin.
 */
#include "SkinPanels.h"

#include "Encoding.h"

#include "AppSkinForm.h"

#include "ComCtrls.h"

#include <commctrl.h>

#include <algorithm>

using namespace skinrules;

namespace {

// Any alignment other than right or centre maps to DT_LEFT.
UINT AlignFlag(TAlignment a) { return a == taRightJustify ? DT_RIGHT : a == taCenter ? DT_CENTER : DT_LEFT; }

// The window-layer's paint of graphic children, reached from outside the class.
struct TChildPainter : TWinControl {
    static void Paint(TWinControl* control, HDC dc) {
        auto paint = &TChildPainter::PaintControls;
        (control->*paint)(dc, nullptr);
    }
};

}  // namespace

void PaintChildControls(TControl* control, HDC dc) {
    // Controls that are not windowed draw nothing.
    if (auto* w = dynamic_cast<TWinControl*>(control)) TChildPainter::Paint(w, dc);
}

void DrawCenteredText(HDC dc, const TRect& rect, const String& text, TAlignment alignment, bool enabled) {
    const std::wstring wide = ToWide(text);
    SetBkMode(dc, TRANSPARENT);
    RECT calc{rect.Left, rect.Top, rect.Right, rect.Bottom};
    const UINT flag = AlignFlag(alignment);
    // This first call only measures, because of DT_CALCRECT. The measured size then centres the
    // text whatever the alignment: a 100×20 rectangle with text 40×14 gives left +30, top +3.
    DrawTextW(dc, wide.c_str(), -1, &calc, flag | DT_CALCRECT | DT_NOCLIP | DT_SINGLELINE | DT_EXPANDTABS);
    const int w = calc.right - calc.left, h = calc.bottom - calc.top;
    RECT r{rect.Left + (rect.Width() - w) / 2, rect.Top + (rect.Height() - h) / 2, 0, 0};
    r.right = r.left + w;
    r.bottom = r.top + h;
    // The grey text colour is left selected in the DC afterwards.
    if (!enabled) SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(clGrayText)));
    DrawTextW(dc, wide.c_str(), -1, &r, flag | DT_SINGLELINE | DT_EXPANDTABS);
}

void StatusBevel(HDC dc, const TRect& rect, int bevel) {
    // Any other bevel value draws nothing.
    if (bevel != 1 && bevel != 2) return;
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    // Lowered (1) has shadow at top-left and light at bottom-right; raised (2) swaps them.
    const COLORREF topLeft = bevel == 1 ? shadow : light, bottomRight = bevel == 1 ? light : shadow;
    auto line = [dc](COLORREF c, int x0, int y0, int x1, int y1) {
        HPEN pen = CreatePen(PS_SOLID, 1, c);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
        SelectObject(dc, old);
        DeleteObject(pen);
    };
    line(topLeft, rect.Left, rect.Bottom - 1, rect.Left, rect.Top);
    line(topLeft, rect.Left, rect.Top, rect.Right - 1, rect.Top);
    line(bottomRight, rect.Right - 1, rect.Top, rect.Right - 1, rect.Bottom - 1);
    // Ends at Left − 1 because LineTo leaves out its end point, so the bottom-left pixel is still
    // drawn.
    line(bottomRight, rect.Right - 1, rect.Bottom - 1, rect.Left - 1, rect.Bottom - 1);
}

// ---- Status bar ----

std::unique_ptr<TBitmap> TSkinStatusBar::sharedPicture_;

void TSkinStatusBar::FreeSharedPicture() { sharedPicture_.reset(); }

bool TSkinStatusBar::BeforeMessage(TMessage& m) {
    switch (m.Msg) {
    // Returning false keeps the message from the bar's own handler. Erasing reports success with a
    // result of 1 and does nothing, because the paint fills the whole bar.
    case WM_PAINT: PaintMessage(m); return false;
    case WM_ERASEBKGND: m.Result = 1; return false;
    default: return TSkinControl::BeforeMessage(m);
    }
}

void TSkinStatusBar::AfterMessage(TMessage& m) {
    switch (m.Msg) {
    // The panels are laid out over the whole bar and drawn in one picture: a new text, new parts
    // or a new size repaint the bar whole, not only the part the bar itself would redraw.
    case SB_SETTEXTW:
    case SB_SETTEXTA:
    case SB_SETPARTS:
    case SB_SIMPLE:
    case WM_SIZE:
        // FALSE means no erase, because the next paint covers the bar whole.
        if (Handle) InvalidateRect(Handle, nullptr, FALSE);
        break;
    default: TSkinControl::AfterMessage(m); break;
    }
}

void TSkinStatusBar::PaintSkin(HDC dc, const TRect& rect) {
    // An empty rectangle draws nothing and leaves the shared bitmap as it is.
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    // One picture for every status bar; a paint fills it whole.
    if (!sharedPicture_) {
        sharedPicture_ = std::make_unique<TBitmap>();
        sharedPicture_->SetPixelFormat(pf24bit);
    }
    TBitmap* shared = sharedPicture_.get();
    // Sized again on every paint, because all bars share it; nothing drawn in it is kept for the
    // next paint.
    shared->SetSize(rect.Width(), rect.Height());
    HDC bdc = shared->Canvas()->Handle();
    const TRect all(0, 0, rect.Width(), rect.Height());
    FillFace(bdc, all);
    TDataSkinObject* edges = SkinData->StatusBarEdges.get();
    HGDIOBJ oldFont = SelectObject(bdc, WindowFont());
    TColor textColour = Control ? Control->Font()->Color() : SkinData->ButtonText;
    // The StatusBarEdges element's NormalColour overrides the font colour unless it is −1.
    if (edges && edges->NormalColour != -1) textColour = edges->NormalColour;
    SetTextColor(bdc, static_cast<COLORREF>(ColorToRGB(textColour)));
    auto* bar = dynamic_cast<TStatusBar*>(Control);
    const int parts = static_cast<int>(SendMessageW(Handle, SB_GETPARTS, 0, 0));
    // Simple mode applies when any source says so: the bar reports simple, the component's
    // SimplePanel is set, there are no parts, or the component has no panels.
    const bool simple = SendMessageW(Handle, SB_ISSIMPLE, 0, 0) != 0 || (bar && bar->SimplePanel()) || parts <= 0 ||
                        (bar && bar->Panels()->Count() == 0);
    const bool hasEdges = edges && !edges->Image->Empty();
    TOwnerDrawnPanels ownerDrawn;
    if (simple) {
        if (hasEdges) DrawElement(bdc, all, edges->FrameCount, 1, edges);
        String text = bar ? bar->SimpleText() : WindowText();
        if (text.empty()) text = " ";
        DrawCaption(bdc, TRect(2, 0, all.Right - 2, all.Bottom), (RightToLeft() ? DT_RIGHT : DT_LEFT) | DT_SINGLELINE,
                    true, text);
    } else {
        PaintPanels(bdc, all, parts, ownerDrawn);
    }
    TDataSkinObject* extra = SkinData->ExtraImages.get();
    // A maximised window cannot be sized: its bar shows no grip, as the system's own bar does.
    const bool sizeable = !IsZoomed(GetAncestor(Handle, GA_ROOT));
    // The grip is frame 5 of ExtraImages, one pixel in from the bottom-right corner. The cell
    // width is the image width divided by the frame count: 120 wide with 6 frames gives 20.
    if ((Style() & SBARS_SIZEGRIP) && sizeable && extra && !extra->Image->Empty()) {
        const int count = std::max(extra->FrameCount, 1);
        const int w = extra->Image->Width() / count, h = extra->Image->Height();
        DrawFrameCell(bdc, TRect(all.Right - 1 - w, all.Bottom - 1 - h, all.Right - 1, all.Bottom - 1), count, 5,
                      extra->Image);
    }
    SelectObject(bdc, oldFont);
    GdiFlush();
    BitBlt(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), bdc, 0, 0, SRCCOPY);
    // Children and owner-drawn panels are drawn straight onto the target DC after the copy, so the
    // skin picture does not cover them.
    PaintChildControls(Control, dc);
    DrawOwnerDrawnPanels(dc, ownerDrawn);
}

// Each panel of a bar that is not in simple mode: its frame, then its text; an owner-drawn panel's
// place is added to `ownerDrawn` instead of its text.
void TSkinStatusBar::PaintPanels(HDC bdc, const TRect& all, int parts, TOwnerDrawnPanels& ownerDrawn) {
    TDataSkinObject* edges = SkinData->StatusBarEdges.get();
    const bool hasEdges = edges && !edges->Image->Empty();
    auto* bar = dynamic_cast<TStatusBar*>(Control);
    std::vector<TRectI> reported;
    // Rectangles are collected until SB_GETRECT fails. StatusPanelRects then works the panel
    // places out of them and the bar's width.
    for (int i = 0; i < parts; ++i) {
        RECT r{};
        if (!SendMessageW(Handle, SB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) break;
        reported.push_back({r.left, r.top, r.right, r.bottom});
    }
    const std::vector<TRectI> panels = StatusPanelRects(reported, all.Right);
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const TRect r(panels[i].Left, panels[i].Top, panels[i].Right, panels[i].Bottom);
        // The panel's drawing type: owner-drawn, right-to-left reading, its border.
        const int type = HIWORD(SendMessageW(Handle, SB_GETTEXTLENGTHW, i, 0));
        const bool byProgram = (type & SBT_OWNERDRAW) != 0;
        bool rightToLeft = (type & SBT_RTLREADING) != 0;
        // Bevel 0 is no border, 2 is raised (SBT_POPOUT) and 1 is lowered; StatusBevelFrame turns
        // it into the edge element's frame.
        int bevel = (type & SBT_NOBORDERS) ? 0 : (type & SBT_POPOUT) ? 2 : 1;
        String text;
        TAlignment alignment = taLeftJustify;
        // A component panel supplies the bevel, text and alignment, while owner drawing still
        // comes from the window's flags. A BiDiMode of bdRightToLeft turns right-to-left reading
        // on.
        if (bar && static_cast<int>(i) < bar->Panels()->Count()) {
            TStatusPanel* p = bar->Panels()->Items(static_cast<int>(i));
            bevel = static_cast<int>(p->Bevel());
            text = p->Text();
            alignment = p->Alignment();
            if (LowerCase(GetEnumPropText(p, "BiDiMode")) == "bdrighttoleft") rightToLeft = true;
        } else if (!byProgram) {
            const int length = LOWORD(SendMessageW(Handle, SB_GETTEXTLENGTHW, i, 0));
            std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
            SendMessageW(Handle, SB_GETTEXTW, i, reinterpret_cast<LPARAM>(buffer.data()));
            text = FromWide(buffer.c_str());
        }
        // Owner-drawn panels get their skin frame too, before they are listed.
        if (hasEdges) DrawElement(bdc, r, edges->FrameCount, StatusBevelFrame(bevel), edges);
        if (byProgram) {
            ownerDrawn.push_back({static_cast<int>(i), panels[i]});  // its content is the program's, drawn last
            continue;
        }
        if (text.empty()) text = " ";
        // Right-to-left reading swaps left and right alignment; centred text stays centred.
        if (rightToLeft && alignment != taCenter)
            alignment = alignment == taLeftJustify ? taRightJustify : taLeftJustify;
        // Two pixels clear of the frame's inner line on the left, so a text does not touch the divider.
        DrawCaption(bdc, TRect(r.Left + 4, r.Top, r.Right - 2, r.Bottom), AlignFlag(alignment) | DT_SINGLELINE,
                    true, text);
    }
}

// Owner-drawn panels: the program draws their content over the skin's frame, as the bar itself
// would ask it, with the panel's value from the bar.
void TSkinStatusBar::DrawOwnerDrawnPanels(HDC dc, const TOwnerDrawnPanels& ownerDrawn) {
    HWND parent = GetParent(Handle);
    for (const auto& [index, r] : ownerDrawn) {
        // A bar with no parent window gets no owner-drawn content.
        if (!parent) break;
        DRAWITEMSTRUCT item{};
        // Filled as for the bar's own request: the control ID, the panel index as itemID, the
        // panel inset two pixels on every side, and itemData from SB_GETTEXT, which for an
        // owner-drawn panel returns the value the program stored.
        item.CtlID = static_cast<UINT>(GetDlgCtrlID(Handle));
        item.itemID = static_cast<UINT>(index);
        item.itemAction = ODA_DRAWENTIRE;
        item.hwndItem = Handle;
        item.hDC = dc;
        item.rcItem = {r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2};
        item.itemData = static_cast<ULONG_PTR>(SendMessageW(Handle, SB_GETTEXTW, static_cast<WPARAM>(index), 0));
        SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    }
}

bool TSkinStatusBar::RightToLeft() const {
    // The component's BiDiMode is checked first, then the window's RTL extended styles.
    if (LowerCase(GetEnumPropText(Control, "BiDiMode")) == "bdrighttoleft") return true;
    return (GetWindowLongPtrW(Handle, GWL_EXSTYLE) & (WS_EX_RTLREADING | WS_EX_LAYOUTRTL)) != 0;
}

// ---- Group box ----

void TSkinGroupBox::AttachControl(TAppSkinForm* form, TSkinData* skinData, bool changeColor, TCanvas* canvas) {
    TSkinControl::AttachControl(form, skinData, changeColor, canvas);
    // DrawParentBack is set only when the skinner has a component, and only then does
    // BeforeMessage take over WM_PAINT.
    if (Control) DrawParentBack = true;
}

bool TSkinGroupBox::BeforeMessage(TMessage& m) {
    // The base handler decides first; the paint is taken over only when the base lets the message
    // go on.
    const bool go = TSkinControl::BeforeMessage(m);
    if (go && DrawParentBack && m.Msg == WM_PAINT) {
        PaintMessage(m);
        return false;
    }
    return go;
}

void TSkinGroupBox::PaintSkin(HDC dc, const TRect& rect) {
    String text = WindowText();
    // An empty window text falls back to the component's Caption property.
    if (text.empty() && Control) text = GetWideProp(Control, "Caption");
    if (Control) FillFace(dc, rect);
    HFONT font = Control ? Control->Font()->Handle() : WindowFont();
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(Control ? Control->Font()->Color() : SkinData->ButtonText)));
    SIZE zero{};
    GetTextExtentPoint32W(dc, L"0", 1, &zero);
    // The frame's top is worked out by GroupBoxFrameTop from the height of the text "0".
    const int h = GroupBoxFrameTop(zero.cy);
    if (!DrawParentBack) {
        // Without DrawParentBack, two face-coloured frame lines from the frame's top downward
        // cover the group box's own border.
        RECT outer{rect.Left, rect.Top + h, rect.Right, rect.Bottom};
        FrameRect(dc, &outer, SkinData->FaceBrush);
        InflateRect(&outer, -1, -1);
        FrameRect(dc, &outer, SkinData->FaceBrush);
    }
    HPEN pen = CreatePen(PS_SOLID, 1, static_cast<COLORREF>(ColorToRGB(SkinData->ButtonShadow)));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The null brush makes RoundRect draw only the outline, with 5-pixel corners.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    RoundRect(dc, 1, h, rect.Right - 1, rect.Bottom - 1, 5, 5);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    if (!text.empty()) {
        const std::wstring wide = ToWide(text);
        // The opaque face-coloured background breaks the frame line where the caption crosses it.
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(SkinData->ButtonFace)));
        RECT r{rect.Left + 8, rect.Top, rect.Right, rect.Bottom};
        DrawTextW(dc, wide.c_str(), -1, &r, DT_EXPANDTABS | DT_SINGLELINE);
    }
    SelectObject(dc, oldFont);
    // Graphic children are painted last, over the frame.
    if (DrawParentBack) PaintChildControls(Control, dc);
}

// ---- Panel ----

void TSkinBox::AttachControl(TAppSkinForm* form, TSkinData* skinData, bool changeColor, TCanvas* canvas) {
    if (Attached) return;
    ChangeColor = changeColor;
    // The base AttachControl is not called: the control keeps its own painting and messages. The
    // skinner stops here when binding to the owner fails.
    if (!BindOwner(form, skinData, canvas)) return;
    // The handle is recorded only when the window already exists.
    if (auto* w = dynamic_cast<TWinControl*>(Control)) Handle = w->HandleAllocated() ? w->WindowHandle() : nullptr;
    Register();
    if (ChangeColor) {
        ApplyParentBackgroundRule(true);
        // The control's colour is saved before the face colour replaces it, and Unskin restores
        // it.
        SavedColor = Control->Color();
        Control->SetColor(skinData->ButtonFace);
    }
    Attached = true;
    SkinState = ssAttached;
}

void TSkinBox::Unskin() {
    // The colour is not restored when the skinner is already unskinned or the control is being
    // destroyed.
    if (SkinState != ssUnskinned && ChangeColor && Control && (Control->ComponentState() & csDestroying) == 0) {
        ApplyParentBackgroundRule(false);
        Control->SetColor(SavedColor);
    }
    // The state is set even when nothing was restored, so a second Unskin does nothing.
    SkinState = ssUnskinned;
}
