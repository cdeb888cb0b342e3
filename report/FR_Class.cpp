/*
 * Sets up and tears down the report core's process-wide globals. frStartUp builds one TfrGlobals,
 * whose constructor loads texts through frLocale and fills two 8 by 8 patterns. It then makes the
 * windows through the given factory, registers two function libraries, creates the interpreter and
 * fills the sorted constant list. TInterpretator reaches everything through frGlobals, so its
 * methods do nothing while that pointer is null. ReleaseShared undoes the shared registrations
 * both when construction fails and in the destructor.
 */
#include "FR_Class.h"

#include "Encoding.h"

TfrGlobals* frGlobals = nullptr;

// The localisation event wins only with a non-empty text. An empty one falls through to Source,
// and with no Source the result is empty.
String TfrLocale::LoadText(int id) const {
    if (OnLocalize) {
        String text = OnLocalize(id);
        if (!text.empty()) return text;
    }
    return Source ? Source(id) : String();
}

TfrLocale& frLocale() {
    // Function-local static, built on the first call and alive to the end of the process.
    static TfrLocale locale;
    return locale;
}

// --- TInterpretator ------------------------------------------------------------------------------

void TInterpretator::ReadName(const String& name, Variant& value) {
    // Leaves value untouched when there are no globals or no handler is bound.
    if (frGlobals && frGlobals->Parser.OnNameValue) frGlobals->Parser.OnNameValue(name, value);
}

void TInterpretator::CallFunction(const String& name, const String& p1, const String& p2, const String& p3,
                                  Variant& value) {
    if (frGlobals && frGlobals->Parser.OnCallFunction) frGlobals->Parser.OnCallFunction(name, p1, p2, p3, value);
}

void TInterpretator::AssignName(const String& name, const Variant& value) {
    if (!frGlobals) return;
    // An existing variable is checked first, so a variable already named PROGRESS takes the value
    // instead of the progress form.
    if (frGlobals->Variables.IndexOf(name) >= 0) {
        frGlobals->Variables.SetVariable(name, value);
    } else if (UpperCase(name) == "PROGRESS") {
        if (frGlobals->Windows) {
            frGlobals->Windows->ShowProgress(VarToStr(value));
            // Lets pending messages run right after the label changes, from inside the running
            // script.
            frGlobals->Windows->ProcessMessages();
        }
    } else {
        // No report objects here: any other name becomes a global variable.
        frGlobals->Variables.SetVariable(name, value);
    }
}

// --- Constants -----------------------------------------------------------------------------------

namespace {

struct NamedInt {
    const char* Name;
    std::int32_t Value;
};

// Adds the index to 0xFF000000. For example, SystemColor(5) is 0xFF000005, which is negative as an
// int32.
constexpr std::int32_t SystemColor(int index) { return static_cast<std::int32_t>(0xFF000000u + index); }

const NamedInt kColours[] = {
    {"clWhite", 0xFFFFFF}, {"clBlack", 0}, {"clMaroon", 0x80}, {"clGreen", 0x8000}, {"clOlive", 0x8080},
    {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0xFF}, {"clLime", 0xFF00}, {"clYellow", 0xFFFF}, {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clTransparent", 0x1FFFFFFF},
    {"clScrollBar", SystemColor(0)}, {"clBackground", SystemColor(1)}, {"clActiveCaption", SystemColor(2)},
    {"clInactiveCaption", SystemColor(3)}, {"clMenu", SystemColor(4)}, {"clWindow", SystemColor(5)},
    {"clWindowFrame", SystemColor(6)}, {"clMenuText", SystemColor(7)}, {"clWindowText", SystemColor(8)},
    {"clCaptionText", SystemColor(9)}, {"clActiveBorder", SystemColor(10)}, {"clInactiveBorder", SystemColor(11)},
    {"clAppWorkSpace", SystemColor(12)}, {"clHighlight", SystemColor(13)}, {"clHighlightText", SystemColor(14)},
    {"clBtnFace", SystemColor(15)}, {"clBtnShadow", SystemColor(16)}, {"clGrayText", SystemColor(17)},
    {"clBtnText", SystemColor(18)}, {"clInactiveCaptionText", SystemColor(19)}, {"clBtnHighlight", SystemColor(20)},
    {"cl3DDkShadow", SystemColor(21)}, {"cl3DLight", SystemColor(22)}, {"clInfoText", SystemColor(23)},
    {"clInfoBk", SystemColor(24)},
};

const NamedInt kOthers[] = {
    {"mrNone", 0}, {"mrOk", 1}, {"mrCancel", 2}, {"mrYes", 6}, {"mrNo", 7},
    {"fsBold", 2}, {"fsItalic", 1}, {"fsUnderline", 4}, {"fsStrikeOut", 8},
    {"frftNone", 0}, {"frftRight", 1}, {"frftBottom", 2}, {"frftLeft", 4}, {"frftTop", 8},
    {"frtaLeft", 0}, {"frtaRight", 1}, {"frtaCenter", 2}, {"frtaVertical", 4}, {"frtaMiddle", 8}, {"frtaDown", 16},
    {"baNone", 0}, {"baLeft", 1}, {"baRight", 2}, {"baCenter", 3}, {"baWidth", 4}, {"baBottom", 5}, {"baTop", 6},
    {"baRest", 7},
    {"psSolid", 0}, {"psDash", 1}, {"psDot", 2}, {"psDashDot", 3}, {"psDashDotDot", 4}, {"psDouble", 5},
    {"mb_Ok", 0}, {"mb_OkCancel", 1}, {"mb_YesNo", 4}, {"mb_YesNoCancel", 3}, {"mb_IconError", 16},
    {"mb_IconQuestion", 32}, {"mb_IconInformation", 64}, {"mb_IconWarning", 48},
};

// Colours go in first, then CRLF and Null, then the other names; Consts is made sorted before this
// runs.
void FillConstants(TfrVariables& consts) {
    for (const NamedInt& c : kColours) consts.SetVariable(c.Name, Variant(c.Value));
    consts.SetVariable("CRLF", Variant("\r\n"));
    consts.SetVariable("Null", Null());
    for (const NamedInt& c : kOthers) consts.SetVariable(c.Name, Variant(c.Value));
}

}  // namespace

// --- TfrGlobals ----------------------------------------------------------------------------------

TfrGlobals::TfrGlobals(const WindowsFactory& createWindows) {
    const TfrLocale& locale = frLocale();
    // A missing or non-numeric text gives charset 0.
    Charset = StrToIntDef(locale.LoadText(frres::Charset), 0);
    // The 23 band names take consecutive table numbers, 55077 through 55099.
    for (int i = 0; i < 23; ++i) BandNames[i] = locale.LoadText(frres::FirstBandName + i);
    for (int i = 0; i < 4; ++i) {
        BoolFormats[i] = locale.LoadText(frres::FirstBoolFormat + i);
        DateFormats[i] = locale.LoadText(frres::FirstDateFormat + i);
        TimeFormats[i] = locale.LoadText(frres::FirstTimeFormat + i);
    }
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) Checkerboard[row * 8 + col] = (row + col) % 2 == 0 ? 0xFFFFFFu : 0xC0C0C0u;
    Blank.fill(0xFFFFFFu);
    if (createWindows) Windows = createWindows();

    // Points the shared list at this object before the libraries register and before anything
    // below can throw.
    frInstalledFunctions = &InstalledFunctions;
    try {
        frRegisterFunctionLibrary<TfrStdFunctionLibrary>();
        frRegisterFunctionLibrary<TDatabaseFunctionLibrary>();
        Interpreter = std::make_unique<TInterpretator>();
        Variables.SetSorted(true);
        Consts.SetSorted(true);
        FillConstants(Consts);
        if (Windows) Windows->CreateDialogForm();
    } catch (...) {
        // A start that fails leaves nothing registered that points into this object.
        ReleaseShared();
        throw;
    }
}

void TfrGlobals::ReleaseShared() noexcept {
    try {
        // Exceptions from the windows' destructor are swallowed: this function is noexcept, and an
        // escaping exception would terminate the program.
        Windows.reset();
    } catch (...) {
    }
    frUnregisterFunctionLibrary(TfrStdFunctionLibrary::StaticClassName());
    frUnregisterFunctionLibrary(TDatabaseFunctionLibrary::StaticClassName());
    // Cleared only while it still points at this object, leaving a list installed by anyone else
    // alone.
    if (frInstalledFunctions == &InstalledFunctions) frInstalledFunctions = nullptr;
}

TfrGlobals::~TfrGlobals() { ReleaseShared(); }

void frStartUp(const TfrGlobals::WindowsFactory& createWindows) {
    // A second start while the globals exist does nothing and ignores the new factory. If the
    // constructor throws, frGlobals stays nullptr.
    if (frGlobals) return;
    frGlobals = new TfrGlobals(createWindows);
}

void frShutDown() {
    TfrGlobals* globals = frGlobals;
    // Cleared before deleting, so code running during destruction sees no globals, and
    // TInterpretator calls do nothing.
    frGlobals = nullptr;
    delete globals;
}
