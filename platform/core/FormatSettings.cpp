// Number texts. Every value is turned into decimal digits first (exactly for Currency, for doubles
// from a 25-digit expansion, falling back to the exact expansion when the 25 digits cannot decide a
// rounding), then rounded once and laid out by the format.
#include "FormatSettings.h"
#include "Encoding.h"

#include "Currency.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

TFormatSettings FormatSettings;

namespace {

// Significant digits a double is formatted with at most; further digits are written as zeros.
constexpr int kMaxDoubleDigits = 18;
// Currency values have at most 19 digits: no limit applies.
constexpr int kMaxCurrencyDigits = 20;

// Any byte up to and including the space counts, so tabs and line breaks are trimmed too; bytes
// from 0x80 up are not blank because of the unsigned cast.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Reads std::to_chars' scientific text ("d.ddde+XX") of a non-negative value.
DecimalNumber FromScientific(const char* first, const char* last) {
    // Digits are collected without the point, and the exponent is read after 'e', skipping a '+'
    // that from_chars would reject. A DecimalNumber is 0.Digits * 10^Exponent, hence the +1:
    // "1.25e+02" gives digits "125", exponent 3. Leading zeros go, and all zeros give the default
    // zero.
    DecimalNumber number;
    const char* p = first;
    for (; p != last && *p != 'e'; ++p)
        if (*p != '.') number.Digits += *p;
    int exponent = 0;
    if (p != last) std::from_chars(p + 1 + (p[1] == '+'), last, exponent);
    const std::size_t lead = number.Digits.find_first_not_of('0');
    if (lead == String::npos) return {};
    number.Digits.erase(0, lead);
    number.Exponent = exponent + 1;
    return number;
}

DecimalNumber ScientificDigits(double value, int precision) {
    // The magnitude is formatted and the sign set afterwards, so -0.0 gives a non-negative zero. A
    // negative precision asks for the shortest digits that read back as the same double; the
    // buffer holds the 767 digits ExactDecimal asks for plus point and exponent.
    char buffer[800];
    const auto result = precision < 0
        ? std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific)
        : std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific,
                        precision);
    DecimalNumber number = FromScientific(buffer, result.ptr);
    number.Negative = std::signbit(value) && !number.IsZero();
    return number;
}

void StripTrailingZeros(DecimalNumber& number) {
    // Trailing zeros do not change 0.Digits * 10^Exponent; when nothing is left the number is
    // reset to the default, so zero never keeps an exponent or sign.
    const std::size_t last = number.Digits.find_last_not_of('0');
    number.Digits.erase(last == String::npos ? 0 : last + 1);
    if (number.Digits.empty()) number = DecimalNumber();
}

// A double rounded half away from zero to `n` decimals (byDecimals) or `n` significant digits, and
// to at most `maxDigits` significant digits.
DecimalNumber RoundDouble(double value, bool byDecimals, int n, int maxDigits) {
    // keep is the count of leading digits kept: by decimals it is Exponent + n, so 123.456 (digits
    // "123456", exponent 3) to 2 decimals keeps 5 and gives 123.46, capped at maxDigits. The
    // 25-digit expansion is itself rounded, so a tail reading '5' then only zeros may stand for a
    // value just below or above one half; only then are the exact digits rounded instead, with
    // keep recomputed from them.
    constexpr int kApproxDigits = 25;
    DecimalNumber number = ScientificDigits(value, kApproxDigits - 1);
    if (number.IsZero()) return number;
    const auto keepFor = [&](const DecimalNumber& d) {
        return std::min(byDecimals ? d.Exponent + n : n, maxDigits);
    };
    const int keep = keepFor(number);
    // Only a tail of "5000..." may hide an exact tail below or above one half.
    if (keep >= 0 && keep < kApproxDigits && number.Digits.size() > std::size_t(keep) &&
        number.Digits[keep] == '5' &&
        number.Digits.find_first_not_of('0', keep + 1) == String::npos) {
        number = ExactDecimal(value);
        RoundDecimal(number, keepFor(number), false);
        return number;
    }
    RoundDecimal(number, keep, false);
    return number;
}

// A value to be formatted: a double or an exact Currency.
class NumberSource {
public:
    static NumberSource FromDouble(double value) {
        NumberSource s;
        s.FDouble = value;
        return s;
    }
    // The raw value counts ten-thousandths, so the exact digits are its decimal magnitude with an
    // exponent four less than their count: raw 12345 gives digits "12345", exponent 1, i.e.
    // 1.2345. Negating in unsigned arithmetic keeps the most negative raw value from overflowing;
    // raw 0 keeps the default zero.
    static NumberSource FromCurrency(const Currency& value) {
        NumberSource s;
        s.FIsCurrency = true;
        s.FCurrency = value.Raw();
        const std::int64_t raw = value.Raw();
        const std::uint64_t magnitude = raw < 0 ? std::uint64_t{0} - std::uint64_t(raw) : std::uint64_t(raw);
        if (magnitude != 0) {
            s.FExact.Digits = std::to_string(magnitude);
            s.FExact.Exponent = static_cast<int>(s.FExact.Digits.size()) - 4;
            s.FExact.Negative = raw < 0;
            StripTrailingZeros(s.FExact);
        }
        return s;
    }
    static NumberSource Zero() { return FromDouble(0.0); }

    bool IsCurrency() const { return FIsCurrency; }
    bool IsFinite() const { return FIsCurrency || std::isfinite(FDouble); }
    double Value() const { return FDouble; }
    // A currency compares its raw count; a NaN double compares false both ways and gives 0.
    int Sign() const {
        if (FIsCurrency) return FCurrency < 0 ? -1 : FCurrency > 0 ? 1 : 0;
        return FDouble < 0 ? -1 : FDouble > 0 ? 1 : 0;
    }
    int MaxDigits() const { return FIsCurrency ? kMaxCurrencyDigits : kMaxDoubleDigits; }

    // The same keep rule as RoundDouble, half away from zero, applied to digits that are already
    // exact, so no fallback is needed.
    DecimalNumber Rounded(bool byDecimals, int n, int maxDigits) const {
        if (!FIsCurrency) return RoundDouble(FDouble, byDecimals, n, maxDigits);
        DecimalNumber number = FExact;
        if (!number.IsZero())
            RoundDecimal(number, std::min(byDecimals ? number.Exponent + n : n, maxDigits), false);
        return number;
    }

private:
    bool FIsCurrency = false;
    double FDouble = 0;
    std::int64_t FCurrency = 0;
    DecimalNumber FExact;
};

String SpecialText(double value) {
    // Only reached for values that are not finite: NaN first, then the sign picks -INF or INF.
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// The digit at place `index` of 0.Digits * 10^Exponent counted from the decimal point (0 is the
// first integer digit for Exponent 1, and so on), '0' outside the digits.
char DigitAt(const DecimalNumber& d, int index) {
    // For digits "125" with exponent 1 (1.25), index 0 is '1', index 2 is '5', and indexes -1 and
    // 3 read '0'.
    return index >= 0 && index < static_cast<int>(d.Digits.size()) ? d.Digits[index] : '0';
}

String IntegerDigits(const DecimalNumber& d) {
    String text;
    // One character per integer place: an exponent of 0 or less gives empty text, and places past
    // the digits are zeros, so digits "12" with exponent 4 give "1200".
    for (int i = 0; i < d.Exponent; ++i) text += DigitAt(d, i);
    return text;
}

String FractionDigits(const DecimalNumber& d, int count) {
    String text;
    // 0.005 is digits "5" with exponent -2, so three places read indexes -2, -1, 0 and give "005".
    for (int i = 0; i < count; ++i) text += DigitAt(d, d.Exponent + i);
    return text;
}

String Grouped(const String& digits, char separator) {
    String text;
    // A separator follows each digit that has a positive multiple of three digits after it:
    // "1234567" with ',' gives "1,234,567", and three or fewer digits get none.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        text += digits[i];
        const std::size_t rest = digits.size() - 1 - i;
        if (rest > 0 && rest % 3 == 0) text += separator;
    }
    return text;
}

String PaddedNumber(int value, int minDigits) {
    // Callers pass a magnitude, so zeros are only padded on the left: 7 with 3 gives "007".
    String text = std::to_string(value);
    if (static_cast<int>(text.size()) < minDigits) text.insert(0, minDigits - text.size(), '0');
    return text;
}

// "d.dddE-x": the mantissa as given (at least one digit), the exponent with a sign when negative
// or when `plus`, and at least `minExpDigits` digits.
String Scientific(const String& mantissa, int exponent, bool plus, int minExpDigits,
                  const TFormatSettings& settings) {
    // The mantissa must hold at least one digit; the point is written only when more follow.
    // "125", exponent 2, with plus and width 2 gives "1.25E+02"; "1", exponent -5, width 0 gives
    // "1E-5".
    String text(1, mantissa[0]);
    if (mantissa.size() > 1) {
        text += settings.DecimalSeparator;
        text += mantissa.substr(1);
    }
    text += 'E';
    if (exponent < 0)
        text += '-';
    else if (plus)
        text += '+';
    return text + PaddedNumber(std::abs(exponent), minExpDigits);
}

String GeneralText(const NumberSource& source, int precision, int minExpDigits,
                   const TFormatSettings& settings) {
    // After rounding to `precision` significant digits the plain form is kept unless the value
    // needs more than precision integer digits or has more than three zeros after the point: with
    // precision 15, 0.0001234 (exponent -3) stays plain, 0.00001234 (exponent -4) becomes
    // "1.234E-5" and 1E15 (exponent 16) becomes "1E15". Stripped trailing zeros make 2.50 print
    // "2.5".
    const DecimalNumber d = source.Rounded(false, precision, source.MaxDigits());
    if (d.IsZero()) return "0";
    String text = d.Negative ? "-" : "";
    if (d.Exponent > precision || d.Exponent < -3)
        return text + Scientific(d.Digits, d.Exponent - 1, false, minExpDigits, settings);
    const String whole = IntegerDigits(d);
    text += whole.empty() ? "0" : whole;
    // Leading zeros of a small value count as decimals: digits "1234" with exponent -3 give 7
    // decimals, "0001234".
    const int decimals = static_cast<int>(d.Digits.size()) - d.Exponent;
    if (decimals > 0) {
        text += settings.DecimalSeparator;
        text += FractionDigits(d, decimals);
    }
    return text;
}

String CurrencyText(const String& number, bool negative, const TFormatSettings& settings) {
    static constexpr const char* kPositive[] = {"$1", "1$", "$ 1", "1 $"};
    static constexpr const char* kNegative[] = {"($1)", "-$1", "$-1", "$1-", "(1$)", "-1$",
                                                "1-$",  "1$-", "-1 $", "-$ 1", "1 $-", "$ 1-",
                                                "$ -1", "1- $", "($ 1)", "(1 $)"};
    // Each pattern index is clamped into its table; in the pattern each '$' becomes CurrencyString
    // and each '1' the unsigned number, other characters are copied, so NegCurrFormat 0 gives "("
    // + CurrencyString + "12.50)".
    const char* pattern = negative ? kNegative[std::clamp(settings.NegCurrFormat, 0, 15)]
                                   : kPositive[std::clamp(settings.CurrencyFormat, 0, 3)];
    String text;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '$')
            text += settings.CurrencyString;
        else if (*p == '1')
            text += number;
        else
            text += *p;
    }
    return text;
}

String FormatF(const NumberSource& source, TFloatFormat format, int precision, int digits,
               const TFormatSettings& settings) {
    if (!source.IsFinite()) return SpecialText(source.Value());
    switch (format) {
    case ffGeneral:
        // For ffGeneral, digits is the minimum exponent width, clamped to 0..4.
        return GeneralText(source, precision, std::clamp(digits, 0, 4), settings);
    case ffExponent: {
        // The mantissa is padded back to max(precision, 1) digits: 1.5 with precision 4 and digits
        // 2 gives "1.500E+00", and zero gives an all-zero mantissa with exponent 0.
        DecimalNumber d = source.Rounded(false, precision, source.MaxDigits());
        String mantissa = d.Digits;
        mantissa.resize(std::max(precision, 1), '0');
        const int exponent = d.IsZero() ? 0 : d.Exponent - 1;
        return (d.Negative ? "-" : "") +
               Scientific(mantissa, exponent, true, std::clamp(digits, 0, 4), settings);
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        // Rounds to `digits` decimals but to no more than precision significant digits; when the
        // integer part alone needs more than precision digits the general form is used. 1234.5
        // with two decimals is "1234.50" as ffFixed and, with ',' as separator, "1,234.50" as
        // ffNumber; rounding to zero clears the sign, so -0.004 prints "0.00".
        digits = std::clamp(digits, 0, 18);
        const DecimalNumber d = source.Rounded(true, digits, std::min(precision, source.MaxDigits()));
        if (d.Exponent > precision) return GeneralText(source, precision, 0, settings);
        String whole = IntegerDigits(d);
        if (whole.empty()) whole = "0";
        String number = format == ffFixed ? whole : Grouped(whole, settings.ThousandSeparator);
        if (digits > 0) {
            number += settings.DecimalSeparator;
            number += FractionDigits(d, digits);
        }
        if (format == ffCurrency) return CurrencyText(number, d.Negative, settings);
        return (d.Negative ? "-" : "") + number;
    }
    }
    return GeneralText(source, precision, 0, settings);
}

// --- Picture formats ---------------------------------------------------------------------------

struct PictureToken {
    enum Kind { IntDigit, FracDigit, Point, Literal, Exponent } kind;
    String text;  // Literal: the text; Exponent: the 'E' or 'e' as written
};

struct Picture {
    std::vector<PictureToken> tokens;
    int intPlaces = 0;
    int fracPlaces = 0;
    int minInt = 0;   // integer digits always written (from the first '0' before the point)
    int minFrac = 0;  // decimals always written (up to the last '0' after the point)
    bool thousands = false;
    bool scientific = false;
    bool expPlus = false;
    int expDigits = 0;
};

std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Splits at ';' outside single or double quotes into at most three sections; a further ';' ends
// the scan and the rest is ignored. Quotes stay in the text for ParsePicture, and an unclosed
// quote runs to the end.
std::vector<String> SplitSections(const String& format) {
    std::vector<String> sections(1);
    char quote = 0;
    for (char c : format) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            if (sections.size() == 3) break;
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

// Each '0' or '#' is a digit place, counted before or after the first '.', and '0' marks places
// always written; later '.' characters add nothing. A ',' anywhere only turns grouping on. 'E' or
// 'e' starts an exponent only when a sign follows, its width being the '0's after the sign; after
// it digit characters and '.' become literals. Quoted text is a literal without its quotes.
Picture ParsePicture(const String& section) {
    Picture p;
    bool afterPoint = false;
    int firstIntZero = -1;
    const auto literal = [&p](String text) {
        if (!p.tokens.empty() && p.tokens.back().kind == PictureToken::Literal)
            p.tokens.back().text += text;
        else
            p.tokens.push_back({PictureToken::Literal, std::move(text)});
    };
    for (std::size_t i = 0; i < section.size(); ++i) {
        const char c = section[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = section.find(c, i + 1);
            const std::size_t end = close == String::npos ? section.size() : close;
            literal(section.substr(i + 1, end - i - 1));
            i = end;
        } else if ((c == '0' || c == '#') && !p.scientific) {
            if (afterPoint) {
                ++p.fracPlaces;
                if (c == '0') p.minFrac = p.fracPlaces;
                p.tokens.push_back({PictureToken::FracDigit, {}});
            } else {
                if (c == '0' && firstIntZero < 0) firstIntZero = p.intPlaces;
                ++p.intPlaces;
                p.tokens.push_back({PictureToken::IntDigit, {}});
            }
        } else if (c == '.' && !p.scientific) {
            if (!afterPoint) p.tokens.push_back({PictureToken::Point, {}});
            afterPoint = true;
        } else if (c == ',') {
            p.thousands = true;
        } else if ((c == 'E' || c == 'e') && !p.scientific && i + 1 < section.size() &&
                   (section[i + 1] == '+' || section[i + 1] == '-')) {
            p.scientific = true;
            p.expPlus = section[i + 1] == '+';
            i += 2;
            while (i < section.size() && section[i] == '0') {
                ++p.expDigits;
                ++i;
            }
            // Steps back so the loop's increment lands on the first character after the exponent
            // digits.
            --i;
            p.tokens.push_back({PictureToken::Exponent, String(1, c)});
        } else {
            // The whole UTF-8 sequence a lead byte starts is copied as one literal, so a
            // multi-byte character is never split; the length is capped at the section's end.
            const std::size_t length = std::min(Utf8SequenceLength(c), section.size() - i);
            literal(section.substr(i, length));
            i += length - 1;
        }
    }
    // "#,##0.0#" has four integer places with the first '0' in the fourth, so minInt is 1, and two
    // decimal places of which one is required.
    p.minInt = firstIntZero < 0 ? 0 : p.intPlaces - firstIntZero;
    return p;
}

struct Rendered {
    String text;
    bool zero = false;
    bool tooLarge = false;  // needs the general format
};

// Writes the integer digits over the integer places: surplus digits go to the first place.
class IntegerWriter {
public:
    IntegerWriter(String digits, int places, bool thousands, char separator)
        : FDigits(std::move(digits)), FPlaces(places), FThousands(thousands), FSeparator(separator) {}

    void Place(String& out) {
        // offset is the surplus (positive) or shortfall (negative) of digits against places. The
        // first call writes the surplus before its own digit, and a place whose offset + index is
        // negative writes nothing: "12345" over three places writes "123", then "4" and "5"; "7"
        // over three places writes only at the third.
        const int offset = static_cast<int>(FDigits.size()) - FPlaces;
        if (FIndex == 0)
            for (int j = 0; j < offset; ++j) Put(out, j);
        if (offset + FIndex >= 0) Put(out, offset + FIndex);
        ++FIndex;
    }
    // Digits not yet written, for a picture without integer places.
    void Rest(String& out) {
        for (int j = 0; j < static_cast<int>(FDigits.size()); ++j) Put(out, j);
        // Clearing the digits keeps any later call from writing them again.
        FDigits.clear();
    }

private:
    void Put(String& out, int j) {
        out += FDigits[j];
        // Grouping counts from the right end of all digits, so separators land in the same spots
        // however the digits spread over places.
        const int rest = static_cast<int>(FDigits.size()) - 1 - j;
        if (FThousands && rest > 0 && rest % 3 == 0) out += FSeparator;
    }
    String FDigits;
    int FPlaces;
    bool FThousands;
    char FSeparator;
    int FIndex = 0;
};

Rendered RenderPicture(const Picture& p, const NumberSource& source,
                       const TFormatSettings& settings) {
    Rendered r;
    String whole, fraction;
    int exponent = 0;
    if (p.scientific) {
        // Every place counts as a significant digit: 1234.5 with "0.00E+00" keeps "123" (exponent
        // 4), puts "1" in the integer place and "23" after the point, and writes exponent 4 - 1 =
        // 3, giving "1.23E+03". Zero gets minInt zeros and exponent 0.
        const int significant = std::max(p.intPlaces + p.fracPlaces, 1);
        const DecimalNumber d = source.Rounded(false, significant, source.MaxDigits());
        r.zero = d.IsZero();
        if (r.zero) {
            whole.assign(p.minInt, '0');
        } else {
            for (int i = 0; i < p.intPlaces; ++i) whole += DigitAt(d, i);
            for (int i = 0; i < p.fracPlaces; ++i) fraction += DigitAt(d, p.intPlaces + i);
            exponent = d.Exponent - p.intPlaces;
        }
    } else {
        // Rounded to the picture's decimals; a double with more than 18 integer digits goes back
        // to FormatPicture for general text, a currency never does.
        const DecimalNumber d = source.Rounded(true, p.fracPlaces, source.MaxDigits());
        r.zero = d.IsZero();
        if (d.Exponent > kMaxDoubleDigits && !source.IsCurrency()) {
            r.tooLarge = true;
            return r;
        }
        whole = IntegerDigits(d);
        fraction = FractionDigits(d, p.fracPlaces);
    }
    // Pads the integer part to minInt and drops fraction zeros past the last required place:
    // "0.0#" with 1.50 prints "1.5", and "0.##" with 3 prints "3" with no point, because the
    // separator is written only before a non-empty fraction.
    if (static_cast<int>(whole.size()) < p.minInt) whole.insert(0, p.minInt - whole.size(), '0');
    fraction.resize(p.fracPlaces, '0');
    while (static_cast<int>(fraction.size()) > p.minFrac && fraction.back() == '0') fraction.pop_back();

    IntegerWriter integer(whole, p.intPlaces, p.thousands && !p.scientific, settings.ThousandSeparator);
    std::size_t fracIndex = 0;
    for (const PictureToken& token : p.tokens) {
        switch (token.kind) {
        case PictureToken::IntDigit:
            integer.Place(r.text);
            break;
        case PictureToken::Point:
            if (p.intPlaces == 0) integer.Rest(r.text);
            if (!fraction.empty()) r.text += settings.DecimalSeparator;
            break;
        case PictureToken::FracDigit:
            if (fracIndex < fraction.size()) r.text += fraction[fracIndex];
            ++fracIndex;
            break;
        case PictureToken::Literal:
            r.text += token.text;
            break;
        case PictureToken::Exponent:
            r.text += token.text;
            // A '+' is written only when the picture had "E+"; the exponent digits are padded to
            // the number of '0's after the sign.
            if (exponent < 0)
                r.text += '-';
            else if (p.expPlus)
                r.text += '+';
            r.text += PaddedNumber(std::abs(exponent), p.expDigits);
            break;
        }
    }
    return r;
}

// The second section serves negative values and the third zero, each falling back to the first
// when missing or empty. RenderPicture writes no sign, so only the first section gets '-' added:
// "0.00;(0.00)" prints -1.5 as "(1.50)", "0.00" as "-1.50". An empty first section or a too-large
// double gives general text with 15 significant digits, 20 for currency.
String FormatPicture(const String& format, const NumberSource& source,
                     const TFormatSettings& settings) {
    if (!source.IsFinite()) return SpecialText(source.Value());
    const auto general = [&] {
        return source.IsCurrency() ? GeneralText(source, kMaxCurrencyDigits, 0, settings)
                                   : GeneralText(source, 15, 0, settings);
    };
    const std::vector<String> sections = SplitSections(format);
    const auto pick = [&sections](std::size_t index) {
        return index < sections.size() && !sections[index].empty() ? index : 0;
    };
    const int sign = source.Sign();
    std::size_t section = pick(sign < 0 ? 1 : sign == 0 ? 2 : 0);
    if (sections[section].empty()) return general();

    Rendered r = RenderPicture(ParsePicture(sections[section]), source, settings);
    if (r.tooLarge) return general();
    // A nonzero value that rounds to zero takes the zero section when that is another one,
    // rendered from a true zero: "0.00;;'zero'" prints -0.001 as "zero". When the section already
    // used is the zero section, no '-' is added, so "0.00" prints -0.001 as "0.00".
    if (r.zero && sign != 0) {
        const std::size_t zeroSection = pick(2);
        if (zeroSection != section)
            return RenderPicture(ParsePicture(sections[zeroSection]), NumberSource::Zero(), settings).text;
        return r.text;
    }
    if (sign < 0 && section == 0) return "-" + r.text;
    return r.text;
}

// Optional sign, then decimal or '$'/"0x" hexadecimal digits, into a `bits`-wide integer.
bool ParseInteger(const String& text, int bits, std::int64_t& value) {
    // Only leading spaces and tabs are skipped; any other character outside the digits fails, as
    // does a sign, '$' or "0x" with no digits after it.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == text.size()) return false;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            return false;
        // A hex digit is taken only while the value still fits in `bits` bits, so a 32-bit parse
        // accepts at most eight significant hex digits.
        if (hex) {
            if (magnitude >> (bits - 4) != 0) return false;
            magnitude = magnitude << 4 | digit;
        } else {
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
            magnitude = magnitude * 10 + digit;
        }
    }
    if (hex) {
        // Hexadecimal is a bit pattern of the type's width.
        if (negative) magnitude = std::uint64_t{0} - magnitude;
        value = bits == 32 ? std::int64_t{static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude))}
                           : static_cast<std::int64_t>(magnitude);
        return true;
    }
    // Decimal values must fit the signed range: for 32 bits "-2147483648" passes and "2147483648"
    // fails.
    const std::uint64_t limit = std::uint64_t{1} << (bits - 1);
    if (magnitude > (negative ? limit : limit - 1)) return false;
    value = negative ? static_cast<std::int64_t>(std::uint64_t{0} - magnitude)
                     : static_cast<std::int64_t>(magnitude);
    return true;
}

[[noreturn]] void RaiseBadInteger(const String& text) {
    throw EConvertError("'" + ShortenedForMessage(text) + "' is not a valid integer value");
}

}  // namespace

// --- Decimal digits ----------------------------------------------------------------------------

DecimalNumber ExactDecimal(double value) {
    // 767 significant digits hold every double exactly.
    DecimalNumber number = ScientificDigits(value, 766);
    // Strips the zeros padding the 767-digit expansion: 0.5 becomes digits "5", exponent 0.
    StripTrailingZeros(number);
    return number;
}

DecimalNumber ShortestDecimal(double value) {
    // The fewest digits that read back as the same double: 0.1 gives digits "1" and exponent 0
    // instead of its long exact expansion.
    DecimalNumber number = ScientificDigits(value, -1);
    StripTrailingZeros(number);
    return number;
}

// keep counts the leading digits kept. A negative keep puts the rounding place above the first
// digit, where the value is below half of it, so the result is zero: 0.0004 to two decimals has
// keep -1. A tie ('5' then only zeros) rounds up unless halfEven is set and the last kept digit is
// even; with keep 0 there is none and it counts as even, so 0.5 rounds to 0 with halfEven and to 1
// without.
void RoundDecimal(DecimalNumber& number, int keep, bool halfEven) {
    if (number.IsZero()) return;
    String& d = number.Digits;
    if (keep < 0) {
        number = DecimalNumber();
        return;
    }
    if (keep >= static_cast<int>(d.size())) {
        StripTrailingZeros(number);
        return;
    }
    const char first = d[keep];
    const bool beyondHalf = d.find_first_not_of('0', keep + 1) != String::npos;
    const bool lastOdd = keep > 0 && ((d[keep - 1] - '0') & 1) != 0;
    const bool up = first > '5' || (first == '5' && (beyondHalf || !halfEven || lastOdd));
    d.resize(keep);
    if (up) {
        // A carry turns trailing '9's into '0's, and past the first digit a '1' is prepended with
        // the exponent raised: "999" kept to 2 becomes "100" one place higher, stripped to "1".
        int i = keep - 1;
        while (i >= 0 && d[i] == '9') d[i--] = '0';
        if (i >= 0) {
            ++d[i];
        } else {
            d.insert(d.begin(), '1');
            ++number.Exponent;
        }
    }
    StripTrailingZeros(number);
}

bool ParseDecimal(const String& text, char decimalSeparator, DecimalNumber& number) {
    // After trimming blanks at both ends, a sign, digits with at most one decimal separator (a
    // second one ends the digits) and an optional exponent must cover the rest. "012.50" gives
    // digits "1250" and exponent 3 - 1 leading zero = 2, stripped to "125": 12.5. ".5" and "5."
    // parse; "." and "1e" do not.
    std::size_t i = 0, end = text.size();
    while (i < end && IsBlank(text[i])) ++i;
    while (end > i && IsBlank(text[end - 1])) --end;
    DecimalNumber result;
    if (i < end && (text[i] == '+' || text[i] == '-')) result.Negative = text[i++] == '-';
    String digits;
    long long integerDigits = -1;
    for (; i < end; ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits += text[i];
        else if (text[i] == decimalSeparator && integerDigits < 0)
            integerDigits = static_cast<long long>(digits.size());
        else
            break;
    }
    if (digits.empty()) return false;
    if (integerDigits < 0) integerDigits = static_cast<long long>(digits.size());
    long long exponent = 0;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < end && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        if (i == end) return false;
        for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000000LL);
        if (negativeExponent) exponent = -exponent;
    }
    if (i != end) return false;
    const std::size_t lead = digits.find_first_not_of('0');
    if (lead == String::npos) {
        number = DecimalNumber();
        number.Negative = result.Negative;  // kept for StrToFloat's -0
        return true;
    }
    digits.erase(0, lead);
    result.Digits = std::move(digits);
    result.Exponent = static_cast<int>(std::clamp(integerDigits - static_cast<long long>(lead) + exponent,
                                                  -2000000000LL, 2000000000LL));
    StripTrailingZeros(result);
    number = std::move(result);
    return true;
}

// --- Integers ----------------------------------------------------------------------------------

String IntToStr(int value) { return std::to_string(value); }
String IntToStr(long value) { return std::to_string(value); }
String IntToStr(long long value) { return std::to_string(value); }

bool TryStrToInt(const String& text, int& value) {
    std::int64_t v = 0;
    if (!ParseInteger(text, 32, v)) return false;
    // The 32-bit parse keeps v within int range, so the cast loses nothing.
    value = static_cast<int>(v);
    return true;
}

bool TryStrToInt64(const String& text, std::int64_t& value) {
    return ParseInteger(text, 64, value);
}

int StrToInt(const String& text) {
    int value = 0;
    if (!TryStrToInt(text, value)) RaiseBadInteger(text);
    return value;
}

std::int64_t StrToInt64(const String& text) {
    std::int64_t value = 0;
    if (!TryStrToInt64(text, value)) RaiseBadInteger(text);
    return value;
}

int StrToIntDef(const String& text, int defaultValue) {
    int value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

std::int64_t StrToInt64Def(const String& text, std::int64_t defaultValue) {
    std::int64_t value = 0;
    return TryStrToInt64(text, value) ? value : defaultValue;
}

// --- Floating point ----------------------------------------------------------------------------

bool TryStrToFloat(const String& text, double& value, const TFormatSettings& settings) {
    // The text is read with the settings' decimal separator and rebuilt as "0.<digits>e<exponent>"
    // for std::from_chars, which always reads '.': "1,5" with ',' becomes "0.15e1", 1.5. Exponents
    // beyond ±400 are settled without conversion, far below as a signed zero and far above as
    // failure.
    DecimalNumber number;
    if (!ParseDecimal(text, settings.DecimalSeparator, number)) return false;
    const double zero = number.Negative ? -0.0 : 0.0;
    if (number.IsZero() || number.Exponent < -400) {
        value = zero;
        return true;
    }
    if (number.Exponent > 400) return false;
    const String plain = "0." + number.Digits + "e" + std::to_string(number.Exponent);
    double magnitude = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), magnitude);
    // An out-of-range result with a positive exponent is overflow and fails; with any other it
    // underflows to zero, which then takes the text's sign.
    if (result.ec == std::errc::result_out_of_range) {
        if (number.Exponent > 0) return false;  // overflow
        magnitude = 0;                          // underflow
    } else if (result.ec != std::errc() || std::isinf(magnitude)) {
        return false;
    }
    value = number.Negative ? -magnitude : magnitude;
    return true;
}

double StrToFloat(const String& text, const TFormatSettings& settings) {
    double value = 0;
    if (!TryStrToFloat(text, value, settings))
        throw EConvertError("'" + ShortenedForMessage(text) + "' is not a valid floating point value");
    return value;
}

double StrToFloatDef(const String& text, double defaultValue, const TFormatSettings& settings) {
    double value = 0;
    return TryStrToFloat(text, value, settings) ? value : defaultValue;
}

String FloatToStr(double value, const TFormatSettings& settings) {
    // General form with 15 significant digits: 1/3 gives "0.333333333333333", 0.1 gives "0.1".
    return FloatToStrF(value, ffGeneral, 15, 0, settings);
}

String FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                   const TFormatSettings& settings) {
    // Precision is clamped to 1..18, the most significant digits a double is formatted with.
    return FormatF(NumberSource::FromDouble(value), format, std::clamp(precision, 1, kMaxDoubleDigits),
                   digits, settings);
}

String CurrToStrF(const Currency& value, TFloatFormat format, int digits,
                  const TFormatSettings& settings) {
    if (format == ffGeneral) return CurrToStr(value, settings);
    // Other formats get the exact currency digits with precision 20, far more than a currency's
    // integer part can need, so the fixed formats do not fall back to general text.
    return FormatF(NumberSource::FromCurrency(value), format, kMaxCurrencyDigits, digits, settings);
}

String FormatFloat(const String& format, double value, const TFormatSettings& settings) {
    return FormatPicture(format, NumberSource::FromDouble(value), settings);
}

String FormatCurr(const String& format, const Currency& value, const TFormatSettings& settings) {
    // The picture path reads the exact currency digits, and the 18-digit limit that sends large
    // doubles to general text does not apply.
    return FormatPicture(format, NumberSource::FromCurrency(value), settings);
}
