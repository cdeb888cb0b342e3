/*
 * Decides which skinner a control of this program, or a child window of another module, gets, and
 * works out strip frame numbers and painter geometry from plain values. DecideControl is the entry
 * for controls. It looks up the control's own class among the map rows with MapKindOf. A row hands
 * the decision to MatchByMap. Otherwise a short stop list is checked and then MatchByClass runs
 * its ordered rules, where the first rule that fits returns. DecideWindow does the same for
 * foreign windows from class name and style bits. Every other function is stateless and maps
 * states or sizes to 1-based cells or rectangles.
 */
#include "SkinControlRules.h"

#include "Encoding.h"

#include <algorithm>

namespace skinrules {

namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Read-only view for the rule tests. N is the control's own class upper-cased, or "" for an empty
// chain. F is a reference, so a TFacts must not outlive the facts it wraps.
struct TFacts {
    const TControlFacts& F;
    std::string N;  // the upper-cased class name

    explicit TFacts(const TControlFacts& facts) : F(facts), N(UpperCase(facts.Chain.empty() ? "" : facts.Chain.front())) {}
    // Compares against every chain entry without regard to case, the control's own class included,
    // so an ancestor's name matches a descendant too.
    bool Is(const char* cls) const {
        const std::string wanted = UpperCase(cls);
        for (const std::string& c : F.Chain)
            if (UpperCase(c) == wanted) return true;
        return false;
    }
    // Bit `member` of the SkinControls set, for example xcCombo (member 5) tests 0x20.
    bool On(int member) const { return (F.Controls & SkinBit(member)) != 0; }
};

// Decided is true even for kind None: the control counts as handled and later rules must not take
// it.
TMatchDecision Take(TSkinnerKind kind) {
    TMatchDecision d;
    d.Kind = kind;
    d.Decided = true;
    return d;
}

TMatchDecision Stop() { return Take(TSkinnerKind::None); }

}  // namespace

// Only the first row whose lower-cased text starts with the class plus "=" counts. The "=" in the
// prefix keeps "tmyeditx=..." from matching "tmyedit". Row "TMyEdit=Edit" gives kind "edit";
// substr keeps at most 50 characters.
bool MapKindOf(const std::vector<std::string>& map, const std::string& className, std::string& kind) {
    const std::string prefix = LowerCase(className) + "=";
    for (const std::string& row : map) {
        const std::string lower = LowerCase(row);
        if (lower.compare(0, prefix.size(), prefix) != 0) continue;
        kind = lower.substr(prefix.size(), 50);
        return true;
    }
    return false;
}

// Starts from Stop, so every map row decides the control even when its kind is unknown or its
// member bit is off. `with` attaches the skinner only while that member bit is on.
TMatchDecision MatchByMap(const std::string& kind, const TControlFacts& facts) {
    const TFacts f(facts);
    TMatchDecision d = Stop();
    auto with = [&](int member, TSkinnerKind k) {
        if (f.On(member)) d.Kind = k;
    };
    if (kind == "combobox") with(xcCombo, TSkinnerKind::ComBox);
    else if (kind == "edit") {
        with(xcEdit, TSkinnerKind::Edit);
        // Set whatever the xcEdit bit is; Kind alone reflects the bit.
        d.OnlyWithBorder = true;
    } else if (kind == "radiobutton") with(xcRadioButton, TSkinnerKind::RadioButton);
    else if (kind == "panel") {
        if (f.On(xcPanel)) {
            d.Kind = TSkinnerKind::Box;
            d.SetTransparent = true;
            d.ChangeColor = true;
        }
    } else if (kind == "trackbar") {
        if (f.On(xcButton)) {
            d.Kind = TSkinnerKind::TrackBar;
            d.SetTransparent = true;
        }
    } else if (kind == "button") with(xcButton, TSkinnerKind::Button);
    else if (kind == "datetimepicker") with(xcCombo, TSkinnerKind::DateTime);
    else if (kind == "mediaplayer") with(xcButton, TSkinnerKind::MediaPlayer);
    else if (kind == "bitbtn") {
        // Only class TCXBUTTON whose Kind property reads cxbkDropDownButton (any case) becomes a
        // MenuButton; every other bitbtn row gets BitButton.
        const bool dropDown = f.N == "TCXBUTTON" && LowerCase(facts.KindProperty) == "cxbkdropdownbutton";
        with(xcButton, dropDown ? TSkinnerKind::MenuButton : TSkinnerKind::BitButton);
    } else if (kind == "pngbitbtn") with(xcButton, TSkinnerKind::PngBitButton);
    else if (kind == "menubtn") with(xcButton, TSkinnerKind::MenuButton);
    else if (kind == "speedbutton") with(xcSpeedButton, TSkinnerKind::SpeedButton);
    else if (kind == "tab") {
        // Needs both the skin's Tabs element and the xcTab bit.
        if (facts.HasTabs) with(xcTab, TSkinnerKind::Tab);
    } else if (kind == "progress") with(xcProgress, TSkinnerKind::Progress);
    else if (kind == "scrollbar") {
        with(xcScrollbar, TSkinnerKind::Scrollbar);
        // Children are matched after the skinner only when the bit is on; otherwise nothing is
        // attached and the children are left alone.
        if (f.On(xcScrollbar)) d.Children = TChildAction::MatchAfter;
    } else if (kind == "singlescrollbar") with(xcScrollbar, TSkinnerKind::ScrollbarSingle);
    else if (kind == "embedscrollbar") {
        // Kind stays None: only the children are handled.
        if (f.On(xcScrollbar)) d.Children = TChildAction::EmbeddedScrollbars;
    } else if (kind == "container") d.Children = TChildAction::MatchAfter;
    else if (kind == "groupbox") {
        with(xcGroupBox, TSkinnerKind::GroupBox);
        // Colour change follows the attach, so a switched-off group box keeps its own colour.
        d.ChangeColor = d.Kind != TSkinnerKind::None;
    } else if (kind == "advpagecontrol") with(xcTab, TSkinnerKind::AdvPage);
    else if (kind == "radiogroup") {
        if (f.On(xcGroupBox)) {
            d.Kind = TSkinnerKind::GroupBox;
            if (f.On(xcRadioButton)) {
                d.Children = TChildAction::Each;
                // "TRZ" anywhere in the upper-cased class picks the image-based radio skinner for
                // each child.
                d.ChildKind = Contains(f.N, "TRZ") ? TSkinnerKind::ObjImageRadio : TSkinnerKind::RadioButton;
            }
        }
    } else if (kind == "checkgroup") {
        // xcPanel gates the whole rule; the children and the group-box skinner then depend on
        // their own bits independently.
        if (f.On(xcPanel)) {
            if (f.On(xcRadioButton)) {
                d.Children = TChildAction::Each;
                d.ChildKind = Contains(f.N, "TRZ") ? TSkinnerKind::ObjImageCheck : TSkinnerKind::CheckBox;
            }
            if (f.On(xcGroupBox)) d.Kind = TSkinnerKind::GroupBox;
        }
    } else if (kind == "checkbox") with(xcCheckBox, TSkinnerKind::CheckBox);
    return d;  // "nil" and unknown kinds: handled, not skinned
}

// Rules are tried top to bottom and the first match returns, so order matters wherever a chain can
// satisfy two rules: a chain naming both TCustomRadioGroup and TCustomGroupBox takes the
// radio-group rule because it comes first. Falling off the end returns an undecided result, unlike
// Stop.
TMatchDecision MatchByClass(const TControlFacts& facts) {
    const TFacts f(facts);
    const std::string& N = f.N;
    // Compares only the control's own class, not its ancestors, against upper-case literals.
    auto named = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (N == n) return true;
        return false;
    };
    // Our page control has no common tab-control ancestor; it counts as one.
    if ((f.Is("TCustomTabControl") || f.Is("TPageControl")) && f.On(xcTab) && facts.HasTabs) {
        if (f.Is("TPageControl")) return Take(facts.TabStyleButtons ? TSkinnerKind::TabButtons : TSkinnerKind::Tab);
        return Take(TSkinnerKind::TabWithoutPages);
    }
    if (f.Is("TToolButton") && facts.FormNCSkinned) return Take(TSkinnerKind::ToolButtonMenu);
    if (f.Is("TCoolBar") && f.On(xcToolbar)) return Take(TSkinnerKind::CoolBar);
    if (N == "TTABSET" && f.On(xcTab) && facts.HasTabs) return Take(TSkinnerKind::TabSet);
    if (f.Is("TTabSheet") && f.On(xcTab) && facts.HasTabs) {
        // The sheet is filled with the skin's face; it takes that colour too, so that the controls
        // on it that show their parent's colour (labels, group boxes) show the same.
        TMatchDecision d = Take(TSkinnerKind::TabSheet);
        d.ChangeColor = true;
        return d;
    }
    if (N == "TTABBEDNOTEBOOK" && f.On(xcTab) && facts.HasTabs) return Take(TSkinnerKind::Tab);
    if (N == "TMVCPANEL") {
        // Stop plus MatchAfter: the panel itself is decided as unskinned, but its children are
        // still matched.
        TMatchDecision d = Stop();
        d.Children = TChildAction::MatchAfter;
        return d;
    }
    if (f.Is("TCustomCheckBox") && f.On(xcCheckBox)) return Take(TSkinnerKind::CheckBox);
    if (named({"TUPDOWN", "TSPINBUTTON"}) && f.On(xcSpin)) return Take(TSkinnerKind::UpDown);
    if (N == "TMEDIAPLAYER" && f.On(xcButton)) return Take(TSkinnerKind::MediaPlayer);
    if (f.Is("TCustomRadioGroup") && f.On(xcRadioButton)) {
        TMatchDecision d = Take(TSkinnerKind::GroupBox);
        d.ChangeColor = true;
        d.Children = TChildAction::Each;
        d.ChildKind = TSkinnerKind::RadioButton;
        return d;
    }
    if (N == "TDBNAVIGATOR" && f.On(xcPanel)) {
        TMatchDecision d = Take(TSkinnerKind::Box);
        d.ChangeColor = true;
        d.Children = TChildAction::MatchEachOrphan;
        return d;
    }
    if (named({"TRZDBCHECKBOX", "TRZCHECKBOX"}) && f.On(xcCheckBox)) return Take(TSkinnerKind::ObjImageCheck);
    if (named({"TRZRADIOBUTTON", "TRZDBRADIOBUTTON"}) && f.On(xcRadioButton)) return Take(TSkinnerKind::ObjImageRadio);
    if (named({"TCXDBCHECKBOX", "TCXCHECKBOX"}) && f.On(xcCheckBox)) return Take(TSkinnerKind::ObjImageProperties);
    if (f.Is("TCustomGroupBox") && f.On(xcPanel)) {
        TMatchDecision d = Take(TSkinnerKind::GroupBox);
        d.Children = TChildAction::MatchBefore;
        return d;
    }
    if (f.Is("TRadioButton") && f.On(xcRadioButton)) return Take(TSkinnerKind::RadioButton);
    if (f.Is("TToolBar") && f.On(xcToolbar)) return Take(TSkinnerKind::ToolBar);
    if ((f.Is("TCustomStatusBar") || f.Is("TStatusBar")) && f.On(xcStatusBar)) return Take(TSkinnerKind::StatusBar);
    if (f.Is("TProgressBar") && f.On(xcProgress)) return Take(TSkinnerKind::Progress);
    if (f.Is("TScrollBar") && f.On(xcScrollbar)) return Take(TSkinnerKind::ScrollBarControl);
    if (N == "TTNTCOMBOBOX" && f.On(xcCombo)) return Take(TSkinnerKind::ComBox);
    if (f.Is("TCustomComboBox") && f.On(xcCombo)) return Take(TSkinnerKind::ComBox);
    if (N == "TRICHEDIT" && f.On(xcScrollbar)) return Take(TSkinnerKind::Scrollbar);
    if (named({"TWWDBRICHEDIT", "TDXDBMEMO"}) && f.On(xcScrollbar)) return Take(TSkinnerKind::Scrollbar);
    // A TBitBtn is decided even with xcBitBtn off, so the later TButton rule can never take it.
    if (f.Is("TBitBtn")) return f.On(xcBitBtn) ? Take(TSkinnerKind::BitButton) : Stop();
    if (f.Is("TSpeedButton") && f.On(xcSpeedButton)) return Take(TSkinnerKind::SpeedButton);
    if (f.Is("TCustomPanel") && f.On(xcPanel)) {
        // A panel keeps its bevels and takes the skin's face colour.
        TMatchDecision d = Take(TSkinnerKind::Box);
        d.ChangeColor = true;
        d.Children = TChildAction::MatchBefore;
        return d;
    }
    if (named({"TDXTREELIST", "TDXDBTREELIST", "TDXDBGRID"}) && f.On(xcScrollbar)) return Take(TSkinnerKind::Scrollbar);
    if (f.Is("TCustomMemo") && f.On(xcScrollbar)) return Take(TSkinnerKind::Scrollbar);
    if (f.Is("TCustomGrid") && f.On(xcScrollbar)) return Take(TSkinnerKind::Scrollbar);
    // Generic fallback for controls needing scroll bars, tried only after the named grid, memo and
    // rich-edit rules.
    if (facts.NeedsScrollbars && f.On(xcScrollbar)) return Take(TSkinnerKind::Scrollbar);
    if (f.Is("TButton") && f.On(xcButton)) return Take(TSkinnerKind::Button);
    if (f.Is("TCustomEdit") && f.On(xcEdit)) return Take(TSkinnerKind::Edit);
    // NumButtons 1 makes a combo and 0 an edit painted on its handle; any other count, including
    // -1 for no property, stops matching.
    if (named({"TDCEDIT", "TDCDBEDIT"})) {
        if (facts.NumButtons == 1 && f.On(xcCombo)) return Take(TSkinnerKind::ComBox);
        if (facts.NumButtons == 0 && f.On(xcEdit)) return Take(TSkinnerKind::EditOnHandle);
        return Stop();
    }
    if (f.Is("TCustomForm")) {
        TMatchDecision d = Take(TSkinnerKind::Box);
        // A form gets the Box skinner and then its components are matched.
        d.Children = TChildAction::MatchComponents;
        return d;
    }
    // Undecided: Decided is false.
    return TMatchDecision{};
}

TMatchDecision DecideControl(const std::vector<std::string>& map, const TControlFacts& facts) {
    // No class name means nothing to match.
    if (facts.Chain.empty()) return TMatchDecision{};
    std::string kind;
    // A map row overrides both the stop list and the class rules.
    if (MapKindOf(map, facts.Chain.front(), kind)) return MatchByMap(kind, facts);
    const std::string N = UpperCase(facts.Chain.front());
    if (N == "TDBCOMBOBOXEH" || N == "TFRDESIGNERPAGE" || N == "TFRPBOX") return Stop();
    return MatchByClass(facts);
}

// The default result has kind None and no flags. The `kind` lambda returns a copy taken after any
// flags already set, so flags must be set before calling it.
TWindowDecision DecideWindow(const std::string& name, std::uint32_t style) {
    TWindowDecision d;
    auto kind = [&](TSkinnerKind k) {
        d.Kind = k;
        return d;
    };
    if (name == "button") {
        // By the button type alone: push buttons, check boxes and radio buttons; group boxes,
        // owner-drawn, bitmap and the newer types keep the system's look.
        if (style & 0x80) return d;
        switch (style & 0xF) {
        case 0: case 1: case 8: return kind(TSkinnerKind::Button);
        case 2: case 3: case 5: case 6: return kind(TSkinnerKind::CheckBox);
        case 4: case 9: return kind(TSkinnerKind::RadioButton);
        default: return d;
        }
    }
    // Low two bits equal to 1 stay unskinned; 0, 2 and 3 get ComBox.
    if (name == "combobox") return (style & 3) == 1 ? d : kind(TSkinnerKind::ComBox);
    if (name == "comboboxex32") {
        // Set before `kind` so the returned copy carries it.
        d.OnFirstChild = true;
        return kind(TSkinnerKind::ComBox);
    }
    // Size grips and size boxes get the grip; a real scroll bar gets the scroll-bar overlay.
    if (name == "scrollbar") {
        // Style 0x10000 stays unskinned. Otherwise either bit 0x8 or 0x10 gives the Sizer, for
        // example style 0x10, and neither gives the scroll-bar control skinner.
        if (style & 0x10000) return d;
        return kind((style & 0x18) != 0 ? TSkinnerKind::Sizer : TSkinnerKind::ScrollBarControl);
    }
    // Matched explicitly so that it keeps its own look.
    if (name == "systreeview32") return d;
    if (name == "#32770") {
        // With 0x10000 set the dialog is left alone; otherwise its children are matched and it
        // gets the background.
        if (style & 0x10000) return d;
        d.SkinChildren = true;
        return kind(TSkinnerKind::DialogBackground);
    }
    if (name == "tpanel" || name == "ttntpanel.unicodeclass" || name == "ttntsilentpaintpanel.unicodeclass") {
        // No skinner of its own: only children and face colour.
        d.SkinChildren = true;
        d.FaceColour = true;
        return d;
    }
    if (name == "tcheckbox") return kind(TSkinnerKind::CheckBox);
    if (name == "tcombobox") return kind(TSkinnerKind::ComBox);
    if (name == "tbutton") return kind(TSkinnerKind::Button);
    if (name == "tprogressbar") return kind(TSkinnerKind::Progress);
    if (name == "tsilentpaintpanel") {
        d.FaceColour = true;
        return d;
    }
    // Bit 0x2000 leaves the tab control unskinned.
    if (name == "systabcontrol32") return (style & 0x2000) ? d : kind(TSkinnerKind::Tab);
    if (name == "edit") return kind(TSkinnerKind::Edit);
    if (name == "sysdatetimepick32") return kind(TSkinnerKind::DateTime);
    return d;
}

// ---- Buttons ----

int ButtonFrame(bool pressed, bool hot, bool focused, bool enabled) {
    // Precedence is disabled, pressed, hot, focused: pressed while hot gives 2, and disabled wins
    // over everything.
    if (!enabled) return 3;
    if (pressed) return 2;
    if (hot) return 4;
    if (focused) return 5;
    return 1;
}

int MenuButtonFrame(bool pressed, bool hot, bool focused, bool enabled) {
    if (!enabled) return 3;
    if (pressed) return 2;
    if (hot || focused) return 4;
    return 1;
}

// Precedence is disabled, down, pressed. A cell beyond the strip falls back to 1: with 2 glyphs,
// down wants cell 4 and gets 1, while disabled keeps 2. A count of 0 or less acts as 1.
int GlyphCell(bool pressed, bool enabled, bool down, int numGlyphs) {
    int cell = 1;
    if (!enabled) cell = 2;
    else if (down) cell = 4;
    else if (pressed) cell = 3;
    return std::max(numGlyphs, 1) < cell ? 1 : cell;
}

// Only the first pair is replaced: "A||B||C" becomes "A" CRLF "B||C".
std::string CaptionLines(const std::string& caption) {
    std::string text = caption;
    const std::size_t at = text.find("||");
    if (at != std::string::npos) text.replace(at, 2, "\r\n");
    return text;
}

// Works on an along axis (extent) and a cross axis so one computation serves side-by-side and
// stacked layouts. Example: width 75, height 25, glyph 16 x 16, text 30 wide, margin -1, spacing
// 4: margin = (75-16-4-30)/2 = 12, glyph at x 12, text at x 32, glyph y = (25-16+1)/2 = 5.
TButtonLayoutResult LayoutButton(const TButtonLayoutInput& in) {
    const bool across = in.Layout <= 1;  // glyph and text side by side
    const int extent = across ? in.Width : in.Height;
    const int cross = across ? in.Height : in.Width;
    const int glyph = across ? in.GlyphWidth : in.GlyphHeight;
    const int glyphCross = across ? in.GlyphHeight : in.GlyphWidth;
    const int text = across ? in.TextWidth : in.TextHeight;
    const int textCross = across ? in.TextHeight : in.TextWidth;
    int margin = in.Margin, spacing = in.Spacing;
    // Also overwrites a spacing of -1, so a button with only text or only glyph never gets
    // automatic spacing.
    if (text == 0 || glyph == 0) spacing = 0;
    if (margin == -1 || in.AlignCentre) {
        // Auto margin and spacing split the free space into thirds; with a fixed spacing the pair
        // is centred.
        if (spacing == -1) margin = spacing = (extent - glyph - text) / 3;
        else margin = (extent - glyph - spacing - text) / 2;
    } else if (spacing == -1) {
        spacing = (extent - margin - glyph - text) / 2;
    }
    int glyphAt = 0, textAt = 0;
    if (in.Layout == 0 || in.Layout == 2) {
        glyphAt = margin;
        textAt = margin + glyph + spacing;
    } else {
        // Layouts 1 and 3 count from the far edge: the glyph sits `margin` from it and the text
        // ends `spacing` before the glyph.
        glyphAt = extent - margin - glyph;
        textAt = glyphAt - spacing - text;
    }
    // The +1 rounds an odd leftover toward the far edge: 9 spare pixels put the item at 5.
    const int glyphCrossAt = (cross - glyphCross + 1) / 2;
    const int textCrossAt = (cross - textCross + 1) / 2;
    TButtonLayoutResult r;
    // Maps along/cross back to x/y.
    if (across) {
        r.Glyph = {glyphAt, glyphCrossAt};
        r.Text = {textAt, textCrossAt, textAt + text, textCrossAt + textCross};
    } else {
        r.Glyph = {glyphCrossAt, glyphAt};
        r.Text = {textCrossAt, textAt, textCrossAt + textCross, textAt + text};
    }
    return r;
}

// ---- Check boxes and radio buttons ----

TCheckState CheckStateOf(const TCheckFacts& f) {
    // Each later fact overrides the earlier ones. The message state is the base, then the State or
    // Checked property, then the data field's last BM_SETCHECK, then a data binding forcing
    // Unchecked. The indeterminate message has the last word.
    TCheckState state = f.MessageChecked ? TCheckState::Checked : TCheckState::Unchecked;
    if (f.HasState) {
        const std::string s = LowerCase(f.State);
        // "uncheck" is tested first because "cbunchecked" also contains "check"; "cbGrayed"
        // reaches the gray branch.
        if (Contains(s, "uncheck")) state = TCheckState::Unchecked;
        else if (Contains(s, "check")) state = TCheckState::Checked;
        else if (Contains(s, "gray")) state = TCheckState::Grayed;
    } else if (f.HasChecked) {
        state = LowerCase(f.Checked) == "true" ? TCheckState::Checked : TCheckState::Unchecked;
    }
    if (f.HasDataField && f.LastSetCheck != 0) {
        // LastSetCheck is wParam + 1: 1 gives Unchecked, 2 Checked, 3 or more Grayed.
        state = f.LastSetCheck == 2 ? TCheckState::Checked
                : f.LastSetCheck >= 3 ? TCheckState::Grayed
                                      : TCheckState::Unchecked;
    }
    if (f.HasDataBinding) state = TCheckState::Unchecked;
    if (f.MessageIndeterminate) state = TCheckState::Grayed;
    return state;
}

int CheckBoxFrame(TCheckState state, bool disabled, int cellCount) {
    if (cellCount == 12) {
        switch (state) {
        case TCheckState::Unchecked: return disabled ? 4 : 1;
        case TCheckState::Checked: return disabled ? 8 : 5;
        case TCheckState::Grayed: return disabled ? 12 : 9;
        }
    }
    // In the 4-cell strip grey shares cell 4 with checked-disabled, whatever `disabled` is. The
    // final return is reached only for a value outside the enum.
    switch (state) {
    case TCheckState::Unchecked: return disabled ? 3 : 1;
    case TCheckState::Checked: return disabled ? 4 : 2;
    case TCheckState::Grayed: return 4;
    }
    return 1;
}

int RadioFrame(bool checked, bool disabled, int cellCount) {
    // Frame 1 to 4 in the 4-cell order; an 8-cell strip remaps it, so checked and disabled gives
    // 2+2 = 4 and then cell 8.
    const int frame = (checked ? 2 : 1) + (disabled ? 2 : 0);
    if (cellCount == 8) {
        static const int remap[] = {0, 1, 5, 4, 8};
        return remap[frame];
    }
    return frame;
}

TMarkLayout LayoutMark(int width, int height, int markWidth, int markHeight, bool leftText, bool rightToLeft) {
    TMarkLayout m;
    // Vertically centred: height 17 with a 13-pixel mark gives top 2. The text keeps a 2-pixel gap
    // from the mark.
    const int top = (height - markHeight) / 2;
    if (leftText) {
        m.Mark = {width - markWidth, top, width, top + markHeight};
        m.TextArea = {0, 0, width - markWidth - 2, height};
        m.AlignRight = rightToLeft;
    } else {
        m.Mark = {0, top, markWidth, top + markHeight};
        m.TextArea = {markWidth + 2, 0, width, height};
    }
    return m;
}

// ---- Status bar and group box ----

std::vector<TRectI> StatusPanelRects(const std::vector<TRectI>& reported, int barWidth) {
    // Example: panels ending at 50 and 120 on a 300-wide bar become 52 and 300. An empty list
    // stays empty.
    std::vector<TRectI> rects = reported;
    for (TRectI& r : rects) r.Right += 2;
    if (!rects.empty()) rects.back().Right = barWidth;
    return rects;
}

int StatusBevelFrame(int bevel) {
    switch (bevel) {
    case 1: return 1;
    case 2: return 2;
    // Any other bevel value, 0 included, gets 3.
    default: return 3;
    }
}

// Text height 13 puts the frame 5 pixels down.
int GroupBoxFrameTop(int textHeight) { return textHeight / 2 - 1; }

// ---- Range controls ----

int UpDownHalfState(bool disabled, bool underCursor, bool pressed, bool hot) {
    // Disabled wins; only the half under the cursor can show pressed (2) before hot (4).
    if (disabled) return 3;
    if (!underCursor) return 1;
    if (pressed) return 2;
    if (hot) return 4;
    return 1;
}

int ProgressFill(int width, int position, int high) {
    // Rounds half up in 64 bits so width * position * 2 cannot overflow: width 100, high 3,
    // position 1 gives 203/6 = 33 and position 2 gives 403/6 = 67. The clamp caps positions above
    // `high` at the full width.
    if (position <= 0 || high <= 0 || width <= 0) return 0;
    const long long filled = (static_cast<long long>(width) * position * 2 + high) / (2LL * high);
    return static_cast<int>(std::clamp<long long>(filled, 0, width));
}

// Whole chunks only; the remainder is dropped.
int ProgressChunks(int filled, int chunkWidth) { return chunkWidth > 0 && filled > 0 ? filled / chunkWidth : 0; }

// ---- Tabs ----

int TabSide(std::uint32_t style) {
    const bool bottom = (style & 2) != 0, vertical = (style & 0x80) != 0;
    // Vertical wins over plain top/bottom: bits 2 and 0x80 together give 3.
    if (vertical) return bottom ? 3 : 2;
    return bottom ? 1 : 0;
}

TRectI TabCloseRect(const TRectI& tab) { return {tab.Right - 8, tab.Top + 2, tab.Right - 2, tab.Top + 8}; }

TRectI TabDisplayRect(const TRectI& adjusted, int side) {
    // Grown by 4, then pulled in 1 on the tab side. Side values above 2 are treated as right.
    TRectI r{adjusted.Left - 4, adjusted.Top - 4, adjusted.Right + 4, adjusted.Bottom + 4};
    switch (side) {
    case 0: r.Top += 1; break;
    case 1: r.Bottom -= 1; break;
    case 2: r.Left += 1; break;
    default: r.Right -= 1; break;
    }
    return r;
}

std::vector<TTabSetCell> TabSetLayout(const std::vector<int>& textWidths, int firstIndex, int tabIndex, int width,
                                      int height, int startMargin, int endMargin, bool scrollerVisible) {
    std::vector<TTabSetCell> cells;
    // Example: width 200, end margin 10, scroller showing gives limit 169. From start 4, text
    // widths 40, 50 and 60 make cells 4..53 and 53..112; the third would end at 181, so layout
    // stops with two tabs.
    const int limit = width - endMargin - (scrollerVisible ? 21 : 0);
    int x = startMargin;
    // A negative first index starts at 0; an index past the end yields no tabs. The loop stops at
    // the first tab that doesn't fit, even if a later narrower one would.
    for (int i = std::max(firstIndex, 0); i < static_cast<int>(textWidths.size()); ++i) {
        const int w = std::max(textWidths[static_cast<std::size_t>(i)], 0) + 9;
        if (x + w > limit) break;
        cells.push_back({i, {x, 0, x + w, height}, i == tabIndex ? 2 : 1});
        x += w;
    }
    return cells;
}

// ---- Combo box ----

TRectI ComboButtonRect(int width, int height, int buttonWidth, bool leftScrollBar) {
    // The button is clamped to the control: width 10 with a 17-wide button gives {0, 0, 10, h} on
    // either side.
    if (leftScrollBar) return {0, 0, std::min(buttonWidth, width), height};
    return {std::max(width - buttonWidth, 0), 0, width, height};
}

// ---- Glyph strips ----

std::vector<int> ObjImageCells(int mode, int sourceCells) {
    // Cell 4 is used only when the source has at least 5 cells; otherwise those places get -1 and
    // stay empty. Mode 2 never uses cell 4, and unknown modes give an empty list.
    const bool five = sourceCells >= 5;
    switch (mode) {
    case 1: return {0, 1, five ? 4 : -1, 0, 1, five ? 4 : -1, 2, 3, five ? 4 : -1};
    case 2: return {0, 1, 0, 1, 2, 3};
    case 3: return {0, 1, five ? 4 : -1, 0, 1, five ? 4 : -1};
    default: return {};
    }
}

}  // namespace skinrules
