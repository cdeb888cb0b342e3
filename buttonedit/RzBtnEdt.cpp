/*
 * Draws and caches small two-state pictures for each button kind, and builds an edit control with
 * a pair of buttons embedded at its right edge. TRzButtonPair lays out a main and an alternate
 * button side by side, routes their clicks to its own events, and on a left press moves focus to
 * an associated control. TRzCustomButtonEdit owns one pair and sizes it to the visible buttons. It
 * sets the edit's right margin so text stays clear of the buttons, maps button kinds to pictures
 * and defers most of them to Loaded while streaming. It also fires the buttons from key shortcuts
 * and can block typing, paste and cut. RegisterRzBtnEdtClasses registers the class and its
 * per-button properties once.
 */
#include "RzBtnEdt.h"

#include "Menus.h"
#include "TypeRegistry.h"

#include <array>
#include <memory>

// ---- Kind pictures ------------------------------------------------------------------------------

namespace {

// Side of one picture cell in pixels; each kind bitmap holds two cells side by side, so it is 2 *
// kCell wide.
constexpr int kCell = 9;
// The background of the pictures: their bottom-left pixel, drawn transparent.
constexpr TColor kPictureBackground = clOlive;

// Our own 9 x 9 pictures ('#' ink, '.' background), one per kind after bkCustom.
constexpr std::array<std::array<const char*, kCell>, kButtonKindCount - 1> kArt = {{
    // bkLookup: an ellipsis
    {".........", ".........", ".........", ".........", ".........", ".........", "##.##.##.", "##.##.##.",
     "........."},
    // bkDropDown: a downward arrow
    {".........", ".........", ".........", "#######..", ".#####...", "..###....", "...#.....", ".........",
     "........."},
    // bkCalendar: a page with a grid
    {"#########", "#########", "#.#.#.#.#", "#########", "#.#.#.#.#", "#########", "#.#.#.#.#", "#########",
     "........."},
    // bkAccept: a tick
    {".........", "........#", ".......##", "#.....##.", "##...##..", ".##.##...", "..###....", "...#.....",
     "........."},
    // bkReject: a cross
    {".........", "##....##.", ".##..##..", "..####...", "...##....", "..####...", ".##..##..", "##....##.",
     "........."},
    // bkFolder: a folder
    {".........", ".###.....", "#...####.", "#.......#", "#.......#", "#.......#", "#.......#", "#########",
     "........."},
    // bkFind: a magnifying glass
    {"..###....", ".#...#...", "#.....#..", "#.....#..", "#.....#..", ".#...#...", "..#####..", "......##.",
     ".......##"},
    // bkSearch: a magnifying glass over lines
    {"..###....", ".#...#...", "#.###.#..", "#.....#..", "#.###.#..", ".#...#...", "..#####..", "......##.",
     ".......##"},
}};

// Lazily filled cache indexed by the kind itself, so slot 0 (bkCustom) stays empty; the bitmaps
// live until program exit and callers only get non-owning pointers.
std::array<std::unique_ptr<TBitmap>, kButtonKindCount>& KindBitmaps() {
    static std::array<std::unique_ptr<TBitmap>, kButtonKindCount> bitmaps;
    return bitmaps;
}

// Builds an 18 x 9 bitmap: the left cell is the enabled picture in black, the right cell the
// disabled one. Expects a kind after bkCustom, because it reads kArt at kind - 1 (bkLookup uses
// kArt[0]).
std::unique_ptr<TBitmap> DrawKindBitmap(TButtonKind kind) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(2 * kCell, kCell);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetColor(kPictureBackground);
    canvas->FillRect(Rect(0, 0, 2 * kCell, kCell));
    const auto& art = kArt[static_cast<std::size_t>(kind) - 1];
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            if (art[static_cast<std::size_t>(y)][x] != '#')
                continue;
            canvas->Pixels[x][y] = clBlack;
            // The disabled cell: embossed grey.
            if (x + 1 < kCell && y + 1 < kCell)
                canvas->Pixels[kCell + x + 1][y + 1] = clWhite;
            // White is drawn first at the offset spot; when the next row's ink reaches that spot,
            // its grey overwrites the white, so white only remains where the shadow falls on
            // background.
            canvas->Pixels[kCell + x][y] = clGray;
        }
    // The bottom-left pixel names the transparent colour.
    canvas->Pixels[0][kCell - 1] = kPictureBackground;
    // The left cell is the enabled picture and the right the disabled one, which matches the two
    // glyphs CopyKindBitmap sets.
    return bitmap;
}

}  // namespace

// Returns null for bkCustom and out-of-range kinds, so callers leave the button's glyph alone for
// them; otherwise draws the picture on the first request and reuses it afterwards.
TBitmap* ButtonKindBitmap(TButtonKind kind) {
    if (kind <= bkCustom || kind >= kButtonKindCount)
        return nullptr;
    auto& slot = KindBitmaps()[static_cast<std::size_t>(kind)];
    if (!slot)
        slot = DrawKindBitmap(kind);
    return slot.get();
}

// ---- Button pair ----------------------------------------------------------------------------------

TRzButtonPair::TRzButtonPair(TComponent* owner) : TWinControl(owner) {
    // The default size of 34 x 21 fits two buttons. This SetBounds runs before AfterConstruction
    // creates the buttons, which is why ArrangeButtons checks button_ for null.
    TControlStyle style = ControlStyle();
    style.Exclude(csAcceptsControls);
    style.Exclude(csSetCaption);
    SetControlStyle(style);
    SetBounds(0, 0, 34, 21);
}

void TRzButtonPair::AfterConstruction() {
    inherited::AfterConstruction();
    // The main button starts visible; the alternate one stays hidden, as MakeButton leaves every
    // button.
    button_ = MakeButton();
    button_->SetVisible(true);
    altButton_ = MakeButton();
}

// Width 15 with themes, 17 otherwise; both buttons share RouteClick and RouteMouseDown, which tell
// them apart by the sender.
TRzControlButton* TRzButtonPair::MakeButton() {
    auto* button = New<TRzControlButton>(this);
    button->SetVisible(false);
    button->SetWidth(ThemesEnabled() ? 15 : 17);
    button->SetParent(this);
    button->OnClick = Event<&TRzButtonPair::RouteClick>(this);
    button->OnMouseDown = Event<&TRzButtonPair::RouteMouseDown>(this);
    return button;
}

// Moves the free notification from the old control to the new one, so Notification can clear
// focusControl_ when that control is destroyed.
void TRzButtonPair::SetFocusControl(TWinControl* value) {
    if (value == focusControl_)
        return;
    if (focusControl_)
        focusControl_->RemoveFreeNotification(this);
    focusControl_ = value;
    if (value)
        value->FreeNotification(this);
}

// Clears whichever of the three pointers belongs to the component being removed; the other methods
// test button_ and altButton_ for null for this reason.
void TRzButtonPair::Notification(TComponent* component, TOperation operation) {
    inherited::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == focusControl_)
        focusControl_ = nullptr;
    if (component == button_)
        button_ = nullptr;
    if (component == altButton_)
        altButton_ = nullptr;
}

void TRzButtonPair::SetFlat(bool value) {
    if (value == flat_)
        return;
    flat_ = value;
    if (button_)
        button_->SetFlat(value);
    if (altButton_)
        altButton_->SetFlat(value);
}

void TRzButtonPair::SetEnabled(bool value) {
    if (value == Enabled())
        return;
    inherited::SetEnabled(value);
    if (button_)
        button_->SetEnabled(value);
    if (altButton_)
        altButton_->SetEnabled(value);
}

// Sets the pair's own colour through TControl::SetColor, then gives each existing button the same
// colour.
void TRzButtonPair::SetColor(TColor value) {
    TControl::SetColor(value);
    if (button_)
        button_->SetColor(value);
    if (altButton_)
        altButton_->SetColor(value);
}

void TRzButtonPair::SetBounds(int left, int top, int width, int height) {
    inherited::SetBounds(left, top, width, height);
    ArrangeButtons();
}

void TRzButtonPair::Dispatch(TMessage& m) {
    // Default handling runs first so Height() is current, then the buttons are laid out again.
    if (m.Msg == WM_SIZE) {
        inherited::Dispatch(m);
        ArrangeButtons();
        m.Result = 0;
        return;
    }
    inherited::Dispatch(m);
}

void TRzButtonPair::ArrangeButtons() {
    // Skipped while streaming and before the buttons exist. Buttons get the pair's height minus
    // one; the alternate button sits right after the main one, or at the left edge when the main
    // one is hidden. Example: pair 34 x 21 with two visible 17-wide buttons gives main at 0..17
    // and alternate at 17..34, both 20 high.
    if ((ComponentState() & csLoading) || !button_)
        return;
    const int height = Height() - 1;
    int left = 0;
    if (button_->Visible()) {
        button_->SetBounds(0, 0, button_->Width(), height);
        left = button_->Width();
    }
    if (altButton_ && altButton_->Visible())
        altButton_->SetBounds(left, 0, altButton_->Width(), height);
}

void TRzButtonPair::RouteClick(TObject* button) {
    // Any sender other than the alternate button counts as the main button.
    if (button == altButton_)
        DoAltBtnClick();
    else
        DoButtonClick();
}

void TRzButtonPair::RouteMouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    // Only left presses act. If the focus control can take focus and does not hold the window
    // focus, focus goes there; if there is no focus control, the pair itself takes focus when it
    // is a tab stop. If focus does not arrive, a silent EAbort abandons the rest of the press
    // handling.
    if (button != mbLeft)
        return;
    if (focusControl_ && focusControl_->TabStop() && focusControl_->CanFocus() &&
        GetFocus() != focusControl_->WindowHandle()) {
        focusControl_->SetFocus();
        if (!focusControl_->Focused())
            throw EAbort("");
    } else if (!focusControl_ && TabStop() && !Focused() && CanFocus()) {
        SetFocus();
        if (!Focused())
            throw EAbort("");
    }
}

void TRzButtonPair::DoAltBtnClick() {
    if (OnAltBtnClick)
        OnAltBtnClick(this);
}

void TRzButtonPair::DoButtonClick() {
    if (OnButtonClick)
        OnButtonClick(this);
}

// ---- Button edit ----------------------------------------------------------------------------------

TRzCustomButtonEdit::TRzCustomButtonEdit(TComponent* owner) : TRzEdit(owner) {
    TControl::SetWidth(121);
    TControlStyle style = ControlStyle();
    style.Exclude(csSetCaption);
    SetControlStyle(style);
}

void TRzCustomButtonEdit::AfterConstruction() {
    inherited::AfterConstruction();
    // The pair exists only from here on; PositionButtons, UpdateEditMargins and UpdateHotState
    // test pair_ for null so they do nothing before this.
    pair_ = New<TRzButtonPair>(this);
    // Provisional bounds; PositionButtons below sets the real place and size.
    pair_->SetBounds(0, 0, 17, 10);
    // With the edit as focus control, pressing a button first moves focus into the edit.
    pair_->SetFocusControl(this);
    pair_->OnAltBtnClick = Event<&TRzCustomButtonEdit::HandleAltBtnClick>(this);
    pair_->OnButtonClick = Event<&TRzCustomButtonEdit::HandleButtonClick>(this);
    pair_->SetParent(this);
    CopyKindBitmap(pair_->Button(), buttonKind_);
    CopyKindBitmap(pair_->AltButton(), altBtnKind_);
    // The alternate button is hidden whatever altBtnKind_ is; it shows only when its Visible
    // property is set.
    pair_->AltButton()->SetVisible(false);
    PositionButtons();
}

// bkDropDown clears the glyph and switches the button to its drop-down style rather than using the
// drawn arrow. Kinds with a picture get it as two glyphs, enabled and disabled. bkCustom gets no
// picture, so the glyph already on the button stays.
void TRzCustomButtonEdit::CopyKindBitmap(TRzControlButton* button, TButtonKind kind) {
    if (kind == bkDropDown) {
        TBitmap empty;
        button->SetGlyph(&empty);
        button->SetStyle(cbsDropDown);
        return;
    }
    if (TBitmap* picture = ButtonKindBitmap(kind)) {
        button->SetStyle(cbsNone);
        button->SetGlyph(picture);
        button->SetNumGlyphs(2);
    }
}

TRzControlButton* TRzCustomButtonEdit::GetButtonByIndex(int index) const {
    // Index 1 is the alternate button; any other index, such as the 2 used at registration, means
    // the main one.
    return index == 1 ? pair_->AltButton() : pair_->Button();
}

TButtonKind TRzCustomButtonEdit::GetKind(int index) const {
    return index == 1 ? altBtnKind_ : buttonKind_;
}

void TRzCustomButtonEdit::SetKind(int index, TButtonKind value) {
    TButtonKind& kind = index == 1 ? altBtnKind_ : buttonKind_;
    if (value == kind)
        return;
    kind = value;
    // While streaming, only bkDropDown is applied at once; other kinds are just stored for Loaded
    // to apply after all properties are read.
    if (value == bkDropDown || !(ComponentState() & csLoading))
        CopyKindBitmap(GetButtonByIndex(index), value);
}

TShortCut TRzCustomButtonEdit::GetShortCut(int index) const {
    return index == 1 ? altBtnShortCut_ : buttonShortCut_;
}

void TRzCustomButtonEdit::SetShortCut(int index, TShortCut value) {
    (index == 1 ? altBtnShortCut_ : buttonShortCut_) = value;
}

bool TRzCustomButtonEdit::GetVisible(int index) const {
    return GetButtonByIndex(index)->Visible();
}

void TRzCustomButtonEdit::SetVisible(int index, bool value) {
    GetButtonByIndex(index)->SetVisible(value);
    // A shown, hidden or resized button changes the pair's width, so the pair and the text margin
    // are recomputed.
    PositionButtons();
}

int TRzCustomButtonEdit::GetWidth(int index) const {
    return GetButtonByIndex(index)->Width();
}

void TRzCustomButtonEdit::SetWidth(int index, int value) {
    GetButtonByIndex(index)->SetWidth(value);
    PositionButtons();
}

int TRzCustomButtonEdit::GetNumGlyphs(int index) const {
    return GetButtonByIndex(index)->NumGlyphs();
}

void TRzCustomButtonEdit::SetNumGlyphs(int index, int value) {
    GetButtonByIndex(index)->SetNumGlyphs(value);
}

String TRzCustomButtonEdit::GetHint(int index) const {
    return GetButtonByIndex(index)->Hint();
}

void TRzCustomButtonEdit::SetHint(int index, const String& value) {
    GetButtonByIndex(index)->SetHint(value);
}

void TRzCustomButtonEdit::ChangeButtonGlyph(TBitmap* value) {
    MainButton()->SetStyle(cbsNone);
    MainButton()->SetGlyph(value);
    // Marking the kind bkCustom makes Loaded, which skips bkCustom, keep this glyph.
    buttonKind_ = bkCustom;
}

void TRzCustomButtonEdit::ChangeAltBtnGlyph(TBitmap* value) {
    AlternateButton()->SetStyle(cbsNone);
    AlternateButton()->SetGlyph(value);
    altBtnKind_ = bkCustom;
}

void TRzCustomButtonEdit::ChangeFlatButtons(bool value) {
    inherited::ChangeFlatButtons(value);
    pair_->SetFlat(value);
    PositionButtons();
}

void TRzCustomButtonEdit::ChangeFrameStyle(TFrameStyle value) {
    inherited::ChangeFrameStyle(value);
    PositionButtons();
}

void TRzCustomButtonEdit::ChangeFrameVisible(bool value) {
    inherited::ChangeFrameVisible(value);
    // Re-applies the hot state as not hot, so flat buttons take the plain control colour.
    UpdateHotState(false, false);
}

void TRzCustomButtonEdit::SetAlignment(TLeftRight value) {
    inherited::SetAlignment(value);
    UpdateEditMargins();
}

void TRzCustomButtonEdit::Loaded() {
    inherited::Loaded();
    // Applies the kinds stored during streaming, skipping bkCustom so a streamed glyph is kept;
    // then places the pair, which PositionButtons refused to do while loading.
    if (buttonKind_ != bkCustom)
        CopyKindBitmap(MainButton(), buttonKind_);
    if (altBtnKind_ != bkCustom)
        CopyKindBitmap(AlternateButton(), altBtnKind_);
    PositionButtons();
}

void TRzCustomButtonEdit::PositionButtons() {
    if (!pair_ || (ComponentState() & csLoading))
        return;
    // The height is raised to the font's minimum edit height first, so the pair's height is
    // derived from a usable edit height.
    const int minimum = MinimumEditHeight(Font());
    if (Height() < minimum)
        SetHeight(minimum);
    // Sums the widths of the visible buttons; the pair is placed 4 pixels in from the right edge
    // and 3 pixels shorter than the edit. Example: edit 121 x 21 with only a 17-wide main button
    // puts the pair at left 100, 17 wide and 18 high.
    int width = 0;
    if (MainButton()->Visible())
        width += MainButton()->Width();
    if (AlternateButton()->Visible())
        width += AlternateButton()->Width();
    // The edit always has its sunken client edge: the pair sits inside it.
    pair_->SetBounds(Width() - width - 4, 0, width, Height() - 3);
    UpdateEditMargins();
    Invalidate();
}

void TRzCustomButtonEdit::UpdateEditMargins() {
    // Needs a window handle, so margins asked for earlier are dropped and CreateWnd applies them
    // again.
    if (!pair_ || !HandleAllocated())
        return;
    // Left margin 0, right margin the pair's width plus 2 (19 for a 17-wide pair), so typed text
    // stops short of the buttons.
    SendMessageW(WindowHandle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(0, pair_->Width() + 2));
}

void TRzCustomButtonEdit::ReadEditRect(TRect& rect) {
    inherited::ReadEditRect(rect);
    // Shrinks the edit rectangle by the same pair width plus 2 that UpdateEditMargins uses; needs
    // pair_ to exist.
    rect.Right -= pair_->Width() + 2;
}

void TRzCustomButtonEdit::UpdateHotState(bool over, bool value) {
    inherited::UpdateHotState(over, value);
    if (!FlatButtons() || !pair_)
        return;
    // Flat buttons show FlatButtonColor while hot or while the mouse is in the control, and the
    // control's own colour otherwise.
    pair_->SetColor(value || InControl() ? FlatButtonColor() : Color());
}

void TRzCustomButtonEdit::CreateParams(TCreateParams& params) {
    inherited::CreateParams(params);
    // Keeps the edit's painting off the embedded pair.
    params.Style |= WS_CLIPCHILDREN;
}

void TRzCustomButtonEdit::CreateWnd() {
    inherited::CreateWnd();
    UpdateEditMargins();
}

void TRzCustomButtonEdit::HandleAltBtnClick(TObject*) {
    DoAltBtnClick();
}

void TRzCustomButtonEdit::HandleButtonClick(TObject*) {
    DoButtonClick();
}

void TRzCustomButtonEdit::DoAltBtnClick() {
    if (OnAltBtnClick)
        OnAltBtnClick(this);
}

void TRzCustomButtonEdit::DoButtonClick() {
    if (OnButtonClick)
        OnButtonClick(this);
}

void TRzCustomButtonEdit::KeyDown(WORD& key, TShiftState shift) {
    inherited::KeyDown(key, shift);
    // With key editing off, Delete is swallowed with a beep.
    if (!allowKeyEdit_ && key == VK_DELETE) {
        key = 0;
        MessageBeep(0);
        return;
    }
    // Reset on every other key, so KeyPress knows whether this key fired a button.
    shortCutHandled_ = false;
    if (key == 0)
        return;
    const TShortCut pressed = ShortCut(key, shift);
    TRzControlButton* main = MainButton();
    TRzControlButton* alternate = AlternateButton();
    // Only visible, enabled buttons match; the main shortcut is checked first, so if both
    // shortcuts are equal the main button wins.
    if (main->Visible() && main->Enabled() && pressed == buttonShortCut_) {
        shortCutHandled_ = true;
        main->Click();
    } else if (alternate->Visible() && alternate->Enabled() && pressed == altBtnShortCut_) {
        shortCutHandled_ = true;
        alternate->Click();
    }
}

void TRzCustomButtonEdit::KeyPress(wchar_t& key) {
    inherited::KeyPress(key);
    // With key editing off, printable characters (code 32 and up) and backspace (8) are dropped
    // with a beep; other control characters pass.
    if (!allowKeyEdit_ && (key >= 32 || key == 8)) {
        key = 0;
        MessageBeep(0);
    }
    // The character produced by a key that fired a button is dropped so it does not also reach the
    // text.
    if (shortCutHandled_)
        key = 0;
}

void TRzCustomButtonEdit::CMEnter(TMessage& m) {
    // Margins are refreshed on entering, before the inherited handling; on exit they are refreshed
    // after it.
    UpdateEditMargins();
    inherited::CMEnter(m);
}

void TRzCustomButtonEdit::CMExit(TMessage& m) {
    inherited::CMExit(m);
    UpdateEditMargins();
}

void TRzCustomButtonEdit::CMEnabledChanged(TMessage& m) {
    inherited::CMEnabledChanged(m);
    UpdateEditMargins();
    // The pair, and through it both buttons, follows the edit's enabled state; flat buttons go
    // back to the plain control colour.
    pair_->SetEnabled(Enabled());
    if (FlatButtons())
        pair_->SetColor(Color());
}

void TRzCustomButtonEdit::CMFontChanged(TMessage& m) {
    inherited::CMFontChanged(m);
    UpdateEditMargins();
    pair_->SetEnabled(Enabled());
}

void TRzCustomButtonEdit::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case WM_PASTE:
    case WM_CUT:
        // Paste and cut reach the edit only when key editing is allowed and it is not read-only;
        // otherwise they are swallowed.
        if (allowKeyEdit_ && !ReadOnly())
            inherited::Dispatch(m);
        return;
    case WM_SIZE:
        inherited::Dispatch(m);
        // Places the buttons again for the new size after default sizing.
        PositionButtons();
        return;
    default:
        inherited::Dispatch(m);
    }
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterRzBtnEdtClasses() {
    // Runs only once; the base edit and button classes are registered first.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterRzEditClasses();
    RegisterRzButtonClasses();
    RegisterComponentClass<TRzButtonEdit>();
    using C = TRzCustomButtonEdit;
    const std::initializer_list<const char*> kinds = {"bkCustom", "bkLookup", "bkDropDown", "bkCalendar", "bkAccept",
                                                      "bkReject", "bkFolder", "bkFind", "bkSearch"};
    // Registers one set of per-button properties named with the given prefix, each accessor
    // capturing the button index. ShortCutText always reads empty and on write parses the text
    // into the shortcut.
    auto each = [&](const char* prefix, int index) {
        const String p = prefix;
        RegisterProperties<C>()
            .Enum((p + "Kind").c_str(), [index](C& c) { return c.GetKind(index); },
                  [index](C& c, TButtonKind k) { c.SetKind(index, k); }, kinds)
            .Int((p + "ShortCut").c_str(), [index](C& c) { return c.GetShortCut(index); },
                 [index](C& c, TShortCut s) { c.SetShortCut(index, s); })
            .Bool((p + "Visible").c_str(), [index](C& c) { return c.GetVisible(index); },
                  [index](C& c, bool v) { c.SetVisible(index, v); })
            .Int((p + "Width").c_str(), [index](C& c) { return c.GetWidth(index); },
                 [index](C& c, int w) { c.SetWidth(index, w); })
            .Int((p + "NumGlyphs").c_str(), [index](C& c) { return c.GetNumGlyphs(index); },
                 [index](C& c, int n) { c.SetNumGlyphs(index, n); })
            .Str((p + "Hint").c_str(), [index](C& c) { return c.GetHint(index); },
                 [index](C& c, const String& h) { c.SetHint(index, h); })
            .Str((p + "ShortCutText").c_str(), [](C&) { return String(); },
                 [index](C& c, const String& text) { c.SetShortCut(index, TextToShortCut(text)); });
    };
    // Index 2 selects the main button, as any index other than 1 does in GetButtonByIndex.
    each("Button", 2);
    each("AltBtn", 1);
    // FlatButtonParentColor always reads false and ignores writes.
    RegisterProperties<C>()
        .Object("ButtonGlyph", &C::ReadButtonGlyph, &C::ChangeButtonGlyph)
        .Object("AltBtnGlyph", &C::ReadAltBtnGlyph, &C::ChangeAltBtnGlyph)
        .Bool("AllowKeyEdit", &C::AllowKeyEdit, &C::SetAllowKeyEdit)
        .Bool("FlatButtons", &C::FlatButtons, &C::ChangeFlatButtons)
        .Int("FlatButtonColor", &C::FlatButtonColor, &C::ChangeFlatButtonColor)
        .Idents(ColorIdents())
        .Bool("FlatButtonParentColor", [](C&) { return false; }, [](C&, bool) {})
        .Event("OnButtonClick", &C::OnButtonClick)
        .Event("OnAltBtnClick", &C::OnAltBtnClick);
}
