/*
 * Decides the form skinner's choices from window styles, class names and gathered facts, returning
 * plain values without calling into any window. It decides whether a window is skinned and with
 * which skin data, its border kind and title boxes, and the client rectangle and window size
 * implied by the skin's frame sizes. It also remaps hit-test codes and decides caption buttons'
 * visibility, position and command. Each function stands alone: callers gather the facts, then act
 * on the result.
 */
#include "SkinFrameRules.h"

#include "Encoding.h"

#include <algorithm>

namespace skinrules {

namespace {

// True only when every bit of the mask is set, not just one of them.
bool HasBits(std::uint32_t value, std::uint32_t bits) { return (value & bits) == bits; }

}  // namespace

bool IsPlainChild(std::uint32_t style, std::uint32_t exStyle, const std::string& parentClass) {
    // The parent class is compared case-insensitively.
    return (style & StyleChild) != 0 && (exStyle & ExStyleMDIChild) == 0 && LowerCase(parentClass) != "mdiclient";
}

bool WindowQualifies(const TWindowFacts& w) {
    // The checks reject in order: manager inactive or already skinned; a plain child unless
    // everything is skinned; no control object unless from the same module or of class "#32770";
    // no area unless an MDI child; a control carrying the disable tag; and two named classes,
    // which are always refused.
    if (!w.ManagerActive || w.AlreadySkinned) return false;
    if (!w.SkinningAll && w.PlainChild) return false;
    if (!w.HasControl && !w.SameModule && w.ClassName != "#32770") return false;
    if (!w.HasArea && !w.MDIChild) return false;
    if (w.HasControl && w.ControlTag == w.DisableTag) return false;
    if (w.ClassName.find("TcxPopupEditPopupWindow") != std::string::npos || w.ClassName == "TApplication")
        return false;
    return true;
}

bool IsPreviewClass(const std::string& className) { return LowerCase(className).find("preview") != std::string::npos; }

// Searches newest first (highest index) in three passes: FormType 1 that owns the window; FormType
// 2 for the two message-box class names; then any FormType 0. It falls back to index 0, or -1 for
// an empty list. For types {0,2,0}, class "#32770" gets 1 and any other class gets 2.
int ChooseSkinData(const std::vector<TSkinDataFacts>& datas, const std::string& className) {
    const int count = static_cast<int>(datas.size());
    for (int i = count - 1; i >= 0; --i)
        if (datas[static_cast<std::size_t>(i)].FormType == 1 && datas[static_cast<std::size_t>(i)].OwnsWindow)
            return i;
    const std::string lower = LowerCase(className);
    if (lower == "tmessageform" || lower == "#32770")
        for (int i = count - 1; i >= 0; --i)
            if (datas[static_cast<std::size_t>(i)].FormType == 2) return i;
    for (int i = count - 1; i >= 0; --i)
        if (datas[static_cast<std::size_t>(i)].FormType == 0) return i;
    return count > 0 ? 0 : -1;
}

// The checks go in order: no caption, then dialog, then thick frame, so a sizeable dialog-frame
// window counts as a dialog. The class names here match case-sensitively.
TBorderKind BorderKindOf(std::uint32_t style, std::uint32_t exStyle, const std::string& className) {
    if (!HasBits(style, StyleCaption)) return bkNoCaption;
    if ((style & StyleModalFrame) != 0 || (exStyle & ExStyleDlgModalFrame) != 0 || className == "#32770" ||
        className == "TMessageForm")
        return bkDialog;
    if ((style & StyleThickFrame) != 0) return bkSizeable;
    return bkFixed;
}

int BoxesOf(std::uint32_t style, bool hasSystemMenu) {
    int boxes = 0;
    if ((style & StyleMaximizeBox) != 0) boxes |= BoxMaximize;
    if ((style & StyleMinimizeBox) != 0) boxes |= BoxMinimize;
    // The system-menu box is set by the style bit or by the caller's flag.
    if ((style & StyleSysMenu) != 0 || hasSystemMenu) boxes |= BoxSysMenu;
    return boxes;
}

bool WidensForCaption(const std::string& className) { return className == "#32770" || className == "TMessageForm"; }

TRectI SkinClientRect(const TRectI& window, const TFrameSizes& frame) {
    TRectI r{window.Left + frame.Left, window.Top + frame.Caption + frame.MenuBar, window.Right - frame.Right,
             window.Bottom - frame.Bottom};
    // Clamped so that a frame larger than the window gives an empty rectangle rather than a
    // negative size. For a window 0,0,100,50 with Caption 30, MenuBar 20 and Bottom 4, the top is
    // 50 and the bottom 46, so the bottom is raised to 50 and the height is 0.
    r.Right = std::max(r.Right, r.Left);
    r.Bottom = std::max(r.Bottom, r.Top);
    return r;
}

TPointI SkinWindowSize(int clientWidth, int clientHeight, const TFrameSizes& frame) {
    // The inverse of SkinClientRect: all frame parts are added to the client size.
    return {clientWidth + frame.Left + frame.Right, clientHeight + frame.Caption + frame.Bottom + frame.MenuBar};
}

int RemapHitTest(int code, int y, const TFrameSizes& frame, bool hasMenuBar) {
    // Caption buttons are reported as plain caption, so the skinned frame takes over their areas.
    if (code == HitClose || code == HitMaxButton || code == HitMinButton || code == HitSysMenu || code == HitHelp)
        code = HitCaption;
    if (code != HitNowhere && code != HitCaption) return code;
    // y is measured from the window's top. Rows 4 to Caption-1 are caption, the menu-bar band is
    // menu when there is one, and the top four rows keep their code.
    if (y > 3 && y < frame.Caption) return HitCaption;
    if (hasMenuBar && y >= frame.Caption && y < frame.Caption + frame.MenuBar) return HitMenu;
    return code;
}

namespace {

// The part of the visibility codes both columns share; -2 when the column decides alone.
int Common(int code, const TCaptionFacts& f) {
    // Bools convert to 0 or 1, so only -2 marks the codes each column handles itself.
    switch (code) {
    case 0: return 1;
    case 1: return f.Maximized;
    case 2: return !f.Maximized;
    case 3: return f.Active;
    case 4: return !f.Active;
    case 7: return (f.Boxes & BoxMaximize) == 0;
    case 9: return (f.Boxes & BoxMinimize) == 0;
    case 100: return f.MDIFrameWithMaximizedChild;
    case 200: return f.DialogFrameNotWidened;
    default: return -2;
    }
}

}  // namespace

// Both columns must allow the button. Code 6 or 8 also needs the system menu in the first column
// only. Codes from 201 show, except 1000 to 2000 in the first column, which are put to the
// callback. Other codes hide the button. Then the action needs its box: with Boxes holding only
// Maximize, action 0 (close) is hidden.
bool CaptionButtonVisible(int visibility, int visibility1, int action, const TCaptionFacts& f,
                          const TVisibilityQuestion& ask) {
    bool a = false;
    const int commonA = Common(visibility, f);
    if (commonA != -2) a = commonA != 0;
    else if (visibility == 6) a = (f.Boxes & (BoxMaximize | BoxSysMenu)) == (BoxMaximize | BoxSysMenu);
    else if (visibility == 8) a = (f.Boxes & (BoxMinimize | BoxSysMenu)) == (BoxMinimize | BoxSysMenu);
    else if (visibility >= 201 && visibility <= 999) a = true;
    else if (visibility >= 1000 && visibility <= 2000) a = ask && ask(visibility, action) > 0;

    bool b = false;
    const int commonB = Common(visibility1, f);
    if (commonB != -2) b = commonB != 0;
    else if (visibility1 == 6) b = (f.Boxes & BoxMaximize) != 0;
    else if (visibility1 == 8) b = (f.Boxes & BoxMinimize) != 0;
    else if (visibility1 >= 201 && visibility1 <= 2000) b = true;

    if (!a || !b) return false;
    switch (action) {
    case 0: return (f.Boxes & BoxSysMenu) != 0;
    case 1: return (f.Boxes & BoxMaximize) != 0;
    case 2: return (f.Boxes & BoxMinimize) != 0;
    case 3:
    case 11:
    case 12: return !f.DialogFrame;
    default: return true;
    }
}

TPointI CaptionButtonOrigin(int align, int xcoord, int ycoord, int width, int height, const TCaptionGeometry& g) {
    // Align 1 measures from the window's right edge, 2 and 8 from the title's right, and 3 and 9
    // from the title's left. Align 100 centres the button vertically in the menu bar, from the
    // right or, right-to-left, from the left. For example, Caption 30, MenuBar 20 and height 16
    // give y = 32.
    switch (align) {
    case 1: return {g.WindowWidth - xcoord, ycoord};
    case 2:
    case 8: return {g.TitleRight - width - xcoord, ycoord};
    case 3:
    case 9: return {xcoord + g.TitleLeft, ycoord};
    case 100: {
        const int y = g.Frame.Caption + (g.Frame.MenuBar - height) / 2;
        if (g.RightToLeft) return {xcoord + g.Frame.Left + g.MenuBarLeftWidth, y};
        return {g.WindowWidth - xcoord - g.Frame.Right - g.MenuBarLeftWidth, y};
    }
    default: return {xcoord, ycoord};
    }
}

TCaptionCommand CaptionButtonCommand(int action, int placement) {
    // Placement 1 turns the maximize actions into restore, and placement 2 the minimize actions;
    // unlisted actions are custom.
    switch (action) {
    case 0: return ccClose;
    case 1:
    case 22: return placement == 1 ? ccRestore : ccMaximize;
    case 2:
    case 23: return placement == 2 ? ccRestore : ccMinimize;
    case 3:
    case 11:
    case 12: return ccSystemMenu;
    case 7:
    case 60: return ccChildMinimize;
    case 8:
    case 61: return ccChildRestore;
    case 9:
    case 62: return ccChildClose;
    default: return ccCustom;
    }
}

}  // namespace skinrules
