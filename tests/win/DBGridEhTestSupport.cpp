// The text recording of the data grid's window tests.
#include "DBGridEhTestSupport.h"

#include "Encoding.h"

#include <algorithm>

namespace gridwin {

namespace {

// Holds the state of a metafile replay: the current text colour, background and alignment, which
// the state records change and each text record copies. The defaults (black, white, left) apply
// until a record sets them.
struct TRecorder {
    std::vector<TTextRecord> Records;
    TColor TextColor = clBlack;
    TColor Background = clWhite;
    UINT TextAlign = TA_LEFT;
};

// How far the text's start lies left of its reference point: none for left-aligned text, its whole
// width (the sum of its character advances) for right-aligned text, half of it for centred text.
int StartBeforeReference(const EMREXTTEXTOUTW* text, UINT align) {
    // TA_CENTER includes the TA_RIGHT bit, so one mask catches both cases. With no advance array
    // (offDx 0), the width can't be summed and the reference is used as is.
    if ((align & (TA_RIGHT | TA_CENTER)) == 0 || text->emrtext.offDx == 0) return 0;
    // The advance array starts offDx bytes from the start of the record and holds one INT per
    // character.
    const auto* dx = reinterpret_cast<const INT*>(reinterpret_cast<const BYTE*>(text) + text->emrtext.offDx);
    int width = 0;
    for (DWORD i = 0; i < text->emrtext.nChars; ++i) width += dx[i];
    // For example, advances 7, 8 and 7 give a width of 22. Right-aligned text then starts 22 left
    // of its reference and centred text 11 left (integer halving).
    return (align & TA_CENTER) == TA_CENTER ? width / 2 : width;
}

// Called by EnumEnhMetaFile once per record in recorded order, so colour and alignment records are
// applied before the text they affect. The LPARAM carries the TRecorder.
int CALLBACK EnumRecord(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) {
    auto* recorder = reinterpret_cast<TRecorder*>(data);
    switch (record->iType) {
    case EMR_SETTEXTCOLOR: {
        const auto* color = reinterpret_cast<const EMRSETTEXTCOLOR*>(record);
        recorder->TextColor = static_cast<TColor>(color->crColor);
        break;
    }
    case EMR_SETBKCOLOR:
        recorder->Background = static_cast<TColor>(reinterpret_cast<const EMRSETBKCOLOR*>(record)->crColor);
        break;
    case EMR_SETTEXTALIGN:
        recorder->TextAlign = reinterpret_cast<const EMRSETTEXTALIGN*>(record)->iMode;
        break;
    case EMR_EXTTEXTOUTW: {
        const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
        // The string lies offString bytes from the start of the record and holds nChars UTF-16
        // units with no terminator, so the length is passed explicitly.
        const auto* chars = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(record) +
                                                             text->emrtext.offString);
        TTextRecord r;
        r.Text = FromWide(chars, text->emrtext.nChars);
        // Only the horizontal alignment is undone. For example, a right-aligned reference at x 100
        // with a width of 22 gives an origin x of 78, while y stays at the reference.
        r.Origin = Point(text->emrtext.ptlReference.x - StartBeforeReference(text, recorder->TextAlign),
                         text->emrtext.ptlReference.y);
        // The rectangle is kept only when it clipped or filled the text; otherwise Clip keeps its
        // default.
        if (text->emrtext.fOptions & (ETO_CLIPPED | ETO_OPAQUE))
            r.Clip = TRect{text->emrtext.rcl.left, text->emrtext.rcl.top, text->emrtext.rcl.right,
                           text->emrtext.rcl.bottom};
        r.TextColor = recorder->TextColor;
        r.Opaque = (text->emrtext.fOptions & ETO_OPAQUE) != 0;
        r.Background = recorder->Background;
        recorder->Records.push_back(r);
        break;
    }
    default: break;
    }
    // Returning nonzero continues the enumeration through every record.
    return 1;
}

}  // namespace

// Paints the grid's client area into an enhanced metafile through WM_PRINTCLIENT, then replays it
// to collect each text output with its colours and clip. It needs the grid's window handle.
std::vector<TTextRecord> RecordText(TWinControl* grid) {
    HDC screen = GetDC(nullptr);
    // The screen DC serves only as the reference device for units and resolution, so it can be
    // released once the metafile exists.
    HDC dc = CreateEnhMetaFileW(screen, nullptr, nullptr, nullptr);
    ReleaseDC(nullptr, screen);
    // A metafile has no surface to clip to: the grid's client area is the clip.
    IntersectClipRect(dc, 0, 0, grid->ClientWidth(), grid->ClientHeight());
    SendMessageW(grid->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    HENHMETAFILE file = CloseEnhMetaFile(dc);
    TRecorder recorder;
    // A null DC means the records are passed to the callback without being played anywhere.
    EnumEnhMetaFile(nullptr, file, &EnumRecord, &recorder, nullptr);
    DeleteEnhMetaFile(file);
    return recorder.Records;
}

// Returns the first exact match. The pointer points into the vector, so it is valid only while
// that vector is unchanged.
const TTextRecord* FindText(const std::vector<TTextRecord>& records, const String& text) {
    for (const TTextRecord& r : records)
        if (r.Text == text) return &r;
    return nullptr;
}

// Counts pixels in r, clipped to the bitmap's bounds, that equal the colour exactly after
// ColorToRGB.
int CountColour(TBitmap* bitmap, const TRect& r, TColor color) {
    const TColor wanted = ColorToRGB(color);
    int n = 0;
    for (int x = std::max(r.Left, 0); x < std::min(r.Right, bitmap->Width()); ++x)
        for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, bitmap->Height()); ++y)
            if (static_cast<TColor>(bitmap->Canvas()->Pixels[x][y]) == wanted) ++n;
    return n;
}

int CountDark(TBitmap* bitmap, const TRect& r) {
    int n = 0;
    for (int x = std::max(r.Left, 0); x < std::min(r.Right, bitmap->Width()); ++x)
        for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, bitmap->Height()); ++y) {
            const TColor c = bitmap->Canvas()->Pixels[x][y];
            // A pixel counts as dark when all three channel bytes are below 0x80: 0x404040 counts,
            // 0x808080 does not.
            if ((c & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80) ++n;
        }
    return n;
}

// Measures the text in pixels on a screen DC with the font selected, restoring the previous object
// before the DC is released.
int TextWidthIn(const TCustomFont* font, const String& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, PlatformFont(*font).Handle());
    const std::wstring wide = ToWide(text);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

// The bytes of the clipboard's `format` (empty when it holds none).
std::string ClipboardBytes(HWND owner, UINT format) {
    std::string bytes;
    // If the clipboard can't be opened, the result is empty.
    if (!OpenClipboard(owner)) return bytes;
    if (HANDLE block = GetClipboardData(format)) {
        if (const void* memory = GlobalLock(block)) {
            // GlobalSize can exceed the data, so trailing padding may be copied too.
            bytes.assign(static_cast<const char*>(memory), GlobalSize(block));
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return bytes;
}

String ClipboardUnicodeText(HWND owner) {
    const std::string bytes = ClipboardBytes(owner, CF_UNICODETEXT);
    // An odd trailing byte is dropped by the division by two.
    WideString text(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    // Cuts at the first null, removing the terminator and any padding after it.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return Utf16ToUtf8(text);
}

// Rewrites only the Shift and Ctrl entries of the thread's keyboard state (0x80 means pressed) and
// keeps every other key as it was.
void SetModifiers(bool shift, bool ctrl) {
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_SHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    SetKeyboardState(state);
}

namespace {
// The grid unit's start-up for every test of this binary (counted with the other files' start-up).
class GridUnitEnvironment : public ::testing::Environment {
public:
    // Window-test start-up runs before the grid unit is initialised.
    void SetUp() override {
        StartWindowTests();
        DBGridEhInitialization();
    }
    void TearDown() override { DBGridEhFinalization(); }
};
// Registers during static initialisation; gtest takes ownership of the environment, and the
// pointer is kept only for that side effect.
const auto* const kGridUnitEnvironment = ::testing::AddGlobalTestEnvironment(new GridUnitEnvironment);
}  // namespace

}  // namespace gridwin
