/*
 * Parses a textual form description into a tree of objects, properties and values, then applies
 * that tree to a live component and the components it owns. TFormParser lexes with one token of
 * lookahead and builds TFormObject trees that record line and column for every node, and ParseForm
 * is its entry point. TReader walks the tree from ReadRootComponent, and each component's
 * ReadState is expected to call back into ReadData for the component being read, which sets its
 * properties and creates its children. Component references are queued as fixups and resolved only
 * once every component exists, and then Loaded runs. Custom properties go through
 * DefineProperties, whose read procedures consume values through a cursor stack; on any failure
 * the components added to the root are freed.
 */
#include "FormReader.h"

#include "Encoding.h"
#include "Streams.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

// Deeper nesting of objects, lists and collections is refused (keeps the stack bounded).
constexpr int kMaxDepth = 200;

String Where(const String& sourceName, int line, int column) {
    return (sourceName.empty() ? String() : sourceName + ", ") + "line " + std::to_string(line) + ", column " +
           std::to_string(column);
}

// Identifiers are ASCII only; a non-ASCII byte at the start of a token falls through to the
// invalid-character branch of Lex.
bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsIdentChar(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Only these four bytes separate tokens; any other control byte makes Lex fail with an
// invalid-character error.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Returns -1 for a non-hex character, which LexBinary reports as invalid binary data.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Encodes a code point as 1 to 4 bytes without checking it, so the caller must first reject
// surrogates and values above 0x10FFFF, as LexString does for #codes. Example: 0xE9 gives 0xC0|3 =
// 0xC3, then 0x80|0x29 = 0xA9.
void AppendUtf8(String& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the well-formed UTF-8 sequence at `pos`, 0 when it is not one.
std::size_t Utf8SequenceLength(const String& text, std::size_t pos) {
    // The caller guarantees pos < text.size(); bytes past the first are read only after the length
    // check below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80)
        return 1;
    std::size_t length;
    // These bounds apply to the second byte only: E0 needs A0 or more (no overlong 3-byte forms),
    // ED at most 9F (no surrogates), F0 at least 90 (no overlong 4-byte forms) and F4 at most 8F
    // (nothing above U+10FFFF).
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 are excluded because they can only start overlong 2-byte forms; F5 to FF and stray
    // continuation bytes 80 to BF reach the return 0 below.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0)
            low = 0xA0;
        if (b0 == 0xED)
            high = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0)
            low = 0x90;
        if (b0 == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is not well formed.
    if (pos + length > text.size())
        return 0;
    if (byte(pos + 1) < low || byte(pos + 1) > high)
        return 0;
    // The third and fourth bytes need only be ordinary continuation bytes; the special ranges were
    // already checked on the second.
    for (std::size_t i = 2; i < length; ++i)
        if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF)
            return 0;
    return length;
}

// Splits on every dot and keeps empty pieces: "Font.Style" gives {"Font", "Style"}, "a..b" gives
// {"a", "", "b"} and "" gives {""}. The result is never empty, so callers may use back() and [0]
// on it.
std::vector<String> SplitPath(const String& path) {
    std::vector<String> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = path.find('.', start);
        parts.push_back(path.substr(start, dot == String::npos ? String::npos : dot - start));
        if (dot == String::npos)
            return parts;
        start = dot + 1;
    }
}

// ---- Lexer and parser ----

struct TToken {
    // Kind decides which payload is meaningful: Text for Ident and String, Symbol, Integer, Float,
    // or Bytes for Binary. End marks the end of text; Line and Column are where the token starts.
    enum class TKind { End, Ident, Integer, Float, String, Symbol, Binary };
    TKind Kind = TKind::End;
    int Line = 1;
    int Column = 1;
    String Text;
    char Symbol = 0;
    std::int64_t Integer = 0;
    double Float = 0;
    std::vector<std::uint8_t> Bytes;
};

// A recursive-descent parser with a single lookahead token in token_. Every Parse function starts
// with token_ on its first token and leaves token_ on the first token after what it consumed. It
// holds references to the text and the source name, so both must outlive the parser.
class TFormParser {
public:
    TFormParser(const String& text, const String& sourceName) : text_(text), sourceName_(sourceName) {
        // Skips a UTF-8 byte order mark; pos_ is moved directly, not through Advance, so the first
        // real character stays at column 1.
        if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0)
            pos_ = 3;
        // Primes the lookahead, so a lexical error in the very first token is thrown from the
        // constructor.
        token_ = Lex();
    }

    // The text must hold exactly one top-level object; any token after its closing 'end' is an
    // error.
    TFormObject Parse() {
        TFormObject root = ParseObject(0);
        if (token_.Kind != TToken::TKind::End)
            Fail(token_, "End of text expected, found " + Describe(token_));
        return root;
    }

private:
    // Every parse error is an EReadError whose message ends with the position in parentheses.
    [[noreturn]] void Fail(int line, int column, const String& message) const {
        throw EReadError(message + " (" + Where(sourceName_, line, column) + ")");
    }
    [[noreturn]] void Fail(const TToken& token, const String& message) const {
        Fail(token.Line, token.Column, message);
    }

    // -- lexer --

    char Peek(std::size_t ahead = 0) const {
        // Past the end this returns '\0', which none of the character tests accept, so every
        // scanning loop stops at the end of the text.
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }
    bool AtEnd() const { return pos_ >= text_.size(); }

    // Column counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) do not move it, so
    // a two-byte 'é' advances it by one. A newline starts the next line at column 1. Must not be
    // called at the end.
    void Advance() {
        const auto c = static_cast<unsigned char>(text_[pos_++]);
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column_;
        }
    }

    // Blanks are skipped first, and the position is captured before the token is classified by its
    // first character, so errors point at the token's start.
    TToken Lex() {
        while (!AtEnd() && IsBlank(Peek()))
            Advance();
        TToken token;
        token.Line = line_;
        token.Column = column_;
        if (AtEnd())
            return token;
        const char c = Peek();
        // Identifiers are scanned greedily here; keywords such as object and end are plain Ident
        // tokens that the parser recognises.
        if (IsIdentStart(c)) {
            token.Kind = TToken::TKind::Ident;
            while (!AtEnd() && IsIdentChar(Peek())) {
                token.Text += Peek();
                Advance();
            }
        } else if (IsDigit(c) || ((c == '-' || c == '+') && IsDigit(Peek(1)))) {
            LexNumber(token);
        } else if (c == '\'' || c == '#') {
            LexString(token);
        } else if (c == '{') {
            LexBinary(token);
        } else if (String("=:.,[]()<>+").find(c) != String::npos) {
            token.Kind = TToken::TKind::Symbol;
            token.Symbol = c;
            Advance();
        } else {
            const auto byte = static_cast<unsigned char>(c);
            // A printable ASCII byte is quoted as itself. Controls and every non-ASCII byte
            // outside a string are shown in hex, e.g. "Invalid character 0xC3". Fail does not
            // return, so only one message is thrown.
            if (byte >= 0x20 && byte < 0x7F)
                Fail(token, String("Invalid character '") + c + "'");
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", byte);
            Fail(token, String("Invalid character ") + hex);
        }
        return token;
    }

    // Scans an optional sign and digits, a fraction only when '.' is followed by a digit, and an
    // exponent only when 'e' is followed by a digit or by a sign and a digit. A fraction or an
    // exponent makes the token a Float.
    void LexNumber(TToken& token) {
        const std::size_t start = pos_;
        if (Peek() == '-' || Peek() == '+')
            Advance();
        while (IsDigit(Peek()))
            Advance();
        bool isFloat = false;
        if (Peek() == '.' && IsDigit(Peek(1))) {
            isFloat = true;
            Advance();
            while (IsDigit(Peek()))
                Advance();
        }
        if ((Peek() == 'e' || Peek() == 'E') &&
            (IsDigit(Peek(1)) || ((Peek(1) == '-' || Peek(1) == '+') && IsDigit(Peek(2))))) {
            isFloat = true;
            Advance();
            if (Peek() == '-' || Peek() == '+')
                Advance();
            while (IsDigit(Peek()))
                Advance();
        }
        // A number must not run into an identifier character or a dot. "12px", "1e" (the 'e' was
        // left unconsumed), "1." and "1.2.3" all fail here.
        if (IsIdentChar(Peek()) || Peek() == '.')
            Fail(token, "Invalid number");
        std::size_t first = start;
        // std::from_chars does not accept a leading '+', so it is skipped; a leading '-' is kept
        // and parsed.
        if (text_[first] == '+')
            ++first;
        const char* begin = text_.data() + first;
        const char* end = text_.data() + pos_;
        if (isFloat) {
            token.Kind = TToken::TKind::Float;
            // Values the double range cannot hold, such as 1e999, give result_out_of_range and
            // fail.
            const auto result = std::from_chars(begin, end, token.Float);
            if (result.ec != std::errc() || result.ptr != end)
                Fail(token, "Number out of range");
        } else {
            token.Kind = TToken::TKind::Integer;
            // Integers outside the int64 range, e.g. 9223372036854775808, fail here; there is no
            // fallback to Float.
            const auto result = std::from_chars(begin, end, token.Integer);
            if (result.ec != std::errc() || result.ptr != end)
                Fail(token, "Integer out of range");
        }
    }

    // A run of directly adjacent 'quoted' and #code pieces.
    void LexString(TToken& token) {
        // Pieces join only when they touch. A blank ends the token, so 'a' 'b' gives two String
        // tokens, and only ParseValue's '+' can join them.
        token.Kind = TToken::TKind::String;
        while (Peek() == '\'' || Peek() == '#') {
            // Each piece's start position is kept so that errors about the piece point at its '#'
            // or opening quote.
            const int line = line_, column = column_;
            if (Peek() == '#') {
                Advance();
                if (!IsDigit(Peek()))
                    Fail(line, column, "Character code expected after #");
                // #code is decimal, e.g. 'ab'#13#10'cd' gives ab, CR, LF, cd. #0 is accepted and
                // yields a NUL byte.
                std::uint32_t code = 0;
                bool tooBig = false;
                while (IsDigit(Peek())) {
                    code = code * 10 + static_cast<std::uint32_t>(Peek() - '0');
                    // Once the value passes 0x10FFFF it is pinned to 0x110000, so extra digits
                    // cannot overflow the 32-bit value (0x110000 * 10 + 9 still fits). tooBig
                    // stays set.
                    if (code > 0x10FFFF) {
                        tooBig = true;
                        code = 0x110000;
                    }
                    Advance();
                }
                // Surrogate codes have no UTF-8 form and are refused along with codes that are too
                // large.
                if (tooBig || (code >= 0xD800 && code <= 0xDFFF))
                    Fail(line, column, "Invalid character code");
                AppendUtf8(token.Text, code);
                continue;
            }
            Advance();  // opening quote
            for (;;) {
                // A quoted piece may not span lines; a CR, an LF or the end of text inside it is
                // reported at the piece's opening quote.
                if (AtEnd() || Peek() == '\n' || Peek() == '\r')
                    Fail(line, column, "Unterminated string");
                // A doubled quote stands for one quote and the piece continues, so 'it''s' gives
                // it's; a single quote closes the piece.
                if (Peek() == '\'') {
                    Advance();
                    if (Peek() != '\'')
                        break;
                    token.Text += '\'';
                    Advance();
                    continue;
                }
                // Copies one whole validated UTF-8 character. Malformed bytes are reported at the
                // current position rather than at the quote.
                const std::size_t length = Utf8SequenceLength(text_, pos_);
                if (length == 0)
                    Fail(line_, column_, "Invalid UTF-8 in string");
                token.Text.append(text_, pos_, length);
                // Advance runs once per byte so that its column counting sees each continuation
                // byte.
                for (std::size_t i = 0; i < length; ++i)
                    Advance();
            }
        }
    }

    // Hex digits between braces, with blanks allowed anywhere, even between the two digits of one
    // byte. Pairs become bytes with the high nibble first, so {0A ff} gives 0x0A, 0xFF and {}
    // gives no bytes.
    void LexBinary(TToken& token) {
        token.Kind = TToken::TKind::Binary;
        Advance();  // '{'
        int high = -1;
        for (;;) {
            if (AtEnd())
                Fail(token, "Unterminated binary data");
            const char c = Peek();
            if (c == '}') {
                Advance();
                break;
            }
            if (IsBlank(c)) {
                Advance();
                continue;
            }
            const int v = HexValue(c);
            if (v < 0)
                Fail(line_, column_, "Invalid character in binary data");
            if (high < 0) {
                high = v;
            } else {
                token.Bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
                high = -1;
            }
            Advance();
        }
        // An odd digit count is reported at the opening brace, not at the closing one.
        if (high >= 0)
            Fail(token, "Odd number of hex digits in binary data");
    }

    // -- parser --

    void Next() { token_ = Lex(); }

    bool IsSymbol(char symbol) const { return token_.Kind == TToken::TKind::Symbol && token_.Symbol == symbol; }
    // Keywords compare with SameText, so OBJECT, Object and object are all accepted.
    bool IsKeyword(const char* keyword) const {
        return token_.Kind == TToken::TKind::Ident && SameText(token_.Text, keyword);
    }

    static String Describe(const TToken& token) {
        switch (token.Kind) {
        case TToken::TKind::End: return "end of text";
        case TToken::TKind::Ident: return "'" + token.Text + "'";
        case TToken::TKind::Integer:
        case TToken::TKind::Float: return "a number";
        case TToken::TKind::String: return "a string";
        case TToken::TKind::Symbol: return String("'") + token.Symbol + "'";
        case TToken::TKind::Binary: return "binary data";
        }
        return "?";
    }

    // The text is moved out of token_ before Next overwrites the token.
    String ExpectIdent(const char* what) {
        if (token_.Kind != TToken::TKind::Ident)
            Fail(token_, String(what) + " expected, found " + Describe(token_));
        String text = std::move(token_.Text);
        Next();
        return text;
    }

    // Dots are separate tokens, so blanks around them are allowed: "Font . Style" gives
    // "Font.Style". A trailing dot fails because an identifier must follow it.
    String ParseDottedIdent(const char* what) {
        String name = ExpectIdent(what);
        while (IsSymbol('.')) {
            Next();
            name += '.';
            name += ExpectIdent("Identifier");
        }
        return name;
    }

    // Grammar: object [Name ':'] Class, then properties, then child objects, then end. Every
    // property must come before the first child; a property after a child fails with "'end'
    // expected".
    TFormObject ParseObject(int depth) {
        // depth grows with nested objects and also with nested values (properties, lists,
        // collection items), so both share the limit of kMaxDepth.
        if (depth > kMaxDepth)
            Fail(token_, "Objects nested too deeply");
        if (!IsKeyword("object"))
            Fail(token_, "'object' expected, found " + Describe(token_));
        TFormObject object;
        object.Line = token_.Line;
        object.Column = token_.Column;
        Next();
        // The first identifier is a name only when ':' follows. "object TButton" gives an empty
        // Name and ClassName TButton.
        String first = ExpectIdent("Component name");
        if (IsSymbol(':')) {
            Next();
            object.Name = std::move(first);
            object.ClassName = ExpectIdent("Class name");
        } else {
            object.ClassName = std::move(first);
        }
        // Any identifier other than the two keywords starts a property, so a property named object
        // or end cannot be written.
        while (token_.Kind == TToken::TKind::Ident && !IsKeyword("object") && !IsKeyword("end"))
            object.Properties.push_back(ParseProperty(depth));
        while (IsKeyword("object"))
            object.Children.push_back(ParseObject(depth + 1));
        if (!IsKeyword("end"))
            Fail(token_, "'end' expected, found " + Describe(token_));
        Next();
        return object;
    }

    // Path keeps any dots, e.g. Font.Size; ReadProperty splits it later.
    TFormProperty ParseProperty(int depth) {
        TFormProperty property;
        property.Line = token_.Line;
        property.Column = token_.Column;
        property.Path = ParseDottedIdent("Property name");
        if (!IsSymbol('='))
            Fail(token_, "'=' expected after " + property.Path + ", found " + Describe(token_));
        Next();
        property.Value = ParseValue(depth + 1);
        return property;
    }

    // Each value records its own position, which the reader uses when a value is rejected.
    TFormValue ParseValue(int depth) {
        if (depth > kMaxDepth)
            Fail(token_, "Values nested too deeply");
        TFormValue value;
        value.Line = token_.Line;
        value.Column = token_.Column;
        using K = TFormValue::TKind;
        switch (token_.Kind) {
        case TToken::TKind::Integer:
            value.Kind = K::Integer;
            value.Integer = token_.Integer;
            Next();
            return value;
        case TToken::TKind::Float:
            value.Kind = K::Float;
            value.Float = token_.Float;
            Next();
            return value;
        // '+' joins String tokens even across line breaks, e.g. 'ab' + 'cd' gives abcd. The
        // operand after '+' must be a string, so 'a' + 1 fails.
        case TToken::TKind::String:
            value.Kind = K::String;
            value.Text = std::move(token_.Text);
            Next();
            while (IsSymbol('+')) {
                Next();
                if (token_.Kind != TToken::TKind::String)
                    Fail(token_, "String expected after '+', found " + Describe(token_));
                value.Text += token_.Text;
                Next();
            }
            return value;
        // Identifiers may be dotted here as well, which lets a reference such as Form2.Button1 be
        // written.
        case TToken::TKind::Ident:
            value.Kind = K::Ident;
            value.Text = ParseDottedIdent("Identifier");
            return value;
        case TToken::TKind::Binary:
            value.Kind = K::Binary;
            value.Bytes = std::move(token_.Bytes);
            Next();
            return value;
        // Symbols other than '[', '(' and '<' break out and reach the error below.
        case TToken::TKind::Symbol:
            if (IsSymbol('['))
                return ParseSet(std::move(value));
            if (IsSymbol('('))
                return ParseList(std::move(value), depth);
            if (IsSymbol('<'))
                return ParseCollection(std::move(value), depth);
            break;
        case TToken::TKind::End:
            break;
        }
        Fail(token_, "Value expected, found " + Describe(token_));
    }

    // A set is a comma-separated list of plain identifiers, possibly empty as []. A trailing comma
    // fails because an identifier must follow every comma.
    TFormValue ParseSet(TFormValue value) {
        value.Kind = TFormValue::TKind::Set;
        Next();
        if (!IsSymbol(']')) {
            value.Names.push_back(ExpectIdent("Set element"));
            while (IsSymbol(',')) {
                Next();
                value.Names.push_back(ExpectIdent("Set element"));
            }
        }
        if (!IsSymbol(']'))
            Fail(token_, "']' expected, found " + Describe(token_));
        Next();
        return value;
    }

    // List items need no separators and may be of any value kind, e.g. ('a' 'b' 1); each item is
    // one level deeper.
    TFormValue ParseList(TFormValue value, int depth) {
        value.Kind = TFormValue::TKind::List;
        Next();
        while (!IsSymbol(')')) {
            // The end of text is caught here with a specific message; otherwise ParseValue would
            // report only that a value was expected.
            if (token_.Kind == TToken::TKind::End)
                Fail(token_, "')' expected, found end of text");
            value.Items.push_back(ParseValue(depth + 1));
        }
        Next();
        return value;
    }

    // Grammar: '<', then any number of "item properties end", then '>'. Item bodies hold only
    // properties, no nested objects.
    TFormValue ParseCollection(TFormValue value, int depth) {
        value.Kind = TFormValue::TKind::Collection;
        Next();
        while (!IsSymbol('>')) {
            if (!IsKeyword("item"))
                Fail(token_, "'item' or '>' expected, found " + Describe(token_));
            TFormItem item;
            item.Line = token_.Line;
            item.Column = token_.Column;
            Next();
            while (token_.Kind == TToken::TKind::Ident && !IsKeyword("end"))
                item.Properties.push_back(ParseProperty(depth + 1));
            if (!IsKeyword("end"))
                Fail(token_, "'end' expected, found " + Describe(token_));
            Next();
            value.CollectionItems.push_back(std::move(item));
        }
        Next();
        return value;
    }

    // Held by reference; ParseForm keeps the parser alive only for the one call that uses them.
    const String& text_;
    const String& sourceName_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
    TToken token_;
};

// A linear scan of the owner's component list; only the pointer is compared.
bool OwnedBy(const TComponent* owner, const TComponent* component) {
    for (int i = 0; i < owner->ComponentCount(); ++i)
        if (owner->Components(i) == component)
            return true;
    return false;
}

// Tries base, then base_1, base_2 and so on. A name is taken when FindRootComponent or the root's
// owner's FindComponent returns some component other than root for it. Example: with Form1 held
// elsewhere, the result is Form1_1.
String UniqueRootName(const TComponent* root, const String& base) {
    String name = base;
    for (int n = 1;; ++n) {
        const TComponent* other = FindRootComponent(name);
        const TComponent* sibling = root->Owner() ? root->Owner()->FindComponent(name) : nullptr;
        if ((!other || other == root) && (!sibling || sibling == root))
            return name;
        name = base + "_" + std::to_string(n);
    }
}

// The name used in messages: the component's own name, else the node's name, else its class name.
String DisplayName(const TComponent* component, const TFormObject& node) {
    if (!component->Name().empty())
        return component->Name();
    return node.Name.empty() ? node.ClassName : node.Name;
}

}  // namespace

// The article is part of the text because messages insert it directly, as in "found a string".
const char* FormValueKindName(TFormValue::TKind kind) {
    switch (kind) {
    case TFormValue::TKind::Integer: return "an integer";
    case TFormValue::TKind::Float: return "a float";
    case TFormValue::TKind::String: return "a string";
    case TFormValue::TKind::Ident: return "an identifier";
    case TFormValue::TKind::Set: return "a set";
    case TFormValue::TKind::List: return "a list";
    case TFormValue::TKind::Collection: return "a collection";
    case TFormValue::TKind::Binary: return "binary data";
    }
    return "?";
}

// The temporary parser lives for the whole Parse call, so its references to text and sourceName
// stay valid.
TFormObject ParseForm(const String& text, const String& sourceName) {
    return TFormParser(text, sourceName).Parse();
}

// ---- TReader ----

TReader::TReader(TComponent* root, String sourceName) : TFiler(root), sourceName_(std::move(sourceName)) {}

String TReader::Where(int line, int column) const {
    return ::Where(sourceName_, line, column);
}

// Throws E with the position appended and records the exception object's address in located_, so
// an enclosing Guarded rethrows it unchanged. E must derive from Exception for the catch to record
// it.
template <class E>
void TReader::Fail(int line, int column, const String& message) {
    try {
        throw E(message + " (" + Where(line, column) + ")");
    } catch (Exception& e) {
        located_ = &e;
        throw;
    }
}

template <class F>
void TReader::Guarded(const String& what, int line, int column, F&& action) {
    try {
        action();
    } catch (Exception& e) {
        if (&e != located_) {
            e.Message = "Error reading " + what + ": " + e.Message + " (" + Where(line, column) + ")";
            located_ = &e;
        }
        throw;
    }
}

// Order: check the class, set the name, ReadState, clear csReading, resolve fixups, call Loaded on
// the created components and then on the root, and finally clear csLoading.
void TReader::ReadRootComponent(const TFormObject& tree) {
    TComponent* root = root_;
    if (!root)
        throw EInvalidArgument("A form description needs a root component to read into");
    bool classMatches = false;
    // The tree's class name must match the root's class or one of its ancestors (ASCII
    // case-insensitive), so a description of a base class can be read into a derived instance.
    for (TClass c = root->ClassType(); c && !classMatches; c = c->parent)
        classMatches = SameText(c->name, tree.ClassName);
    if (!classMatches)
        Fail<EReadError>(tree.Line, tree.Column,
                         "A description of " + tree.ClassName + " cannot be read into a " + root->ClassName());

    // Snapshot of what the root owned before, so the rollback below frees only what this read
    // added.
    const std::vector<TComponent*> before = root->components_;
    root->state_ |= csLoading | csReading;
    try {
        // The tree's name is applied only when the root has none; a name already set on the root
        // is kept.
        if (root->Name().empty() && !tree.Name.empty())
            Guarded(tree.Name, tree.Line, tree.Column, [&] { root->SetName(UniqueRootName(root, tree.Name)); });
        const String rootName = DisplayName(root, tree);
        // reading_ and readingNode_ are what ReadData checks, so ReadState must call it while they
        // point at the root.
        reading_ = root;
        readingNode_ = &tree;
        Guarded(rootName, tree.Line, tree.Column, [&] { root->ReadState(*this); });
        reading_ = nullptr;
        readingNode_ = nullptr;
        // csReading is cleared before fixups and Loaded; csLoading stays set until every Loaded
        // call has finished.
        root->state_ &= ~csReading;

        // References are resolved only after every component exists, so a property may name a
        // component that is declared later in the text.
        ResolveFixups();

        // Loaded runs in creation order, parents before their children, and only for created
        // components that the root owns; the root's own Loaded comes last.
        for (const auto& [component, node] : created_)
            if (OwnedBy(root, component))
                Guarded(DisplayName(component, *node), node->Line, node->Column, [&] { component->Loaded(); });
        Guarded(rootName, tree.Line, tree.Column, [&] { root->Loaded(); });
        for (const auto& [component, node] : created_)
            if (OwnedBy(root, component))
                component->state_ &= ~csLoading;
        root->state_ &= ~csLoading;
    } catch (...) {
        // Components are freed newest first. The scan restarts after each Free instead of keeping
        // an index into the list, and it ends when no component outside the snapshot is left.
        root->state_ &= ~(csLoading | csReading);
        // Free what this read added to the root, the latest first.
        for (;;) {
            TComponent* added = nullptr;
            for (int i = root->ComponentCount() - 1; i >= 0 && !added; --i) {
                TComponent* c = root->components_[static_cast<std::size_t>(i)];
                if (std::find(before.begin(), before.end(), c) == before.end())
                    added = c;
            }
            if (!added)
                break;
            added->Free();
        }
        // Pointers into the tree and to the freed components are dropped before the exception, of
        // whatever type, is rethrown.
        created_.clear();
        fixups_.clear();
        throw;
    }
}

void TReader::ReadData(TComponent* instance) {
    // Valid only from the ReadState of the component currently being read; any other call is
    // refused.
    if (!instance || instance != reading_ || !readingNode_)
        throw EReadError("ReadData was called for a component that is not being read");
    const TFormObject& node = *readingNode_;
    const String path = DisplayName(instance, node);
    // Properties are applied before any child exists, so a child's creation or Loaded sees its
    // parent's values.
    for (const TFormProperty& property : node.Properties)
        ReadProperty(instance, path, property);
    TComponent* savedParent = parent_;
    // Children are parented to what GetChildParent returns, and parent_ is restored after them for
    // the siblings that follow.
    Guarded(path, node.Line, node.Column, [&] { parent_ = instance->GetChildParent(); });
    for (const TFormObject& child : node.Children)
        ReadComponent(child);
    parent_ = savedParent;
}

void TReader::ReadComponent(const TFormObject& node) {
    // The class is looked up by its name; an unknown name is reported with EClassNotFound at the
    // node.
    TClass cls = GetClass(node.ClassName);
    if (!cls)
        Fail<EClassNotFound>(node.Line, node.Column, "Class " + node.ClassName + " not found");
    // The component has no name yet, so messages use the node's name or class name.
    const String path = node.Name.empty() ? node.ClassName : node.Name;
    TComponent* component = nullptr;
    // Every component, however deeply nested, is created with root_ as its owner, which is why
    // rollback and FindReference search only the root's list.
    Guarded(path, node.Line, node.Column, [&] { component = CreateComponent(cls, root_); });
    // Recorded before naming and reading, so Loaded and the final clearing of csLoading include
    // it.
    created_.emplace_back(component, &node);
    component->state_ |= csLoading | csReading;
    Guarded(path, node.Line, node.Column, [&] {
        if (!node.Name.empty())
            component->SetName(node.Name);
        component->SetParentComponent(parent_);
    });
    // Saved and restored because ReadState of this component nests a ReadData that reads its own
    // children.
    TComponent* savedReading = reading_;
    const TFormObject* savedNode = readingNode_;
    reading_ = component;
    readingNode_ = &node;
    Guarded(path, node.Line, node.Column, [&] { component->ReadState(*this); });
    reading_ = savedReading;
    readingNode_ = savedNode;
    component->state_ &= ~csReading;
}

// Every part but the last must be a readable class-typed property that yields a non-null object.
// Example: "Font.Size" on Label1 gets Label1.Font and sets Size on it, with messages naming
// "Label1.Font.Size".
void TReader::ReadProperty(TObject* instance, const String& instancePath, const TFormProperty& property) {
    const std::vector<String> parts = SplitPath(property.Path);
    TObject* object = instance;
    String objectPath = instancePath;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const String subPath = objectPath + "." + parts[i];
        const TPropInfo* info = GetPropInfo(object, parts[i]);
        if (!info)
            Fail<EPropertyError>(property.Line, property.Column, "Property " + subPath + " does not exist");
        if (info->Kind != TPropKind::Class || !info->Get)
            Fail<EPropertyError>(property.Line, property.Column, "Property " + subPath + " is not an object");
        TObject* sub = nullptr;
        Guarded(subPath, property.Line, property.Column, [&] { sub = info->Get(object).AsObject(); });
        if (!sub)
            Fail<EPropertyError>(property.Line, property.Column, "Property " + subPath + " is nil");
        object = sub;
        objectPath = subPath;
    }
    const String& name = parts.back();
    const String path = objectPath + "." + name;
    // Published properties win; a name not found in RTTI is offered to DefineProperties, and only
    // TPersistent objects can answer there.
    if (const TPropInfo* info = GetPropInfo(object, name)) {
        ApplyValue(object, *info, property.Value, path);
        return;
    }
    if (auto* persistent = dynamic_cast<TPersistent*>(object))
        if (ReadDefinedProperty(persistent, name, property.Value, path))
            return;
    Fail<EPropertyError>(property.Line, property.Column, "Property " + path + " does not exist");
}

// Dispatches on the property's declared kind and converts the form value to match. Class
// properties are read in place as collections, component references are deferred, and events are
// bound to handlers of the root's class.
void TReader::ApplyValue(TObject* instance, const TPropInfo& info, const TFormValue& value, const String& path) {
    const auto set = [&](const TPropValue& v) { SetValue(instance, info, v, path, value.Line, value.Column); };
    switch (info.Kind) {
    case TPropKind::Integer:
    case TPropKind::Int64:
        set(IntegerValue(info, value, path));
        return;
    case TPropKind::Float:
        set(FloatValue(value, path));
        return;
    case TPropKind::String:
        set(StringValue(value, path));
        return;
    case TPropKind::Boolean:
        set(BooleanValue(value, path));
        return;
    case TPropKind::Enumeration:
        set(EnumerationValue(info, value, path));
        return;
    case TPropKind::Set:
        set(SetMaskValue(info, value, path));
        return;
    case TPropKind::Class:
        ReadCollectionProperty(instance, info, value, path);
        return;
    case TPropKind::Component:
        if (value.Kind != TFormValue::TKind::Ident)
            FailWrongKind(value, path, "a component name");
        // Only pointers and the reference text are stored; instance and info must stay valid until
        // ResolveFixups. A collection read drops the fixups of items it removes.
        fixups_.push_back({instance, &info, value.Text, path, value.Line, value.Column});
        return;
    case TPropKind::Event:
        BindEvent(instance, info, value, path);
        return;
    case TPropKind::Strings:
        set(StringsValue(value, path));
        return;
    }
}

void TReader::FailWrongKind(const TFormValue& value, const String& path, const char* wanted) {
    Fail<EPropertyError>(value.Line, value.Column,
                         "Invalid value for property " + path + ": " + wanted + " expected, found " +
                             FormValueKindName(value.Kind));
}

void TReader::FailBadIdent(const TFormValue& value, const String& path) {
    Fail<EPropertyError>(value.Line, value.Column, "Invalid value " + value.Text + " for property " + path);
}

// Accepts an integer literal, or an identifier that IdentToInt maps through info.Idents when the
// property has such a table; Integer and Int64 properties are treated alike.
TPropValue TReader::IntegerValue(const TPropInfo& info, const TFormValue& value, const String& path) {
    std::int64_t v = 0;
    if (value.Kind == TFormValue::TKind::Integer)
        v = value.Integer;
    else if (value.Kind == TFormValue::TKind::Ident && !info.Idents.empty()) {
        if (!IdentToInt(info.Idents, value.Text, v))
            FailBadIdent(value, path);
    } else
        FailWrongKind(value, path, "an integer");
    return TPropValue(v);
}

// An integer literal is accepted for a float, e.g. 3 gives 3.0.
TPropValue TReader::FloatValue(const TFormValue& value, const String& path) {
    if (value.Kind == TFormValue::TKind::Integer)
        return TPropValue(static_cast<double>(value.Integer));
    if (value.Kind != TFormValue::TKind::Float)
        FailWrongKind(value, path, "a number");
    return TPropValue(value.Float);
}

TPropValue TReader::StringValue(const TFormValue& value, const String& path) {
    if (value.Kind != TFormValue::TKind::String)
        FailWrongKind(value, path, "a string");
    return TPropValue(value.Text);
}

// True and False are identifiers compared ASCII case-insensitively, so true and FALSE also work.
TPropValue TReader::BooleanValue(const TFormValue& value, const String& path) {
    if (value.Kind != TFormValue::TKind::Ident)
        FailWrongKind(value, path, "True or False");
    if (SameText(value.Text, "True"))
        return TPropValue(true);
    if (!SameText(value.Text, "False"))
        FailBadIdent(value, path);
    return TPropValue(false);
}

// The result is the position of the name in info.Names, so the second name gives 1.
TPropValue TReader::EnumerationValue(const TPropInfo& info, const TFormValue& value, const String& path) {
    if (value.Kind != TFormValue::TKind::Ident)
        FailWrongKind(value, path, "an identifier");
    for (std::size_t i = 0; i < info.Names.size(); ++i)
        if (SameText(info.Names[i], value.Text))
            return TPropValue(static_cast<std::int64_t>(i));
    FailBadIdent(value, path);
}

// The element at index i of info.Names sets bit i, so the first and third names give 0b101 = 5. A
// repeated element sets the same bit again, and [] gives 0.
TPropValue TReader::SetMaskValue(const TPropInfo& info, const TFormValue& value, const String& path) {
    if (value.Kind != TFormValue::TKind::Set)
        FailWrongKind(value, path, "a set");
    std::int64_t mask = 0;
    for (const String& element : value.Names) {
        std::size_t i = 0;
        while (i < info.Names.size() && !SameText(info.Names[i], element))
            ++i;
        // Index 63 and above is refused, so the shift never reaches the sign bit of the 64-bit
        // mask.
        if (i >= info.Names.size() || i >= 63)
            Fail<EPropertyError>(value.Line, value.Column,
                                 "Invalid value for property " + path + ": " + element + " is not an element");
        mask |= std::int64_t{1} << i;
    }
    return TPropValue(mask);
}

// Every item must be a string; an empty list gives no lines.
TPropValue TReader::StringsValue(const TFormValue& value, const String& path) {
    if (value.Kind != TFormValue::TKind::List)
        FailWrongKind(value, path, "a list of strings");
    std::vector<String> lines;
    lines.reserve(value.Items.size());
    for (const TFormValue& item : value.Items) {
        if (item.Kind != TFormValue::TKind::String)
            FailWrongKind(item, path, "a string");
        lines.push_back(item.Text);
    }
    return TPropValue(std::move(lines));
}

// The property's getter must return a TCollection. Its items are replaced in place, and the
// property's setter is never called.
void TReader::ReadCollectionProperty(TObject* instance, const TPropInfo& info, const TFormValue& value,
                                     const String& path) {
    if (value.Kind != TFormValue::TKind::Collection)
        FailWrongKind(value, path, "a collection");
    TObject* object = nullptr;
    if (info.Get)
        Guarded(path, value.Line, value.Column, [&] { object = info.Get(instance).AsObject(); });
    auto* collection = dynamic_cast<TCollection*>(object);
    if (!collection)
        Fail<EPropertyError>(value.Line, value.Column, "Property " + path + " is not a collection");
    ReadCollectionValue(collection, value, path);
}

void TReader::SetValue(TObject* instance, const TPropInfo& info, const TPropValue& value, const String& path,
                       int line, int column) {
    // A property without a setter fails here as read-only, before any conversion result is used.
    if (!info.Set)
        Fail<EPropertyError>(line, column, "Property " + path + " is read-only");
    Guarded(path, line, column, [&] { info.Set(instance, value); });
}

// The handler is found by name in the root's class, must have exactly the event's signature, and
// must yield a non-empty method bound to root_; it is then stored like any other value.
void TReader::BindEvent(TObject* instance, const TPropInfo& info, const TFormValue& value, const String& path) {
    if (value.Kind != TFormValue::TKind::Ident)
        Fail<EPropertyError>(value.Line, value.Column,
                             "Invalid value for property " + path + ": a handler name expected, found " +
                                 FormValueKindName(value.Kind));
    const THandlerInfo* handler = FindHandler(root_->ClassType(), value.Text);
    if (!handler)
        Fail<EMethodNotFound>(value.Line, value.Column,
                              "Handler " + value.Text + " for " + path + " not found in " + root_->ClassName());
    if (handler->Signature != info.Signature)
        Fail<EMethodNotFound>(value.Line, value.Column,
                              "Handler " + value.Text + " does not match the signature of event " + path);
    const TMethod method = handler->MethodFor(root_);
    if (!method)
        Fail<EMethodNotFound>(value.Line, value.Column,
                              "Handler " + value.Text + " is not a method of " + root_->ClassName());
    SetValue(instance, info, TPropValue(method), path, value.Line, value.Column);
}

void TReader::ReadCollectionValue(TCollection* collection, const TFormValue& value, const String& path) {
    // References still pending on the items about to go are dropped with them.
    std::erase_if(fixups_, [&](const TFixup& f) {
        for (int i = 0; i < collection->Count(); ++i)
            if (collection->Items(i) == f.Instance)
                return true;
        return false;
    });
    collection->BeginUpdate();
    try {
        Guarded(path, value.Line, value.Column, [&] { collection->Clear(); });
        // Items are added in text order, and each item's properties are read with an indexed path
        // such as Columns[2].Width.
        for (std::size_t i = 0; i < value.CollectionItems.size(); ++i) {
            const TFormItem& item = value.CollectionItems[i];
            const String itemPath = path + "[" + std::to_string(i) + "]";
            TCollectionItem* added = nullptr;
            Guarded(itemPath, item.Line, item.Column, [&] { added = collection->Add(); });
            for (const TFormProperty& property : item.Properties)
                ReadProperty(added, itemPath, property);
        }
    } catch (...) {
        collection->EndUpdate();
        throw;
    }
    Guarded(path, value.Line, value.Column, [&] { collection->EndUpdate(); });
}

bool TReader::ReadDefinedProperty(TPersistent* instance, const String& name, const TFormValue& value,
                                  const String& path) {
    // Custom properties may nest (a collection read by one holds items with their own).
    String savedName = std::move(definedName_);
    String savedPath = std::move(definedPath_);
    const TFormValue* savedValue = definedValue_;
    const bool savedHandled = definedHandled_;
    // Everything a defined-property read uses is saved, so a nested read (a collection inside a
    // custom property) starts on an empty cursor stack and the outer state returns afterwards.
    std::vector<TCursor> savedCursor = std::move(cursor_);

    definedName_ = name;
    definedPath_ = path;
    definedValue_ = &value;
    definedHandled_ = false;
    cursor_.clear();
    // DefineProperties announces each custom property, and the matching DefineProperty or
    // DefineBinaryProperty performs the read.
    Guarded(path, value.Line, value.Column, [&] { instance->DefineProperties(this); });
    const bool handled = definedHandled_;

    definedName_ = std::move(savedName);
    definedPath_ = std::move(savedPath);
    definedValue_ = savedValue;
    definedHandled_ = savedHandled;
    cursor_ = std::move(savedCursor);
    return handled;
}

void TReader::DefineProperty(const String& name, const TReaderProc& readData, const TWriterProc&, bool) {
    // Definitions with another name or no read procedure are ignored; matching is ASCII
    // case-insensitive.
    if (definedName_.empty() || !readData || !SameText(name, definedName_))
        return;
    definedName_.clear();  // one definition answers
    definedHandled_ = true;
    // The outer cursor covers just the property's own value: Values points at it, Count is 1 and
    // Index is 0.
    cursor_.assign(1, TCursor{definedValue_, 1, 0});
    readData(*this);
    // The procedure must consume exactly that value and close every list it opened, leaving one
    // cursor at Index 1. One that stops partway through a list fails here.
    if (cursor_.size() != 1 || cursor_[0].Index != 1)
        Fail<EReadError>(definedValue_->Line, definedValue_->Column,
                         "Property " + definedPath_ + " was not read completely");
    cursor_.clear();
}

void TReader::DefineBinaryProperty(const String& name, const TStreamProc& readData, const TStreamProc&, bool) {
    if (definedName_.empty() || !readData || !SameText(name, definedName_))
        return;
    definedName_.clear();
    definedHandled_ = true;
    const TFormValue& value = *definedValue_;
    // The value must be a {hex} block, whose bytes are copied into a memory stream rewound to
    // position 0 before readData runs; {} gives an empty stream.
    if (value.Kind != TFormValue::TKind::Binary)
        Fail<EPropertyError>(value.Line, value.Column,
                             "Invalid value for property " + definedPath_ + ": binary data expected, found " +
                                 FormValueKindName(value.Kind));
    TMemoryStream stream;
    if (!value.Bytes.empty())
        stream.WriteBuffer(value.Bytes.data(), static_cast<std::int64_t>(value.Bytes.size()));
    stream.SetPosition(0);
    readData(&stream);
}

// Returns the next value of the innermost cursor and moves past it. A call outside a
// defined-property read throws without a position; running past the end is reported at the defined
// property's value.
const TFormValue& TReader::Take(const char* wanted, TFormValue::TKind kind, TFormValue::TKind alternative) {
    if (cursor_.empty() || !definedValue_)
        throw EReadError("No property value is being read");
    TCursor& top = cursor_.back();
    if (top.Index >= top.Count)
        Fail<EReadError>(definedValue_->Line, definedValue_->Column,
                         "Property " + definedPath_ + ": " + wanted + " expected, found the end of the value");
    const TFormValue& value = top.Values[top.Index];
    if (value.Kind != kind && value.Kind != alternative)
        Fail<EReadError>(value.Line, value.Column,
                         "Invalid value for property " + definedPath_ + ": " + wanted + " expected, found " +
                             FormValueKindName(value.Kind));
    ++top.Index;
    return value;
}

// Lets a read procedure see the next value's kind without consuming it.
TFormValue::TKind TReader::NextValue() const {
    if (cursor_.empty() || cursor_.back().Index >= cursor_.back().Count)
        throw EReadError("No property value to read");
    return cursor_.back().Values[cursor_.back().Index].Kind;
}

int TReader::ReadInteger() {
    const TFormValue& value = Take("an integer", TFormValue::TKind::Integer);
    // The literal must fit in int, e.g. 3000000000 fails here while ReadInt64 would accept it.
    if (!std::in_range<int>(value.Integer))
        Fail<EReadError>(value.Line, value.Column, "Integer out of range for property " + definedPath_);
    return static_cast<int>(value.Integer);
}

std::int64_t TReader::ReadInt64() {
    return Take("an integer", TFormValue::TKind::Integer).Integer;
}

double TReader::ReadFloat() {
    // An integer literal is also accepted and converted, as in FloatValue.
    const TFormValue& value = Take("a number", TFormValue::TKind::Integer, TFormValue::TKind::Float);
    return value.Kind == TFormValue::TKind::Integer ? static_cast<double>(value.Integer) : value.Float;
}

String TReader::ReadString() {
    return Take("a string", TFormValue::TKind::String).Text;
}

bool TReader::ReadBoolean() {
    const TFormValue& value = Take("True or False", TFormValue::TKind::Ident);
    if (SameText(value.Text, "True"))
        return true;
    if (SameText(value.Text, "False"))
        return false;
    Fail<EReadError>(value.Line, value.Column,
                     "Invalid value for property " + definedPath_ + ": True or False expected, found " + value.Text);
}

String TReader::ReadIdent() {
    return Take("an identifier", TFormValue::TKind::Ident).Text;
}

void TReader::ReadListBegin() {
    // The new cursor points into the tree's item vector, so the tree must outlive the read.
    const TFormValue& value = Take("a list", TFormValue::TKind::List);
    cursor_.push_back(TCursor{value.Items.data(), value.Items.size(), 0});
}

// Also true outside any defined-property read, when no cursor exists.
bool TReader::EndOfList() const {
    return cursor_.empty() || cursor_.back().Index >= cursor_.back().Count;
}

void TReader::ReadListEnd() {
    // The bottom cursor belongs to DefineProperty, so at least two cursors mean an open list.
    if (cursor_.size() < 2)
        throw EReadError("ReadListEnd without ReadListBegin");
    // Unread items left in the list are an error at the first of them.
    if (!EndOfList()) {
        const TFormValue& next = cursor_.back().Values[cursor_.back().Index];
        Fail<EReadError>(next.Line, next.Column, "End of list expected in property " + definedPath_);
    }
    cursor_.pop_back();
}

void TReader::ReadCollection(TCollection* collection) {
    const TFormValue& value = Take("a collection", TFormValue::TKind::Collection);
    if (!collection)
        Fail<EReadError>(value.Line, value.Column, "No collection to read property " + definedPath_ + " into");
    // Reads into the given collection exactly as a published collection property would be read,
    // under the defined property's path.
    ReadCollectionValue(collection, value, definedPath_);
}

void TReader::ResolveFixups() {
    // Fixups are resolved in the order they were recorded, and each one is copied before its
    // setter runs.
    for (std::size_t i = 0; i < fixups_.size(); ++i) {
        const TFixup f = fixups_[i];
        TComponent* target = FindReference(f.Reference);
        if (!target)
            Fail<EReadError>(f.Line, f.Column, "Unresolved reference " + f.Reference + " for property " + f.Path);
        // When the property names a class, the target must inherit from it, e.g. a TLabel given
        // where a TButton is required fails.
        if (f.Info->ObjectClass && !target->InheritsFrom(f.Info->ObjectClass))
            Fail<EPropertyError>(f.Line, f.Column,
                                 "Invalid reference " + f.Reference + " for property " + f.Path + ": a " +
                                     target->ClassName() + " is not a " + f.Info->ObjectClass->name);
        SetValue(f.Instance, *f.Info, TPropValue(static_cast<TObject*>(target)), f.Path, f.Line, f.Column);
    }
    fixups_.clear();
}

// The first part is looked up among the root's components, then matched against the root's own
// name, then passed to FindRootComponent; the rest walk down through FindComponent. Example:
// "Form2.Button1" finds Form2 through FindRootComponent when the root does not own it, then
// Form2's Button1.
TComponent* TReader::FindReference(const String& reference) const {
    const std::vector<String> parts = SplitPath(reference);
    TComponent* component = root_->FindComponent(parts[0]);
    if (!component && SameText(parts[0], root_->Name()))
        component = root_;
    if (!component)
        component = FindRootComponent(parts[0]);
    for (std::size_t i = 1; i < parts.size() && component; ++i)
        component = component->FindComponent(parts[i]);
    return component;
}

void ReadForm(TComponent* root, const TFormObject& tree, const String& sourceName) {
    // A fresh reader per read, so no fixups or saved state carry over between forms.
    TReader reader(root, sourceName);
    reader.ReadRootComponent(tree);
}

void ReadForm(TComponent* root, const String& text, const String& sourceName) {
    // The whole text is parsed first, so a syntax error is thrown before the root is touched.
    const TFormObject tree = ParseForm(text, sourceName);
    ReadForm(root, tree, sourceName);
}
