/*
 * Implements two buttons that draw a picture strip and a caption themselves. TBitBtn is a native
 * push button switched to owner drawing: the system's draw request arrives as CN_DRAWITEM,
 * DrawItem wraps its DC in a canvas and PaintTo paints it, and its Kind sets the modal result and
 * the default or cancel role. TSpeedButton is a windowless control that tracks the mouse itself,
 * keeps a Down state shared among siblings with the same GroupIndex, and paints through the shared
 * placement and caption helpers. Both pick their picture from the enabled and pressed state
 * through GlyphFrameIndex, and RegisterButtonsClasses publishes their properties once.
 */
#include "Buttons.h"

#include "TypeRegistry.h"

#include <algorithm>

namespace {

// Which picture of a strip of `count` to show: up, disabled (1), down (2), as far as the strip has them.
int GlyphFrameIndex(int count, bool enabled, bool down) {
    // Disabled wins over down: a 2-picture strip shows picture 1 when disabled and 0 when pressed,
    // a 3-picture strip shows 2 when pressed, and a 1-picture strip always shows 0.
    if (!enabled && count > 1)
        return 1;
    if (down && count > 2)
        return 2;
    return 0;
}

// Draws picture `index` of the strip `glyph` (pictures `width` x `height`) at (x, y), its
// transparent colour left out.
void DrawGlyphFrame(TCanvas& canvas, TBitmap* glyph, int index, int width, int height, int x, int y) {
    TBitmap part;
    part.SetSize(width, height);
    // Picture index starts at index * width in the strip, so picture 2 of 16-pixel pictures is
    // copied from x 32; the copy goes into a separate bitmap so transparency applies to that
    // picture alone.
    part.Canvas()->CopyRect(Rect(0, 0, width, height), glyph->Canvas(), Bounds(index * width, 0, width, height));
    part.SetTransparent(true);
    canvas.Draw(x, y, &part);
}

// Where a speed button's glyph and caption stand in `content`: side by side or one above the
// other as `layout` says, the pair centred.
struct TGlyphTextPlaces {
    TPoint GlyphAt;
    TRect TextRect;
};

TGlyphTextPlaces PlaceGlyphAndText(TButtonLayout layout, const TRect& content, int glyphWidth, int glyphHeight,
                                   const TRect& textSize, int spacing) {
    // The pair's total is the sum along the layout's axis, spacing included, and the larger size
    // across it; only the axis along the pair is centred through left or top, and across it each
    // item is centred on its own.
    const bool vertical = layout == blGlyphTop || layout == blGlyphBottom;
    const int totalWidth = vertical ? std::max(glyphWidth, textSize.Width()) : glyphWidth + spacing + textSize.Width();
    const int totalHeight =
        vertical ? glyphHeight + spacing + textSize.Height() : std::max(glyphHeight, textSize.Height());
    const int left = content.Left + (content.Width() - totalWidth) / 2;
    const int top = content.Top + (content.Height() - totalHeight) / 2;
    TGlyphTextPlaces places;
    switch (layout) {
    // With content 100 wide, glyph 16, text 40 and spacing 4, the total is 60 and left is 20: the
    // glyph goes at x 20 and the text at x 40, 40 wide and as tall as the content so it can be
    // vertically centred.
    case blGlyphLeft:
        places.GlyphAt = Point(left, content.Top + (content.Height() - glyphHeight) / 2);
        places.TextRect = Bounds(left + glyphWidth + spacing, content.Top, textSize.Width(), content.Height());
        break;
    case blGlyphRight:
        places.GlyphAt = Point(left + textSize.Width() + spacing, content.Top + (content.Height() - glyphHeight) / 2);
        places.TextRect = Bounds(left, content.Top, textSize.Width(), content.Height());
        break;
    // In vertical layouts the text rectangle spans the full content width and the caption's
    // centred format does the horizontal centring.
    case blGlyphTop:
        places.GlyphAt = Point(content.Left + (content.Width() - glyphWidth) / 2, top);
        places.TextRect = Bounds(content.Left, top + glyphHeight + spacing, content.Width(), textSize.Height());
        break;
    case blGlyphBottom:
        places.GlyphAt = Point(content.Left + (content.Width() - glyphWidth) / 2, top + textSize.Height() + spacing);
        places.TextRect = Bounds(content.Left, top, content.Width(), textSize.Height());
        break;
    }
    return places;
}

// A speed button's caption in `textRect`, centred; embossed when the button is disabled.
void DrawSpeedCaption(TCanvas& canvas, TRect textRect, const String& caption, bool enabled, TColor color) {
    canvas.Brush()->SetStyle(bsClear);
    const TTextFormat format{tfSingleLine, tfVerticalCenter, tfCenter};
    if (enabled) {
        canvas.Font()->SetColor(color);
        canvas.TextRect(textRect, caption, format);
    } else {
        // A disabled caption is drawn twice, in the highlight colour one pixel down and right and
        // then in the shadow colour in place, which gives the embossed look.
        TRect shifted = Rect(textRect.Left + 1, textRect.Top + 1, textRect.Right + 1, textRect.Bottom + 1);
        canvas.Font()->SetColor(clBtnHighlight);
        canvas.TextRect(shifted, caption, format);
        canvas.Font()->SetColor(clBtnShadow);
        canvas.TextRect(textRect, caption, format);
    }
    // The brush is set back to solid so later fills on the same canvas are not transparent.
    canvas.Brush()->SetStyle(bsSolid);
}

}  // namespace

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), glyph_(std::make_unique<TBitmap>()) {
    // Any change to the glyph bitmap repaints the button.
    glyph_->OnChange = Event<&TBitBtn::GlyphChanged>(this);
}

TBitBtn::~TBitBtn() = default;

void TBitBtn::SetKind(TBitBtnKind value) {
    kind_ = value;
    // Indexed by kind, in the same order as the kind names registered in RegisterButtonsClasses;
    // bkHelp and bkClose map to mrNone.
    static constexpr TModalResult results[] = {mrNone, mrOk,    mrCancel, mrNone,  mrYes,   mrNo,
                                               mrNone, mrAbort, mrRetry,  mrIgnore, mrAll};
    // bkCustom only records the kind. Every other kind sets the modal result, and OK/Yes or
    // Cancel/No also turn Default or Cancel on; nothing here turns them off.
    if (value == bkCustom)
        return;
    SetModalResult(results[value]);
    if (value == bkOK || value == bkYes)
        SetDefault(true);
    if (value == bkCancel || value == bkNo)
        SetCancel(true);
}

void TBitBtn::SetGlyph(TBitmap* value) {
    glyph_->Assign(value);
}

void TBitBtn::SetNumGlyphs(int value) {
    // Clamped to 1..4 so the width division in PaintTo never divides by zero: 0 becomes 1 and 7
    // becomes 4.
    value = std::clamp(value, 1, 4);
    if (numGlyphs_ == value)
        return;
    numGlyphs_ = value;
    Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout value) {
    if (layout_ == value)
        return;
    layout_ = value;
    Invalidate();
}

void TBitBtn::GlyphChanged(TObject*) {
    Invalidate();
}

void TBitBtn::CreateParams(TCreateParams& params) {
    inherited::CreateParams(params);
    // The button-type bits are replaced by BS_OWNERDRAW so Windows asks the control to draw
    // itself; that request reaches Dispatch as CN_DRAWITEM.
    params.Style = (params.Style & ~static_cast<DWORD>(BS_TYPEMASK)) | BS_OWNERDRAW;
}

void TBitBtn::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_DRAWITEM:
        // A null LParam skips drawing; Result TRUE tells the sender the request was handled either
        // way.
        if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam))
            DrawItem(*item);
        m.Result = TRUE;
        return;
    default:
        return inherited::Dispatch(m);
    }
}

void TBitBtn::SetButtonStyle(bool) {
    // An owner-drawn button keeps its style; the default frame is drawn by PaintTo.
    Invalidate();
}

void TBitBtn::CMTextChanged(TMessage& m) {
    inherited::CMTextChanged(m);
    Invalidate();
}

void TBitBtn::CMEnabledChanged(TMessage& m) {
    inherited::CMEnabledChanged(m);
    Invalidate();
}

void TBitBtn::DrawItem(const DRAWITEMSTRUCT& item) {
    TCanvas canvas;
    // The canvas borrows the draw request's DC, and the handle is detached on both the normal and
    // the exception path so the canvas no longer refers to it after the call.
    canvas.SetHandle(item.hDC);
    try {
        PaintTo(canvas, (item.itemState & ODS_SELECTED) != 0, (item.itemState & ODS_FOCUS) != 0);
    } catch (...) {
        canvas.SetHandle(nullptr);
        throw;
    }
    canvas.SetHandle(nullptr);
}

void TBitBtn::PaintTo(TCanvas& canvas, bool pressed, bool focused) {
    TRect r = Rect(0, 0, Width(), Height());
    // A focused or active button gets a one-pixel window-frame border, and everything else is
    // drawn inside it.
    const bool isDefault = focused || Active();
    if (isDefault) {
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Brush()->SetColor(clWindowFrame);
        canvas.FrameRect(r);
        r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    }
    RECT frame = ToWinRect(r);
    // Pressed is drawn as a flat face with a shadow frame; otherwise the system draws a raised
    // push button.
    if (pressed) {
        canvas.Brush()->SetColor(clBtnFace);
        canvas.FillRect(r);
        canvas.Brush()->SetColor(clBtnShadow);
        canvas.FrameRect(r);
    } else {
        DrawFrameControl(canvas.Handle(), &frame, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
    }
    TRect content = Rect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
    // Pressed content moves one pixel right and down so glyph and caption look pushed in.
    if (pressed)
        content = Rect(content.Left + 1, content.Top + 1, content.Right + 1, content.Bottom + 1);

    // The glyph's frame: up, disabled, down.
    int glyphWidth = 0;
    int glyphHeight = 0;
    if (!glyph_->Empty()) {
        // Each picture is the strip's width divided by NumGlyphs, so a 64-pixel strip with 4
        // pictures gives 16.
        glyphWidth = glyph_->Width() / numGlyphs_;
        glyphHeight = glyph_->Height();
    }
    canvas.SetFont(Font());
    const String caption = Caption();
    const TSize textSize = caption.empty() ? TSize{} : canvas.TextExtent(caption);
    constexpr int spacing = 4;
    // Spacing counts only when both glyph and caption are present: glyph 16 and text 50 give a
    // total of 70, and a glyph alone gives 16.
    const int total = glyphWidth + textSize.cx + (glyphWidth && textSize.cx ? spacing : 0);
    int x = content.Left + (content.Width() - total) / 2;
    // Only blGlyphRight puts the glyph after the caption; every other layout, top and bottom
    // included, draws it first on the same line.
    const bool glyphFirst = layout_ != blGlyphRight;
    if (glyphWidth) {
        const int gx = glyphFirst ? x : x + textSize.cx + spacing;
        const int gy = content.Top + (content.Height() - glyphHeight) / 2;
        DrawGlyphFrame(canvas, glyph_.get(), GlyphFrameIndex(numGlyphs_, Enabled(), pressed), glyphWidth, glyphHeight,
                       gx, gy);
        if (glyphFirst)
            x += glyphWidth + spacing;
    }
    if (!caption.empty()) {
        TRect textRect = Bounds(x, content.Top, textSize.cx + 1, content.Height());
        // The clear brush keeps the face behind the text, and a disabled caption takes the system
        // gray-text colour.
        canvas.Brush()->SetStyle(bsClear);
        canvas.Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
        canvas.TextRect(textRect, caption, TTextFormat{tfSingleLine, tfVerticalCenter, tfLeft});
    }
    if (focused) {
        // The focus rectangle sits 3 pixels inside the frame.
        TRect focus = Rect(r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3);
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Brush()->SetColor(clBtnFace);
        canvas.DrawFocusRect(focus);
    }
}

// ---- TSpeedButton -----------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner), glyph_(std::make_unique<TBitmap>()) {
    SetControlStyle(TControlStyle{csCaptureMouse, csDoubleClicks, csSetCaption, csOpaque});
    // A new speed button is 23 by 22 pixels and paints its own button-face colour instead of the
    // parent's.
    SetBounds(0, 0, 23, 22);
    SetParentColor(false);
    SetColor(clBtnFace);
    glyph_->OnChange = Event<&TSpeedButton::GlyphChanged>(this);
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetNumGlyphs(int value) {
    value = std::clamp(value, 1, 4);
    if (numGlyphs_ == value)
        return;
    numGlyphs_ = value;
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout value) {
    if (layout_ == value)
        return;
    layout_ = value;
    Invalidate();
}

void TSpeedButton::SetFlat(bool value) {
    if (flat_ == value)
        return;
    flat_ = value;
    Invalidate();
}

void TSpeedButton::SetGroupIndex(int value) {
    if (groupIndex_ == value)
        return;
    groupIndex_ = value;
    // A button that is already down releases the down buttons of its new group.
    UpdateGroup();
}

void TSpeedButton::SetDown(bool value) {
    // A button outside any group (index 0) is never down. Raising a down button is ignored unless
    // AllowAllUp is set, and going down releases the others through UpdateGroup, so at most one
    // button of a group stays down.
    if (groupIndex_ == 0)
        value = false;
    if (down_ == value)
        return;
    if (down_ && !value && !allowAllUp_)
        return;
    down_ = value;
    if (value)
        UpdateGroup();
    Invalidate();
}

void TSpeedButton::UpdateGroup() {
    if (groupIndex_ == 0 || !down_ || !Parent())
        return;
    TWinControl* parent = Parent();
    // Scans the parent's controls for other down speed buttons of the same group and raises them;
    // down_ is set directly, which bypasses SetDown's AllowAllUp rule and any further UpdateGroup.
    for (int i = 0; i < parent->ControlCount(); ++i)
        if (auto* other = dynamic_cast<TSpeedButton*>(parent->Controls(i));
            other && other != this && other->groupIndex_ == groupIndex_ && other->down_) {
            other->down_ = false;
            other->Invalidate();
        }
}

void TSpeedButton::SetAction(TBasicAction* value) {
    SetLinkedAction(actionLink_, static_cast<TControl*>(this), value);
}

void TSpeedButton::Click() {
    // The action runs only when no OnClick handler is set; if the action handles the click, the
    // inherited Click is skipped.
    if (!OnClick && actionLink_ && actionLink_->Execute(this))
        return;
    inherited::Click();
}

void TSpeedButton::GlyphChanged(TObject*) {
    Invalidate();
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    inherited::MouseDown(button, shift, x, y);
    // Only the left button of an enabled button sinks it.
    if (button == mbLeft && Enabled()) {
        pressed_ = true;
        Invalidate();
    }
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y) {
    inherited::MouseMove(shift, x, y);
    // While the mouse is captured the sunk look follows the pointer: dragging out raises the
    // button and coming back sinks it again.
    if (!MouseCapture())
        return;
    const bool inside = ClientRect().Contains(Point(x, y));
    if (inside != pressed_) {
        pressed_ = inside;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // Whether this is a click is decided before pressed_ is cleared: the left button, released
    // inside, after a press that was still held.
    const bool clicked = pressed_ && button == mbLeft && ClientRect().Contains(Point(x, y));
    pressed_ = false;
    Invalidate();
    inherited::MouseUp(button, shift, x, y);
    if (!clicked)
        return;
    if (groupIndex_ != 0)
        SetDown(allowAllUp_ ? !down_ : true);
    Click();
}

void TSpeedButton::CMMouseEnter(TMessage& m) {
    inherited::CMMouseEnter(m);
    mouseInside_ = true;
    // Hovering changes only the flat look, so non-flat buttons skip the repaint.
    if (flat_)
        Invalidate();
}

void TSpeedButton::CMMouseLeave(TMessage& m) {
    inherited::CMMouseLeave(m);
    mouseInside_ = false;
    if (flat_)
        Invalidate();
}

void TSpeedButton::CMEnabledChanged(TMessage& m) {
    inherited::CMEnabledChanged(m);
    // A press in progress is dropped so a button disabled while held does not stay sunk.
    pressed_ = false;
    Invalidate();
}

void TSpeedButton::CMTextChanged(TMessage& m) {
    inherited::CMTextChanged(m);
    Invalidate();
}

void TSpeedButton::Paint() {
    PaintTo(*Canvas());
}

void TSpeedButton::PaintTo(TCanvas& canvas) {
    TRect r = Rect(0, 0, Width(), Height());
    // Sunk while held under the mouse or while Down.
    const bool sunk = pressed_ || down_;
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(r);
    RECT frame = ToWinRect(r);
    // Non-flat buttons always get the system push frame; flat ones get a thin edge only when sunk
    // or hovered while enabled, and otherwise just the background.
    if (!flat_) {
        DrawFrameControl(canvas.Handle(), &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (sunk ? DFCS_PUSHED : 0));
    } else if (sunk || (mouseInside_ && Enabled())) {
        DrawEdge(canvas.Handle(), &frame, sunk ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    TRect content = Rect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
    if (sunk)
        content = Rect(content.Left + 1, content.Top + 1, content.Right + 1, content.Bottom + 1);

    int glyphWidth = 0;
    int glyphHeight = 0;
    if (!glyph_->Empty()) {
        glyphWidth = glyph_->Width() / numGlyphs_;
        glyphHeight = glyph_->Height();
    }
    const String caption = Caption();
    canvas.SetFont(Font());
    // Without a caption the glyph alone is centred.
    TRect textSize;
    if (!caption.empty()) {
        textSize = Rect(0, 0, content.Width(), content.Height());
        // tfCalcRect measures the caption into textSize, starting from the content size, without
        // drawing it.
        canvas.TextRect(textSize, caption, TTextFormat{tfSingleLine, tfCalcRect});
    }
    // A spacing of 4 is used only when both a glyph and a caption are shown.
    const int spacing = glyphWidth > 0 && !caption.empty() ? 4 : 0;
    const TGlyphTextPlaces places = PlaceGlyphAndText(layout_, content, glyphWidth, glyphHeight, textSize, spacing);
    if (glyphWidth > 0)
        DrawGlyphFrame(canvas, glyph_.get(), GlyphFrameIndex(numGlyphs_, Enabled(), sunk), glyphWidth, glyphHeight,
                       places.GlyphAt.X, places.GlyphAt.Y);
    if (!caption.empty())
        DrawSpeedCaption(canvas, places.TextRect, caption, Enabled(), Font()->Color());
}

void RegisterButtonsClasses() {
    // The static flag makes repeated calls register once, and the standard controls are registered
    // before these buttons.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterStdCtrlsClasses();
    RegisterClasses<TBitBtn>();
    RegisterProperties<TBitBtn>()
        .Enum("Kind", &TBitBtn::Kind, &TBitBtn::SetKind,
              {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose", "bkAbort", "bkRetry", "bkIgnore",
               "bkAll"})
        .Object("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph)
        .Int("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs)
        .Enum("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout,
              {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"});
    RegisterClasses<TSpeedButton>();
    RegisterProperties<TSpeedButton>()
        .Object("Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph)
        .Int("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs)
        .Enum("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout,
              {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"})
        .Bool("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat)
        .Int("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex)
        .Bool("Down", &TSpeedButton::Down, &TSpeedButton::SetDown)
        .Bool("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp)
        .Component("Action", &TSpeedButton::Action, &TSpeedButton::SetAction);
}
