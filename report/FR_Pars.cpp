/*
 * Evaluates the expressions of report scripts. An infix text is first rewritten as postfix text by
 * PostfixBuilder, then compiled by CompilePostfix into a Program of typed ops, and finally run by
 * Run on a fixed-size operand stack. Compiled programs are cached by their text, once per form.
 * Both caches are emptied when they reach 4096 entries or when BindName or UnbindNames change the
 * bindings. Integer and Double operands take a fast unboxed path, and everything else falls back
 * to the frvar Variant operations. Names and calls that are neither bound nor built in go to
 * OnNameValue and OnCallFunction. TfrVariables keeps name/value pairs looked up without regard to
 * ASCII case.
 */
#include "FR_Pars.h"

#include "Encoding.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <new>

// --- Variant operations --------------------------------------------------------------------------

namespace frvar {
namespace {

// How ToNum classes a Variant. Date is kept apart from Dbl so that Add, Sub and Negate can hand
// back a TDateTime rather than a plain Double.
enum class NumKind { Int, Dbl, Date };

struct Num {
    NumKind Kind;
    std::int64_t I = 0;
    double D = 0;
    double AsDouble() const { return Kind == NumKind::Int ? static_cast<double>(I) : D; }
};

// Empty counts as integer 0 and Boolean True as -1, so a sum or bitwise operation treats True as
// all bits set. Every other type is read through AsDouble.
Num ToNum(const Variant& v) {
    switch (v.Type()) {
    case varEmpty: return {NumKind::Int, 0, 0};
    case varSmallint:
    case varInteger:
    case varInt64: return {NumKind::Int, v.AsInt64(), 0};
    case varBoolean: return {NumKind::Int, v.AsBoolean() ? -1 : 0, 0};
    case varDate: return {NumKind::Date, 0, v.AsDouble()};
    default: return {NumKind::Dbl, 0, v.AsDouble()};  // Double, Currency, text (may raise)
    }
}

// Picks the narrowest integer Variant: 5 becomes an int Variant, while 3000000000 exceeds INT_MAX
// and becomes a long long Variant.
Variant FromInt(std::int64_t value) {
    if (value >= INT_MIN && value <= INT_MAX) return Variant(static_cast<int>(value));
    return Variant(static_cast<long long>(value));
}

Variant FromDouble(double value, bool date) {
    return date ? Variant(TDateTime(value)) : Variant(value);
}

enum class Arith { Add, Sub, Mul };

// Null on either side gives Null. Two integers are worked in 64 bits with overflow checks, and all
// other mixes are worked in double.
Variant Arithmetic(const Variant& a, const Variant& b, Arith op) {
    if (a.IsNull() || b.IsNull()) return Null();
    const Num x = ToNum(a);
    const Num y = ToNum(b);
    if (x.Kind == NumKind::Int && y.Kind == NumKind::Int) {
        std::int64_t r = 0;
        bool overflow = false;
        switch (op) {
        case Arith::Add: overflow = __builtin_add_overflow(x.I, y.I, &r); break;
        case Arith::Sub: overflow = __builtin_sub_overflow(x.I, y.I, &r); break;
        case Arith::Mul: overflow = __builtin_mul_overflow(x.I, y.I, &r); break;
        }
        // The integer result is kept only when it fits an int. Otherwise, for example 2147483647 +
        // 1, the code falls through to double arithmetic and answers the Double 2147483648.
        if (!overflow && r >= INT_MIN && r <= INT_MAX) return Variant(static_cast<int>(r));
    }
    const double p = x.AsDouble();
    const double q = y.AsDouble();
    const bool xDate = x.Kind == NumKind::Date;
    const bool yDate = y.Kind == NumKind::Date;
    switch (op) {
    // A date plus a number stays a date, so a date + 1 is the next day as a TDateTime.
    case Arith::Add: return FromDouble(p + q, xDate || yDate);
    // Date minus date is a plain number of days; date minus number is still a date, which is why
    // the test is xDate != yDate.
    case Arith::Sub: return FromDouble(p - q, xDate != yDate);
    // A product is never a date, even when one operand is.
    case Arith::Mul: return Variant(p * q);
    }
    // Reached only for an Arith value outside the three handled ones.
    return Null();
}

// Same Boolean rule as ToNum: True is -1, so TRUE AND 5 gives -1 & 5 = 5.
std::int64_t ToInt64(const Variant& v) {
    if (v.Type() == varBoolean) return v.AsBoolean() ? -1 : 0;
    return v.AsInt64();
}

}  // namespace

// Two texts are concatenated, with the combined byte size capped at kMaxTextLength. A text paired
// with any non-text goes to Arithmetic, which reads the text through AsDouble.
Variant Add(const Variant& a, const Variant& b) {
    if (VarIsStr(a) && VarIsStr(b)) {
        String text = a.AsString();
        const String tail = b.AsString();
        if (text.size() + tail.size() > kMaxTextLength) throw EReportError("Text too long");
        return Variant(text + tail);
    }
    return Arithmetic(a, b, Arith::Add);
}

Variant Subtract(const Variant& a, const Variant& b) { return Arithmetic(a, b, Arith::Sub); }

Variant Multiply(const Variant& a, const Variant& b) { return Arithmetic(a, b, Arith::Mul); }

// A divisor equal to 0 answers 0 before the Null test, so the dividend is not examined in that
// case. Every other quotient is a Double: 7 / 2 gives 3.5.
Variant Divide(const Variant& a, const Variant& b) {
    if (b == Variant(0)) return Variant(0);
    if (a.IsNull() || b.IsNull()) return Null();
    return Variant(ToNum(a).AsDouble() / ToNum(b).AsDouble());
}

// Both operands go through ToInt64, and the sign of the result follows C++ %: -7 MOD 3 gives -1.
Variant Mod(const Variant& a, const Variant& b) {
    if (a.IsNull() || b.IsNull()) return Null();
    const std::int64_t x = ToInt64(a);
    const std::int64_t y = ToInt64(b);
    // Unlike Divide, a zero divisor raises here instead of answering 0.
    if (y == 0) throw EDivByZero("Division by zero");
    // x MOD -1 is 0 for every x. Answering it directly keeps INT64_MIN % -1, which C++ leaves
    // undefined, from being computed.
    if (y == -1) return Variant(0);
    return FromInt(x % y);
}

// Two Booleans stay a Boolean (logical AND); any other mix is a bitwise AND on 64-bit integers.
Variant And(const Variant& a, const Variant& b) {
    if (a.IsNull() || b.IsNull()) return Null();
    if (a.Type() == varBoolean && b.Type() == varBoolean) return Variant(a.AsBoolean() && b.AsBoolean());
    return FromInt(ToInt64(a) & ToInt64(b));
}

// Two Booleans give a logical OR; any other mix gives a bitwise OR on 64-bit integers.
Variant Or(const Variant& a, const Variant& b) {
    if (a.IsNull() || b.IsNull()) return Null();
    if (a.Type() == varBoolean && b.Type() == varBoolean) return Variant(a.AsBoolean() || b.AsBoolean());
    return FromInt(ToInt64(a) | ToInt64(b));
}

// Null stays Null, and a date stays a date after negation.
Variant Negate(const Variant& a) {
    if (a.IsNull()) return Null();
    const Num x = ToNum(a);
    if (x.Kind == NumKind::Int) {
        // INT64_MIN has no positive int64 counterpart, so its negation is returned as a Double.
        if (x.I == INT64_MIN) return Variant(-static_cast<double>(x.I));
        return FromInt(-x.I);
    }
    return FromDouble(-x.D, x.Kind == NumKind::Date);
}

// Values within 1e-10 of a whole number snap to it first, so 2.99999999999 gives 3 rather than 2.
// Then it truncates toward zero: -2.5 gives -2.
double IntPart(double value) {
    const double whole = std::nearbyint(value);
    if (std::fabs(value - whole) < 1e-10) value = whole;
    return std::trunc(value);
}

// Uses the same snapping as IntPart and keeps the sign: -2.5 gives -0.5, and 3.00000000001 gives
// 0.
double FracPart(double value) {
    const double whole = std::nearbyint(value);
    if (std::fabs(value - whole) < 1e-10) value = whole;
    return value - std::trunc(value);
}

namespace {

// Byte offset of code point `index` (from 0), or the text's size.
std::size_t OffsetOf(const String& text, std::size_t index) {
    // Each step passes one lead byte plus the continuation bytes (10xxxxxx) after it. In "aé",
    // which is 3 bytes, index 1 gives 1 and index 2 gives 3.
    std::size_t pos = 0;
    while (pos < text.size() && index > 0) {
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
        --index;
    }
    return pos;
}

}  // namespace

// Pascal-style: index counts code points from 1, and values below 1 are treated as 1. For example,
// Copy("héllo", 2, 3) gives "éll". A start past the end, or a count of 0 or less, gives an empty
// text.
String Copy(const String& text, int index, int count) {
    if (index < 1) index = 1;
    if (count <= 0) return String();
    const std::size_t begin = OffsetOf(text, static_cast<std::size_t>(index - 1));
    if (begin >= text.size()) return String();
    const String rest = text.substr(begin);
    return rest.substr(0, OffsetOf(rest, static_cast<std::size_t>(count)));
}

// Counts code points, not bytes.
int Length(const String& text) { return static_cast<int>(Utf8Length(text)); }

// Searches bytes, then turns the byte offset into a 1-based code point position. Pos("l", "héllo")
// finds byte 3, and Length("hé") + 1 gives 3. An empty sub gives 0.
int Pos(const String& sub, const String& text) {
    if (sub.empty()) return 0;
    const std::size_t at = text.find(sub);
    if (at == String::npos) return 0;
    return Length(text.substr(0, at)) + 1;
}

}  // namespace frvar

// --- Scanning shared by both passes --------------------------------------------------------------

namespace {

// Character 13 ends a name, but ',', ';' and ']' do not. A number such as "1,5" therefore scans as
// one token.
bool IsDelimiter(char c) {
    switch (c) {
    case 13: case ' ': case '(': case ')': case '*': case '+': case '-': case '/': case '<': case '=':
    case '>': case '[':
        return true;
    default: return false;
    }
}

// End of a name or number: the first delimiter outside double quotes.
std::size_t ScanName(const String& s, std::size_t pos) {
    // A pair of double quotes suspends delimiters, so "Order Date" with its space scans as one
    // name.
    bool quoted = false;
    for (; pos < s.size(); ++pos) {
        if (s[pos] == '"') quoted = !quoted;
        else if (!quoted && IsDelimiter(s[pos])) break;
    }
    return pos;
}

// End (after the closing quote) of a single-quoted string starting at `pos`.
std::size_t ScanString(const String& s, std::size_t pos) {
    // A doubled '' inside the literal is an escaped quote and does not end it.
    for (++pos; pos < s.size(); ++pos) {
        if (s[pos] == '\'') {
            if (pos + 1 < s.size() && s[pos + 1] == '\'') ++pos;
            else return pos + 1;
        }
    }
    throw EReportError("Unterminated string");
}

// End (after the matching "]") of a bracket group starting at `pos`; quoted parts are skipped.
std::size_t ScanBrackets(const String& s, std::size_t pos) {
    // Counts nested brackets, and single or double quotes suspend the counting. "[A[1]] + 2" ends
    // just after the second ']'.
    int depth = 0;
    char quote = 0;
    for (; pos < s.size(); ++pos) {
        const char c = s[pos];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            if (--depth == 0) return pos + 1;
        }
    }
    throw EReportError("Unbalanced brackets");
}

// End of an operand starting with "%": the two characters, then a name.
std::size_t ScanPercent(const String& s, std::size_t pos) {
    // The two characters after the start are taken whatever they are, even delimiters, then a
    // normal name follows. The position is clamped so it cannot pass the end.
    pos = std::min(pos + 2, s.size());
    return ScanName(s, pos);
}

// Both '.' and ',' may start a number, because either is accepted as the decimal separator.
bool StartsNumber(char c) { return (c >= '0' && c <= '9') || c == '.' || c == ','; }

// A lower class binds tighter: 0 for INT, FRAC, ROUND and STR; 1 for multiplicative and word
// operators; 2 for additive operators and signs; 3 for comparisons and any other code; 5 for '('.
// Because PushOperator pops on an equal class, a - b - c becomes a b - c -.
int ClassOf(char op) {
    switch (op) {
    case frop::Int: case frop::Frac: case frop::Round: case frop::Str: return 0;
    case '*': case '/': case frop::And: case frop::Or: case frop::Mod: case frop::Not: return 1;
    case '+': case '-': case frop::Negate: case frop::Plus: return 2;
    case '(': return 5;
    default: return 3;
    }
}

// Prefix operators are pushed without popping anything, so each one waits for the operand that
// follows it.
bool IsPrefix(char op) {
    return op == frop::Int || op == frop::Frac || op == frop::Round || op == frop::Str ||
           op == frop::Not || op == frop::Negate || op == frop::Plus;
}

// The same set as IsPrefix; CompilePostfix uses it to choose the Unary op kind over Binary.
bool IsUnaryCode(char op) { return IsPrefix(op); }

// Characters CompilePostfix reads as an operator on their own; every other non-blank character
// starts an operand.
bool IsOperatorCode(char c) {
    switch (c) {
    case frop::GreaterEqual: case frop::LessEqual: case frop::NotEqual: case frop::Or: case frop::And:
    case frop::Int: case frop::Frac: case frop::Negate: case frop::Plus: case frop::Str: case frop::Not:
    case frop::Mod: case frop::Round: case '*': case '+': case '-': case '/': case '<': case '=': case '>':
        return true;
    default: return false;
    }
}

// Operator code of an operator word, or 0.
char WordOperator(const String& upper) {
    if (upper == "INT") return frop::Int;
    if (upper == "FRAC") return frop::Frac;
    if (upper == "ROUND") return frop::Round;
    if (upper == "OR") return frop::Or;
    if (upper == "AND") return frop::And;
    if (upper == "NOT") return frop::Not;
    if (upper == "STR") return frop::Str;
    if (upper == "MOD") return frop::Mod;
    return 0;
}

// Takes a literal with its outer quotes, drops them, and turns each '' into one quote: 'it''s'
// gives it's.
String StringValue(const String& literal) {
    String value;
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
        value += literal[i];
        if (literal[i] == '\'' && literal[i + 1] == '\'') ++i;
    }
    return value;
}

}  // namespace

// `open` is at '('. The text is split at top-level commas into at most three untrimmed texts,
// skipping nested parentheses and single-quoted parts, and `end` is set just after the closing
// ')'. For example, f(a, g(b,c)) gives "a" and " g(b,c)", and f() gives one empty argument.
TfrCallArguments frSplitArguments(const String& text, std::size_t open, std::size_t& end) {
    TfrCallArguments args;
    String* slots[3] = {&args.P1, &args.P2, &args.P3};
    int depth = 1;
    bool quoted = false;
    std::size_t start = open + 1;
    for (std::size_t pos = open + 1; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '\'') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' || (c == ',' && depth == 1)) {
            if (c == ')' && --depth > 0) continue;
            // A fourth argument is refused before it is stored, because there are only three
            // slots.
            if (args.Count == 3) throw EReportError("Too many arguments in call");
            *slots[args.Count++] = text.substr(start, pos - start);
            start = pos + 1;
            if (c == ')') {
                end = pos + 1;
                return args;
            }
        }
    }
    throw EReportError("Unbalanced parentheses in call");
}

// --- Postfix programs ----------------------------------------------------------------------------

enum class BuiltIn { None, Copy, If, StrToDate, StrToTime };

// A call site: the name in upper case, which built-in it is if any, and the argument texts still
// in infix form.
struct CallOp {
    String Name;  // upper case
    BuiltIn Code = BuiltIn::None;
    TfrCallArguments Args;
    // The arguments' programs, made when a built-in first evaluates them.
    mutable std::shared_ptr<const TfrParser::Program> Arguments[3];
};

// The compiled form of one postfix text, run by Run from the first op to the last.
struct TfrParser::Program {
    // Push holds a constant in Value; Number a parsed number; Name a looked-up name; Array the
    // GETARRAY call text; Call a call site; BadNumber a number text that raises when reached;
    // Binary and Unary an operator in Code.
    enum class Kind { Push, Number, Name, Array, Call, BadNumber, Binary, Unary };
    struct Op {
        Kind K;
        char Code = 0;
        Variant Value;
        double Number = 0;  // Kind::Number
        String Text;  // name, GETARRAY call, or the malformed number
        CallOp Call;
        // Used only while Generation still equals the parser's bindingGeneration_.
        Variant* Slot = nullptr;  // a bound name's variable
    };
    std::vector<Op> Ops;
    // Lets Run tell whether Slot pointers still belong to the current bindings.
    unsigned Generation = 0;  // of the bindings the slots come from
};

namespace {

using Program = TfrParser::Program;

using Bindings = std::unordered_map<String, Variant*>;

// Only names bound at compile time get a slot, and the key must match exactly. Plain names are
// uppercased before lookup, but bracketed names keep their spelling, so a BindName key has to be
// in that same form.
void BindSlot(Program::Op& op, const Bindings& bound) {
    const auto it = bound.find(op.Text);
    if (it != bound.end()) op.Slot = it->second;
}

// Reads the text ToPostfix produces. Operator characters become single ops, blanks separate
// operands, and everything else is an operand.
Program CompilePostfix(const String& s, const Bindings& bound, unsigned generation) {
    Program program;
    program.Generation = generation;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const char c = s[pos];
        if (IsOperatorCode(c)) {
            Program::Op op{IsUnaryCode(c) ? Program::Kind::Unary : Program::Kind::Binary, c, {}, {}, {}};
            program.Ops.push_back(std::move(op));
            ++pos;
            continue;
        }
        // Blanks and control characters only separate tokens.
        if (static_cast<unsigned char>(c) <= ' ') {
            ++pos;
            continue;
        }
        Program::Op op{Program::Kind::Push, 0, {}, {}, {}};
        if (c == '\'') {
            const std::size_t end = ScanString(s, pos);
            op.Value = Variant(StringValue(s.substr(pos, end - pos)));
            pos = end;
        } else if (c == ')') {
            // ToPostfix removes every matched parenthesis, so any ')' left here has no partner.
            throw EReportError("Unbalanced parentheses");
        } else if (c == '[') {
            // A bracketed name is the text between the brackets, kept as written and not
            // uppercased.
            const std::size_t end = ScanBrackets(s, pos);
            op.K = Program::Kind::Name;
            op.Text = s.substr(pos + 1, end - pos - 2);
            BindSlot(op, bound);
            pos = end;
        } else if (StartsNumber(c)) {
            const std::size_t end = ScanName(s, pos);
            String number = s.substr(pos, end - pos);
            // Both separators are mapped to the locale's one, so "1.5" and "1,5" parse under any
            // settings. A text that still fails becomes BadNumber and raises only if it is run.
            for (char& ch : number)
                if (ch == '.' || ch == ',') ch = FormatSettings.DecimalSeparator;
            double value = 0;
            if (TryStrToFloat(number, value)) {
                op.K = Program::Kind::Number;
                op.Number = value;
            } else {
                op.K = Program::Kind::BadNumber;
                op.Text = number;
            }
            pos = end;
        } else {
            // A name or a call; a name starting with '%' takes its two next characters first.
            const std::size_t end = c == '%' ? ScanPercent(s, pos) : ScanName(s, pos);
            const String name = s.substr(pos, end - pos);
            // Call arguments are stored as text. Built-ins compile them on first use; any other
            // call gets them unevaluated.
            if (end < s.size() && s[end] == '(') {
                std::size_t after = end;
                op.K = Program::Kind::Call;
                op.Call.Args = frSplitArguments(s, end, after);
                op.Call.Name = UpperCase(name);
                op.Call.Code = op.Call.Name == "COPY"        ? BuiltIn::Copy
                               : op.Call.Name == "IF"        ? BuiltIn::If
                               : op.Call.Name == "STRTODATE" ? BuiltIn::StrToDate
                               : op.Call.Name == "STRTOTIME" ? BuiltIn::StrToTime
                                                             : BuiltIn::None;
                pos = after;
            } else if (end < s.size() && s[end] == '[') {
                const std::size_t after = ScanBrackets(s, end);
                op.K = Program::Kind::Array;
                op.Text = "GETARRAY(" + name + ", " + s.substr(end + 1, after - end - 2) + ")";
                pos = after;
            } else {
                const String upper = UpperCase(name);
                // TRUE and FALSE in any case become Boolean constants, not names.
                if (upper == "TRUE" || upper == "FALSE") {
                    op.Value = Variant(upper == "TRUE");
                } else {
                    op.K = Program::Kind::Name;
                    op.Text = upper;
                    BindSlot(op, bound);
                }
                pos = end;
            }
        }
        program.Ops.push_back(std::move(op));
    }
    return program;
}

// Counts nested Run calls, which recurse through Array ops and built-in arguments, and raises once
// past kMaxEvaluationDepth. The destructor restores the count on every exit, including exceptions.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) {
        if (++depth_ > TfrParser::kMaxEvaluationDepth) {
            // Undone here because a constructor that throws never gets its destructor run.
            --depth_;
            throw EReportError("Expression nested too deeply");
        }
    }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

// A cache that reaches this size is emptied whole, not trimmed.
constexpr std::size_t kCacheLimit = 4096;

// The postfix form of one expression, read left to right: each operand copied with a blank after
// it, each operator held on a stack until one of a lower class (or a closing parenthesis) comes.
class PostfixBuilder {
public:
    // Keeps a reference to `s`, so the text must outlive the builder.
    explicit PostfixBuilder(const String& s) : s_(s) {}

    // Stops at the first ';' met between tokens. "1 + 2 * 3" gives "1 2 3 *+", while "2 * 3 + 1"
    // pops '*' when '+' arrives and gives "2 3 *1 +". A '(' still on the stack at the end raises.
    String Build() {
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (static_cast<unsigned char>(c) <= ' ') {
                ++pos_;
                continue;
            }
            if (c == ';') break;
            if (!ReadParenthesis(c) && !ReadSymbolOperator(c))
                ReadOperand(c);
        }
        while (!stack_.empty()) {
            if (stack_.back() == '(') throw EReportError("Unbalanced parentheses");
            PopToOutput();
        }
        return out_;
    }

private:
    void PopToOutput() {
        out_ += stack_.back();
        stack_.pop_back();
    }

    // A non-prefix operator first pops every stacked operator of the same or a tighter class,
    // stopping at '('. It then waits on the stack, and the next sign read becomes a prefix.
    void PushOperator(char op) {
        if (!IsPrefix(op)) {
            while (!stack_.empty() && stack_.back() != '(' && ClassOf(op) >= ClassOf(stack_.back()))
                PopToOutput();
        }
        stack_.push_back(op);
        afterOperand_ = false;
    }

    // ')' pops down to its '(' and discards it, then counts as an operand, so in (a)-b the '-' is
    // binary.
    bool ReadParenthesis(char c) {
        if (c == '(') {
            stack_.push_back('(');
            afterOperand_ = false;
        } else if (c == ')') {
            while (!stack_.empty() && stack_.back() != '(')
                PopToOutput();
            if (stack_.empty()) throw EReportError("Unbalanced parentheses");
            stack_.pop_back();
            afterOperand_ = true;
        } else {
            return false;
        }
        ++pos_;
        return true;
    }

    // The operators written with signs; a sign after no operand is a prefix.
    bool ReadSymbolOperator(char c) {
        // Two-character operators are tried first so that "<=" is not read as '<' followed by '='.
        const char next = pos_ + 1 < s_.size() ? s_[pos_ + 1] : 0;
        if (c == '<' && next == '>') { PushOperator(frop::NotEqual); pos_ += 2; return true; }
        if (c == '>' && next == '=') { PushOperator(frop::GreaterEqual); pos_ += 2; return true; }
        if (c == '<' && next == '=') { PushOperator(frop::LessEqual); pos_ += 2; return true; }
        if (c == '*' || c == '/' || c == '<' || c == '=' || c == '>') { PushOperator(c); ++pos_; return true; }
        // A sign with no operand before it is a prefix. "-2*3" stacks the Negate code, '*' does
        // not pop it (class 1 < 2), and the output negates 2 * 3.
        if (c == '-' || c == '+') {
            if (afterOperand_) PushOperator(c);
            else PushOperator(c == '-' ? frop::Negate : frop::Plus);
            ++pos_;
            return true;
        }
        return false;
    }

    // Copies the source up to `end` as one operand.
    void CopyOperand(std::size_t end) {
        out_.append(s_, pos_, end - pos_);
        out_ += ' ';
        pos_ = end;
    }

    // Literals, bracket groups, '%' names and numbers are copied as they are. Any other start goes
    // to ReadName, and a word operator does not count as an operand.
    void ReadOperand(char c) {
        if (c == '\'')
            CopyOperand(ScanString(s_, pos_));
        else if (c == '[')
            CopyOperand(ScanBrackets(s_, pos_));
        else if (c == '%' || StartsNumber(c))
            CopyOperand(c == '%' ? ScanPercent(s_, pos_) : ScanName(s_, pos_));
        else if (!ReadName())
            return;  // a word operator
        afterOperand_ = true;
    }

    // A name: a word operator (false), a call with its arguments, a name with a bracketed part,
    // or a plain name.
    bool ReadName() {
        const std::size_t end = ScanName(s_, pos_);
        const String name = s_.substr(pos_, end - pos_);
        if (const char op = WordOperator(UpperCase(name))) {
            PushOperator(op);
            pos_ = end;
            return false;
        }
        if (end < s_.size() && s_[end] == '(') {
            std::size_t after = end;
            frSplitArguments(s_, end, after);
            out_.append(s_, pos_, after - pos_);
            pos_ = after;
        } else if (end < s_.size() && s_[end] == '[') {
            // name[...] is copied whole; CompilePostfix later turns it into a GETARRAY call.
            CopyOperand(ScanBrackets(s_, end));
        } else {
            // Written as typed; CompilePostfix uppercases plain names.
            out_ += name;
            out_ += ' ';
            pos_ = end;
        }
        return true;
    }

    const String& s_;
    String out_;
    std::vector<char> stack_;  // top last
    // Whether the last token was an operand; this decides if '+' or '-' is binary or a prefix.
    bool afterOperand_ = false;
    std::size_t pos_ = 0;
};

}  // namespace

// --- TfrParser -----------------------------------------------------------------------------------

TfrParser::TfrParser() = default;
TfrParser::~TfrParser() = default;

String TfrParser::ToPostfix(const String& s) const {
    return PostfixBuilder(s).Build();
}

// A null pointer unbinds the name. Every change bumps the generation and empties both caches, and
// programs still held elsewhere see the generation mismatch and look names up through OnNameValue
// instead of stale slots.
void TfrParser::BindName(const String& name, Variant* value) {
    if (value) bound_[name] = value;
    else bound_.erase(name);
    ++bindingGeneration_;
    postfixCache_.clear();
    infixCache_.clear();
}

void TfrParser::UnbindNames() {
    bound_.clear();
    ++bindingGeneration_;
    postfixCache_.clear();
    infixCache_.clear();
}

Variant* TfrParser::BoundName(const String& name) const {
    const auto it = bound_.find(name);
    return it == bound_.end() ? nullptr : it->second;
}

// Cached by postfix text, for lines already converted, such as compiled script lines.
std::shared_ptr<const TfrParser::Program> TfrParser::Prepare(const String& postfix) {
    auto it = postfixCache_.find(postfix);
    if (it != postfixCache_.end()) return it->second;
    if (postfixCache_.size() >= kCacheLimit) postfixCache_.clear();
    auto program = std::make_shared<const Program>(CompilePostfix(postfix, bound_, bindingGeneration_));
    postfixCache_.emplace(postfix, program);
    return program;
}

Variant TfrParser::RunPostfix(const String& postfix) {
    const std::shared_ptr<const Program> program = Prepare(postfix);
    return Run(*program);
}

// Has its own cache keyed by the infix text, so the same text is never confused across the two
// forms.
Variant TfrParser::Evaluate(const String& infix) {
    std::shared_ptr<const Program> program;
    auto it = infixCache_.find(infix);
    if (it != infixCache_.end()) {
        program = it->second;
    } else {
        if (infixCache_.size() >= kCacheLimit) infixCache_.clear();
        program = std::make_shared<const Program>(CompilePostfix(ToPostfix(infix), bound_, bindingGeneration_));
        infixCache_.emplace(infix, program);
    }
    return Run(*program);
}

namespace {

// The operands of a running program. Integer and Double values, the common case, stay unboxed;
// every other kind is held as a Variant constructed in place.
class OperandStack {
public:
    // Int and Dbl cells use the union; Var cells hold a constructed Variant in Raw.
    enum Tag : unsigned char { Int, Dbl, Var };
    // Raw holds a live Variant only while T is Var; Clear and SetVariant keep that true.
    struct Cell {
        Tag T;
        union {
            int I;
            double D;
        };
        alignas(Variant) unsigned char Raw[sizeof(Variant)];
        // std::launder is needed because the Variant was created by placement new inside the byte
        // array.
        Variant& V() { return *std::launder(reinterpret_cast<Variant*>(Raw)); }
        const Variant& V() const { return *std::launder(reinterpret_cast<const Variant*>(Raw)); }
        double Number() const { return T == Int ? static_cast<double>(I) : D; }
    };

    OperandStack() = default;
    OperandStack(const OperandStack&) = delete;
    OperandStack& operator=(const OperandStack&) = delete;
    ~OperandStack() {
        while (count_ > 0) Pop();
    }

    int Count() const { return count_; }
    Cell& operator[](int index) { return cells_[index]; }
    // `below` counts down from the top: 0 is the top cell, and 1 is the one under it.
    Cell& Top(int below = 0) { return cells_[count_ - 1 - below]; }

    // A new cell starts as Int 0, so a cell that was never set never has a Variant destroyed in
    // it. More than kStackSize cells raise.
    Cell& Push() {
        if (count_ == TfrParser::kStackSize) throw EReportError("Expression too complex");
        Cell& cell = cells_[count_++];
        cell.T = Int;
        cell.I = 0;
        return cell;
    }
    void Pop() { Clear(cells_[--count_]); }

    static void SetInt(Cell& cell, int value) {
        Clear(cell);
        cell.T = Int;
        cell.I = value;
    }
    static void SetDouble(Cell& cell, double value) {
        Clear(cell);
        cell.T = Dbl;
        cell.D = value;
    }
    // Integer and Double values are unboxed so that the fast paths apply. A cell that already
    // holds a Variant is assigned to; otherwise one is constructed in Raw.
    static void SetVariant(Cell& cell, Variant&& value) {
        switch (value.Type()) {
        case varInteger: SetInt(cell, value.AsInteger()); return;
        case varDouble: SetDouble(cell, value.AsDouble()); return;
        default: break;
        }
        if (cell.T == Var) {
            cell.V() = std::move(value);
        } else {
            new (cell.Raw) Variant(std::move(value));
            cell.T = Var;
        }
    }
    // Copies the Variant only for types that cannot be stored unboxed.
    static void SetCopy(Cell& cell, const Variant& value) {
        switch (value.Type()) {
        case varInteger: SetInt(cell, value.AsInteger()); return;
        case varDouble: SetDouble(cell, value.AsDouble()); return;
        default: SetVariant(cell, Variant(value)); return;
        }
    }
    static Variant Get(const Cell& cell) {
        switch (cell.T) {
        case Int: return Variant(cell.I);
        case Dbl: return Variant(cell.D);
        default: return cell.V();
        }
    }

private:
    // Destroys the Variant only when the tag says one was constructed.
    static void Clear(Cell& cell) {
        if (cell.T == Var) cell.V().~Variant();
        cell.T = Int;
    }
    Cell cells_[TfrParser::kStackSize];
    int count_ = 0;
};

using Cell = OperandStack::Cell;

// Meaningful only for Int and Dbl cells.
bool IsZero(const Cell& cell) { return cell.T == OperandStack::Int ? cell.I == 0 : cell.D == 0; }

// A binary operator on two unboxed numbers, with the result in `a`; false where only the Variant
// operations give the right result (NaN comparisons, Double operands of the integer operators,
// MOD by zero).
bool FastBinary(char code, Cell& a, const Cell& b) {
    // Integer results are computed in 64 bits and narrowed; an out-of-range result becomes Double,
    // so 2147483647 + 1 gives 2147483648.0. A product of two ints always fits 64 bits.
    const bool ints = a.T == OperandStack::Int && b.T == OperandStack::Int;
    const auto fromWide = [&a](std::int64_t r, double wide) {
        if (r >= INT_MIN && r <= INT_MAX) OperandStack::SetInt(a, static_cast<int>(r));
        else OperandStack::SetDouble(a, wide);
    };
    const double x = a.Number();
    const double y = b.Number();
    int order = 0;
    switch (code) {
    case '+':
        if (ints) fromWide(static_cast<std::int64_t>(a.I) + b.I, x + y);
        else OperandStack::SetDouble(a, x + y);
        return true;
    case '-':
        if (ints) fromWide(static_cast<std::int64_t>(a.I) - b.I, x - y);
        else OperandStack::SetDouble(a, x - y);
        return true;
    case '*':
        if (ints) fromWide(static_cast<std::int64_t>(a.I) * b.I, x * y);
        else OperandStack::SetDouble(a, x * y);
        return true;
    case '/':
        // Division by 0 gives Integer 0, as frvar::Divide does; any other quotient is a Double.
        if (IsZero(b)) OperandStack::SetInt(a, 0);
        else OperandStack::SetDouble(a, x / y);
        return true;
    case frop::Mod:
        // Only two Int operands with a nonzero divisor are handled here. A divisor of -1 gives 0,
        // because INT_MIN % -1 is undefined in C++.
        if (!ints || b.I == 0) return false;
        OperandStack::SetInt(a, b.I == -1 ? 0 : a.I % b.I);
        return true;
    case frop::And:
        if (!ints) return false;
        OperandStack::SetInt(a, a.I & b.I);
        return true;
    case frop::Or:
        if (!ints) return false;
        OperandStack::SetInt(a, a.I | b.I);
        return true;
    default: break;
    }
    if (ints) {
        order = a.I < b.I ? -1 : a.I > b.I ? 1 : 0;
    } else {
        if (std::isnan(x) || std::isnan(y)) return false;
        order = x < y ? -1 : x > y ? 1 : 0;
    }
    bool result = false;
    switch (code) {
    case '<': result = order < 0; break;
    case '>': result = order > 0; break;
    case '=': result = order == 0; break;
    case frop::GreaterEqual: result = order >= 0; break;
    case frop::LessEqual: result = order <= 0; break;
    case frop::NotEqual: result = order != 0; break;
    default: return false;
    }
    // Comparisons give Integer 1 or 0, not a Boolean.
    OperandStack::SetInt(a, result ? 1 : 0);
    return true;
}

// The general path, used whenever an operand is boxed or FastBinary declines. Comparisons use the
// Variant operators and answer Integer 1 or 0.
Variant GeneralBinary(char code, const Variant& a, const Variant& b) {
    switch (code) {
    case '+': return frvar::Add(a, b);
    case '-': return frvar::Subtract(a, b);
    case '*': return frvar::Multiply(a, b);
    case '/': return frvar::Divide(a, b);
    case frop::Mod: return frvar::Mod(a, b);
    case frop::And: return frvar::And(a, b);
    case frop::Or: return frvar::Or(a, b);
    case '<': return Variant(a < b ? 1 : 0);
    case '>': return Variant(a > b ? 1 : 0);
    case '=': return Variant(a == b ? 1 : 0);
    case frop::GreaterEqual: return Variant(a >= b ? 1 : 0);
    case frop::LessEqual: return Variant(a <= b ? 1 : 0);
    case frop::NotEqual: return Variant(a == b ? 0 : 1);
    default: return a;
    }
}

// A prefix operator on an unboxed number; false where only the Variant operations serve.
bool FastUnary(char code, Cell& a) {
    const double x = a.Number();
    switch (code) {
    case frop::Negate:
        if (a.T == OperandStack::Int) {
            if (a.I == INT_MIN) return false;
            a.I = -a.I;
        } else {
            a.D = -a.D;
        }
        return true;
    case frop::Not: OperandStack::SetInt(a, IsZero(a) ? 1 : 0); return true;
    case frop::Int: OperandStack::SetDouble(a, frvar::IntPart(x)); return true;
    case frop::Frac: OperandStack::SetDouble(a, frvar::FracPart(x)); return true;
    case frop::Round: OperandStack::SetDouble(a, std::nearbyint(x)); return true;
    case frop::Plus: return true;
    default: return false;
    }
}

// STR is never handled by FastUnary, so it always ends up here, converting through VarToStr.
Variant GeneralUnary(char code, const Variant& a) {
    switch (code) {
    case frop::Negate: return frvar::Negate(a);
    case frop::Not: return Variant(a == Variant(0) ? 1 : 0);
    case frop::Str: return Variant(VarToStr(a));
    case frop::Int: return Variant(frvar::IntPart(a.AsDouble()));
    case frop::Frac: return Variant(frvar::FracPart(a.AsDouble()));
    case frop::Round: return Variant(std::nearbyint(a.AsDouble()));
    default: return a;  // unary plus
    }
}

}  // namespace

// Runs the ops in order. The result is the bottom cell, not the top, so "1 2 " yields 1, and an
// empty program yields 0.
Variant TfrParser::Run(const Program& program) {
    DepthGuard guard(depth_);
    OperandStack stack;
    for (const Program::Op& op : program.Ops) {
        switch (op.K) {
        case Program::Kind::Number: OperandStack::SetDouble(stack.Push(), op.Number); break;
        case Program::Kind::Push: OperandStack::SetVariant(stack.Push(), Variant(op.Value)); break;
        case Program::Kind::Name: {
            // A slot is read only while the bindings it was compiled against are still current.
            if (op.Slot && program.Generation == bindingGeneration_) {
                OperandStack::SetCopy(stack.Push(), *op.Slot);
                break;
            }
            Variant value = Null();
            // Unbound names ask OnNameValue, and stay Null when there is no handler.
            if (OnNameValue) OnNameValue(op.Text, value);
            OperandStack::SetVariant(stack.Push(), std::move(value));
            break;
        }
        case Program::Kind::Array: {
            // The GETARRAY text is evaluated as a nested expression and so counts toward the depth
            // limit.
            Variant value = Evaluate(op.Text);
            OperandStack::SetVariant(stack.Push(), std::move(value));
            break;
        }
        case Program::Kind::Call: {
            Variant value = CallBuiltIn(op.Call);
            OperandStack::SetVariant(stack.Push(), std::move(value));
            break;
        }
        // StrToFloat raises the conversion error for the text; if it returns instead, the same
        // kind of error is raised explicitly.
        case Program::Kind::BadNumber: StrToFloat(op.Text); throw EConvertError("'" + op.Text + "' is not a valid floating point value");
        case Program::Kind::Binary: {
            if (stack.Count() < 2) throw EReportError("Missing operand");
            Cell& a = stack.Top(1);
            const Cell& b = stack.Top(0);
            // The result replaces the lower operand in place, and the top is popped after.
            if (a.T == OperandStack::Var || b.T == OperandStack::Var || !FastBinary(op.Code, a, b)) {
                // Boxed operands are used where they lie (texts are not copied).
                Variant boxedA, boxedB;
                if (a.T != OperandStack::Var) boxedA = OperandStack::Get(a);
                if (b.T != OperandStack::Var) boxedB = OperandStack::Get(b);
                Variant result = GeneralBinary(op.Code, a.T == OperandStack::Var ? a.V() : boxedA,
                                               b.T == OperandStack::Var ? b.V() : boxedB);
                OperandStack::SetVariant(a, std::move(result));
            }
            stack.Pop();
            break;
        }
        case Program::Kind::Unary: {
            if (stack.Count() < 1) throw EReportError("Missing operand");
            Cell& a = stack.Top();
            // Works on the top cell in place; the stack size does not change.
            if (a.T == OperandStack::Var || !FastUnary(op.Code, a)) {
                Variant boxed;
                if (a.T != OperandStack::Var) boxed = OperandStack::Get(a);
                Variant result = GeneralUnary(op.Code, a.T == OperandStack::Var ? a.V() : boxed);
                OperandStack::SetVariant(a, std::move(result));
            }
            break;
        }
        }
    }
    return stack.Count() > 0 ? OperandStack::Get(stack[0]) : Variant(0);
}

// Compiles the argument text on first use into the CallOp's mutable slot, which every later run of
// that program shares. The program keeps the generation it was built with, so after a binding
// change its slots stop being used rather than it being rebuilt. The local copy holds its own
// reference for the run.
Variant TfrParser::EvaluateArgument(const CallOp& call, int index) {
    std::shared_ptr<const Program>& program = call.Arguments[index];
    if (!program) {
        const String& text = index == 0 ? call.Args.P1 : index == 1 ? call.Args.P2 : call.Args.P3;
        program = std::make_shared<const Program>(CompilePostfix(ToPostfix(text), bound_, bindingGeneration_));
    }
    const std::shared_ptr<const Program> held = program;
    return Run(*held);
}

// COPY converts its arguments through text, so COPY('abcdef', 2, 3) gives 'bcd'. An index or count
// that StrToInt cannot read raises.
Variant TfrParser::CallBuiltIn(const CallOp& call) {
    const TfrCallArguments& args = call.Args;
    switch (call.Code) {
    case BuiltIn::Copy: {
        const String text = VarToStr(EvaluateArgument(call, 0));
        const int index = StrToInt(VarToStr(EvaluateArgument(call, 1)));
        const int count = StrToInt(VarToStr(EvaluateArgument(call, 2)));
        return Variant(frvar::Copy(text, index, count));
    }
    case BuiltIn::If: {
        // The first branch when the condition holds: an Integer other than 0, a Boolean True, or a
        // text that reads as a number whose whole part is not 0. A Boolean and Null are taken as they
        // are (Null, such as a name without a value, as false) instead of through their text, which
        // reads as no number: IF(TRUE, ...) and IF(UNKNOWN, ...) choose a branch rather than fail.
        // Any other text must read as a number. Only the chosen branch is evaluated.
        const Variant condition = EvaluateArgument(call, 0);
        bool chosen = false;
        if (condition.Type() == varInteger) chosen = condition.AsInteger() != 0;
        else if (condition.Type() == varBoolean) chosen = condition.AsBoolean();
        else if (!condition.IsNull()) chosen = std::trunc(StrToFloat(VarToStr(condition))) != 0;
        return EvaluateArgument(call, chosen ? 1 : 2);
    }
    // The argument is evaluated, turned to text and parsed as a date; the time form below works
    // the same way.
    case BuiltIn::StrToDate: return Variant(StrToDate(VarToStr(EvaluateArgument(call, 0))));
    case BuiltIn::StrToTime: return Variant(StrToTime(VarToStr(EvaluateArgument(call, 0))));
    case BuiltIn::None: break;
    }
    // Any other call goes to OnCallFunction with the three argument texts unevaluated, and gives
    // Null when there is no handler.
    Variant value = Null();
    if (OnCallFunction) OnCallFunction(call.Name, args.P1, args.P2, args.P3, value);
    return value;
}

// --- TfrVariables --------------------------------------------------------------------------------

namespace {

// SameText, inline for the short names of scripts.
inline bool SameName(const String& a, const String& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (x != y && ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z')) return false;
    }
    return true;
}

}  // namespace

// When sorted, a binary search by CompareText finds the lower bound, which is also the insertion
// point when the name is absent. When unsorted, a linear scan takes the first match, and the
// insertion point is the end.
int TfrVariables::Locate(const String& name, bool& found) const {
    if (sorted_) {
        int lo = 0, hi = Count();
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (CompareText(items_[mid].Name, name) < 0) lo = mid + 1;
            else hi = mid;
        }
        found = lo < Count() && SameText(items_[lo].Name, name);
        return lo;
    }
    for (int i = 0; i < Count(); ++i) {
        if (SameName(items_[i].Name, name)) {
            found = true;
            return i;
        }
    }
    found = false;
    return Count();
}

// An existing entry keeps its original spelling and only its value changes. A new one is inserted
// where Locate points, which keeps a sorted list in order.
void TfrVariables::SetVariable(const String& name, const Variant& value) {
    bool found = false;
    const int index = Locate(name, found);
    if (found) items_[index].Value = value;
    else items_.insert(items_.begin() + index, Item{name, value});
}

// The pointer stays valid only until the next insertion or deletion moves the items.
const Variant* TfrVariables::Find(const String& name) const {
    bool found = false;
    const int index = Locate(name, found);
    return found ? &items_[index].Value : nullptr;
}

Variant TfrVariables::Variable(const String& name) const {
    const Variant* value = Find(name);
    return value ? *value : Null();
}

int TfrVariables::IndexOf(const String& name) const {
    bool found = false;
    const int index = Locate(name, found);
    return found ? index : -1;
}

String TfrVariables::Name(int index) const {
    return index >= 0 && index < Count() ? items_[index].Name : String();
}

// An out-of-range index gives 0, whereas Variable gives Null for an unknown name.
Variant TfrVariables::Value(int index) const {
    return index >= 0 && index < Count() ? items_[index].Value : Variant(0);
}

void TfrVariables::Delete(int index) {
    if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

// Turning sorting on sorts once, stably, so equal names keep their order. Turning it off keeps the
// current order, and new names are then added at the end.
void TfrVariables::SetSorted(bool sorted) {
    if (sorted && !sorted_)
        std::stable_sort(items_.begin(), items_.end(),
                         [](const Item& a, const Item& b) { return CompareText(a.Name, b.Name) < 0; });
    sorted_ = sorted;
}
