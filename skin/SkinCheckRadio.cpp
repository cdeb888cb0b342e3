/*
 * Paints check boxes and radio buttons from a cell of the skin's mark strip. Both attach like any
 * skinner, then either take over every paint message themselves (DrawParentBack) or lay the mark
 * over the window's own painting after it has run. PaintSkin gets the strip and its cell count
 * from the subclass, asks Frame for the current cell, and hands these to TMarkPainter, which
 * places mark and caption through LayoutMark. The check box's cell comes from the window's button
 * state, its published properties and the last BM_SETCHECK, which CheckSet records; the radio
 * button's cell comes from BM_GETCHECK or a published Checked.
 */
#include "SkinCheckRadio.h"

#include "Encoding.h"

#include "SkinPanels.h"

#include <algorithm>

using namespace skinrules;

namespace {

// A strip is usable only when it exists and holds pixels; otherwise nothing is painted and the
// control keeps its own look.
bool MarkReady(TBitmap* strip) { return strip && !strip->Empty(); }

}  // namespace

// The mark and the caption of a check box or radio button, shared by both skinners.
class TMarkPainter {
public:
    // `drawText` is the skinner's DrawParentBack: when it is false the window has already drawn
    // its caption, and only the mark cell is laid over it.
    static void Paint(TSkinControl& s, HDC dc, const TRect& rect, TBitmap* strip, int cells, int frame, bool drawText,
                      bool transparent) {
        // A cell count of zero or less is taken as one, so the width division below never divides
        // by zero.
        const int count = std::max(cells, 1);
        // Each cell is the strip width divided by the count, e.g. a 52-pixel strip of 4 cells
        // gives 13-pixel marks.
        const int mw = strip->Width() / count, mh = strip->Height();
        const LONG_PTR style = GetWindowLongPtrW(s.Handle, GWL_STYLE);
        const bool rightToLeft = (GetWindowLongPtrW(s.Handle, GWL_EXSTYLE) & WS_EX_RTLREADING) != 0;
        // BS_LEFTTEXT and right-to-left reading both feed the layout, which decides the mark's
        // place and whether the caption aligns right.
        const TMarkLayout layout = LayoutMark(rect.Width(), rect.Height(), mw, mh, (style & BS_LEFTTEXT) != 0,
                                              rightToLeft);
        // The face is filled only when this painter draws everything and the control is not
        // transparent; a transparent one keeps the parent background erased beforehand.
        if (drawText && !transparent) {
            HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(s.SkinData->ButtonFace)));
            RECT all{rect.Left, rect.Top, rect.Right, rect.Bottom};
            FillRect(dc, &all, brush);
            DeleteObject(brush);
        }
        DrawFrame(dc, TRect(layout.Mark.Left, layout.Mark.Top, layout.Mark.Right, layout.Mark.Bottom), strip, true,
                  count, frame);
        if (!drawText) return;
        String caption;
        {
            const int length = GetWindowTextLengthW(s.Handle);
            // The buffer has room for the terminator; a negative length gives a one-character
            // buffer and so an empty caption.
            std::wstring buffer(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
            GetWindowTextW(s.Handle, buffer.data(), length + 1);
            caption = FromWide(buffer.c_str());
        }
        // An empty window text falls back to the control's published Caption, if it has one.
        if (caption.empty() && s.Control) caption = GetWideProp(s.Control, "Caption");
        // The font comes from the control, else from WM_GETFONT; when neither gives one, no font
        // is selected and the DC's current font is used.
        HFONT font = s.Control ? s.Control->Font()->Handle()
                               : reinterpret_cast<HFONT>(SendMessageW(s.Handle, WM_GETFONT, 0, 0));
        HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
        const TColor colour = s.Control ? s.Control->Font()->Color() : s.SkinData->ButtonText;
        const bool enabled = (style & WS_DISABLED) == 0;
        SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(enabled ? colour : clGrayText)));
        SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(s.SkinData->ButtonFace)));
        SetBkMode(dc, TRANSPARENT);
        const UINT align = layout.AlignRight ? DT_RIGHT : DT_LEFT;
        const std::wstring text = ToWide(caption);
        const TRectI& area = layout.TextArea;
        RECT calc{area.Left, area.Top, area.Right, area.Bottom};
        // DT_CALCRECT only measures the wrapped caption inside the text area; nothing is drawn
        // here.
        DrawTextW(dc, text.c_str(), -1, &calc, DT_CALCRECT | DT_NOCLIP | DT_WORDBREAK | DT_EXPANDTABS | align);
        const int w = calc.right - calc.left, h = calc.bottom - calc.top;
        // The caption is centred vertically in the text area, e.g. an area from 0 to 20 with text
        // 14 high gives a top of 3, and starts at the area's left edge unless it aligns right.
        RECT box{area.Left, area.Top + (area.Bottom - area.Top - h) / 2, area.Left + w, 0};
        if (layout.AlignRight) {
            box.right = area.Right;
            box.left = box.right - w;
        }
        box.bottom = box.top + h;
        // The focus rectangle is drawn only for the focused window with a non-empty caption, one
        // pixel outside the text box.
        if (GetFocus() == s.Handle && !text.empty()) {
            RECT focus = box;
            InflateRect(&focus, 1, 1);
            DrawFocusRect(dc, &focus);
        }
        DrawTextW(dc, text.c_str(), -1, &box, DT_WORDBREAK | DT_EXPANDTABS | align);
        if (oldFont) SelectObject(dc, oldFont);
    }
};

// ---- Both ----

void TSkinMarkButton::AttachControl(TAppSkinForm* form, TSkinData* skinData, bool changeColor, TCanvas* canvas) {
    TSkinControl::AttachControl(form, skinData, changeColor, canvas);
    CheckSet(0);
    // Only controls of this program with a usable strip paint their whole face here; the flag
    // makes BeforeMessage swallow every paint message.
    DrawParentBack = Control && MarkReady(Strip(*skinData));
    // Tag 5555 or the skin's transparent option makes WM_ERASEBKGND paint the parent's background
    // instead.
    Transparent = (Control && Control->Tag() == 5555) || (skinData->Options & SkinBit(xoTransparent)) != 0;
}

void TSkinMarkButton::AttachWindow(HWND window, TSkinData* skinData, TAppSkinForm* form, TCanvas* canvas) {
    TSkinControl::AttachWindow(window, skinData, form, canvas);
    CheckSet(0);
    // A foreign window never gets DrawParentBack, so its own painting runs first and the mark is
    // drawn afterwards.
    DrawParentBack = false;
    Transparent = (skinData->Options & SkinBit(xoTransparent)) != 0;
}

bool TSkinMarkButton::BeforeMessage(TMessage& m) {
    const bool go = TSkinControl::BeforeMessage(m);
    // A message the base has consumed (such as WM_NCDESTROY or SM_ISSKINNED) goes no further.
    if (!go) return false;
    switch (m.Msg) {
    case WM_PAINT:
    case WM_PRINT:
    case WM_PRINTCLIENT:
        if (DrawParentBack) {
            // Returning false keeps the default procedure and AfterMessage from running, so the
            // window's own painting never covers this one.
            PaintMessage(m);
            return false;
        }
        break;
    case WM_ERASEBKGND:
        if (Transparent) {
            EraseParentBack(m);
            return false;
        }
        break;
    default: break;
    }
    return go;
}

void TSkinMarkButton::AfterMessage(TMessage& m) {
    switch (m.Msg) {
    case BM_SETCHECK:
        // Storing wParam + 1 keeps 0 free for "none since attaching", e.g. BST_CHECKED (1) is
        // stored as 2; this runs after the default procedure, so the window already holds the new
        // state.
        CheckSet(static_cast<int>(m.WParam) + 1);
        Redraw();
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case CM_EXIT:
    case SM_CHECKREDRAW: Redraw(); break;
    default: TSkinControl::AfterMessage(m); break;
    }
}

void TSkinMarkButton::PaintSkin(HDC dc, const TRect& rect) {
    TBitmap* strip = Strip(*SkinData);
    if (!MarkReady(strip)) return;
    TMarkPainter::Paint(*this, dc, rect, strip, Cells(*SkinData), Frame(), DrawParentBack, Transparent);
    // The parent background was painted over the whole control, so child controls are painted
    // again on top.
    if (DrawParentBack) PaintChildControls(Control, dc);
}

// ---- Check box ----

TBitmap* TSkinCheckBox::Strip(const TSkinData& skin) const { return skin.Buttons->CheckImage; }
int TSkinCheckBox::Cells(const TSkinData& skin) const { return skin.Buttons->CheckFrames; }

// Collects every clue to the state and lets CheckStateOf weigh them before CheckBoxFrame maps the
// state and the disabled flag to a cell of the strip.
int TSkinCheckBox::Frame() const {
    TCheckFacts facts;
    const LRESULT state = SendMessageW(Handle, BM_GETSTATE, 0, 0);
    facts.MessageChecked = (state & BST_CHECKED) != 0;
    facts.MessageIndeterminate = (state & BST_INDETERMINATE) != 0;
    if (Control) {
        facts.HasState = HasProp(Control, "State");
        if (facts.HasState) facts.State = GetEnumPropText(Control, "State");
        facts.HasChecked = HasProp(Control, "Checked");
        // Lowered so the later comparison ignores the case of the enumeration text.
        if (facts.HasChecked) facts.Checked = LowerCase(GetEnumPropText(Control, "Checked"));
        facts.HasDataField = HasProp(Control, "DataField");
        facts.HasDataBinding = HasProp(Control, "DataBinding");
    }
    facts.LastSetCheck = LastSetCheck;
    const bool disabled = (GetWindowLongPtrW(Handle, GWL_STYLE) & WS_DISABLED) != 0;
    // Disabled is read from the window style, not from the control's Enabled property.
    return CheckBoxFrame(CheckStateOf(facts), disabled, SkinData->Buttons->CheckFrames);
}

// ---- Radio button ----

TBitmap* TSkinRadioButton::Strip(const TSkinData& skin) const { return skin.Buttons->RadioImage; }
int TSkinRadioButton::Cells(const TSkinData& skin) const { return skin.Buttons->RadioFrames; }

int TSkinRadioButton::Frame() const {
    bool checked = (SendMessageW(Handle, BM_GETCHECK, 0, 0) & BST_CHECKED) != 0;
    // A published Checked overrides the window's answer; any text other than "true" counts as
    // unchecked.
    if (Control && HasProp(Control, "Checked")) checked = LowerCase(GetEnumPropText(Control, "Checked")) == "true";
    const bool disabled = (GetWindowLongPtrW(Handle, GWL_STYLE) & WS_DISABLED) != 0;
    return RadioFrame(checked, disabled, SkinData->Buttons->RadioFrames);
}
