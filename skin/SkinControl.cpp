/*
 * Base of the skinners that take over painting of one control. A skinner attaches either to a
 * control of this program, by replacing its WindowProc, or to a foreign window through a subclass
 * hook, and registers itself in its form's TSkinnerList. Every message then passes
 * WindowProcedure: BeforeMessage may consume it, CallDefault runs the saved procedure, and
 * AfterMessage redraws. Painting goes through PaintWindow or PaintMessage to the virtual
 * PaintSkin; the push-button skinners draw the skin face into the off-screen Buffer, add caption
 * and glyph, and copy the result with one BitBlt.
 */
#include "SkinControl.h"

#include "Encoding.h"

#include "AppSkinForm.h"
#include "SkinBitmapUtils.h"
#include "SkinImageDraw.h"
#include "SkinManage.h"

#include "TypeRegistry.h"

#include <commctrl.h>

#include <algorithm>

using namespace skinrules;

namespace {

RECT ToRect(const TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// A rectangle whose right edge lies left of its left edge, or whose bottom lies above its top;
// drawing routines skip it, though a zero-width one still passes.
bool Inverted(const TRect& r) { return r.Right < r.Left || r.Bottom < r.Top; }

std::wstring Wide(const String& text) { return ToWide(text); }

// Selects a font into a DC for one scope.
class TFontScope {
public:
    // A null font selects nothing, and then the destructor restores nothing; otherwise the
    // previous font is put back when the scope ends.
    TFontScope(HDC dc, HFONT font) : dc_(dc), old_(font ? SelectObject(dc, font) : nullptr) {}
    ~TFontScope() {
        if (old_) SelectObject(dc_, old_);
    }
    TFontScope(const TFontScope&) = delete;
    TFontScope& operator=(const TFontScope&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace

// The hook of a foreign window: every message goes to the skinner's procedure.
class TSkinControl::TForeignHook : public TWindowSubclass {
public:
    explicit TForeignHook(TSkinControl* owner) : owner_(owner) {}
    LRESULT Previous(UINT message, WPARAM wParam, LPARAM lParam) { return CallPrevious(message, wParam, lParam); }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Result starts at 0, so a message the skinner swallows without setting a result answers
        // 0.
        TMessage m{message, wParam, lParam, 0};
        // When the skinner throws, the message answers whatever Result held at that point.
        try {
            owner_->WindowProcedure(m);
        } catch (...) {
            // A skinner's fault never reaches another module's window procedure.
        }
        return m.Result;
    }

private:
    TSkinControl* owner_;
};

// ---- Properties by name ----

bool HasProp(TObject* object, const String& name) { return object && GetPropInfo(object, name) != nullptr; }

// Returns -1 for a missing, unreadable or non-integer property, the same as a stored -1; callers
// such as the NumGlyphs reads clamp to at least 1.
int GetIntProp(TObject* object, const String& name) {
    const TPropInfo* info = object ? GetPropInfo(object, name) : nullptr;
    if (!info || !info->Get || info->Kind != TPropKind::Integer) return -1;
    return static_cast<int>(GetOrdProp(object, name));
}

// Enumerations and booleans come back as their names, sets as set text, and anything else as an
// empty string, which callers treat as "not there" (e.g. PaintOn's Enabled read).
String GetEnumPropText(TObject* object, const String& name) {
    const TPropInfo* info = object ? GetPropInfo(object, name) : nullptr;
    if (!info || !info->Get) return String();
    if (info->Kind == TPropKind::Enumeration || info->Kind == TPropKind::Boolean) return GetEnumProp(object, name);
    if (info->Kind == TPropKind::Set) return GetSetProp(object, name);
    return String();
}

String GetWideProp(TObject* object, const String& name) {
    const TPropInfo* info = object ? GetPropInfo(object, name) : nullptr;
    if (!info || !info->Get || info->Kind != TPropKind::String) return String();
    return GetStrProp(object, name);
}

// A null `cls` accepts an object of any class; otherwise an object of the wrong class reads as
// null.
TObject* GetObjProp(TObject* object, const String& name, TClass cls) {
    const TPropInfo* info = object ? GetPropInfo(object, name) : nullptr;
    if (!info || !info->Get || (info->Kind != TPropKind::Class && info->Kind != TPropKind::Component)) return nullptr;
    TObject* value = GetObjectProp(object, name);
    return value && (!cls || value->InheritsFrom(cls)) ? value : nullptr;
}

// Does nothing for a property that is missing or has no setter, or whose kind is not integer,
// enumeration, boolean or string.
void SetPropText(TObject* object, const String& name, const String& value) {
    const TPropInfo* info = object ? GetPropInfo(object, name) : nullptr;
    if (!info || !info->Set) return;
    try {
        switch (info->Kind) {
        // A non-numeric or out-of-range text makes std::stoll throw, and the catch below leaves
        // the property unchanged.
        case TPropKind::Integer: SetOrdProp(object, name, std::stoll(value)); break;
        case TPropKind::Enumeration:
        case TPropKind::Boolean: SetEnumProp(object, name, value); break;
        case TPropKind::String: SetStrProp(object, name, value); break;
        default: break;
        }
    } catch (const std::exception&) {
        // A value the property refuses leaves it as it was.
    }
}

// Makes a skinner drop its hot look as though the mouse had left its window.
void SendMouseLeave(TSkinControl* skinner) {
    if (skinner && skinner->Handle) SendMessageW(skinner->Handle, CM_MOUSELEAVE, 0, 0);
}

// ---- The list ----

TSkinnerList::~TSkinnerList() { Clear(); }

void TSkinnerList::Add(TSkinControl* skinner) {
    // Duplicates are ignored, so each skinner is listed at most once.
    if (std::find(items_.begin(), items_.end(), skinner) == items_.end()) items_.push_back(skinner);
}

void TSkinnerList::Remove(TSkinControl* skinner) {
    // Removing a skinner that is not listed does nothing.
    items_.erase(std::remove(items_.begin(), items_.end(), skinner), items_.end());
}

void TSkinnerList::Clear() {
    while (!items_.empty()) {
        TSkinControl* s = items_.back();
        // Popped before the skinner is told and freed, so a Remove made while it is freed finds
        // nothing and the loop still ends.
        items_.pop_back();
        s->FormGone();
        // A dead skinner was already unskinned when its window got WM_NCDESTROY.
        if (s->SkinState != TSkinControl::ssDead) s->Unskin();
        s->Free();
    }
}

void TSkinnerList::RefreshAll() {
    // Iterates over a copy, so skinners added or removed while one refreshes do not disturb the
    // loop; only attached ones are refreshed.
    const std::vector<TSkinControl*> copy = items_;
    for (TSkinControl* s : copy)
        if (s->SkinState == TSkinControl::ssAttached) s->RefreshSkin();
}

TSkinControl* TSkinnerList::ForWindow(HWND window) const {
    // Dead skinners are skipped because they keep the handle of a window that no longer exists.
    for (TSkinControl* s : items_)
        if (s->Handle == window && s->SkinState != TSkinControl::ssDead) return s;
    return nullptr;
}

// Returns the first skinner of the control, dead or not.
TSkinControl* TSkinnerList::ForControl(const TControl* control) const {
    for (TSkinControl* s : items_)
        if (s->Control == control) return s;
    return nullptr;
}

// ---- TSkinControl ----

TSkinControl::TSkinControl(TComponent* owner) : TComponent(owner) {}

TSkinControl::~TSkinControl() {
    const bool controlGoing = Control && (Control->ComponentState() & csDestroying) != 0;
    // The window procedure is given back only while the control lives on; one that is being
    // destroyed is left alone.
    if (procedureSaved_ && Control && !controlGoing) GiveProcedureBack();
    procedureSaved_ = false;
    hook_.reset();
    if (Form) {
        Form->SkinnerGone(this);
        Form->Skinners().Remove(this);
    }
}

void TSkinControl::GiveProcedureBack() {
    // When the control still calls this skinner, the saved procedure is restored directly;
    // otherwise a later skinner has chained onto this one, e.g. control → B → this → original, and
    // B is made to call the original directly.
    const TWndMethod mine = Event<&TSkinControl::WindowProcedure>(this);
    if (Control->WindowProc == mine) {
        Control->WindowProc = OldWindowProc;
        return;
    }
    // A newer skinner of the control (its window was made again) calls this one next: it calls
    // the procedure this one saved instead.
    for (int i = 0; i < Control->ComponentCount(); ++i) {
        // Only skinners owned by the control, i.e. among its components, are searched.
        auto* other = dynamic_cast<TSkinControl*>(Control->Components(i));
        if (other && other != this && other->procedureSaved_ && other->OldWindowProc == mine)
            other->OldWindowProc = OldWindowProc;
    }
}

void TSkinControl::AskForNewSkinner() {
    if (reskinAsked_ || !Form || Form->State == TAppSkinForm::fsDead || Form->State == TAppSkinForm::fsDestroying)
        return;
    auto* w = dynamic_cast<TWinControl*>(Control);
    if (!w || !w->HandleAllocated() || w->WindowHandle() == Handle) return;
    // Asked at most once per skinner, and only while the form lives and the control has a window
    // different from the dead handle.
    reskinAsked_ = true;
    // Posted rather than sent, so the form reskins after the current message has returned; wParam
    // carries the dead window's handle.
    PostMessageW(Form->Window(), SM_RESKINCONTROL, reinterpret_cast<WPARAM>(Handle), 0);
}

void TSkinControl::Register() {
    if (Form) Form->Skinners().Add(this);
}

// Does nothing when the skin allows parent backgrounds or the control has no ParentBackground.
// Attaching turns a True into False and remembers it in ParentBackOff; detaching restores only
// what it turned off, so a control that was False stays False.
void TSkinControl::ApplyParentBackgroundRule(bool attach) {
    if (!SkinData || (SkinData->Options & SkinBit(xoParentBackGround)) != 0 || !Control) return;
    if (!HasProp(Control, "ParentBackground")) return;
    if (attach) {
        const String value = LowerCase(GetEnumPropText(Control, "ParentBackground"));
        if (value == "true") {
            ParentBackOff = true;
            SetPropText(Control, "ParentBackground", "False");
        }
    } else if (ParentBackOff) {
        SetPropText(Control, "ParentBackground", "True");
        ParentBackOff = false;
    }
}

bool TSkinControl::BindOwner(TAppSkinForm* form, TSkinData* skinData, TCanvas* canvas) {
    Form = form;
    SkinData = skinData;
    Canvas = canvas;
    // The skinner must be owned by a control; otherwise attaching stops, with Form, SkinData and
    // Canvas already set.
    Control = dynamic_cast<TControl*>(Owner());
    return Control != nullptr;
}

void TSkinControl::AttachControl(TAppSkinForm* form, TSkinData* skinData, bool changeColor, TCanvas* canvas) {
    if (Attached) return;
    ChangeColor = changeColor;
    if (!BindOwner(form, skinData, canvas)) return;
    // Only windowed controls give a Handle; graphic controls keep it null and take their enabled
    // state from the control.
    if (auto* w = dynamic_cast<TWinControl*>(Control)) Handle = w->Handle();
    Unicode = Handle ? IsWindowUnicode(Handle) != FALSE : true;
    WindowEnabled = Handle ? (GetWindowLongPtrW(Handle, GWL_STYLE) & WS_DISABLED) == 0 : Control->Enabled();
    // The old procedure is saved before the replacement; procedureSaved_ then tells CallDefault
    // and the destructor to use OldWindowProc.
    OldWindowProc = Control->WindowProc;
    Control->WindowProc = Event<&TSkinControl::WindowProcedure>(this);
    procedureSaved_ = true;
    Register();
    // Colours are changed only when asked, and the saved colour is what Unskin puts back.
    if (ChangeColor) {
        ApplyParentBackgroundRule(true);
        SavedColor = Control->Color();
        Control->SetColor(SkinData->ButtonFace);
    }
    // A control whose ParentBackground was turned off has its parent's background drawn by the
    // skinner instead.
    if (ParentBackOff) DrawParentBack = true;
    Control->Invalidate();
    Attached = true;
    SkinState = ssAttached;
}

void TSkinControl::AttachWindow(HWND window, TSkinData* skinData, TAppSkinForm* form, TCanvas* canvas) {
    if (Attached) return;
    Handle = window;
    SkinData = skinData;
    Form = form;
    Canvas = canvas;
    WindowEnabled = true;
    DrawParentBack = false;
    Register();
    Unicode = IsWindowUnicode(window) != FALSE;
    Text = WindowText();
    // The hook sends every message of the foreign window through WindowProcedure; if it cannot
    // attach, the skinner stays unattached.
    hook_ = std::make_unique<TForeignHook>(this);
    if (!hook_->Attach(window)) {
        hook_.reset();
        return;
    }
    InvalidateRect(window, nullptr, TRUE);
    Attached = true;
    SkinState = ssAttached;
}

// Restores the colour only when attaching changed it and the control is not being destroyed.
void TSkinControl::Unskin() {
    if (ChangeColor && Control && (Control->ComponentState() & csDestroying) == 0) {
        ApplyParentBackgroundRule(false);
        Control->SetColor(SavedColor);
    }
}

void TSkinControl::RefreshSkin() {
    // Reapplies the face colour, so a changed skin reaches the control.
    if (ChangeColor && Control) Control->SetColor(SkinData->ButtonFace);
    Redraw();
}

void TSkinControl::WindowProcedure(TMessage& m) {
    if (SkinState == ssDead) {
        // The control has a new window: the form skinner gives it a new skinner.
        AskForNewSkinner();
        CallDefault(m);
        return;
    }
    // SM_SKINDRAWING is consumed here: a positive wParam turns skin painting on and redraws, 0
    // turns it off, after which every message goes straight to the default procedure.
    if (m.Msg == SM_SKINDRAWING) {
        Enabled = m.WParam > 0;
        if (Enabled) Redraw();
        return;
    }
    if (!Enabled) {
        CallDefault(m);
        return;
    }
    // BeforeMessage returning false means it has handled the message itself, so neither the
    // default procedure nor AfterMessage runs.
    if (BeforeMessage(m)) {
        CallDefault(m);
        AfterMessage(m);
    }
    // Runs after every message the skinner handles, including ones BeforeMessage consumed.
    NoteHotState();
}

void TSkinControl::NoteHotState() {
    // Only foreign windows: a control of this program hears CM_MOUSELEAVE from the class library.
    if (Control || !Form || SkinState != ssAttached) return;
    if (ButtonState & bsHot) Form->HotSkinner = this;
    else Form->SkinnerGone(this);
}

// Returns early so a skinner that was not hot is not redrawn.
void TSkinControl::LoseHot() {
    if ((ButtonState & bsHot) == 0) return;
    ButtonState &= ~bsHot;
    Redraw();
}

// A control skinner calls its saved procedure (a null one runs nothing and leaves Result as it
// is); a foreign window goes to the procedure before the hook, or to DefWindowProcW when no hook
// is attached.
void TSkinControl::CallDefault(TMessage& m) {
    if (procedureSaved_) {
        if (OldWindowProc) OldWindowProc(m);
        return;
    }
    if (hook_ && hook_->Attached()) m.Result = hook_->Previous(m.Msg, m.WParam, m.LParam);
    else if (Handle && IsWindow(Handle)) m.Result = DefWindowProcW(Handle, m.Msg, m.WParam, m.LParam);
}

bool TSkinControl::BeforeMessage(TMessage& m) {
    switch (m.Msg) {
    // The default runs first so the window finishes its own destruction; returning false keeps it
    // from running a second time.
    case WM_NCDESTROY:
        CallDefault(m);
        Enabled = false;
        SkinState = ssDead;
        Unskin();
        return false;
    // Answers 1 so other code can ask a window whether it is skinned.
    case SM_ISSKINNED:
        m.Result = 1;
        return false;
    default: return true;
    }
}

void TSkinControl::AfterMessage(TMessage& m) {
    switch (m.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SETTEXT:
    case CM_ENABLEDCHANGED: Redraw(); break;
    // Runs after the window's own painting; wParam is taken as the DC, and a null one makes
    // PaintWindow use the window DC.
    case WM_PAINT: PaintWindow(reinterpret_cast<HDC>(m.WParam)); break;
    default: break;
    }
}

// Graphic controls (PaintControl) are invalidated through the class library; windowed ones are
// invalidated with erasing and then updated at once.
void TSkinControl::Redraw() {
    if (PaintControl) {
        PaintControl->Invalidate();
        return;
    }
    if (!Handle || !IsWindow(Handle)) return;
    InvalidateRect(Handle, nullptr, TRUE);
    UpdateWindow(Handle);
}

void TSkinControl::PaintWindow(HDC dc) {
    if (!Handle || !IsWindow(Handle)) return;
    RECT w{};
    GetWindowRect(Handle, &w);
    WindowRect = TRect(w.left, w.top, w.right, w.bottom);
    // The painting rectangle is the whole window at origin 0,0, e.g. a window from (100,50) to
    // (175,73) gives 0,0,75,23.
    const TRect r(0, 0, w.right - w.left, w.bottom - w.top);
    try {
        if (dc) {
            PaintSkin(dc, r);
        } else {
            HDC windowDc = GetWindowDC(Handle);
            if (!windowDc) return;
            PaintSkin(windowDc, r);
            ReleaseDC(Handle, windowDc);
        }
    } catch (...) {
        // A fault while painting leaves the control as it was drawn.
    }
}

void TSkinControl::PaintMessage(TMessage& m) {
    HDC dc = reinterpret_cast<HDC>(m.WParam);
    PAINTSTRUCT ps{};
    // A DC in wParam, as with WM_PRINTCLIENT, is painted on directly; otherwise BeginPaint and
    // EndPaint validate the update region so the window is not asked to paint again.
    const bool began = dc == nullptr;
    if (began) dc = BeginPaint(Handle, &ps);
    RECT w{};
    GetWindowRect(Handle, &w);
    WindowRect = TRect(w.left, w.top, w.right, w.bottom);
    try {
        if (dc) PaintSkin(dc, TRect(0, 0, w.right - w.left, w.bottom - w.top));
    } catch (...) {
    }
    if (began) EndPaint(Handle, &ps);
    m.Result = 0;
}

void TSkinControl::EraseParentBack(TMessage& m) {
    HDC dc = reinterpret_cast<HDC>(m.WParam);
    if (Control) {
        PaintParentBackground(Control, dc);
    } else {
        RECT c{};
        GetClientRect(Handle, &c);
        FillParent(dc, TRect(c.left, c.top, c.right, c.bottom));
    }
    // A result of 1 tells Windows the background is erased.
    m.Result = 1;
}

void TSkinControl::FillColor(HDC dc, const TRect& rect, TColor color) {
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color)));
    const RECT r = ToRect(rect);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void TSkinControl::FillFace(HDC dc, const TRect& rect) { FillColor(dc, rect, SkinData ? SkinData->ButtonFace : clBtnFace); }

// Uses the parent's colour, else the skin's button face.
void TSkinControl::FillParent(HDC dc, const TRect& rect) {
    if (Control && Control->Parent()) FillColor(dc, rect, Control->Parent()->Color());
    else FillFace(dc, rect);
}

void TSkinControl::DrawFocusText(HDC dc, UINT flags, const TRect& rect) {
    const std::wstring text = Wide(Text);
    RECT calc = ToRect(rect);
    DrawTextW(dc, text.c_str(), -1, &calc, flags | DT_CALCRECT | DT_NOCLIP);
    const int w = calc.right - calc.left, h = calc.bottom - calc.top;
    RECT box{rect.Left, rect.Top, rect.Left + w, rect.Top + h};
    // The focus box follows the text's alignment, e.g. text 40 wide, centred in a rectangle 100
    // wide, is boxed from 30 to 70 and then inflated to 28..72, clipped to the rectangle.
    if (flags & DT_CENTER) OffsetRect(&box, (rect.Width() - w) / 2, 0);
    else if (flags & DT_RIGHT) OffsetRect(&box, rect.Width() - w, 0);
    InflateRect(&box, 2, 1);
    RECT clip = ToRect(rect);
    IntersectRect(&box, &box, &clip);
    DrawFocusRect(dc, &box);
}

// Tile and Trans of 1 turn tiling and transparent drawing on; empty images and inverted rectangles
// draw nothing.
void TSkinControl::DrawElement(HDC dc, const TRect& rect, int frameCount, int frame, TDataSkinObject* element) {
    if (Inverted(rect) || !element || !element->Image || element->Image->Empty()) return;
    DrawFitted(dc, rect, element->Image, false, element->Tile == 1, element->Trans == 1, frameCount, frame,
               element->Margins());
}

void TSkinControl::DrawFrameCell(HDC dc, const TRect& rect, int frameCount, int frame, TBitmap* bitmap) {
    if (Inverted(rect) || !bitmap || bitmap->Empty()) return;
    DrawFrame(dc, rect, bitmap, true, frameCount, frame);
}

void TSkinControl::DrawCaption(HDC dc, const TRect& rect, UINT align, bool enabled, const String& text) {
    const std::wstring wide = Wide(text);
    SetBkMode(dc, TRANSPARENT);
    RECT calc = ToRect(rect);
    DrawTextW(dc, wide.c_str(), -1, &calc, align | DT_CALCRECT | DT_NOCLIP | DT_EXPANDTABS);
    const int h = calc.bottom - calc.top, w = calc.right - calc.left;
    // Centred vertically, e.g. a rectangle 24 high and text 16 high gives a top offset of 4;
    // horizontally centred only with DT_CENTER.
    RECT r{rect.Left, rect.Top + (rect.Height() - h) / 2, rect.Right, rect.Top + (rect.Height() - h) / 2 + h};
    if (align & DT_CENTER) {
        r.left = rect.Left + (rect.Width() - w) / 2;
        r.right = r.left + w;
    }
    // Only a disabled caption changes the text colour; otherwise the DC's current colour is used.
    if (!enabled) SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(clGrayText)));
    DrawTextW(dc, wide.c_str(), -1, &r, align | DT_EXPANDTABS);
}

void TSkinControl::DrawImageText(HDC dc, const TRect& rect, int align, const String& text, int imageIndex,
                                 HIMAGELIST images) {
    constexpr UINT flags = DT_SINGLELINE | DT_EXPANDTABS | DT_END_ELLIPSIS;
    const std::wstring wide = Wide(text);
    int iw = 0, ih = 0;
    // The image is drawn only when a valid index is given and the icon is narrower than the
    // rectangle.
    const bool image = images && imageIndex != -1 && ImageList_GetIconSize(images, &iw, &ih) && iw < rect.Width();
    if (!image) iw = ih = 0;
    RECT calc{0, 0, std::max(rect.Width() - iw, 0), rect.Height()};
    DrawTextW(dc, wide.c_str(), -1, &calc, flags | DT_CALCRECT);
    const int tw = std::min<int>(calc.right - calc.left, std::max(rect.Width() - iw, 0));
    int x = 3;
    // `align` 0 starts at 3, 1 centres icon and text together, 2 aligns right, e.g. width 100,
    // icon 16, text 40 centred gives x = 22 and text from 38 to 78.
    if (align == 1) x = (rect.Width() - iw - tw) / 2;
    else if (align == 2) x = rect.Width() - iw - tw - 2;
    // Any position below 2 becomes 1, so text wider than the room starts at the left edge.
    if (x < 2) x = 1;
    x += rect.Left;
    if (image) ImageList_Draw(images, imageIndex, dc, x, rect.Top + (rect.Height() - ih) / 2, ILD_TRANSPARENT);
    SetBkMode(dc, TRANSPARENT);
    if (Handle && (GetWindowLongPtrW(Handle, GWL_STYLE) & WS_DISABLED))
        SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(clGrayText)));
    RECT r{x + iw, rect.Top, std::min(x + iw + tw, rect.Right), rect.Bottom};
    DrawTextW(dc, wide.c_str(), -1, &r, flags | DT_VCENTER);
}

bool TSkinControl::IsTopLevelPopup(HWND window) {
    return (GetWindowLongPtrW(window, GWL_STYLE) & WS_POPUP) != 0 || GetParent(window) == GetDesktopWindow();
}

// WM_GETFONT first, then the control's font, and finally the stock GUI font, so a font is returned
// even when neither gives one.
HFONT TSkinControl::WindowFont() const {
    HFONT font = Handle ? reinterpret_cast<HFONT>(SendMessageW(Handle, WM_GETFONT, 0, 0)) : nullptr;
    if (!font && Control) font = Control->Font()->Handle();
    return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

String TSkinControl::WindowText() const {
    if (!Handle) return Control ? Control->Caption() : String();
    const int length = GetWindowTextLengthW(Handle);
    std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
    const int got = GetWindowTextW(Handle, text.data(), length + 1);
    // Only the `got` characters read are kept, so the buffer's trailing nulls are dropped.
    return FromWide(text.data(), static_cast<std::size_t>(std::max(got, 0)));
}

TColor TSkinControl::TextColourForFrame(int frame, TColor fallback) const {
    const TDataSkinButton* b = SkinData ? SkinData->Buttons.get() : nullptr;
    // Frame 3 is the disabled face and is always grey; frames 1, 4 and 2 (normal, hot, pressed)
    // take the skin's second colours when the skin gives them.
    if (frame == 3) return clGrayText;
    if (!b) return fallback;
    if (frame == 1 && b->NormalColour2Given) return b->NormalColour2;
    if (frame == 4 && b->MouseOverColour2Given) return b->MouseOverColour2;
    if (frame == 2 && b->PressedColour2Given) return b->PressedColour2;
    return fallback;
}

void TSkinControl::DrawButtonText(HDC dc, const TRect& rect, UINT align, const String& caption) {
    const std::wstring text = Wide(CaptionLines(caption));
    RECT inner{rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2};
    RECT calc = inner;
    DrawTextW(dc, text.c_str(), -1, &calc, align | DT_CALCRECT | DT_NOCLIP | DT_EXPANDTABS | DT_WORDBREAK);
    const int measured = calc.right - calc.left, h = calc.bottom - calc.top;
    // A face may paint a caption wider than it measures it: the box (and the focus rectangle
    // around it) takes what is painted, and the caption is centred by that.
    int w = measured;
    if (text.find(L'\n') == std::wstring::npos && !text.empty()) {
        const auto font = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
        w = std::max(w, PaintedRightEdge(dc, font, caption, DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS, TRect(0, 0, measured, h)));
    }
    // The shift recentres what is painted, e.g. measured 50 and painted 54 give a box 54 wide and
    // a text rectangle moved 2 pixels left.
    const int shift = align == DT_CENTER ? (w - measured) / 2 : 0;
    RECT box{inner.left, inner.top + (inner.bottom - inner.top - h) / 2, inner.right, 0};
    if (align == DT_CENTER) {
        box.left = inner.left + (inner.right - inner.left - w) / 2;
        box.right = box.left + w;
    }
    box.bottom = box.top + h;
    SetBkMode(dc, TRANSPARENT);
    // Drawn across the whole width: a box of exactly the measured width may wrap its last letter.
    RECT draw{inner.left - shift, box.top, inner.right - shift, box.bottom};
    DrawTextW(dc, text.c_str(), -1, &draw, align | DT_EXPANDTABS | DT_WORDBREAK);
    // The focus rectangle needs focus, a caption and a skin without the no-focus-rect option.
    if (Focused && !text.empty() && SkinData && (SkinData->Options & SkinBit(xoNoFocusRect)) == 0) {
        InflateRect(&box, 2, 2);
        DrawFocusRect(dc, &box);
    }
}

// ---- TSkinButton ----

TSkinButton::TSkinButton(TComponent* owner) : TSkinControl(owner), Buffer(std::make_unique<TBitmap>()) {
    // The off-screen face buffer is 24-bit.
    Buffer->SetPixelFormat(pf24bit);
}

TSkinButton::~TSkinButton() = default;

void TSkinButton::AttachControl(TAppSkinForm* form, TSkinData* skinData, bool changeColor, TCanvas* canvas) {
    TSkinControl::AttachControl(form, skinData, changeColor, canvas);
    if (!Control) return;
    const String name = LowerCase(Control->ClassName());
    // Controls whose class name begins with "trz" or "tel" draw the parent's background.
    DrawParentBack = name.rfind("trz", 0) == 0 || name.rfind("tel", 0) == 0;
    Transparent = Control->Tag() == 5555 || (skinData->Options & SkinBit(xoTransparent)) != 0;
}

void TSkinButton::AttachWindow(HWND window, TSkinData* skinData, TAppSkinForm* form, TCanvas* canvas) {
    TSkinControl::AttachWindow(window, skinData, form, canvas);
    Transparent = (skinData->Options & SkinBit(xoTransparent)) != 0;
}

// False without a window as well as for a disabled one.
bool TSkinButton::Enabled3() const { return Handle && (GetWindowLongPtrW(Handle, GWL_STYLE) & WS_DISABLED) == 0; }

// Paints at once through a window DC, outside any WM_PAINT, so the pressed face shows immediately.
void TSkinButton::PaintNow() {
    if (!Handle || !IsWindow(Handle)) return;
    HDC dc = GetDC(Handle);
    if (!dc) return;
    RECT w{};
    GetWindowRect(Handle, &w);
    WindowRect = TRect(w.left, w.top, w.right, w.bottom);
    try {
        PaintSkin(dc, TRect(0, 0, w.right - w.left, w.bottom - w.top));
    } catch (...) {
    }
    ReleaseDC(Handle, dc);
}

// The text and the font are read once and kept until WM_SETTEXT or WM_SETFONT clears the flags.
const String& TSkinButton::KeptText() {
    if (!textKept_) {
        keptText_ = WindowText();
        textKept_ = true;
    }
    return keptText_;
}

HFONT TSkinButton::KeptFont() {
    if (!fontKept_) {
        keptFont_ = WindowFont();
        fontKept_ = true;
    }
    return keptFont_;
}

bool TSkinButton::BeforeMessage(TMessage& m) {
    // A face needs the skin's Buttons element with a non-empty picture.
    const bool face = SkinData && SkinData->Buttons && !SkinData->Buttons->Image->Empty();
    // A paint while the button's own procedure takes the new text or font reads them afresh.
    if (m.Msg == WM_SETTEXT) textKept_ = false;
    if (m.Msg == WM_SETFONT) fontKept_ = false;
    switch (m.Msg) {
    case WM_PAINT:
        // Without a button picture in the skin the button keeps its own painting.
        if (!face) break;
        PaintMessage(m);
        return false;
    case WM_ERASEBKGND:
        if (!face) break;
        m.Result = 1;
        return false;
    // Every WM_TIMER is swallowed, and timer 1 is killed.
    case WM_TIMER:
        KillTimer(Handle, 1);
        return false;
    // The press never reaches the button's own procedure; the skinner takes focus and draws the
    // press, and the click is posted on release by PostClick.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != Handle) SetFocus(Handle);
        ButtonState |= bsPressed;
        PaintNow();
        return false;
    default: break;
    }
    // Other messages fall through to the base, so WM_NCDESTROY and SM_ISSKINNED are still handled.
    return TSkinControl::BeforeMessage(m);
}

void TSkinButton::PostClick() {
    HWND parent = GetParent(Handle);
    if (!parent) return;
    if (Control) {
        // A control of this program gets WM_COMMAND with wParam 0 and the handle in lParam;
        // posting lets the handler run after the current message.
        PostMessageW(parent, WM_COMMAND, 0, reinterpret_cast<LPARAM>(Handle));
        return;
    }
    const String name = LowerCase(WindowClassName(Handle));
    // Foreign buttons get their control ID with BN_CLICKED, except a window of class "tbutton",
    // which gets 0 like a control of this program.
    const WPARAM id = name == "tbutton" ? 0 : MAKEWPARAM(GetDlgCtrlID(Handle), BN_CLICKED);
    PostMessageW(parent, WM_COMMAND, id, reinterpret_cast<LPARAM>(Handle));
}

void TSkinButton::AfterMessage(TMessage& m) {
    switch (m.Msg) {
    case WM_SETTEXT:
        textKept_ = false;
        PaintNow();
        break;
    case WM_SETFONT: fontKept_ = false; break;
    case WM_KEYDOWN:
        if (m.WParam == VK_SPACE) {
            ButtonState |= bsPressed;
            Redraw();
        }
        break;
    case WM_KEYUP:
        if (m.WParam == VK_SPACE) {
            ButtonState &= ~bsPressed;
            Redraw();
        }
        break;
    // Only an enabled button turns hot; mouse-leave tracking is requested on every move so
    // WM_MOUSELEAVE arrives.
    case WM_MOUSEMOVE:
        if (WindowEnabled && (ButtonState & bsHot) == 0) {
            ButtonState |= bsHot;
            Redraw();
        }
        TrackMouseLeave(Handle);
        break;
    // Clicks only when the press began on this button, so releasing after dragging in from outside
    // does nothing.
    case WM_LBUTTONUP:
        if (ButtonState & bsPressed) {
            ButtonState &= ~bsPressed;
            Redraw();
            PostClick();
        }
        break;
    case WM_MOUSELEAVE:
        ButtonState &= ~(bsHot | bsPressed);
        Redraw();
        break;
    case CM_DIALOGKEY:
    case CM_FOCUSCHANGED: Redraw(); break;
    default: TSkinControl::AfterMessage(m); break;
    }
}

// Returns false with no skin picture or an empty rectangle, and callers then paint nothing.
bool TSkinButton::PaintFace(const TRect& rect, int frame) {
    TDataSkinButton* element = SkinData ? SkinData->Buttons.get() : nullptr;
    if (!element || element->Image->Empty() || rect.Width() <= 0 || rect.Height() <= 0) return false;
    Buffer->SetSize(rect.Width(), rect.Height());
    HDC dc = Buffer->Canvas()->Handle();
    const TRect all(0, 0, rect.Width(), rect.Height());
    // Transparent controls get the parent's painted background, transparent foreign windows the
    // parent colour, and others the skin face.
    if (Transparent && Control) PaintParentBackground(Control, dc);
    else if (Transparent) FillParent(dc, all);
    else FillFace(dc, all);
    DrawElement(dc, all, element->FrameCount, frame, element);
    return true;
}

void TSkinButton::CopyBuffer(HDC dc, const TRect& rect) {
    // GdiFlush completes pending drawing on the buffer before it is copied.
    GdiFlush();
    BitBlt(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), Buffer->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TSkinButton::PaintSkin(HDC dc, const TRect& rect) {
    Focused = HasFocus();
    WindowEnabled = Enabled3();
    // A default push button looks focused even without focus.
    const int frame = ButtonFrame((ButtonState & bsPressed) != 0, (ButtonState & bsHot) != 0,
                                  Focused || IsDefaultPushButton(), WindowEnabled);
    if (!PaintFace(rect, frame)) return;
    HDC bdc = Buffer->Canvas()->Handle();
    {
        // The font is selected only while the caption is drawn and restored before the buffer is
        // copied.
        TFontScope font(bdc, KeptFont());
        const TColor fallback = Control ? Control->Font()->Color() : (SkinData ? SkinData->ButtonText : clBtnText);
        SetTextColor(bdc, static_cast<COLORREF>(ColorToRGB(TextColourForFrame(frame, fallback))));
        DrawButtonText(bdc, TRect(0, 0, rect.Width(), rect.Height()), DT_CENTER, KeptText());
    }
    CopyBuffer(dc, rect);
}

// ---- TSkinBitButton ----

void TSkinBitButton::PaintBitFace(HDC bdc, const TRect& all, int state, bool enabled, bool focused, int glyphCell) {
    // Reads Font, Glyph, NumGlyphs, Images, ImageIndex, Margin, Spacing, Layout, Alignment and
    // Caption by name, measures the caption, lets LayoutButton place glyph and text, then draws
    // both on the buffer; a non-empty GraphicProp replaces Glyph and Images with that graphic
    // drawn at 0,0.
    TObject* obj = Control;
    TFont* font = dynamic_cast<TFont*>(GetObjProp(obj, "Font", nullptr));
    TFontScope fontScope(bdc, font ? font->Handle() : WindowFont());
    const TColor fallback = font ? font->Color() : (SkinData ? SkinData->ButtonText : clBtnText);
    SetTextColor(bdc, static_cast<COLORREF>(ColorToRGB(TextColourForFrame(state, fallback))));
    SetBkMode(bdc, TRANSPARENT);

    TBitmap* glyph = GraphicProp.empty() ? dynamic_cast<TBitmap*>(GetObjProp(obj, "Glyph", nullptr)) : nullptr;
    if (glyph && glyph->Empty()) glyph = nullptr;
    int numGlyphs = GetIntProp(obj, "NumGlyphs");
    if (numGlyphs < 1) numGlyphs = 1;
    auto* images = GraphicProp.empty() ? dynamic_cast<TCustomImageList*>(GetObjProp(obj, "Images", nullptr)) : nullptr;
    const int imageIndex = HasProp(obj, "ImageIndex") ? GetIntProp(obj, "ImageIndex") : -1;
    // Margin is -1 when the control has no such property.
    int margin = HasProp(obj, "Margin") ? GetIntProp(obj, "Margin") : -1;
    // Without the property the class library's default spacing applies.
    int spacing = HasProp(obj, "Spacing") ? GetIntProp(obj, "Spacing") : 4;
    const String layoutText = LowerCase(GetEnumPropText(obj, "Layout"));
    // Layout 0 puts the glyph left, 1 right, 2 on top and 3 at the bottom.
    int layout = 0;
    if (layoutText == "blglyphright") layout = 1;
    else if (layoutText == "blglyphtop") layout = 2;
    else if (layoutText == "blglyphbottom") layout = 3;
    const String alignment = LowerCase(GetEnumPropText(obj, "Alignment"));

    int gw = 0, gh = 0;
    if (glyph) {
        gw = glyph->Width() / numGlyphs;
        gh = glyph->Height();
    } else if (images && imageIndex != -1) {
        gw = images->Width();
        gh = images->Height();
    }
    const String caption = CaptionLines(HasProp(obj, "Caption") ? GetWideProp(obj, "Caption") : WindowText());
    const std::wstring text = Wide(caption);
    RECT calc{2, 2, all.Right - 2, all.Bottom - 2};
    // Side layouts narrow the text room by the glyph plus 2, e.g. width 75 and glyph 16 leave 53
    // pixels; top and bottom layouts shorten it instead.
    if (layout <= 1) calc.right -= gw + 2;
    else calc.bottom -= gh + 2;
    if (!text.empty()) DrawTextW(bdc, text.c_str(), -1, &calc, DT_CALCRECT | DT_WORDBREAK);
    const int tw = text.empty() ? 0 : calc.right - calc.left, th = text.empty() ? 0 : calc.bottom - calc.top;
    TButtonLayoutInput in;
    in.Layout = layout;
    in.Width = all.Width();
    in.Height = all.Height();
    in.GlyphWidth = gw;
    in.GlyphHeight = gh;
    in.TextWidth = tw;
    in.TextHeight = th;
    in.Margin = margin;
    in.Spacing = spacing;
    in.AlignCentre = alignment == "tacenter";
    const TButtonLayoutResult place = LayoutButton(in);

    if (glyph) {
        const TRect cell = FrameCell(glyph, false, numGlyphs, glyphCell);
        TBitmap picture;
        picture.SetPixelFormat(pf24bit);
        picture.SetSize(gw, gh);
        BitBlt(picture.Canvas()->Handle(), 0, 0, gw, gh, glyph->Canvas()->Handle(), cell.Left, cell.Top, SRCCOPY);
        GdiFlush();
        // Only the copied cell is made grey; the control's glyph is untouched.
        if (!enabled) Grayscale(&picture);
        // The transparent colour is the bottom-left pixel of the whole glyph bitmap.
        const TColor key = static_cast<TColor>(GetPixel(glyph->Canvas()->Handle(), 0, glyph->Height() - 1));
        TransparentDraw(bdc, TRect(place.Glyph.X, place.Glyph.Y, place.Glyph.X + gw, place.Glyph.Y + gh), &picture,
                        key);
    } else if (images && imageIndex != -1) {
        int index = imageIndex;
        if (!enabled) {
            // A disabled button uses DisabledIndex when given; otherwise the image is drawn
            // blended at 50%.
            const int disabled = HasProp(obj, "DisabledIndex") ? GetIntProp(obj, "DisabledIndex") : -1;
            if (disabled != -1) index = disabled;
        }
        ImageList_DrawEx(reinterpret_cast<HIMAGELIST>(images->Handle()), index, bdc, place.Glyph.X, place.Glyph.Y, 0,
                         0, CLR_NONE, CLR_NONE, enabled ? ILD_TRANSPARENT : (ILD_TRANSPARENT | ILD_BLEND50));
    } else if (!GraphicProp.empty()) {
        if (auto* graphic = dynamic_cast<TGraphic*>(GetObjProp(obj, GraphicProp, nullptr))) {
            TCanvas canvas;
            canvas.SetHandle(bdc);
            canvas.Draw(0, 0, graphic);
            canvas.SetHandle(nullptr);
        }
    }
    if (!text.empty()) {
        RECT r{place.Text.Left, place.Text.Top, place.Text.Right, place.Text.Bottom};
        UINT flags = DT_WORDBREAK;
        if (layout == 1) flags |= DT_RIGHT;
        else if (layout >= 2) flags |= DT_CENTER;
        RECT draw = r;
        InflateRect(&draw, 2, 0);  // room against wrapping the last letter
        // The widened rectangle is moved back so left and right aligned text keeps its laid-out
        // edge.
        if (layout == 0) OffsetRect(&draw, 2, 0);
        if (layout == 1) OffsetRect(&draw, -2, 0);
        DrawTextW(bdc, text.c_str(), -1, &draw, flags);
        // The focus rectangle surrounds the laid-out text rectangle, not the widened one.
        if (focused && SkinData && (SkinData->Options & SkinBit(xoNoFocusRect)) == 0) {
            InflateRect(&r, 2, 2);
            DrawFocusRect(bdc, &r);
        }
    }
}

void TSkinBitButton::PaintSkin(HDC dc, const TRect& rect) {
    Focused = HasFocus();
    WindowEnabled = Enabled3();
    const bool pressed = (ButtonState & bsPressed) != 0;
    const int state = ButtonFrame(pressed, (ButtonState & bsHot) != 0, Focused, WindowEnabled);
    if (!PaintFace(rect, state)) return;
    PaintBitFace(Buffer->Canvas()->Handle(), TRect(0, 0, rect.Width(), rect.Height()), state, WindowEnabled, Focused,
                 GlyphCell(pressed, WindowEnabled, false, std::max(GetIntProp(Control, "NumGlyphs"), 1)));
    CopyBuffer(dc, rect);
}

// ---- TSkinSpeedButton ----

void TSkinSpeedButton::AttachGraphic(TAppSkinForm* form, TSkinData* skinData, TCanvas* canvas) {
    // Speed buttons are graphic controls without their own window; ChangeColor is always false
    // here.
    if (Attached) return;
    TSkinControl::AttachControl(form, skinData, false, canvas);
    if (!Control) return;
    // With PaintControl set, Redraw invalidates through the control instead of a window.
    PaintControl = Control;
    Transparent = Control->Tag() == 5555 || (skinData->Options & SkinBit(xoTransparent)) != 0;
}

// The control is invalidated and then the parent updated, since the parent's window paints graphic
// controls.
void TSkinSpeedButton::Repaint() {
    if (!Control) return;
    Control->Invalidate();
    if (Control->Parent()) Control->Parent()->Update();
}

bool TSkinSpeedButton::BeforeMessage(TMessage& m) {
    switch (m.Msg) {
    case WM_PAINT:
        // A WM_PAINT carrying a DC is painted here and consumed; one without a DC goes on to the
        // default procedure.
        if (m.WParam) {
            PaintOn(reinterpret_cast<HDC>(m.WParam));
            m.Result = 1;
            return false;
        }
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The default runs first so the speed button's own press handling still happens.
        CallDefault(m);
        ButtonState |= bsPressed;
        Repaint();
        return false;
    // These pass straight on, skipping TSkinButton's handling, including the base's WM_NCDESTROY
    // handling.
    case WM_LBUTTONUP: return true;
    case WM_ERASEBKGND: return true;
    case WM_NCDESTROY: return true;
    default: return TSkinButton::BeforeMessage(m);
    }
}

// Focus and enabling changes are ignored, and so is mouse tracking, since hot comes from
// CM_MOUSEENTER and CM_MOUSELEAVE.
void TSkinSpeedButton::AfterMessage(TMessage& m) {
    switch (m.Msg) {
    case WM_ENABLE:
    case CM_FOCUSCHANGED:
    case CM_ENABLEDCHANGED: break;
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (m.WParam == VK_SPACE) {
            if (m.Msg == WM_KEYDOWN) ButtonState |= bsPressed;
            else ButtonState &= ~bsPressed;
            Repaint();
        }
        break;
    // Releasing only clears the press; no click is posted, because the control's own procedure saw
    // the press.
    case WM_LBUTTONUP:
        ButtonState &= ~bsPressed;
        Repaint();
        break;
    case CM_MOUSEENTER:
        ButtonState |= bsHot;
        Repaint();
        break;
    case CM_MOUSELEAVE:
        ButtonState &= ~(bsHot | bsPressed);
        if (Control && Control->Visible()) Repaint();
        break;
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE: break;
    default: TSkinControl::AfterMessage(m); break;
    }
}

void TSkinSpeedButton::PaintWindow(HDC dc) {
    if (dc) PaintOn(dc);
    else Repaint();
}

void TSkinSpeedButton::PaintOn(HDC dc) {
    // Painting guards against nested calls while a paint is under way; it is reset after the
    // catch, so a throw never leaves it set.
    if (Painting || !Control) return;
    Painting = true;
    try {
        const TRect rect(0, 0, Control->Width(), Control->Height());
        const String enabledText = LowerCase(GetEnumPropText(Control, "Enabled"));
        // A published Enabled is used when present; an empty text falls back to the control's
        // Enabled.
        const bool enabled = enabledText.empty() ? Control->Enabled() : enabledText == "true";
        const String down = LowerCase(GetEnumPropText(Control, "Down"));
        const bool isDown = down == "true";
        const bool pressed = (ButtonState & bsPressed) != 0;
        // 3 when disabled, 2 when pressed or Down, 4 when hot, otherwise 1.
        int state = !enabled ? 3 : (pressed || isDown) ? 2 : (ButtonState & bsHot) ? 4 : 1;
        if (PaintFace(rect, state)) {
            HDC bdc = Buffer->Canvas()->Handle();
            TBitmap* glyph = dynamic_cast<TBitmap*>(GetObjProp(Control, "Glyph", nullptr));
            // A non-empty glyph gets the full bit-button layout; otherwise only the caption is
            // drawn, without a focus rectangle.
            if (glyph && !glyph->Empty()) {
                PaintBitFace(bdc, rect, state, enabled, false,
                             GlyphCell(pressed, enabled, isDown, std::max(GetIntProp(Control, "NumGlyphs"), 1)));
            } else {
                TFont* font = Control->Font();
                TFontScope scope(bdc, font->Handle());
                SetTextColor(bdc, static_cast<COLORREF>(ColorToRGB(TextColourForFrame(state, font->Color()))));
                Focused = false;
                DrawButtonText(bdc, rect, DT_CENTER, Control->Caption());
            }
            CopyBuffer(dc, rect);
        }
    } catch (...) {
    }
    Painting = false;
}

// ---- TSkinMenuButton ----

void TSkinMenuButton::PaintSkin(HDC dc, const TRect& rect) {
    // Like the push button, but the face frame comes from MenuButtonFrame and a drop-down arrow is
    // drawn at the right.
    Focused = HasFocus();
    WindowEnabled = Enabled3();
    const int state =
        MenuButtonFrame((ButtonState & bsPressed) != 0, (ButtonState & bsHot) != 0, Focused, WindowEnabled);
    if (!PaintFace(rect, state)) return;
    HDC bdc = Buffer->Canvas()->Handle();
    const TRect all(0, 0, rect.Width(), rect.Height());
    {
        TFont* font = dynamic_cast<TFont*>(GetObjProp(Control, "Font", nullptr));
        TFontScope scope(bdc, font ? font->Handle() : WindowFont());
        const TColor fallback = font ? font->Color() : (SkinData ? SkinData->ButtonText : clBtnText);
        SetTextColor(bdc, static_cast<COLORREF>(ColorToRGB(TextColourForFrame(state, fallback))));
        const String caption = HasProp(Control, "Caption") ? GetWideProp(Control, "Caption") : WindowText();
        DrawButtonText(bdc, all, DT_CENTER, caption);
    }
    const int w = rect.Width(), h = rect.Height();
    // A downward triangle, e.g. width 80 and height 24 give a tip at (68,14) and a base from
    // (65,11) to (71,11).
    const POINT arrow[3] = {{w - 12, h / 2 + 2}, {w - 15, h / 2 - 1}, {w - 9, h / 2 - 1}};
    const COLORREF colour = static_cast<COLORREF>(ColorToRGB(WindowEnabled ? clWindowText : clGrayText));
    HBRUSH brush = CreateSolidBrush(colour);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldBrush = SelectObject(bdc, brush), oldPen = SelectObject(bdc, pen);
    Polygon(bdc, arrow, 3);
    // Brush and pen are deselected before being deleted, and the buffer is copied only after that.
    SelectObject(bdc, oldBrush);
    SelectObject(bdc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
    CopyBuffer(dc, rect);
}
