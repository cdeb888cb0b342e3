/*
 * Keeps the report's script functions in libraries and dispatches calls to them by name. Each
 * library holds a sorted list of upper-case names, and a name's index in that list selects the
 * case in its ComputeFunction. Libraries live in one process-wide registry in registration order,
 * and a call goes to the first library whose list has the name. While frInstalledFunctions is set,
 * libraries also record each function's category and description there for display. Two libraries
 * are defined here: the standard text, date, number and dialog functions, and FIELDISNULL for data
 * set fields.
 */
#include "FR_Funcs.h"

#include "DB.h"
#include "DateTime.h"
#include "Encoding.h"
#include "FR_Class.h"
#include "MaskUtils.h"

#include <algorithm>

TfrInstalledFunctions* frInstalledFunctions = nullptr;
TfrInputFunction frInputFunction;
TfrMessageBoxFunction frMessageBoxFunction;

// --- TfrFunctionLibrary --------------------------------------------------------------------------

TfrFunctionLibrary::TfrFunctionLibrary() {
    // Find needs a sorted list to return an index, and ComputeFunction relies on that index being
    // the name's position in sorted order.
    list_.SetSorted(true);
    list_.SetDuplicates(dupIgnore);
}

TfrFunctionLibrary::~TfrFunctionLibrary() = default;

// Answers false when this library lacks the name, so the caller can ask the next library; the name
// is upper-cased because the list holds upper-case names.
bool TfrFunctionLibrary::TryFunction(TfrParser& parser, const String& name, const String& p1, const String& p2,
                                     const String& p3, Variant& value) {
    int index = 0;
    if (!list_.Find(UpperCase(name), index)) return false;
    ComputeFunction(parser, index, p1, p2, p3, value);
    return true;
}

void TfrFunctionLibrary::DescribeFunction(const String& name, const String& category, const String& description) {
    // With no installed-functions list, descriptions are dropped and the function still works.
    if (frInstalledFunctions) frInstalledFunctions->Add(this, name, category, description);
}

// --- TfrInstalledFunctions -----------------------------------------------------------------------

void TfrInstalledFunctions::Add(TfrFunctionLibrary* library, const String& name, const String& category,
                                const String& description) {
    // A function with an empty category is left out of the list. For a name that is already
    // listed, the first record is kept.
    if (category.empty()) return;
    for (const Record& record : records_)
        if (record.Name == name) return;
    records_.push_back({library, name, category, description});
}

void TfrInstalledFunctions::RemoveLibrary(const String& className) {
    // Uses each record's library pointer, so this must run while that library still exists.
    std::erase_if(records_, [&](const Record& r) { return r.Library->ClassName() == className; });
}

// --- Registry ------------------------------------------------------------------------------------

namespace {

// A function-local static, so the registry exists before the first registration from any other
// static initializer.
std::vector<std::unique_ptr<TfrFunctionLibrary>>& Libraries() {
    static std::vector<std::unique_ptr<TfrFunctionLibrary>> libraries;
    return libraries;
}

}  // namespace

// Registering a class name twice is a no-op and the factory is not called again. Past
// kMaxFunctionLibraries the call throws instead of adding.
void frRegisterFunctionLibrary(const String& className, TfrLibraryFactory factory) {
    auto& libraries = Libraries();
    for (const auto& library : libraries)
        if (library->ClassName() == className) return;
    if (static_cast<int>(libraries.size()) >= kMaxFunctionLibraries)
        throw EReportError("Too many function libraries");
    libraries.push_back(factory());
}

void frUnregisterFunctionLibrary(const String& className) {
    auto& libraries = Libraries();
    for (auto it = libraries.begin(); it != libraries.end(); ++it) {
        if ((*it)->ClassName() == className) {
            // Records are removed before the library is destroyed, because RemoveLibrary calls
            // ClassName through their library pointers.
            if (frInstalledFunctions) frInstalledFunctions->RemoveLibrary(className);
            libraries.erase(it);
            return;
        }
    }
}

int frFunctionLibraryCount() { return static_cast<int>(Libraries().size()); }

TfrFunctionLibrary* frFunctionLibrary(int index) {
    auto& libraries = Libraries();
    // An out-of-range index gives nullptr instead of throwing.
    return index >= 0 && index < static_cast<int>(libraries.size()) ? libraries[index].get() : nullptr;
}

bool frCallRegisteredFunction(TfrParser& parser, const String& name, const String& p1, const String& p2,
                              const String& p3, Variant& value) {
    // Libraries are asked in registration order, so an earlier library shadows a later one that
    // has the same name.
    for (const auto& library : Libraries())
        if (library->TryFunction(parser, name, p1, p2, p3, value)) return true;
    return false;
}

// --- Standard library ----------------------------------------------------------------------------

namespace {

// In name-list order (the list is sorted).
enum StdFunction {
    fAvg, fCount, fDayOf, fFormatDateTime, fFormatFloat, fFormatText, fInput, fLength, fLowerCase, fMax,
    fMaxNum, fMessageBox, fMin, fMinNum, fMonthOf, fNameCase, fPos, fSum, fTrim, fUpperCase, fYearOf
};
// Must stay in alphabetical order and match StdFunction entry for entry, since the sorted-list
// index is cast straight to StdFunction.
const char* const kStdNames[] = {
    "AVG", "COUNT", "DAYOF", "FORMATDATETIME", "FORMATFLOAT", "FORMATTEXT", "INPUT", "LENGTH", "LOWERCASE", "MAX",
    "MAXNUM", "MESSAGEBOX", "MIN", "MINNUM", "MONTHOF", "NAMECASE", "POS", "SUM", "TRIM", "UPPERCASE", "YEAROF"};

// Category and description texts of the standard functions (absent from the string table).
constexpr int kStdTextsFirst = 55349;

// The case partner of a letter GBK holds: ASCII, Latin-1, the Latin letters of pinyin and other
// European languages, Greek, Cyrillic and the full-width Latin letters; anything else is itself.
char16_t CasePartner(char16_t c, bool upper) {
    // Example: with upper set, 'a' (0x61) falls in 'a'..'z' and gives 0x61 - 0x20 = 0x41 'A'. With
    // upper clear, 'A' falls in 0x41..0x5A and gives 'a'. It returns -1 when c is outside the run
    // in the direction asked.
    auto shift = [&](char16_t lowFirst, char16_t lowLast, int offset) -> int {
        // `offset` from the upper to the lower letter of a run of upper letters.
        if (upper && c >= lowFirst && c <= lowLast) return c - offset;
        if (!upper && c >= lowFirst - offset && c <= lowLast - offset) return c + offset;
        return -1;
    };
    // Runs where the upper letter is even (or odd) and its lower letter the next code.
    auto paired = [&](char16_t first, char16_t last, bool upperEven) -> int {
        // Example with upperEven true: 0x0100 is even, so asking for upper gives 0x0100 and asking
        // for lower gives 0x0101. From 0x0101, upper gives 0x0100 and lower stays 0x0101.
        if (c < first || c > last) return -1;
        const bool even = c % 2 == 0;
        if (upper) return even == upperEven ? c : c - 1;
        return even == upperEven ? c + 1 : c;
    };
    int partner = -1;
    if ((partner = shift(u'a', u'z', 0x20)) >= 0) return char16_t(partner);
    // These two codes lie inside the Latin-1 runs of the next shift, so they are answered as
    // themselves before that shift can move them.
    if (c == 0x00F7 || c == 0x00D7) return c;
    if ((partner = shift(0x00E0, 0x00FE, 0x20)) >= 0) return char16_t(partner);
    if (upper && c == 0x00FF) return 0x0178;
    if (!upper && c == 0x0178) return 0x00FF;
    // Kept as themselves before the paired runs below are tried.
    if (c == 0x0130 || c == 0x0131 || c == 0x0138 || c == 0x0149) return c;
    if ((partner = paired(0x0100, 0x0137, true)) >= 0) return char16_t(partner);
    if ((partner = paired(0x0139, 0x0148, false)) >= 0) return char16_t(partner);
    if ((partner = paired(0x014A, 0x0177, true)) >= 0) return char16_t(partner);
    if ((partner = paired(0x0179, 0x017E, false)) >= 0) return char16_t(partner);
    if ((partner = paired(0x01CD, 0x01DC, false)) >= 0) return char16_t(partner);
    if (upper && c == 0x03C2) return 0x03A3;
    // This code lies inside the upper Greek run of the next shift and has no partner, so it is
    // kept.
    if (c == 0x03A2) return c;
    if ((partner = shift(0x03B1, 0x03C9, 0x20)) >= 0) return char16_t(partner);
    if (upper && c == 0x03AC) return 0x0386;
    if (!upper && c == 0x0386) return 0x03AC;
    if ((partner = shift(0x03AD, 0x03AF, 0x25)) >= 0) return char16_t(partner);
    if (upper && c == 0x03CC) return 0x038C;
    if (!upper && c == 0x038C) return 0x03CC;
    if ((partner = shift(0x03CD, 0x03CE, 0x3F)) >= 0) return char16_t(partner);
    if ((partner = shift(0x0430, 0x044F, 0x20)) >= 0) return char16_t(partner);
    if ((partner = shift(0x0450, 0x045F, 0x50)) >= 0) return char16_t(partner);
    if ((partner = shift(0xFF41, 0xFF5A, 0x20)) >= 0) return char16_t(partner);
    // Every code outside the listed runs, including surrogate halves, maps to itself, so
    // characters beyond UTF-16 single units pass through unchanged.
    return c;
}

// Works per UTF-16 code unit, so each mapped letter keeps its length and no letter turns into two.
String CaseText(const String& text, bool upper) {
    WideString wide = Utf8ToUtf16(text);
    for (char16_t& c : wide) c = CasePartner(c, upper);
    return Utf16ToUtf8(wide);
}

String LowerCaseText(const String& text) { return CaseText(text, false); }
String UpperCaseText(const String& text) { return CaseText(text, true); }

}  // namespace

// Entry i has its category at kStdTextsFirst + 2*i and its description at the next text, e.g. the
// third name (DAYOF) reads texts +4 and +5.
TfrStdFunctionLibrary::TfrStdFunctionLibrary() {
    int i = 0;
    for (const char* name : kStdNames) {
        List()->Add(name);
        DescribeFunction(name, frLocale().LoadText(kStdTextsFirst + 2 * i),
                         frLocale().LoadText(kStdTextsFirst + 2 * i + 1));
        ++i;
    }
}

void TfrStdFunctionLibrary::ComputeFunction(TfrParser& parser, int index, const String& p1, const String& p2,
                                            const String& p3, Variant& value) {
    // Evaluates an argument with the parser and turns the result into text.
    auto text = [&](const String& arg) { return VarToStr(parser.Evaluate(arg)); };
    auto date = [&](const String& arg, int& y, int& m, int& d) { DecodeDate(parser.Evaluate(arg).AsDateTime(), y, m, d); };
    int y = 0, m = 0, d = 0;
    switch (static_cast<StdFunction>(index)) {
    // Aggregates are kept by a running report; outside one they answer their start value.
    case fAvg:
    case fCount:
    case fMax:
    case fSum: value = Variant(0); break;
    case fMin: value = Variant(1e300); break;
    case fDayOf: date(p1, y, m, d); value = Variant(d); break;
    case fMonthOf: date(p1, y, m, d); value = Variant(m); break;
    case fYearOf: date(p1, y, m, d); value = Variant(y); break;
    case fFormatDateTime: {
        const String format = text(p1);
        value = Variant(FormatDateTime(format, parser.Evaluate(p2).AsDateTime()));
        break;
    }
    case fFormatFloat: {
        const String format = text(p1);
        value = Variant(FormatFloat(format, parser.Evaluate(p2).AsDouble()));
        break;
    }
    case fFormatText: {
        const String mask = text(p1);
        // A fixed mask suffix is appended to the user's mask before the text is formatted.
        value = Variant(FormatMaskText(mask + ";0; ", text(p2)));
        break;
    }
    case fInput: {
        const String prompt = text(p1);
        const String initial = text(p2);
        // With no input callback installed, the call shows nothing and gives back the initial
        // text.
        value = Variant(frInputFunction ? frInputFunction("", prompt, initial) : initial);
        break;
    }
    case fMessageBox: {
        const String message = text(p1);
        const String caption = text(p2);
        const int flags = parser.Evaluate(p3).AsInteger();
        // With no message-box callback installed, the result is 0.
        value = Variant(frMessageBoxFunction ? frMessageBoxFunction(message, caption, flags) : 0);
        break;
    }
    case fLength: value = Variant(frvar::Length(text(p1))); break;
    case fLowerCase: value = Variant(LowerCaseText(text(p1))); break;
    case fUpperCase: value = Variant(UpperCaseText(text(p1))); break;
    case fNameCase: {
        const String lower = LowerCaseText(text(p1));
        // Only the first character of the whole text is raised, so "jOHN SMITH" becomes "John
        // smith". Empty text stays empty.
        value = Variant(lower.empty() ? lower : UpperCaseText(frvar::Copy(lower, 1, 1)) + frvar::Copy(lower, 2, INT32_MAX));
        break;
    }
    case fTrim: value = Variant(Trim(text(p1))); break;
    case fPos: {
        const String sub = text(p1);
        value = Variant(frvar::Pos(sub, text(p2)));
        break;
    }
    case fMaxNum: {
        const Variant a = parser.Evaluate(p1);
        const Variant b = parser.Evaluate(p2);
        // When the values are equal, both MAXNUM and MINNUM return b.
        value = a > b ? a : b;
        break;
    }
    case fMinNum: {
        const Variant a = parser.Evaluate(p1);
        const Variant b = parser.Evaluate(p2);
        value = a >= b ? b : a;
        break;
    }
    }
}

// Joins the four parts, each followed by a '\1' byte. Example: band "B", kind 'S', expression "x"
// and empty third give "B\1S\1x\1\1".
String frAggregateKey(const String& band, char kind, const String& expression, const String& third) {
    const String one(1, '\1');
    return band + one + kind + one + expression + one + third + one;
}

// --- Database library ----------------------------------------------------------------------------

namespace {

constexpr int kDatabaseCategory = 55620;
constexpr int kFieldIsNullDescription = 55621;

// Splits on dots outside double quotes and drops the quote characters. Example:
// Form1."Data.Set".Amount gives Form1, Data.Set, Amount. An empty reference gives one empty part.
std::vector<String> ReferenceParts(const String& reference) {
    std::vector<String> parts(1);
    bool quoted = false;
    for (const char c : reference) {
        if (c == '"') quoted = !quoted;
        else if (c == '.' && !quoted) parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}

[[noreturn]] void Missing(const String& name) { throw EClassNotFound("Missing " + name); }

TComponent* FindRoot(const String& name) {
    TComponent* root = FindRootComponent(name);
    if (!root) Missing(name);
    return root;
}

}  // namespace

bool frFieldIsNull(const String& reference) {
    const std::vector<String> parts = ReferenceParts(Trim(reference));
    // Three parts are root, data set and field. Four parts put a second root before the data set,
    // and that root is the one searched.
    if (parts.size() < 3) return true;  // no report: no current band, form or data set
    if (parts.size() > 4) Missing(reference);
    TComponent* owner = FindRoot(parts[0]);
    // The first root is still looked up, so a missing first name throws even in the four-part
    // form.
    if (parts.size() == 4) owner = FindRoot(parts[1]);
    const String& dataSetName = parts[parts.size() - 2];
    auto* dataSet = dynamic_cast<TDataSet*>(owner->FindComponent(dataSetName));
    if (!dataSet) Missing(dataSetName);
    TStringList names;
    dataSet->GetFieldNames(&names);
    // A field the data set does not list counts as null, not as an error.
    if (names.IndexOf(parts.back()) < 0) return true;
    TField* field = dataSet->FindField(parts.back());
    return !field || field->IsNull();
}

TDatabaseFunctionLibrary::TDatabaseFunctionLibrary() {
    List()->Add("FIELDISNULL");
    DescribeFunction("FIELDISNULL", frLocale().LoadText(kDatabaseCategory), frLocale().LoadText(kFieldIsNullDescription));
}

void TDatabaseFunctionLibrary::ComputeFunction(TfrParser& parser, int index, const String& p1, const String&,
                                               const String&, Variant& value) {
    // This library has one function, so the index is not consulted.
    value = Variant(frFieldIsNull(VarToStr(parser.Evaluate(p1))));
}
