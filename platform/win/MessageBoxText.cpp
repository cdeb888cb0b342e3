#include "MessageBoxText.h"

#include <algorithm>
#include <vector>

namespace {

bool IsLeadSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// The lines of `text`, without their line ends (CR LF, LF or CR).
std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::wstring line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            lines.push_back(line);
            line.clear();
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else {
            line += c;
        }
    }
    lines.push_back(line);
    return lines;
}

// How many characters of `line` from `start` fit `maxWidth`: at least one whole character.
std::size_t FittingLength(HDC dc, const std::wstring& line, std::size_t start, int maxWidth) {
    // A character is at least a pixel wide: no more than maxWidth of them can fit.
    const std::size_t probe = std::min(line.size() - start, std::size_t(std::max(maxWidth, 1)) + 1);
    int fit = 0;
    SIZE size{};
    if (!GetTextExtentExPointW(dc, line.c_str() + start, int(probe), maxWidth, &fit, nullptr, &size)) fit = int(probe);
    std::size_t length = std::size_t(std::max(fit, 0));
    // A pair of surrogates is one character.
    if (length > 0 && start + length < line.size() && IsLeadSurrogate(line[start + length - 1])) --length;
    if (length == 0) length = start + 1 < line.size() && IsLeadSurrogate(line[start]) ? 2 : 1;
    return std::min(length, line.size() - start);
}

// Appends the pieces of `line` that are each at most `maxWidth` wide; stops when `out` holds
// `maxLines` pieces. False when the line did not go in whole.
bool BreakLine(HDC dc, const std::wstring& line, int maxWidth, std::size_t maxLines, std::vector<std::wstring>& out) {
    std::size_t start = 0;
    do {
        if (out.size() >= maxLines) return false;
        std::size_t length = FittingLength(dc, line, start, maxWidth);
        std::size_t next = start + length;
        if (next < line.size()) {
            // Between words where the piece has a blank after its first character.
            const std::size_t blank = line.rfind(L' ', next);
            if (blank != std::wstring::npos && blank > start && blank <= next) {
                length = blank - start;
                next = blank + 1;
            }
        }
        out.push_back(line.substr(start, length));
        start = next;
    } while (start < line.size());
    return true;
}

}  // namespace

namespace {

// The text laid out within the width and the count of lines; `cut` tells whether lines had to be
// left out for the count.
String LayOutText(HDC dc, const String& text, int maxWidth, int maxLines, bool& cut) {
    const std::vector<std::wstring> lines = SplitLines(ToWide(text));
    const std::size_t limit = std::size_t(std::max(maxLines, 1));
    std::vector<std::wstring> shown;
    bool broken = false;
    cut = false;
    for (const std::wstring& line : lines) {
        const std::size_t before = shown.size();
        if (!BreakLine(dc, line, maxWidth, limit, shown)) {
            cut = true;
            break;
        }
        if (shown.size() != before + 1) broken = true;
    }
    if (!broken && !cut) return text;
    if (cut) shown.back() = L"\u2026";
    std::wstring joined;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i > 0) joined += L'\n';
        joined += shown[i];
    }
    return FromWide(joined.c_str(), joined.size());
}

}  // namespace

String FitTextToBox(HDC dc, const String& text, int maxWidth, int maxLines) {
    bool cut = false;
    return LayOutText(dc, text, maxWidth, maxLines, cut);
}

String FitMessageBoxText(HWND owner, const String& text) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &monitor)) return text;
    const RECT& work = monitor.rcWork;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    HFONT font = SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)
                     ? CreateFontIndirectW(&metrics.lfMessageFont)
                     : nullptr;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The system box may set its lines further apart than the message font's height: twice it.
    const int lineHeight = std::max(2 * int(tm.tmHeight + tm.tmExternalLeading), 1);
    // The box adds its caption, margins, icon and buttons (and a skin its frame) to the text.
    // The system box breaks lines wider than about half the screen again: a third stays clear of it.
    const int width = std::max(int(work.right - work.left) / 3, 120);
    const int lines = std::max(int(work.bottom - work.top - 200) / lineHeight, 3);
    bool cut = false;
    const String fitted = LayOutText(dc, text, width, lines, cut);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    if (font) DeleteObject(font);
    // A text that fits in height goes to the box as it is: the box wraps its long lines itself, and
    // a file name or a value in it stays whole for whoever reads or copies the message.
    return cut ? fitted : text;
}
