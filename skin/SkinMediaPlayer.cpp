/*
 * Puts a panel over a media player's button bar and paints the player's nine buttons in the skin's
 * style. The panel loads its button pictures from bitmap resources once, when it is made. On every
 * paint it reads which buttons are visible, enabled and coloured from the player's set properties,
 * splits its width evenly among the visible ones and draws them off screen before one copy. Mouse
 * presses reach the player itself, so the player keeps its own behaviour. TSkinMP makes the panel
 * when it attaches, keeps its bounds and visibility in step with the player, and frees it on
 * unskin.
 */
#include "SkinMediaPlayer.h"

#include "Encoding.h"

#include "SkinImageDraw.h"

#include "TypeRegistry.h"

#include <algorithm>

// Same order as ResourceNames and the Buttons array; each name is matched as a whole word in a set
// property's text.
const char* const TWMediaPlayer::Names[ButtonCount] = {"btPlay", "btPause", "btStop", "btNext", "btPrev",
                                                       "btStep", "btBack", "btRecord", "btEject"};

namespace {

// Joined to a prefix in the constructor, for example "EN" + "_" + "MPPLAY" gives the resource name
// "EN_MPPLAY".
const char* const ResourceNames[TWMediaPlayer::ButtonCount] = {"MPPLAY", "MPPAUSE", "MPSTOP",   "MPNEXT", "MPPREV",
                                                               "MPSTEP", "MPBACK",  "MPRECORD", "MPEJECT"};

// A case-insensitive whole-word search: a hit counts only when the characters on both sides are
// not letters or digits, or it touches an end. For example, "btPlay" is found in "[btPlay,btStop]"
// but not in "btPlayer".
bool NameIn(const String& set, const char* name) {
    const String lower = LowerCase(set), wanted = LowerCase(name);
    std::size_t at = 0;
    while ((at = lower.find(wanted, at)) != String::npos) {
        const std::size_t end = at + wanted.size();
        const bool whole = (at == 0 || !std::isalnum(static_cast<unsigned char>(lower[at - 1]))) &&
                           (end == lower.size() || !std::isalnum(static_cast<unsigned char>(lower[end])));
        if (whole) return true;
        // A hit inside a longer word is skipped, and the search goes on past it.
        at = end;
    }
    return false;
}

}  // namespace

TWMediaPlayer::TWMediaPlayer(TComponent* owner) : TCustomPanel(owner) {
    // Prefix index k is also the Pictures index: 0 enabled, 1 disabled, 2 coloured.
    const char* prefixes[3] = {"EN", "DI", "CL"};
    HINSTANCE module = GetModuleHandleW(nullptr);
    for (int i = 0; i < ButtonCount; ++i)
        for (int k = 0; k < 3; ++k) {
            Buttons[i].Pictures[k] = std::make_unique<TBitmap>();
            const std::wstring name = ToWide(String(prefixes[k]) + "_" + ResourceNames[i]);
            // A missing picture leaves the bitmap empty.
            if (FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(2))) {
                try {
                    Buttons[i].Pictures[k]->LoadFromResourceName(module, FromWide(name.c_str()));
                } catch (...) {
                }
            }
        }
}

TWMediaPlayer::~TWMediaPlayer() = default;

void TWMediaPlayer::Bind(TSkinMP* skinner, TControl* player) {
    Player = player;
    SkinData = skinner->SkinData;
    SetTag(SkinData->DisableTag);  // never skinned itself
    SetBoundsRect(player->BoundsRect());
    SetParent(player->Parent());
}

void TWMediaPlayer::ReadButtons() {
    // Read on every paint, so a change to the player's properties shows at the next repaint with
    // no notification.
    const String visible = GetSetProp(Player, "VisibleButtons");
    const String enabled = GetSetProp(Player, "EnabledButtons");
    const String colored = GetSetProp(Player, "ColoredButtons");
    VisibleCount = 0;
    for (int i = 0; i < ButtonCount; ++i) {
        Buttons[i].Visible = NameIn(visible, Names[i]);
        Buttons[i].Enabled = NameIn(enabled, Names[i]);
        Buttons[i].Colored = NameIn(colored, Names[i]);
        if (Buttons[i].Visible) ++VisibleCount;
    }
}

// Cells run left to right over visible buttons only, each ButtonWidth wide. For example, with 3
// visible buttons of width 30, x = 45 falls in the second visible button, and its index in Buttons
// is returned. A negative x, or the leftover pixels at the right, give NoButton.
int TWMediaPlayer::ButtonAt(int x) const {
    if (ButtonWidth <= 0) return NoButton;
    int left = 0;
    for (int i = 0; i < ButtonCount; ++i) {
        if (!Buttons[i].Visible) continue;
        if (x >= left && x < left + ButtonWidth) return i;
        left += ButtonWidth;
    }
    return NoButton;
}

void TWMediaPlayer::Paint() {
    if (!Player || !SkinData) return;
    try {
        ReadButtons();
    } catch (...) {
        VisibleCount = 0;
    }
    HDC dc = Canvas()->Handle();
    const TRect client = ClientRect();
    HBRUSH face = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(SkinData->ButtonFace)));
    if (VisibleCount == 0) {
        const RECT r{client.Left, client.Top, client.Right, client.Bottom};
        FillRect(dc, &r, face);
        DeleteObject(face);
        // A width of 0 makes ButtonAt return NoButton for every click until a paint finds visible
        // buttons.
        ButtonWidth = 0;
        return;
    }
    // Integer division: a client 100 wide with 3 visible buttons gives cells of 33, and the last
    // pixel column keeps the face colour.
    ButtonWidth = client.Width() / VisibleCount;
    TBitmap buffer;
    buffer.SetPixelFormat(pf24bit);
    buffer.SetSize(client.Width(), client.Height());
    HDC bdc = buffer.Canvas()->Handle();
    const RECT all{0, 0, client.Width(), client.Height()};
    FillRect(bdc, &all, face);
    DeleteObject(face);
    TDataSkinButton* element = SkinData->Buttons.get();
    int left = 0;
    for (int i = 0; i < ButtonCount; ++i) {
        const TButtonRecord& b = Buttons[i];
        if (!b.Visible) continue;
        const TRect cell(left, 0, left + ButtonWidth, client.Height());
        const bool down = Pressed && PressedButton == i;
        // Skin frame 2 is pressed, 3 disabled and 1 normal; a pressed button shows as pressed even
        // when disabled.
        const int frame = down ? 2 : !b.Enabled ? 3 : 1;
        if (element && !element->Image->Empty())
            DrawFitted(bdc, cell, element->Image, false, element->Tile == 1, element->Trans == 1, element->FrameCount,
                       frame, element->Margins());
        // The disabled picture wins over the coloured one, which wins over the enabled one.
        TBitmap* picture = !b.Enabled ? b.Pictures[1].get() : b.Colored ? b.Pictures[2].get() : b.Pictures[0].get();
        if (!picture->Empty()) {
            // A pressed picture is shifted one pixel right and down.
            const int shift = down ? 1 : 0;
            const int x = cell.Left + (cell.Width() - picture->Width()) / 2 + shift;
            const int y = (cell.Height() - picture->Height()) / 2 + shift;
            TransparentDraw(bdc, TRect(x, y, x + picture->Width(), y + picture->Height()), picture, 0x008080);
        }
        left += ButtonWidth;
    }
    // Finishes the batched GDI drawing into the buffer before it is copied to the screen.
    GdiFlush();
    BitBlt(dc, client.Left, client.Top, client.Width(), client.Height(), bdc, 0, 0, SRCCOPY);
}

void TWMediaPlayer::WndProc(TMessage& m) {
    auto* player = dynamic_cast<TWinControl*>(Player);
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
        Pressed = true;
        // The panel handles the press first, then the player gets the same message. x is taken
        // from the low word as a signed short, so a negative coordinate stays negative.
        TCustomPanel::WndProc(m);
        if (player && player->HandleAllocated()) SendMessageW(player->WindowHandle(), m.Msg, m.WParam, m.LParam);
        ReleaseCapture();
        HitButton = ButtonAt(static_cast<short>(LOWORD(m.LParam)));
        PressedButton = HitButton;
        Invalidate();
        return;
    case WM_LBUTTONUP:
        Pressed = false;
        TCustomPanel::WndProc(m);
        HitButton = ButtonAt(static_cast<short>(LOWORD(m.LParam)));
        // The release reaches the player only when it ends over the button that was pressed, so
        // dragging off a button before letting go does not reach the player. Pressed is already
        // cleared, so the repaint shows the button up.
        if (HitButton == PressedButton && player && player->HandleAllocated())
            SendMessageW(player->WindowHandle(), m.Msg, m.WParam, m.LParam);
        PressedButton = HitButton;
        Invalidate();
        return;
    default: TCustomPanel::WndProc(m); return;
    }
}

// ---- The skinner ----

TSkinMP::~TSkinMP() { FreeOverlay(); }

void TSkinMP::Notification(TComponent* component, TOperation operation) {
    TSkinControl::Notification(component, operation);
    // When the overlay is freed elsewhere (by its owner), the pointer is dropped so that later
    // calls do not touch it.
    if (operation == opRemove && component == Overlay) Overlay = nullptr;
}

void TSkinMP::FreeOverlay() {
    if (!Overlay) return;
    TWMediaPlayer* o = Overlay;
    // Cleared before Free, so the removal notification that Free may send, or a second call, finds
    // nothing to free.
    Overlay = nullptr;
    o->Free();
}

void TSkinMP::AttachControl(TAppSkinForm* form, TSkinData* skinData, bool changeColor, TCanvas* canvas) {
    if (Attached) return;
    TSkinControl::AttachControl(form, skinData, changeColor, canvas);
    // A player with no parent gets no overlay, because the overlay takes the player's parent.
    if (!Control || !Control->Parent()) return;
    Overlay = New<TWMediaPlayer>(Control->Owner());
    Overlay->FreeNotification(this);
    Overlay->Bind(this, Control);
    Overlay->SetVisible(Control->Visible());
    Overlay->BringToFront();
}

void TSkinMP::AfterMessage(TMessage& m) {
    switch (m.Msg) {
    case WM_WINDOWPOSCHANGED:
        // Moves and resizes of the player, and its showing or hiding, are copied to the overlay.
        if (Overlay && Control) Overlay->SetBoundsRect(Control->BoundsRect());
        break;
    case CM_VISIBLECHANGED:
        if (Overlay && Control) Overlay->SetVisible(Control->Visible());
        break;
    default: break;
    }
    TSkinControl::AfterMessage(m);
}

void TSkinMP::Unskin() {
    TSkinControl::Unskin();
    // A skinner in state ssDead leaves the overlay to its owner.
    if (SkinState != ssDead) FreeOverlay();
}
