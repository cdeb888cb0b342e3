/*
 * Turns a skin file into the hex text that a form description puts in a skin component's
 * SkinStream, and LoadBuiltSkin reads such a description into a new holder component after
 * switching the engine on and registering its classes. It also measures the contrast of two
 * colours and converts class-library colours to 0xRRGGBB. TPixelBuffer is a memory DC over a
 * 32-bit DIB. The tests draw into it or copy a window into it, then read its pixels back.
 */
#include "../TestDataPaths.h"
#include "SkinTestSupport.h"

#include "AppSkinData.h"
#include "SkinArt.h"
#include "SkinManage.h"

#include "FormReader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace skintest {

namespace {

// Reads the whole file as bytes and puts their count in front as 4 bytes, low byte first. Every
// byte then becomes two upper-case hex digits: a 3-byte file holding "ABC" gives 03 00 00 00 41 42
// 43, so "03000000414243".
String HexOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as no bytes, so the result is only the zero length,
    // "00000000".
    const std::vector<std::uint8_t> archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const char digits[] = "0123456789ABCDEF";
    std::vector<std::uint8_t> value(4);
    const auto n = static_cast<std::uint32_t>(archive.size());
    // The size is cut to 32 bits before it is split into its four bytes.
    for (int i = 0; i < 4; ++i) value[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    value.insert(value.end(), archive.begin(), archive.end());
    String text;
    for (std::uint8_t b : value) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

}  // namespace

// Searches by file name from the front, so the first matching element wins. A name that no element
// has gives -1.
int ElementIndex(const char* file) {
    const auto& elements = skinart::Elements();
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (String(elements[i].File) == file) return static_cast<int>(i);
    return -1;
}

String ProbeSkinStream() { return HexOfFile(std::string(TestSkinFolder()) + "/probe.skn"); }

TComponent* LoadProbeSkin(const String& skinControls) { return LoadBuiltSkin("probe.skn", skinControls); }

TComponent* LoadBuiltSkin(const char* file, const String& skinControls) {
    // The engine is switched on and the skin classes are registered before the description is
    // read, so the reader can resolve TSkinData.
    SetSkinEngineEnabled(true);
    RegisterSkinClasses();
    // The holder is made with no owner, so the caller frees it. SkinData1 belongs to it through
    // the description.
    TComponent* holder = New<TComponent>(nullptr);
    const String stream = HexOfFile(std::string(TestSkinFolder()) + "/" + file);
    ReadForm(holder,
             "object Holder: TComponent\n  object SkinData1: TSkinData\n    Active = True\n"
             "    SkinControls = [" + skinControls + "]\n    SkinStream = {" + stream + "}\n  end\nend\n",
             "holder.txt");
    return holder;
}

// Uses the sRGB relative luminance of the readability guidelines. Black (0) against white
// (0xFFFFFF) gives luminances 0 and 1, so (1 + 0.05) / (0 + 0.05) = 21. Because of max and min,
// the order of the two arguments does not matter.
double Contrast(std::uint32_t a, std::uint32_t b) {
    auto luminance = [](std::uint32_t rgb) {
        auto channel = [](int v) {
            const double c = v / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) + 0.0722 * channel(rgb & 0xFF);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The DC is compatible with the screen. The negative height makes the DIB top-down, so pixel (x,
// y) is at y * width + x, and each 32-bit pixel reads as 0x00RRGGBB.
TPixelBuffer::TPixelBuffer(int width, int height) : width_(width), height_(height) {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<const std::uint32_t*>(bits);
    // The DC's first bitmap is kept so the destructor can select it back before deleting the DIB.
    old_ = SelectObject(dc_, bitmap_);
}

TPixelBuffer::~TPixelBuffer() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

std::uint32_t TPixelBuffer::At(int x, int y) const {
    // Flushes pending GDI drawing so the memory reflects it. Points outside the buffer give
    // 0xFFFFFFFF, which no masked pixel can equal.
    GdiFlush();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFF;
    return bits_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] &
           0xFFFFFF;
}

int TPixelBuffer::Count(const RECT& r, std::uint32_t rgb) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (At(x, y) == rgb) ++n;
    return n;
}

// Copies from the origin of the window DC, which includes the frame, for exactly the buffer's
// size.
void TPixelBuffer::GrabWindow(HWND window) {
    HDC dc = GetWindowDC(window);
    BitBlt(dc_, 0, 0, width_, height_, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    GdiFlush();
}

// ColorToRGB gives red in the low byte and blue in the third, so the two are swapped: 0x00336699
// (red 0x99, green 0x66, blue 0x33) becomes 0x996633.
std::uint32_t Rgb(int colour) {
    const auto c = static_cast<std::uint32_t>(ColorToRGB(colour));
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace skintest
