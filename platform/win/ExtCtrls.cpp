/*
 * Implements image, shape, timer, panel, splitter and radio group controls, and registers them and
 * their published properties. Owned helper objects (picture, pen, brush, item list) report changes
 * through OnChange handlers that the constructors hook and the destructors clear. TTimer drives a
 * hidden message-only window whose WM_TIMER reaches the component through the window's user data.
 * TSplitter turns mouse drags into size changes of its neighbouring control. TCustomRadioGroup
 * rebuilds and lays out one radio button per item whenever its items, size or alignment change.
 */
#include "ExtCtrls.h"

#include "Forms.h"
#include "TypeRegistry.h"

#include <algorithm>

// ---- TImage -----------------------------------------------------------------------------------------

TImage::TImage(TComponent* owner) : TGraphicControl(owner), picture_(std::make_unique<TPicture>()) {
    // The destructor clears this handler before picture_ is destroyed with the members, so no
    // change raised during that destruction calls back into the image.
    picture_->OnChange = Event<&TImage::PictureChanged>(this);
    SetBounds(0, 0, 105, 105);
}

TImage::~TImage() {
    picture_->OnChange = nullptr;
}

void TImage::SetAutoSize(bool value) {
    if (autoSize_ == value)
        return;
    autoSize_ = value;
    // Turning AutoSize on resizes to the current picture at once; turning it off keeps the present
    // size.
    if (value)
        PictureChanged(nullptr);
}

void TImage::SetCenter(bool value) {
    if (center_ == value)
        return;
    center_ = value;
    Invalidate();
}

void TImage::SetStretch(bool value) {
    if (stretch_ == value)
        return;
    stretch_ = value;
    Invalidate();
}

void TImage::SetTransparent(bool value) {
    if (transparent_ == value)
        return;
    transparent_ = value;
    // Re-applies the flag to the current bitmap through PictureChanged, which also repaints.
    PictureChanged(nullptr);
}

void TImage::PictureChanged(TObject*) {
    TGraphic* graphic = picture_->Graphic();
    // Only bitmaps take the flag; other graphics draw as they are. The comparison with the current
    // state stops the nested OnChange from setting it again, so the nesting ends after one level.
    if (graphic && dynamic_cast<TBitmap*>(graphic) && graphic->Transparent() != transparent_)
        graphic->SetTransparent(transparent_);  // raises OnChange again, with the same state
    // An empty graphic leaves the bounds alone rather than shrinking the control to 0x0.
    if (autoSize_ && graphic && !graphic->Empty())
        SetBounds(Left(), Top(), graphic->Width(), graphic->Height());
    Invalidate();
}

TRect TImage::DestRect() const {
    const int w = picture_->Width();
    const int h = picture_->Height();
    // Stretch wins over Center. For example, a 40x20 picture centred in a 105x105 control gets
    // Bounds(32, 42, 40, 20).
    if (stretch_)
        return Rect(0, 0, Width(), Height());
    if (center_)
        return Bounds((Width() - w) / 2, (Height() - h) / 2, w, h);
    return Rect(0, 0, w, h);
}

void TImage::PaintTo(TCanvas& canvas) {
    TGraphic* graphic = picture_->Graphic();
    if (!graphic || graphic->Empty())
        return;
    // StretchDraw is used in every case: unless Stretch is set, the rectangle has the picture's
    // own size, so the picture is drawn at 1:1.
    canvas.StretchDraw(DestRect(), graphic);
}

void TImage::Paint() {
    PaintTo(*Canvas());
}

// ---- TShape -----------------------------------------------------------------------------------------

TShape::TShape(TComponent* owner)
    : TGraphicControl(owner), pen_(std::make_unique<TPen>()), brush_(std::make_unique<TBrush>()) {
    // Any pen or brush change repaints the shape, through the same handler for both.
    pen_->OnChange = Event<&TShape::StyleChanged>(this);
    brush_->OnChange = Event<&TShape::StyleChanged>(this);
    SetBounds(0, 0, 65, 65);
}

TShape::~TShape() {
    pen_->OnChange = nullptr;
    brush_->OnChange = nullptr;
}

void TShape::Paint() {
    TCanvas* canvas = Canvas();
    canvas->Pen()->Assign(pen_.get());
    canvas->Brush()->Assign(brush_.get());
    // The pen's middle runs half its width inside the bounds, so the outline stays within them.
    const int inset = pen_->Width() / 2;
    // For example, a pen of width 3 in a 65x65 shape gives inset 1 and the rectangle (1, 1, 64,
    // 64).
    canvas->Rectangle(inset, inset, inset + Width() - pen_->Width() + 1, inset + Height() - pen_->Width() + 1);
}

// ---- TTimer -----------------------------------------------------------------------------------------

namespace {

constexpr wchar_t kTimerWindowClass[] = L"TTimerWindow";
// Each timer has its own window, so a single id is enough.
constexpr UINT_PTR kTimerId = 1;

HINSTANCE TimerModule() {
    return GetModuleHandleW(nullptr);
}

}  // namespace

// Each timer window carries its TTimer in GWLP_USERDATA; a null there, set by the destructor,
// drops the tick. Exceptions from Timer go to Application->HandleException, or are dropped when
// there is no Application, so none leaves the window procedure.
LRESULT CALLBACK TTimer::TimerWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER && wParam == kTimerId) {
        auto* timer = reinterpret_cast<TTimer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (timer) {
            try {
                timer->Timer();
            } catch (...) {
                if (Application)
                    Application->HandleException(timer);
            }
        }
        return 0;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
    if (window_) {
        KillTimer(window_, kTimerId);
        // The back pointer is cleared before the window goes, so a tick already on its way finds
        // null in the window procedure.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

void TTimer::SetEnabled(bool value) {
    if (enabled_ == value)
        return;
    enabled_ = value;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned value) {
    if (interval_ == value)
        return;
    interval_ = value;
    UpdateTimer();
}

// The timer starts only once construction is complete; with the defaults (Enabled, 1000 ms) it
// then runs.
void TTimer::AfterConstruction() {
    inherited::AfterConstruction();
    UpdateTimer();
}

// A running timer is always stopped first, then restarted with the current Interval if Enabled and
// Interval > 0, so each setter change restarts the count. The window is made on first need and
// kept until destruction.
void TTimer::UpdateTimer() {
    if (running_) {
        KillTimer(window_, kTimerId);
        running_ = false;
    }
    if (!enabled_ || interval_ == 0)
        return;
    if (!window_) {
        // The static's initializer runs once per process, and a class that is already registered
        // counts as success. A failed registration is remembered, so every later start throws.
        static const bool registered = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = TimerWindowProc;
            windowClass.hInstance = TimerModule();
            windowClass.lpszClassName = kTimerWindowClass;
            return RegisterClassW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        }();
        if (!registered)
            throw EInvalidOperation("Cannot register the timer window class");
        // HWND_MESSAGE makes a message-only window: it is never shown and only receives messages.
        window_ = CreateWindowExW(0, kTimerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, TimerModule(),
                                  nullptr);
        if (!window_)
            throw EInvalidOperation("Cannot create the window of timer '" + Name() + "'");
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // running_ becomes true only after SetTimer succeeds, so a throw here leaves the timer marked
    // stopped.
    if (!SetTimer(window_, kTimerId, interval_, nullptr))
        throw EInvalidOperation("Not enough timers available for '" + Name() + "'");
    running_ = true;
}

void TTimer::Timer() {
    // A tick that arrives after Enabled was turned off raises nothing.
    if (enabled_ && OnTimer)
        OnTimer(this);
}

// ---- TCustomPanel -----------------------------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
    SetControlStyle(
        TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks});
    SetBounds(0, 0, 185, 41);
    SetParentColor(false);
    SetColor(clBtnFace);
}

// For example, a raised outer bevel, a lowered inner bevel, bevel width 2 and border 3 give 3 + 2
// + 2 = 7 pixels on each side. bvSpace counts here just as in painting.
int TCustomPanel::BorderSize() const {
    int size = borderWidth_;
    if (bevelOuter_ != bvNone)
        size += bevelWidth_;
    if (bevelInner_ != bvNone)
        size += bevelWidth_;
    return size;
}

void TCustomPanel::SetBevelInner(TBevelCut value) {
    if (bevelInner_ == value)
        return;
    bevelInner_ = value;
    // The client area depends on the bevels through AdjustClientRect, so the children are
    // re-aligned as well as repainted.
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut value) {
    if (bevelOuter_ == value)
        return;
    bevelOuter_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int value) {
    // Values below 1 become 1.
    value = std::max(value, 1);
    if (bevelWidth_ == value)
        return;
    bevelWidth_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderWidth(int value) {
    // Negative values become 0.
    value = std::max(value, 0);
    if (borderWidth_ == value)
        return;
    borderWidth_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment value) {
    if (alignment_ == value)
        return;
    alignment_ = value;
    // Only the caption moves, so a repaint is enough and no realign is needed.
    Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect& rect) {
    inherited::AdjustClientRect(rect);
    const int size = BorderSize();
    // Children aligned inside the panel keep clear of the bevels and border on all four sides.
    rect.Left += size;
    rect.Top += size;
    rect.Right -= size;
    rect.Bottom -= size;
}

void TCustomPanel::PaintTo(TCanvas& canvas) {
    TRect r = Rect(0, 0, Width(), Height());
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(r);
    // Draws one bevel as bevelWidth_ nested frames, then shrinks r by bevelWidth_. bvSpace draws
    // nothing but still takes the space, and bvNone takes none. Lowered puts the shadow top-left,
    // and raised the highlight.
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone)
            return;
        if (cut != bvSpace) {
            const TColor topLeft = cut == bvLowered ? clBtnShadow : clBtnHighlight;
            const TColor bottomRight = cut == bvLowered ? clBtnHighlight : clBtnShadow;
            for (int i = 0; i < bevelWidth_; ++i) {
                canvas.Pen()->SetColor(topLeft);
                // Right and Bottom are exclusive, hence the -1. Each frame starts bottom-left,
                // goes up and across in the top-left colour, then down and back in the other.
                canvas.MoveTo(r.Left + i, r.Bottom - 1 - i);
                canvas.LineTo(r.Left + i, r.Top + i);
                canvas.LineTo(r.Right - 1 - i, r.Top + i);
                canvas.Pen()->SetColor(bottomRight);
                canvas.LineTo(r.Right - 1 - i, r.Bottom - 1 - i);
                canvas.LineTo(r.Left + i, r.Bottom - 1 - i);
            }
        }
        r = Rect(r.Left + bevelWidth_, r.Top + bevelWidth_, r.Right - bevelWidth_, r.Bottom - bevelWidth_);
    };
    bevel(bevelOuter_);
    // Outer bevel, then border, then inner bevel, from the outside in as in BorderSize; the
    // caption fills what is left, centred vertically.
    r = Rect(r.Left + borderWidth_, r.Top + borderWidth_, r.Right - borderWidth_, r.Bottom - borderWidth_);
    bevel(bevelInner_);
    const String caption = Caption();
    if (caption.empty())
        return;
    canvas.SetFont(Font());
    canvas.Brush()->SetStyle(bsClear);
    TTextFormat format{tfSingleLine, tfVerticalCenter, tfExpandTabs};
    format.Include(alignment_ == taLeftJustify ? tfLeft : alignment_ == taRightJustify ? tfRight : tfCenter);
    if (!Enabled())
        canvas.Font()->SetColor(clGrayText);
    canvas.TextRect(r, caption, format);
    // The brush is set back to solid for whatever draws on this canvas next.
    canvas.Brush()->SetStyle(bsSolid);
}

void TCustomPanel::Paint() {
    PaintTo(*Canvas());
}

void TCustomPanel::CMTextChanged(TMessage& m) {
    inherited::CMTextChanged(m);
    Invalidate();
}

// ---- TSplitter --------------------------------------------------------------------------------------

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
    // By default the bar is left-aligned and 3 pixels wide.
    SetControlStyle(TControlStyle{csCaptureMouse});
    SetAlign(alLeft);
    SetBounds(0, 0, 3, 100);
    SetCursor(crHSplit);
}

void TSplitter::RequestAlign() {
    // Keeps the cursor matched to the axis: top and bottom bars get the vertical-split cursor, all
    // others the horizontal one.
    SetCursor(Horizontal() ? crVSplit : crHSplit);
    inherited::RequestAlign();
}

TControl* TSplitter::FindControl() const {
    TWinControl* parent = Parent();
    if (!parent)
        return nullptr;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        // The neighbour is a visible control with the bar's Align whose edge touches the bar's
        // near edge; the first in the parent's order wins. For example, with alLeft, that is the
        // control whose right edge lies at the bar's Left. alClient, alNone and the rest find
        // nothing.
        if (c == this || !c->Visible() || c->Align() != Align())
            continue;
        bool adjacent = false;
        switch (Align()) {
        case alLeft: adjacent = c->Left() + c->Width() == Left(); break;
        case alRight: adjacent = c->Left() == Left() + Width(); break;
        case alTop: adjacent = c->Top() + c->Height() == Top(); break;
        case alBottom: adjacent = c->Top() == Top() + Height(); break;
        default: break;
        }
        if (adjacent)
            return c;
    }
    return nullptr;
}

void TSplitter::MoveBy(int delta) {
    TControl* control = FindControl();
    TWinControl* parent = Parent();
    if (!control || !parent || delta == 0)
        return;
    const bool horizontal = Horizontal();
    // What the other controls aligned along the same axis take (this bar included).
    int taken = 0;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        // Only the resized control is skipped, so the bar itself and every other control aligned
        // along the axis count; controls aligned otherwise add nothing.
        if (c == control || !c->Visible())
            continue;
        if (horizontal && (c->Align() == alTop || c->Align() == alBottom))
            taken += c->Height();
        else if (!horizontal && (c->Align() == alLeft || c->Align() == alRight))
            taken += c->Width();
    }
    // room is the largest size that still leaves minSize_ for the rest. For example, client width
    // 500, this 3-pixel bar and another 100-pixel left panel give taken 103 and room 500 - 103 -
    // 30 = 367.
    const int room = (horizontal ? parent->ClientHeight() : parent->ClientWidth()) - taken - minSize_;
    const int current = horizontal ? control->Height() : control->Width();
    const bool grows = Align() == alLeft || Align() == alTop;
    // Left and top bars grow their control when dragged right or down; right and bottom bars
    // shrink it for the same delta.
    const int wanted = current + (grows ? delta : -delta);
    // The size is kept within [minSize_, room], with minSize_ winning when room is smaller. For
    // example, current 150 and delta +300 with room 367 give wanted 450 and size 367.
    const int size = std::max(std::min(wanted, room), minSize_);
    if (size == current)
        return;
    if (horizontal)
        control->SetHeight(size);
    else
        control->SetWidth(size);
}

void TSplitter::Paint() {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    inherited::MouseDown(button, shift, x, y);
    // Only the left button starts a drag.
    if (button != mbLeft)
        return;
    dragging_ = true;
    // Screen coordinates are used because the bar moves under the mouse during the drag, which
    // would shift client coordinates with it.
    downAt_ = ClientToScreen(Point(x, y));
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
    inherited::MouseMove(shift, x, y);
    if (!dragging_)
        return;
    const TPoint at = ClientToScreen(Point(x, y));
    const int delta = Horizontal() ? at.Y - downAt_.Y : at.X - downAt_.X;
    if (delta == 0)
        return;
    const TPoint before = ClientToScreen(Point(0, 0));
    MoveBy(delta);
    const TPoint after = ClientToScreen(Point(0, 0));
    // Only what the bar really moved counts: the rest of the drag waits at the limit.
    downAt_.X += after.X - before.X;
    downAt_.Y += after.Y - before.Y;
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    inherited::MouseUp(button, shift, x, y);
    // OnMoved fires once per drag, on the left button's release.
    if (button != mbLeft || !dragging_)
        return;
    dragging_ = false;
    if (OnMoved)
        OnMoved(this);
}

// ---- TCustomRadioGroup ------------------------------------------------------------------------------

TCustomRadioGroup::TCustomRadioGroup(TComponent* owner)
    : TCustomGroupBox(owner), items_(std::make_unique<TStringList>()) {
    // Any change to the items rebuilds the buttons.
    items_->OnChange = Event<&TCustomRadioGroup::ItemsChanged>(this);
}

TCustomRadioGroup::~TCustomRadioGroup() {
    items_->OnChange = nullptr;
}

TRadioButton* TCustomRadioGroup::Buttons(int index) const {
    if (index < 0 || index >= ButtonCount())
        throw EListError("Radio group '" + Name() + "': index " + std::to_string(index) + " out of bounds");
    return buttons_[static_cast<std::size_t>(index)];
}

void TCustomRadioGroup::SetItemIndex(int value) {
    if (ComponentState() & csLoading) {  // the items may come later: Loaded checks it
        itemIndex_ = value;
        return;
    }
    // Out-of-range values, including any value when there are no items, become -1, which checks
    // nothing.
    if (value < -1 || value >= items_->Count())
        value = -1;
    itemIndex_ = value;
    // updating_ makes ButtonClick ignore any click that these SetChecked calls raise.
    updating_ = true;
    for (int i = 0; i < ButtonCount(); ++i)
        buttons_[static_cast<std::size_t>(i)]->SetChecked(i == value);
    updating_ = false;
}

void TCustomRadioGroup::SetColumns(int value) {
    // Kept within 1..16.
    value = std::clamp(value, 1, 16);
    if (columns_ == value)
        return;
    columns_ = value;
    ArrangeButtons();
}

void TCustomRadioGroup::ItemsChanged(TObject*) {
    UpdateButtons();
    // Re-applying the index drops it to -1 if the items shrank below it, and gives the check to
    // the rebuilt buttons.
    SetItemIndex(itemIndex_);
}

void TCustomRadioGroup::UpdateButtons() {
    const int count = items_->Count();
    // Buttons are reused: extra ones are freed from the end, missing ones are appended, and then
    // every caption is reset, so button i always shows item i.
    while (ButtonCount() > count) {
        TRadioButton* last = buttons_.back();
        buttons_.pop_back();
        last->Free();
    }
    while (ButtonCount() < count) {
        auto* button = New<TRadioButton>(this);
        button->OnClick = Event<&TCustomRadioGroup::ButtonClick>(this);
        button->SetParent(this);
        buttons_.push_back(button);
    }
    for (int i = 0; i < count; ++i)
        buttons_[static_cast<std::size_t>(i)]->SetCaption(items_->Get(i));
    ArrangeButtons();
}

void TCustomRadioGroup::ArrangeButtons() {
    if (buttons_.empty())
        return;
    TRect r = ClientRect();
    AdjustClientRect(r);
    const int count = ButtonCount();
    // Buttons fill the columns top to bottom, with rows = ceil(count / columns). For example, 5
    // items in 2 columns give 3 rows, and item 3 goes to column 1, row 0.
    const int rows = (count + columns_ - 1) / columns_;
    // 8 pixels are kept at the left; cell sizes are floored, are never negative, and the height
    // passed on is at least 1.
    const int width = std::max(r.Width() - 8, 0) / columns_;
    const int height = std::max(r.Height(), 0) / std::max(rows, 1);
    for (int i = 0; i < count; ++i) {
        const int column = i / rows;
        const int row = i % rows;
        buttons_[static_cast<std::size_t>(i)]->SetBounds(r.Left + 8 + column * width, r.Top + row * height, width,
                                                         std::max(height, 1));
    }
}

void TCustomRadioGroup::ButtonClick(TObject* sender) {
    if (updating_)
        return;
    // The sender's position in buttons_ becomes the index; a sender that is not one of the buttons
    // is ignored.
    const auto it = std::find(buttons_.begin(), buttons_.end(), sender);
    if (it == buttons_.end())
        return;
    // Set directly, without re-checking the other buttons, before Click raises OnClick.
    itemIndex_ = static_cast<int>(it - buttons_.begin());
    Click();
}

void TCustomRadioGroup::Loaded() {
    inherited::Loaded();
    ArrangeButtons();
    // The index stored while loading is checked against the loaded items and applied only now.
    SetItemIndex(itemIndex_);
}

void TCustomRadioGroup::Resize() {
    // Buttons are re-laid whenever the group resizes or realigns, so they follow the client area.
    ArrangeButtons();
    inherited::Resize();
}

void TCustomRadioGroup::AlignControls(TControl* control, TRect& rect) {
    ArrangeButtons();
    inherited::AlignControls(control, rect);
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterExtCtrlsClasses() {
    // Repeated calls do nothing; the flag is set before the nested registrations run.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterControlsClasses();
    RegisterClasses<TImage, TShape, TTimer>();
    RegisterProperties<TImage>()
        .Object("Picture", &TImage::Picture, &TImage::SetPicture)
        .Bool("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize)
        .Bool("Center", &TImage::Center, &TImage::SetCenter)
        .Bool("Stretch", &TImage::Stretch, &TImage::SetStretch)
        .Bool("Transparent", &TImage::Transparent, &TImage::SetTransparent);
    RegisterProperties<TTimer>()
        .Bool("Enabled", &TTimer::Enabled, &TTimer::SetEnabled)
        .Int("Interval", &TTimer::Interval, &TTimer::SetInterval)
        .Event("OnTimer", &TTimer::OnTimer);
    // StdCtrls, from whose group box the radio group derives, is registered before this second
    // group of classes.
    RegisterStdCtrlsClasses();
    RegisterClasses<TPanel, TSplitter, TRadioGroup>();
    RegisterProperties<TCustomPanel>()
        .Enum("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner,
              {"bvNone", "bvLowered", "bvRaised", "bvSpace"})
        .Enum("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter,
              {"bvNone", "bvLowered", "bvRaised", "bvSpace"})
        .Int("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth)
        .Int("BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth)
        .Enum("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment,
              {"taLeftJustify", "taRightJustify", "taCenter"});
    RegisterProperties<TSplitter>()
        .Int("MinSize", &TSplitter::MinSize, &TSplitter::SetMinSize)
        .Event("OnMoved", &TSplitter::OnMoved);
    RegisterProperties<TCustomRadioGroup>()
        .Object("Items", &TCustomRadioGroup::Items, &TCustomRadioGroup::SetItems)
        .Int("ItemIndex", &TCustomRadioGroup::ItemIndex, &TCustomRadioGroup::SetItemIndex)
        .Int("Columns", &TCustomRadioGroup::Columns, &TCustomRadioGroup::SetColumns);
}
