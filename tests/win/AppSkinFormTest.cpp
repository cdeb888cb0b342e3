// The form skinner on real windows, against the probe skin (one flat colour per element and frame):
// the frame's pixels in each state, the client area kept across skin and unskin, hit tests, the
// close button run by the mouse, and a message box of the system skinned.
#include "../TestDataPaths.h"
#include "AppSkinForm.h"

#include "AppSkinData.h"
#include "SkinArchive.h"
#include "SkinArt.h"
#include "SkinManage.h"

#include "Forms.h"

#include "ExtCtrls.h"
#include "FormReader.h"
#include "Forms.h"
#include "SkinTestSupport.h"
#include "TestControls.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

struct TFree {
    void operator()(TComponent* c) const { c->Free(); }
};

int ElementIndex(const char* file) {
    const auto& elements = skinart::Elements();
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (String(elements[i].File) == file) return static_cast<int>(i);
    return -1;
}

String HexOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const char digits[] = "0123456789ABCDEF";
    std::vector<std::uint8_t> value(4);
    const auto n = static_cast<std::uint32_t>(archive.size());
    for (int i = 0; i < 4; ++i) value[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    value.insert(value.end(), archive.begin(), archive.end());
    String text;
    for (std::uint8_t b : value) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

template <typename Done>
bool PumpUntil(Done done, int timeoutMs = 3000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > static_cast<DWORD>(timeoutMs)) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
    return true;
}

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// A skin component holding the probe skin, read as the program reads its main form, and a plain
// top-level window of this module.
class SkinFormTest : public ::testing::Test {
protected:
    virtual const char* SkinFile() const { return "probe.skn"; }
    void SetUp() override {
        StartWindowTests();
        SetSkinEngineEnabled(true);
        RegisterSkinClasses();
        holder_.reset(New<TComponent>(nullptr));
        ReadForm(holder_.get(),
                 "object Holder: TComponent\n  object SkinData1: TSkinData\n    Active = True\n"
                 "    SkinControls = [xcMainMenu, xcSystemMenu]\n    SkinStream = {" +
                     HexOfFile(std::string(TestSkinFolder()) + "/" + SkinFile()) + "}\n  end\nend\n",
                 "holder.txt");
        skin_ = static_cast<TSkinData*>(holder_->FindComponent("SkinData1"));
        ASSERT_NE(SkinManager(), nullptr);
        WNDCLASSW wc{};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VestrelSkinProbeWindow";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassW(&wc);
    }
    void TearDown() override {
        if (window_ && IsWindow(window_)) DestroyWindow(window_);
        holder_.reset();
        EXPECT_EQ(SkinManager(), nullptr);
        SetSkinEngineEnabled(false);
        DrainMessages();
    }

    // A shown window, skinned once it answers the skinned query and has been started.
    HWND ShowSkinned(DWORD style = WS_OVERLAPPEDWINDOW) {
        window_ = CreateWindowExW(0, L"VestrelSkinProbeWindow", L"probe", style, 60, 60, 320, 200, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        RECT c{};
        GetClientRect(window_, &c);
        clientBefore_ = c;
        ShowWindow(window_, SW_SHOWNORMAL);
        SetForegroundWindow(window_);
        EXPECT_TRUE(PumpUntil([&] {
            TAppSkinForm* f = SkinManager()->FindForm(window_);
            return f && f->State == TAppSkinForm::fsSkinned && GetWindowRgn(window_, CreateRectRgn(0, 0, 0, 0)) != ERROR;
        }));
        return window_;
    }

    // The frame painted into a bitmap of the window's size; pixel (x, y) as 0xRRGGBB.
    struct TShot {
        std::vector<std::uint32_t> Pixels;
        int Width = 0;
        std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y * Width + x)] & 0xFFFFFF; }
    };
    TShot PaintFrame() {
        RECT r{};
        GetWindowRect(window_, &r);
        TShot shot;
        shot.Width = r.right - r.left;
        const int height = r.bottom - r.top;
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = shot.Width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc, bitmap);
        EXPECT_EQ(SendMessageW(window_, SM_PAINTFRAMETO, reinterpret_cast<WPARAM>(dc), SM_MAGIC), SM_MAGIC);
        GdiFlush();
        const auto* p = static_cast<const std::uint32_t*>(bits);
        shot.Pixels.assign(p, p + shot.Width * height);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return shot;
    }

    POINT ScreenOf(int x, int y) {
        RECT r{};
        GetWindowRect(window_, &r);
        return {r.left + x, r.top + y};
    }

    std::unique_ptr<TComponent, TFree> holder_;
    TSkinData* skin_ = nullptr;
    HWND window_ = nullptr;
    RECT clientBefore_{};
};

TEST_F(SkinFormTest, FramePixelsInEachState) {
    HWND window = ShowSkinned();
    RECT r{};
    GetWindowRect(window, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    const int left = ElementIndex("frame-left.bmp"), right = ElementIndex("frame-right.bmp");
    const int top = ElementIndex("frame-top.bmp"), bottom = ElementIndex("frame-bottom.bmp");
    const int close = ElementIndex("caption-close.bmp"), min = ElementIndex("caption-min.bmp");
    // The close button: 18 x 18 at 24 from the right edge, 4 down; minimise 64 from the right.
    const int closeX = width - 24 + 9, minX = width - 64 + 9, buttonY = 4 + 9;

    struct Spot {
        const char* what;
        int x, y, element;
    } spots[] = {
        {"left side", 1, height / 2, left},   {"right side", width - 2, height / 2, right},
        {"caption", 14, 1, top},              {"bottom", width / 2, height - 2, bottom},
        {"close button", closeX, buttonY, close}, {"minimise button", minX, buttonY, min},
    };
    TShot active = PaintFrame();
    for (const Spot& s : spots) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(active.At(s.x, s.y), skinart::ProbeColour(s.element, 1));
    }

    // Hot and pressed: frames 3 and 2 of the button under the mouse.
    const POINT closeScreen = ScreenOf(closeX, buttonY);
    SendMessageW(window, WM_NCMOUSEMOVE, HTCAPTION, MAKELPARAM(closeScreen.x, closeScreen.y));
    EXPECT_EQ(PaintFrame().At(closeX, buttonY), skinart::ProbeColour(close, 3));
    SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(closeScreen.x, closeScreen.y));
    EXPECT_EQ(PaintFrame().At(closeX, buttonY), skinart::ProbeColour(close, 2));
    ReleaseCapture();
    EXPECT_EQ(PaintFrame().At(closeX, buttonY), skinart::ProbeColour(close, 1));

    // Inactive: frame 2 of the sides and caption, frame 4 of the buttons.
    SendMessageW(window, WM_NCACTIVATE, FALSE, 0);
    TShot inactive = PaintFrame();
    for (const Spot& s : spots) {
        SCOPED_TRACE(s.what);
        const bool button = s.element == close || s.element == min;
        EXPECT_EQ(inactive.At(s.x, s.y), skinart::ProbeColour(s.element, button ? 4 : 2));
    }
}

TEST_F(SkinFormTest, ClientAreaKeptAcrossSkinAndUnskin) {
    HWND window = ShowSkinned();
    RECT before{}, c{}, w{};
    GetWindowRect(window, &before);
    GetClientRect(window, &c);
    EXPECT_EQ(c.right, clientBefore_.right);
    EXPECT_EQ(c.bottom, clientBefore_.bottom);
    // Frame: 4 left and right, a 26-pixel caption, 4 at the bottom.
    GetWindowRect(window, &w);
    EXPECT_EQ(w.right - w.left, c.right + 8);
    EXPECT_EQ(w.bottom - w.top, c.bottom + 30);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    EXPECT_EQ(origin.x - w.left, 4);
    EXPECT_EQ(origin.y - w.top, 26);

    SkinManager()->UnskinAll();
    GetClientRect(window, &c);
    EXPECT_EQ(c.right, clientBefore_.right);
    EXPECT_EQ(c.bottom, clientBefore_.bottom);
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(window, probe), ERROR);
    DeleteObject(probe);
    EXPECT_NE(SendMessageW(window, SM_ISSKINNED, 0, 0), 1);
}

TEST_F(SkinFormTest, HitTestsUnderTheSkinnedCaption) {
    HWND window = ShowSkinned();
    RECT w{};
    GetWindowRect(window, &w);
    const int width = w.right - w.left;
    struct Case {
        int x, y;
        LRESULT expected;
    } cases[] = {
        {width - 8, 12, HTCAPTION},  // where the system would put its close button
        {width / 2, 12, HTCAPTION},
        {width / 2, 60, HTCLIENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const POINT p = ScreenOf(c.x, c.y);
        EXPECT_EQ(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), c.expected);
    }
}

TEST_F(SkinFormTest, CloseButtonClickedClosesTheWindow) {
    HWND window = ShowSkinned();
    RECT w{};
    GetWindowRect(window, &w);
    const POINT p = ScreenOf(w.right - w.left - 24 + 9, 13);
    SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(p.x, p.y));
    EXPECT_TRUE(IsWindow(window));
    SendMessageW(window, WM_NCLBUTTONUP, HTCAPTION, MAKELPARAM(p.x, p.y));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
    // The manager lets go of the dead window's skinner.
    EXPECT_TRUE(PumpUntil([&] { return SkinManager()->FormCount() == 0; }));
}

// Switching the skin off and on goes through the manager's single pending action: a second request
// before the timer replaces the first; a window activated while skinning is off stays unskinned
// until it is activated again with skinning on.
TEST_F(SkinFormTest, SwitchingTheSkinOffAndOn) {
    HWND window = ShowSkinned();
    TSkinManage* m = SkinManager();
    m->RequestingData = skin_;
    m->PostAction(TSkinManage::saUnskin, 30);
    m->PostAction(TSkinManage::saSkin, 30);
    EXPECT_TRUE(PumpUntil([&] { return m->RequestingData == nullptr; }));
    EXPECT_EQ(SendMessageW(window, SM_ISSKINNED, 0, 0), 1);

    skin_->SetActive(false);
    EXPECT_TRUE(PumpUntil([&] { return SendMessageW(window, SM_ISSKINNED, 0, 0) != 1; }));
    EXPECT_FALSE(m->Active);
    HWND other = CreateWindowExW(0, L"VestrelSkinProbeWindow", L"other", WS_OVERLAPPEDWINDOW, 80, 80, 200, 120,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(other, SW_SHOWNORMAL);
    SetForegroundWindow(other);
    PumpUntil([] { return false; }, 200);
    EXPECT_NE(SendMessageW(other, SM_ISSKINNED, 0, 0), 1);

    skin_->SetActive(true);
    EXPECT_TRUE(PumpUntil([&] { return m->Active && m->RequestingData == nullptr; }));
    SetForegroundWindow(window);
    SetForegroundWindow(other);
    EXPECT_TRUE(PumpUntil([&] { return SendMessageW(other, SM_ISSKINNED, 0, 0) == 1; }));
    DestroyWindow(other);
}

bool boxSkinned = false;
int boxTicks = 0;
COLORREF boxGround = CLR_INVALID;  // a pixel of the box's client area, once skinned
COLORREF boxTextGround = CLR_INVALID;  // a pixel of its text's background

// Watches for the message box, notes whether it is skinned, and closes it (after 5 s at the latest).
void CALLBACK WatchMessageBox(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = FindWindowW(L"#32770", L"skin probe");
    if (!box) return;
    TAppSkinForm* f = SkinManager()->FindForm(box);
    boxSkinned = SendMessageW(box, SM_ISSKINNED, 0, 0) == 1 && f && f->State == TAppSkinForm::fsSkinned &&
                 f->Frame().Caption == 26;
    if (!boxSkinned && ++boxTicks < 100) return;
    if (boxSkinned) {
        RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        HDC dc = GetDC(box);
        boxGround = GetPixel(dc, 2, 2);
        ReleaseDC(box, dc);
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t text[16] = {};
            GetWindowTextW(child, text, 16);
            if (std::wstring(text) != L"text") continue;
            RECT r{};
            GetClientRect(child, &r);
            HDC textDc = GetDC(child);
            boxTextGround = GetPixel(textDc, r.right - 1, r.bottom - 1);
            ReleaseDC(child, textDc);
        }
    }
    KillTimer(nullptr, id);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST_F(SkinFormTest, MessageBoxOfTheSystemIsSkinned) {
    boxSkinned = false;
    boxTicks = 0;
    boxGround = boxTextGround = CLR_INVALID;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, WatchMessageBox);
    MessageBoxW(nullptr, L"text", L"skin probe", MB_OK);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(boxSkinned);
    // Its client area and its text's background are in the skin's face colour, not the system's.
    const auto face = static_cast<COLORREF>(ColorToRGB(skin_->ButtonFace));
    ASSERT_NE(face, GetSysColor(COLOR_BTNFACE)) << "the probe skin's face differs from the system's";
    EXPECT_EQ(boxGround, face);
    EXPECT_EQ(boxTextGround, face);
}

int captionDoubleClicks = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCLBUTTONDBLCLK) ++captionDoubleClicks;
    return DefWindowProcW(window, message, wParam, lParam);
}

// A double click on the caption maximises a window with a maximise box and restores a maximised
// or minimised one; a window that cannot be maximised gets the click itself.
TEST_F(SkinFormTest, CaptionDoubleClickByTheWindowsBoxes) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VestrelSkinCountingWindow";
    RegisterClassW(&wc);
    struct TCase {
        const char* name;
        DWORD style;
        int show;
        bool passedOn;
        bool zoomedAfter;
    } cases[] = {
        {"no maximise box", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, SW_SHOWNORMAL, true, false},
        {"maximise box", WS_OVERLAPPEDWINDOW, SW_SHOWNORMAL, false, true},
        {"maximised", WS_OVERLAPPEDWINDOW, SW_SHOWMAXIMIZED, false, false},
        {"minimised", WS_OVERLAPPEDWINDOW, SW_SHOWMINIMIZED, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = CreateWindowExW(0, L"VestrelSkinCountingWindow", L"count", c.style, 60, 60, 320, 200, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ShowWindow(w, SW_SHOWNORMAL);
        SetForegroundWindow(w);
        ASSERT_TRUE(PumpUntil([&] {
            TAppSkinForm* f = SkinManager()->FindForm(w);
            return f && f->State == TAppSkinForm::fsSkinned;
        }));
        if (c.show != SW_SHOWNORMAL) {
            ShowWindow(w, c.show);
            PumpUntil([] { return false; }, 100);
        }
        captionDoubleClicks = 0;
        RECT r{};
        GetWindowRect(w, &r);
        SendMessageW(w, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(r.left + 30, r.top + 10));  // the title, no button
        PumpUntil([] { return false; }, 100);
        EXPECT_EQ(captionDoubleClicks, c.passedOn ? 1 : 0);
        EXPECT_EQ(IsZoomed(w) != 0, c.zoomedAfter);
        if (c.show == SW_SHOWMINIMIZED) {
            EXPECT_FALSE(IsIconic(w)) << "a minimised window comes back";
        }
        DestroyWindow(w);
        DrainMessages();
    }
}

HWND longBox = nullptr;
int longBoxTicks = 0;
int longBoxWidth = 0;

void CALLBACK WatchLongMessageBox(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = FindWindowW(L"#32770", nullptr);
    if (!box) return;
    TAppSkinForm* f = SkinManager()->FindForm(box);
    const bool skinned = f && f->State == TAppSkinForm::fsSkinned;
    if (!skinned && ++longBoxTicks < 100) return;
    if (skinned) {
        longBox = box;
        RECT r{};
        GetWindowRect(box, &r);
        longBoxWidth = r.right - r.left;
    }
    KillTimer(nullptr, id);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// A dialog of the system whose caption is longer than the box grows until the caption fits.
TEST_F(SkinFormTest, MessageBoxGrowsForItsLongCaption) {
    const std::wstring caption(90, L'W');
    longBox = nullptr;
    longBoxTicks = 0;
    longBoxWidth = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, WatchLongMessageBox);
    MessageBoxW(nullptr, L"x", caption.c_str(), MB_OK);
    KillTimer(nullptr, timer);
    ASSERT_NE(longBox, nullptr);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, skin_->CaptionFont->Handle());
    SIZE extent{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    EXPECT_GE(longBoxWidth, skin_->Title->LeftWidth + extent.cx + skin_->Title->RightWidth);
}

// Minimised, the window's caption lies on the face colour with its title in the button text colour,
// and the minimise button shows the restore picture (it restores the window).
TEST_F(SkinFormTest, MinimisedCaptionReadsAndOffersRestore) {
    HWND window = ShowSkinned();
    ShowWindow(window, SW_MINIMIZE);
    PumpUntil([] { return false; }, 200);
    ASSERT_TRUE(IsIconic(window));
    const TShot shot = PaintFrame();
    const std::uint32_t text = skintest::Rgb(skin_->ButtonText);
    int lettering = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = skin_->Title->LeftWidth; x < shot.Width / 2; ++x) lettering += shot.At(x, y) == text;
    EXPECT_GT(lettering, 5) << "the title in the button text colour";
    TDataSkinSysButton* minimise = nullptr;
    for (auto& b : skin_->SysButtons)
        if (b->Action == 2) minimise = b.get();
    ASSERT_NE(minimise, nullptr);
    ASSERT_EQ(minimise->Align, 1);
    const int x = shot.Width - minimise->Xcoord + 4, y = minimise->Ycoord + 4;
    EXPECT_EQ(shot.At(x, y), skinart::ProbeColour(ElementIndex("caption-restore.bmp"), 1));
}

// The manager's reskin-one action gives a skinned window a new form skinner and leaves a window
// that had none alone.
TEST_F(SkinFormTest, ReskinOneActionSkinsOnlyAWindowSkinnedBefore) {
    HWND window = ShowSkinned();
    TSkinManage* m = SkinManager();
    TAppSkinForm* before = m->FindForm(window);
    ASSERT_NE(before, nullptr);
    HWND plain = CreateWindowExW(0, L"VestrelSkinProbeWindow", L"plain", WS_OVERLAPPEDWINDOW, 80, 80, 200, 120, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);  // never shown: never skinned
    for (HWND target : {window, plain}) {
        m->RequestingData = skin_;
        m->ReskinWindow = target;
        m->PostAction(TSkinManage::saReskin, 10);
        PumpUntil([] { return false; }, 150);
    }
    TAppSkinForm* after = m->FindForm(window);
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return m->FindForm(window) && m->FindForm(window)->State == TAppSkinForm::fsSkinned; }));
    EXPECT_EQ(SendMessageW(window, SM_ISSKINNED, 0, 0), 1);
    EXPECT_EQ(m->FindForm(plain), nullptr) << "a window without a skinner is not skinned by a reskin";
    EXPECT_NE(SendMessageW(plain, SM_ISSKINNED, 0, 0), 1);
    DestroyWindow(plain);
}

// A skin loaded at run time (SkinFile) repaints every open skinned window with its pictures; the
// caption buttons are those of the new skin (the old skin's are gone with it).
TEST_F(SkinFormTest, SkinLoadedAtRunTimeRepaintsEveryOpenWindow) {
    HWND first = ShowSkinned();
    HWND second = CreateWindowExW(0, L"VestrelSkinProbeWindow", L"second", WS_OVERLAPPEDWINDOW, 100, 100, 300, 180,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(second, SW_SHOWNORMAL);
    SetForegroundWindow(second);
    ASSERT_TRUE(PumpUntil([&] {
        TAppSkinForm* f = SkinManager()->FindForm(second);
        return f && f->State == TAppSkinForm::fsSkinned;
    }));
    const std::uint32_t probeLeft = skinart::ProbeColour(ElementIndex("frame-left.bmp"), 1);
    auto leftSide = [&](HWND w) {
        window_ = w;
        const TShot shot = PaintFrame();
        return shot.At(1, 60);
    };
    const std::uint32_t probeLeftInactive = skinart::ProbeColour(ElementIndex("frame-left.bmp"), 2);
    for (HWND w : {first, second}) {
        const std::uint32_t c = leftSide(w);
        EXPECT_TRUE(c == probeLeft || c == probeLeftInactive) << std::hex << c;
    }
    skin_->ChangeSkinFile(String(TestSkinFolder()) + "/calm.skn");
    EXPECT_EQ(skin_->SkinName, "Vestrel calm");
    for (HWND w : {first, second}) {
        EXPECT_TRUE(PumpUntil([&] {
            const std::uint32_t c = leftSide(w);
            return c != probeLeft && c != probeLeftInactive;
        })) << "the window shows the new skin's frame";
    }
    // Once the refresh has run, the caption buttons work from the new skin: the close button,
    // clicked, closes the window.
    EXPECT_TRUE(PumpUntil([] { return SkinManager()->RequestingData == nullptr; }));
    window_ = second;
    const TSkinData& data = *skin_;
    const TDataSkinSysButton* close = nullptr;
    for (const auto& b : data.SysButtons)
        if (b->Action == 0) close = b.get();
    ASSERT_NE(close, nullptr);
    RECT r{};
    GetWindowRect(second, &r);
    const POINT at{r.right - close->Xcoord + 9, r.top + close->Ycoord + 9};
    SendMessageW(second, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y));
    SendMessageW(second, WM_NCLBUTTONUP, HTCAPTION, MAKELPARAM(at.x, at.y));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(second); }));
    window_ = first;
}

// Right after a skin is loaded at run time, before the queued refresh runs, the window shows the
// new skin's caption buttons, and they work: the close button, clicked then, closes the window.
TEST_F(SkinFormTest, NewSkinsCaptionButtonsShowAndWorkAtOnce) {
    HWND window = ShowSkinned();
    skin_->ChangeSkinFile(String(TestSkinFolder()) + "/calm.skn");
    ASSERT_EQ(skin_->SkinName, "Vestrel calm");
    const TDataSkinSysButton* close = nullptr;
    for (const auto& b : skin_->SysButtons)
        if (b->Action == 0) close = b.get();
    ASSERT_NE(close, nullptr);
    ASSERT_EQ(close->Align, 1);
    const TShot shot = PaintFrame();
    ASSERT_NE(SkinManager()->RequestingData, nullptr) << "the refresh has not run yet";
    // Every opaque pixel of the close picture's first frame is on the caption.
    const int w = close->Image->Width() / std::max(close->FrameCount, 1), h = close->Image->Height();
    HDC picture = close->Image->Canvas()->Handle();
    int opaque = 0, shown = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF p = GetPixel(picture, x, y);
            if (p == RGB(255, 0, 255)) continue;
            ++opaque;
            const std::uint32_t rgb = (GetRValue(p) << 16) | (GetGValue(p) << 8) | GetBValue(p);
            shown += shot.At(shot.Width - close->Xcoord + x, close->Ycoord + y) == rgb;
        }
    ASSERT_GT(opaque, 0);
    ASSERT_EQ(shown, opaque) << "the new skin's close button is drawn at once";
    RECT r{};
    GetWindowRect(window, &r);
    const POINT at{r.right - close->Xcoord + w / 2, r.top + close->Ycoord + h / 2};
    SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y));
    SendMessageW(window, WM_NCLBUTTONUP, HTCAPTION, MAKELPARAM(at.x, at.y));
    ASSERT_NE(SkinManager()->RequestingData, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); })) << "the close button closed the window";
}

// Whether `shot` shows the first frame of `data`'s close button where the skin places it.
bool ShowsCloseButtonOf(const TSkinData& data, const std::vector<std::uint32_t>& pixels, int width) {
    const TDataSkinSysButton* close = nullptr;
    for (const auto& b : data.SysButtons)
        if (b->Action == 0) close = b.get();
    if (!close || close->Align != 1) return false;
    const int w = close->Image->Width() / std::max(close->FrameCount, 1), h = close->Image->Height();
    HDC picture = close->Image->Canvas()->Handle();
    int opaque = 0, shown = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF p = GetPixel(picture, x, y);
            if (p == RGB(255, 0, 255)) continue;
            ++opaque;
            const std::uint32_t rgb = (GetRValue(p) << 16) | (GetGValue(p) << 8) | GetBValue(p);
            const std::size_t at = static_cast<std::size_t>((close->Ycoord + y) * width + width - close->Xcoord + x);
            shown += at < pixels.size() && (pixels[at] & 0xFFFFFF) == rgb;
        }
    return opaque > 0 && shown == opaque;
}

// A form's own skin component (not the main one) given a skin file at run time: the form's caption
// buttons are the new skin's at once, drawn from its pictures (the old skin's went with it).
TEST_F(SkinFormTest, AFormsOwnSkinLoadedAtRunTimeGivesItsWindowTheNewButtons) {
    holder_.reset();  // the form's own component alone, as a program without a main skin has it
    Owned<TForm> form(New<TForm>(nullptr, CreateNew));
    form->SetBounds(80, 80, 320, 200);
    form->SetCaption("own skin");
    form->Show();
    DrainMessages();
    ReadForm(form.get(),
             "object Form1: TForm\n  object SkinData2: TSkinData\n    Active = True\n"
             "    SkinFormtype = sfOnlyThisForm\n    SkinStream = {" +
                 HexOfFile(std::string(TestSkinFolder()) + "/probe.skn") + "}\n  end\nend\n",
             "own.txt");
    auto* own = static_cast<TSkinData*>(form->FindComponent("SkinData2"));
    ASSERT_NE(own, nullptr);
    window_ = form->Handle();
    ASSERT_TRUE(PumpUntil([&] {
        TAppSkinForm* f = SkinManager()->FindForm(window_);
        return f && f->State == TAppSkinForm::fsSkinned && f->SkinData() == own;
    }));
    own->ChangeSkinFile(String(TestSkinFolder()) + "/calm.skn");
    ASSERT_EQ(own->SkinName, "Vestrel calm");
    TShot shot = PaintFrame();
    EXPECT_TRUE(ShowsCloseButtonOf(*own, shot.Pixels, shot.Width)) << "the new skin's close button at once";
    PumpUntil([] { return false; }, 400);
    shot = PaintFrame();
    EXPECT_TRUE(ShowsCloseButtonOf(*own, shot.Pixels, shot.Width)) << "and after the queued actions";
    window_ = nullptr;
    form.reset();
    DrainMessages();
}

// A skin file given at run time that is not named, missing, unreadable or no skin leaves the skin in
// use: the window keeps its frame and new windows are still skinned; a message says why.
TEST_F(SkinFormTest, ARunTimeSkinFileThatCannotBeTakenKeepsTheSkinInUseAndSaysWhy) {
    ShowSkinned();
    const std::uint32_t active = skinart::ProbeColour(ElementIndex("frame-left.bmp"), 1);
    const std::uint32_t inactive = skinart::ProbeColour(ElementIndex("frame-left.bmp"), 2);
    const String name = skin_->SkinName;
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring wideFolder = folder;
    const String base = String(wideFolder.begin(), wideFolder.end());
    const String text = base + "vestrel-not-a-skin.skn", locked = base + "vestrel-locked.skn";
    std::ofstream(text, std::ios::binary) << "[Skin]\nName=none\n";
    std::ofstream(locked, std::ios::binary) << "locked";
    HANDLE lock = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    std::vector<String> said;
    TSkinMessageHandler previous = SetSkinMessageHandler([&](const String& t) { said.push_back(t); });
    const struct {
        const char* name;
        String file;
        const char* reason;
    } cases[] = {
        {"not named", "", SkinFileUnnamedMessage},
        {"missing", base + "vestrel-no-such.skn", "找不到皮肤文件"},
        {"unreadable", locked, "无法读取皮肤文件"},
        {"not a skin", text, "不是可用的皮肤"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        said.clear();
        skin_->ChangeSkinFile(c.file);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].find(c.reason), String::npos) << said[0];
        EXPECT_NE(said[0].find(SkinKeptMessage), String::npos) << said[0];
        EXPECT_FALSE(skin_->SkinEmpty());
        EXPECT_EQ(skin_->SkinName, name);
        PumpUntil([] { return SkinManager()->RequestingData == nullptr; });
        const std::uint32_t left = PaintFrame().At(1, 60);
        EXPECT_TRUE(left == active || left == inactive) << "the frame as it was: " << std::hex << left;
    }
    SetSkinMessageHandler(previous);
    CloseHandle(lock);
    DeleteFileA(text.c_str());
    DeleteFileA(locked.c_str());
    HWND first = window_;
    ShowSkinned();
    EXPECT_NE(window_, first);
    DestroyWindow(first);
}

// With the manager's one-shot flag a captioned top-level window is hidden from attaching until its
// start; without the flag, or without a caption, it stays visible. Either way it ends visible and
// skinned.
TEST_F(SkinFormTest, OneShotFlagHidesAWindowWhileItIsSetUp) {
    struct TCase {
        bool oneShot;
        DWORD style;
        bool hiddenDuringSetUp;
    } cases[] = {
        {false, WS_OVERLAPPEDWINDOW, false},
        {true, WS_OVERLAPPEDWINDOW, true},
        {true, WS_POPUP | WS_BORDER | WS_SYSMENU, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "one-shot " << c.oneShot << " style " << std::hex << c.style);
        SkinManager()->OneShot = c.oneShot;
        HWND window = CreateWindowExW(0, L"VestrelSkinProbeWindow", L"one-shot", c.style, 60, 60, 320, 200, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
        ShowWindow(window, SW_SHOWNORMAL);
        if (!SkinManager()->FindForm(window)) SetForegroundWindow(window);
        TAppSkinForm* form = SkinManager()->FindForm(window);
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->State, TAppSkinForm::fsAttached) << "not started yet";
        EXPECT_EQ((GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) == 0, c.hiddenDuringSetUp);
        EXPECT_TRUE(PumpUntil([&] { return form->State == TAppSkinForm::fsSkinned; }));
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_EQ(SendMessageW(window, SM_ISSKINNED, 0, 0), 1);
        DestroyWindow(window);
        DrainMessages();
    }
    SkinManager()->OneShot = false;
}

// A skin that gives the icon button no picture keeps the button: the window's icon becomes its
// picture (one frame) and is drawn at the button's place.
TEST_F(SkinFormTest, IconButtonWithoutAPictureShowsTheWindowsIcon) {
    TDataSkinSysButton* iconButton = nullptr;
    for (auto& b : skin_->SysButtons)
        if (b->Action == 3 || b->Action == 11) iconButton = b.get();
    ASSERT_NE(iconButton, nullptr);
    iconButton->Image->SetSize(0, 0);
    ASSERT_TRUE(iconButton->Image->Empty());
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VestrelSkinIconWindow";
    wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, L"VestrelSkinIconWindow", L"icon", WS_OVERLAPPEDWINDOW, 60, 60, 320, 200, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
    ASSERT_TRUE(PumpUntil([&] {
        TAppSkinForm* f = SkinManager()->FindForm(window_);
        return f && f->State == TAppSkinForm::fsSkinned;
    }));
    EXPECT_FALSE(iconButton->Image->Empty());
    EXPECT_EQ(iconButton->FrameCount, 1);
    const TShot shot = PaintFrame();
    const std::uint32_t caption = skinart::ProbeColour(ElementIndex("frame-top.bmp"), 1);
    int drawn = 0;
    const int size = GetSystemMetrics(SM_CXSMICON);
    for (int y = iconButton->Ycoord; y < iconButton->Ycoord + size; ++y)
        for (int x = iconButton->Xcoord; x < iconButton->Xcoord + size; ++x) drawn += shot.At(x, y) != caption;
    EXPECT_GT(drawn, size * size / 8) << "the icon is on the caption";
}

// A form that changes its title while it works (a counter in the caption) keeps the skin's
// caption: what the screen shows across the caption is the caption picture, never the system's.
TEST_F(SkinFormTest, NewTitleOfAFormKeepsTheSkinnedCaption) {
    Owned<TForm> form(New<TForm>(nullptr, CreateNew));
    form->SetBounds(80, 80, 320, 200);
    form->SetCaption("export");
    form->Show();
    SetForegroundWindow(form->Handle());
    HWND window = form->Handle();
    ASSERT_TRUE(PumpUntil([&] {
        TAppSkinForm* f = SkinManager()->FindForm(window);
        return f && f->State == TAppSkinForm::fsSkinned;
    }));
    RECT r{};
    GetWindowRect(window, &r);
    const int width = r.right - r.left;
    const std::uint32_t caption = skinart::ProbeColour(ElementIndex("frame-top.bmp"), 1);
    // Across the caption, left of the buttons: columns of the caption picture (or the title's text).
    auto captionColumns = [&] {
        skintest::TPixelBuffer shot(width, 26);
        shot.GrabWindow(window);
        int n = 0;
        for (int x = 8; x < width - 80; ++x) n += shot.At(x, 2) == caption && shot.At(x, 22) == caption;
        return n;
    };
    const int before = captionColumns();
    ASSERT_GT(before, (width - 88) * 3 / 4);
    for (const char* title : {"export( 1 )", "export( 2 )", "a much longer title( 36 )"}) {
        SCOPED_TRACE(title);
        form->SetCaption(title);
        DrainMessages();
        EXPECT_GT(captionColumns(), (width - 88) * 3 / 4);
        EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & WS_CAPTION, WS_CAPTION) << "the style is back";
    }
}

// A form shown before the skin starts (as the login dialog is) was painted inside the system's
// frame; once skinned, every column of its client area shows its controls again, the last one too.
TEST_F(SkinFormTest, FormShownBeforeTheStartIsPaintedWholeInTheSkinnedFrame) {
    Owned<TForm> form(New<TForm>(nullptr, CreateNew));
    form->SetBorderStyle(bsSingle);
    form->SetBounds(80, 80, 320, 200);
    TShape* banner = New<TShape>(form.get());
    banner->SetParent(form.get());
    banner->Pen()->SetColor(clRed);
    banner->Brush()->SetColor(clRed);
    banner->SetBounds(0, 0, form->ClientWidth(), 40);
    form->Show();
    SetForegroundWindow(form->Handle());
    HWND window = form->Handle();
    ASSERT_TRUE(PumpUntil([&] {
        TAppSkinForm* f = SkinManager()->FindForm(window);
        return f && f->State == TAppSkinForm::fsSkinned;
    }));
    DrainMessages();
    RECT r{}, client{};
    GetWindowRect(window, &r);
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    skintest::TPixelBuffer shot(r.right - r.left, r.bottom - r.top);
    shot.GrabWindow(window);
    const int left = origin.x - r.left, top = origin.y - r.top;
    ASSERT_EQ(banner->Width(), client.right);
    for (const int x : {0, 1, int(client.right / 2), int(client.right - 2), int(client.right - 1)}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(shot.At(left + x, top + 20), 0xFF0000u);
    }
}

// The program's own calm skin: the window's region leaves out the rounded top corners at the
// window's corners, and nothing inside the frame.
class CalmSkinFormTest : public SkinFormTest {
protected:
    const char* SkinFile() const override { return "calm.skn"; }
};

TEST_F(CalmSkinFormTest, RegionRoundsTheTopCornersOnly) {
    HWND window = ShowSkinned();
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(window, region), ERROR);
    RECT box{};
    GetWindowRect(window, &box);
    const int w = box.right - box.left, h = box.bottom - box.top;
    struct TPoint {
        int x, y;
        bool inside;
    } points[] = {
        {0, 0, false},     {2, 0, false},     {0, 2, false},     {1, 1, false},     {3, 0, true},
        {2, 1, true},      {1, 2, true},      {0, 3, true},      {4, 0, true},      {5, 1, true},
        {6, 0, true},      {4, 2, true},      {w - 1, 0, false}, {w - 3, 0, false}, {w - 4, 0, true},
        {w - 5, 0, true},  {w - 7, 1, true},  {0, h - 1, true},  {w - 1, h - 1, true},
    };
    for (const TPoint& p : points) EXPECT_EQ(PtInRegion(region, p.x, p.y) != 0, p.inside) << p.x << "," << p.y;
    DeleteObject(region);
}

}  // namespace
