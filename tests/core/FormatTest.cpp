// Number texts: integers, StrToFloat, FloatToStr/FloatToStrF, FormatFloat pictures, FormatCurr.
#include "Currency.h"
#include "Encoding.h"
#include "FormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace {

// Checks the conversions between numbers and text using case tables. Each table row runs under
// SCOPED_TRACE, so a failure names its row. The throwing, Try and Def forms of each parser are fed
// the same inputs and must agree. The fixture copies the global FormatSettings when it is built
// and restores them in TearDown, so a test that switches separators leaves the next test on the
// defaults. Later tests cross-check against snprintf on random values, feed random pictures that
// must not throw, and probe RoundDecimal, ExactDecimal and ShortestDecimal directly.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class FormatTest : public ::testing::Test {
protected:
    void TearDown() override { FormatSettings = FSaved; }
    // The member initialiser runs before the test body, so this is the untouched global state;
    // without it TearDown would have nothing to restore.
    TFormatSettings FSaved = FormatSettings;
};

// --- Integers ------------------------------------------------------------------------------------

TEST_F(FormatTest, IntToStrCoversTheLimits) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-42), "-42");
    // The minimum of each width has no positive counterpart of the same type, so these rows check
    // that every digit of the magnitude still appears.
    EXPECT_EQ(IntToStr(std::numeric_limits<int>::min()), "-2147483648");
    EXPECT_EQ(IntToStr(std::numeric_limits<long long>::max()), "9223372036854775807");
    EXPECT_EQ(IntToStr(std::numeric_limits<long long>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToStr(std::int64_t{-5}), "-5");
}

TEST_F(FormatTest, StrToIntReadsDecimalAndHexadecimal) {
    struct Case {
        const char* text;
        int value;
    };
    // A leading "$", "0x" or "0X" marks hexadecimal. Hex texts are taken as the 32-bit pattern, so
    // "$FFFFFFFF" reads as -1 and "$80000000" as the int minimum. A decimal text past 2147483647
    // is refused, as the next test shows. Leading blanks and a sign are accepted.
    static const Case cases[] = {
        {"0", 0},
        {"-0", 0},
        {"+12", 12},
        {"  42", 42},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"$FF", 255},
        {"$ff", 255},
        {"0x10", 16},
        {"0X1a", 26},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$80000000", std::numeric_limits<int>::min()},
    };
    // Both StrToInt and TryStrToInt run on each text, so the two parsing paths cannot drift apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToInt(c.text), c.value);
        int value = 0;
        EXPECT_TRUE(TryStrToInt(c.text, value));
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(FormatTest, StrToIntRejectsBadTextNamingIt) {
    // The rejected texts include a trailing blank, a decimal point, an exponent, a hex prefix with
    // no digits, values one past either int limit, a ninth hex digit, and full-width digits, which
    // are not ASCII digits.
    static const char* const texts[] = {"",   "abc", " ",  "12 ", "1.5", "--1", "+",  "$",
                                        "0x", "1e3", "12a", "2147483648", "-2147483649",
                                        "$100000000", "99999999999999999999999", "１２"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        try {
            StrToInt(text);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, "'" + String(text) + "' is not a valid integer value");
        }
        // The output starts at 77, which shows that a failed TryStrToInt leaves it untouched.
        // StrToIntDef must return its default in exactly the cases where the other two fail.
        int value = 77;
        EXPECT_FALSE(TryStrToInt(text, value));
        EXPECT_EQ(value, 77);
        EXPECT_EQ(StrToIntDef(text, -3), -3);
    }
}

// A pasted page is quoted by its first 40 characters: the message stays a line, and a character
// is never cut in two.
TEST_F(FormatTest, ConversionMessagesQuoteALongValueByItsBeginning) {
    // Exactly 40 characters are quoted whole; a 41st adds an ellipsis after the first 40. The
    // count is in characters, not bytes. In the last two rows, a four-byte emoji or a three-byte
    // CJK character is the 40th character and is kept whole. For example, 39 ones plus the emoji
    // makes 40.
    const String letters40(40, 'a');
    const struct Case {
        String text;
        String quoted;
    } cases[] = {
        {letters40, letters40},
        {letters40 + "8", letters40 + "…"},
        {String(3000, '1') + "张伟", String(40, '1') + "…"},
        {String(39, '1') + "😀张伟", String(39, '1') + "😀…"},
        {String(38, '1') + "张😀伟", String(38, '1') + "张😀…"},
    };
    for (const Case& c : cases) {
        // Only the first 60 bytes are traced, so the 3000-character row does not flood the log.
        SCOPED_TRACE(c.text.substr(0, 60));
        const String expected = "'" + c.quoted + "' is not a valid integer value";
        // ShortenedForMessage is checked on its own first; then the integer message and the
        // floating point message must both quote the same shortened text.
        EXPECT_EQ(ShortenedForMessage(c.text), c.quoted);
        try {
            StrToInt(c.text);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, expected);
        }
        try {
            StrToFloat(c.text);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, "'" + c.quoted + "' is not a valid floating point value");
        }
    }
}

TEST_F(FormatTest, StrToInt64CoversItsLimits) {
    // StrToInt64 applies the integer rules at 64 bits. Sixteen hex digits are the two's-complement
    // pattern, so all F's give -1. "$FFFFFFFF" stays positive 4294967295 because it no longer
    // fills the width, and a seventeenth hex digit is refused.
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(StrToInt64("2147483648"), 2147483648LL);
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(StrToInt64("$FFFFFFFF"), 4294967295LL);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_THROW(StrToInt64("-9223372036854775809"), EConvertError);
    EXPECT_THROW(StrToInt64("$10000000000000000"), EConvertError);
    EXPECT_EQ(StrToInt64Def("x", 5), 5);
    std::int64_t value = 0;
    EXPECT_TRUE(TryStrToInt64(" -12", value));
    EXPECT_EQ(value, -12);
}

// --- StrToFloat ----------------------------------------------------------------------------------

TEST_F(FormatTest, StrToFloatReadsTheNumberSyntax) {
    struct Case {
        const char* text;
        double value;
    };
    // Unlike StrToInt, StrToFloat accepts blanks and tabs on both sides, a point with no digits on
    // one side, and e or E with an optional sign. Underflow such as 1e-400 yields zero, while
    // overflow is refused (see the next test). Extra digits beyond a double's precision are
    // rounded, not refused.
    static const Case cases[] = {
        {"0", 0.0},
        {" 1.5 ", 1.5},
        {"\t-0.5\t", -0.5},
        {"+2", 2.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1E-3", 0.001},
        {"1.5e+2", 150.0},
        {"  -1.25E2  ", -125.0},
        {"0.1", 0.1},
        {"000123.4500", 123.45},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
        {"1e-400", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToFloat(c.text), c.value);
        double value = 0;
        EXPECT_TRUE(TryStrToFloat(c.text, value));
        EXPECT_EQ(value, c.value);
    }
    // EXPECT_EQ cannot see the sign of zero because -0.0 == 0.0, so signbit checks that "-0" and a
    // negative underflow both keep it.
    EXPECT_TRUE(std::signbit(StrToFloat("-0")));
    EXPECT_TRUE(std::signbit(StrToFloat("-1e-400")));
}

TEST_F(FormatTest, StrToFloatRejectsBadTextNamingIt) {
    // These are refused: a lone sign or point, an exponent without digits, an exponent before any
    // digit, a thousand separator, the words INF and NAN (which FloatToStr writes), hex, and
    // magnitudes beyond a double.
    static const char* const texts[] = {"",   " ",   ".",    "-",   "1e",  "1e+", "e5",  "1,000",
                                        "1.2.3", "INF", "NAN", "0x10", "1 2", "--1", "1e400",
                                        "-1e309", "1.5x", "1e5.5"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        try {
            StrToFloat(text);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, "'" + String(text) + "' is not a valid floating point value");
        }
        double value = 7;
        EXPECT_FALSE(TryStrToFloat(text, value));
        EXPECT_EQ(value, 7);
        EXPECT_EQ(StrToFloatDef(text, -1.5), -1.5);
    }
}

TEST_F(FormatTest, StrToFloatUsesTheDecimalSeparator) {
    // The global DecimalSeparator decides which character is the point, so with ',' a dot is
    // refused. A default-constructed TFormatSettings passed explicitly still reads the dot,
    // whatever the globals hold.
    FormatSettings.DecimalSeparator = ',';
    EXPECT_EQ(StrToFloat("1,5"), 1.5);
    EXPECT_THROW(StrToFloat("1.5"), EConvertError);
    TFormatSettings dot;
    EXPECT_EQ(StrToFloat("1.5", dot), 1.5);
}

// --- FloatToStr / FloatToStrF --------------------------------------------------------------------

TEST_F(FormatTest, FloatToStrGivesFifteenSignificantDigits) {
    struct Case {
        const char* name;
        double value;
        const char* text;
    };
    // FloatToStr rounds to 15 significant digits, which is why 0.1 + 0.2 prints 0.3, and 2/3 has
    // its 16th digit round the last 6 up to 7. It stays in fixed notation while the integer part
    // has at most 15 digits and the value is at least 1E-4. Otherwise it writes a mantissa, E and
    // an exponent with no plus sign and no padding. Negative zero prints without a sign.
    static const Case cases[] = {
        {"zero", 0.0, "0"},
        {"negative zero", -0.0, "0"},
        {"one tenth", 0.1, "0.1"},
        {"large power of ten", 1e20, "1E20"},
        {"hundred", 100.0, "100"},
        {"negative half", -0.5, "-0.5"},
        {"binary noise is cut", 0.1 + 0.2, "0.3"},
        {"one third", 1.0 / 3, "0.333333333333333"},
        {"two thirds round up", 2.0 / 3, "0.666666666666667"},
        {"fifteen integer digits stay fixed", 999999999999999.0, "999999999999999"},
        {"sixteen integer digits go scientific", 1e15, "1E15"},
        {"rounded mantissa", 123456789012345678.0, "1.23456789012346E17"},
        {"smallest fixed", 0.0001, "0.0001"},
        {"below 1E-4 goes scientific", 0.00001, "1E-5"},
        {"small with fraction", 1.5e-7, "1.5E-7"},
        {"negative small", -1e-20, "-1E-20"},
        {"largest double", std::numeric_limits<double>::max(), "1.79769313486232E308"},
        {"smallest subnormal", std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {"not a number", kNaN, "NAN"},
        {"infinity", kInf, "INF"},
        {"negative infinity", -kInf, "-INF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FloatToStr(c.value), c.text);
    }
}

TEST_F(FormatTest, FloatToStrReadsBack) {
    // Each value has at most 15 significant digits, so the 15-digit text parses back to the
    // identical double.
    for (double value : {0.1, 1.5, -123.456, 1e-5, 3.14159265358979, 1e20, 123456789012345.0,
                         9.87654321e-100, -7.0, 0.000123}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(StrToFloat(FloatToStr(value)), value);
    }
    // The separator setting applies both to output and to StrToFloat, so the round trip still
    // holds with a decimal comma.
    FormatSettings.DecimalSeparator = ',';
    EXPECT_EQ(FloatToStr(-2.75), "-2,75");
    EXPECT_EQ(StrToFloat(FloatToStr(-2.75)), -2.75);
}

TEST_F(FormatTest, FloatToStrFFormats) {
    struct Case {
        const char* name;
        double value;
        TFloatFormat format;
        // The value is first rounded to this many significant digits. For example, 1.23456789 at 4
        // becomes 1.235 before the six decimals pad it to 1.235000.
        int precision;
        // For fixed, number and currency this is the count of decimals. For exponent and general
        // it is the minimum count of exponent digits: 1e20 in general with 3 gives 1E020, and
        // exponent with 2 gives +03.
        int digits;
        const char* text;
    };
    // Ties such as 0.125, 2.5 and -2.5 are exact in binary and round away from zero. Fixed falls
    // back to scientific when the integer digits exceed the precision (1e20 at 15). ffExponent
    // always writes the exponent's sign, while ffGeneral writes only a minus. Currency rows use
    // the default settings' CurrencyString, with the minus between the symbol and the digits.
    static const Case cases[] = {
        {"fixed", 1234.5678, ffFixed, 15, 2, "1234.57"},
        {"number groups thousands", 1234.5678, ffNumber, 15, 2, "1,234.57"},
        {"number without decimals", -1234567.891, ffNumber, 15, 0, "-1,234,568"},
        {"fixed tie rounds away", 0.125, ffFixed, 15, 2, "0.13"},
        {"fixed tie to integer", 2.5, ffFixed, 15, 0, "3"},
        {"negative tie to integer", -2.5, ffFixed, 15, 0, "-3"},
        {"rounds to zero without sign", -0.001, ffFixed, 15, 2, "0.00"},
        {"precision limits digits", 1.23456789, ffFixed, 4, 6, "1.235000"},
        {"too many integer digits", 1e20, ffFixed, 15, 2, "1E20"},
        {"exponent", 1234.5, ffExponent, 4, 2, "1.235E+03"},
        {"exponent negative", 0.00012345, ffExponent, 3, 0, "1.23E-4"},
        {"exponent of zero", 0.0, ffExponent, 3, 2, "0.00E+00"},
        {"general goes scientific past precision", 1234.5, ffGeneral, 3, 0, "1.23E3"},
        {"general within precision", 1234.5, ffGeneral, 4, 0, "1235"},
        {"general exponent digits", 1e20, ffGeneral, 15, 3, "1E020"},
        {"currency", 1234.5, ffCurrency, 15, 2, "¥1,234.50"},
        {"negative currency", -1234.5, ffCurrency, 15, 2, "¥-1,234.50"},
        {"currency without decimals", 2.5, ffCurrency, 15, 0, "¥3"},
        {"not a number", kNaN, ffFixed, 15, 2, "NAN"},
        {"infinity", -kInf, ffNumber, 15, 2, "-INF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.text);
    }
}

TEST_F(FormatTest, CurrencyFormatFollowsTheSettings) {
    struct Case {
        int currencyFormat;
        int negCurrFormat;
        double value;
        const char* text;
    };
    // CurrencyFormat places the symbol for positive values; the rows show 0 before, 1 after, 2
    // before with a blank, and 3 after with a blank. NegCurrFormat alone decides how a negative is
    // written: parentheses, a leading or trailing minus, or a spaced symbol. For example, 0 gives
    // ($1,234.50) and 8 gives -1,234.50 $.
    static const Case cases[] = {
        {0, 0, -1234.5, "($1,234.50)"},  {0, 1, -1, "-$1.00"},        {0, 3, -1, "$1.00-"},
        {0, 8, -1234.5, "-1,234.50 $"},  {0, 14, -1, "($ 1.00)"},     {0, 15, -1, "(1.00 $)"},
        {1, 2, 1, "1.00$"},              {2, 2, 1, "$ 1.00"},         {3, 2, 1234.5, "1,234.50 $"},
    };
    // A local settings object is passed explicitly, so the globals and their default currency
    // symbol play no part.
    TFormatSettings settings;
    settings.CurrencyString = "$";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        settings.CurrencyFormat = c.currencyFormat;
        settings.NegCurrFormat = c.negCurrFormat;
        EXPECT_EQ(FloatToStrF(c.value, ffCurrency, 15, 2, settings), c.text);
    }
}

TEST_F(FormatTest, SeparatorsComeFromTheSettings) {
    // FloatToStrF's thousand and decimal separators follow the settings, and FormatFloat's picture
    // characters ',' and '.' stand for these two roles rather than for the literal characters. So
    // with swapped settings "#,##0.00" prints 1.234,50.
    FormatSettings.DecimalSeparator = ',';
    FormatSettings.ThousandSeparator = '.';
    EXPECT_EQ(FloatToStrF(1234567.5, ffNumber, 15, 1), "1.234.567,5");
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
    EXPECT_EQ(FloatToStr(1.5e-7), "1,5E-7");
}

// --- FormatFloat ---------------------------------------------------------------------------------

struct PictureCase {
    const char* format;
    double value;
    const char* text;
};

TEST_F(FormatTest, FormatFloatRoundsHalfAwayFromZero) {
    // FormatFloat rounds the exact binary value. Exact ties like 0.125 and 2.5 go away from zero.
    // 0.005 and 0.015 are not ties in binary, so each goes to the nearer side. Rounding happens
    // before the sign is chosen, which makes -0.001 print 0.00. In the last row 9.96 rounds to
    // 10.0, and the mantissa is renormalised to 1.0E+1.
    static const PictureCase cases[] = {
        {"0.00", 0.125, "0.13"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.5, "1"},
        {"0", 1.5, "2"},
        {"0.0", 0.25, "0.3"},
        {"0.0", -0.25, "-0.3"},
        {"0.00", 0.005, "0.01"},                 // binary value just above the half
        {"0.00", 0.015, "0.01"},                 // binary value just below the half
        {"0.00", 1.005, "1.00"},                 // 1.00499999999999989...
        {"0", 0.49999999999999994, "0"},
        {"0.000", 1e-10, "0.000"},
        {"0.00", -0.001, "0.00"},                // no negative zero
        {"0.0E+0", 9.96, "1.0E+1"},              // carry into the exponent
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.value);
        EXPECT_EQ(FormatFloat(c.format, c.value), c.text);
    }
}

TEST_F(FormatTest, FormatFloatPictures) {
    // '0' forces a digit and '#' prints one only when significant, so "#.##" at 0 is empty and
    // "0.0#" keeps one decimal. A ',' before the point turns on grouping, even alone as in ",0".
    // Quoted text is copied, including a ';'. Other characters such as '-' or CJK are copied in
    // place: "00-00" with 12345 gives 123-45, with the extra leading digit in the first group.
    // More than 18 integer digits switch to scientific. A picture that is empty or has only empty
    // sections prints like general format.
    static const PictureCase cases[] = {
        {"0.00", 3.14159, "3.14"},
        {"#,##0.00", 1234.5, "1,234.50"},
        {"#,##0.00", -1234567.891, "-1,234,567.89"},
        {"#,##0", 0, "0"},
        {"#,##0", 1234567890123.0, "1,234,567,890,123"},
        {",0", 1234567, "1,234,567"},
        {"#.##", 0, ""},
        {"#.##", 0.5, ".5"},
        {"0.##", 1, "1"},
        {"0.##", 1.5, "1.5"},
        {"0.0#", 1.0, "1.0"},
        {"000", 5, "005"},
        {"#", 0, ""},
        {"0", 123456, "123456"},
        {"00-00", 12345, "123-45"},
        {".00", 12.5, "12.50"},
        {"0 'kg'", 3, "3 kg"},
        {"0' ;'", 3, "3 ;"},
        {"\"$\"#,##0.00", 1234.5, "$1,234.50"},
        {"0.00 '元'", 12.5, "12.50 元"},
        {"0.00元", 12.5, "12.50元"},
        {"共0.0万元", 3.25, "共3.3万元"},
        {"0", 1e20, "1E20"},                        // more than 18 integer digits
        {"0", 123456789012345678.0, "123456789012345680"},
        {"0.00", kNaN, "NAN"},
        {"0.00", kInf, "INF"},
        {"", 1.5, "1.5"},
        {";;", 5, "5"},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.value);
        EXPECT_EQ(FormatFloat(c.format, c.value), c.text);
    }
}

TEST_F(FormatTest, FormatFloatExponents) {
    // "E+" always writes the exponent's sign and "E-" only a minus. The zeros after the sign give
    // the minimum exponent digits. The zeros before the point give the mantissa's integer digits,
    // so "00.0E+0" turns 12345 into 12.3E+3.
    static const PictureCase cases[] = {
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E-00", 12345, "1.23E04"},
        {"0.00E+00", 0.00012345, "1.23E-04"},
        {"0.00e-0", 0.00012345, "1.23e-4"},
        {"0.###E+0", 1500, "1.5E+3"},
        {"00.0E+0", 12345, "12.3E+3"},
        {"0E+0", 0, "0E+0"},
        {"0.00E+00", -12345, "-1.23E+04"},
        {"0E+000 'x'", 5, "5E+000 x"},
        {"0.0Ex", 5, "5.0Ex"},                       // E without a sign is text
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.value);
        EXPECT_EQ(FormatFloat(c.format, c.value), c.text);
    }
}

TEST_F(FormatTest, FormatFloatSections) {
    // Sections are positive;negative;zero, and the negative section supplies its own sign or
    // parentheses. The zero section is chosen after rounding, so -0.001 and 0.004 at two decimals
    // both land in it. An empty negative section reuses the first with a minus, and a fourth
    // section is ignored.
    static const PictureCase cases[] = {
        {"0.0;(0.0)", -5, "(5.0)"},
        {"0.0;(0.0)", 5, "5.0"},
        {"0.0;(0.0)", 0, "0.0"},
        {"0.0;(0.0);'zero'", 0, "zero"},
        {"0.00;-0.00;'zero'", -0.001, "zero"},       // rounds to zero: the zero section
        {"0.00;-0.00;'zero'", 0.004, "zero"},
        {"0.0;;'Z'", -1, "-1.0"},                    // empty negative section: first, with '-'
        {"0.0;;'Z'", 0, "Z"},
        {"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)"},
        {"0;'neg';'zero';ignored", -3, "neg"},
        {"'a;b'0", 1, "a;b1"},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.value);
        EXPECT_EQ(FormatFloat(c.format, c.value), c.text);
    }
}

// printf rounds the exact binary value half to even, FormatFloat half away from zero: they agree
// everywhere except at exact ties, which random doubles practically never hit.
TEST_F(FormatTest, FormatFloatAgreesWithPrintfAwayFromTies) {
    // A fixed seed makes every run draw the same values, so a failing value can be reproduced.
    std::mt19937_64 random(20261212);
    std::uniform_real_distribution<double> wide(-1e6, 1e6);
    std::uniform_int_distribution<int> decimals(0, 6);
    for (int i = 0; i < 20000; ++i) {
        // Odd steps cover magnitudes up to 1e6. Even steps divide by 1e6, keeping values within ±1
        // so that leading zeros and small fractions are exercised.
        const double value = i % 2 ? wide(random) : wide(random) / 1e6;
        const int places = decimals(random);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.*f", places, value);
        String oracle = expected;
        // printf writes "-0.00" for a small negative that rounds to zero, while FormatFloat writes
        // no sign. So the oracle drops the minus when nothing but zeros, points and the minus
        // remain.
        if (oracle.find_first_not_of("-0.") == String::npos && oracle[0] == '-') oracle.erase(0, 1);
        const String format = places ? "0." + String(places, '0') : "0";
        ASSERT_EQ(FormatFloat(format, value), oracle) << format << " " << value;
        // A value has at most 7 integer and 6 decimal digits, 13 in all, so a precision of 18
        // never rounds before the decimals do. FloatToStrF must then match printf exactly.
        ASSERT_EQ(FloatToStrF(value, ffFixed, 18, places), oracle) << places << " " << value;
    }
}

// Arbitrary pictures end in text, never in a crash (the native build runs under the sanitizers).
TEST_F(FormatTest, ArbitraryPicturesAndTextsAreSafe) {
    // The alphabet holds every picture character plus a letter and a blank. Subtracting one from
    // sizeof excludes the terminating NUL from the draw.
    static const char kPictureChars[] = "0#.,;Ee+-'\"x ";
    static const char* const kPieces[] = {"元", "\xE5", "\xFF"};  // a character, a cut one, a bad byte
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i) {
        String format;
        // Lengths run from 0 to 13, so empty pictures are generated as well.
        const int length = static_cast<int>(random() % 14);
        for (int j = 0; j < length; ++j) {
            if (random() % 8 == 0)
                format += kPieces[random() % 3];
            else
                format += kPictureChars[random() % (sizeof kPictureChars - 1)];
        }
        // The values cover zero, a negative, extreme small and large magnitudes and NaN, each of
        // which takes a different formatting branch.
        for (double value : {0.0, -1.5, 1234.5678, 1e-300, -1e300, kNaN}) {
            SCOPED_TRACE(testing::Message() << "'" << format << "' " << value);
            EXPECT_NO_THROW(FormatFloat(format, value));
        }
        // The most negative raw currency has a magnitude that no positive int64 can hold, so it is
        // the value most likely to trip negation.
        EXPECT_NO_THROW(FormatCurr(format, Currency::FromRaw(std::numeric_limits<std::int64_t>::min())));
        double d;
        std::int64_t n;
        Currency c;
        // The same random texts then serve as parser input. Only the absence of exceptions is
        // checked; the parsed results are ignored.
        EXPECT_NO_THROW(TryStrToFloat(format, d));
        EXPECT_NO_THROW(TryStrToInt64(format, n));
        EXPECT_NO_THROW(TryStrToCurr(format, c));
    }
}

// --- Currency texts ------------------------------------------------------------------------------

TEST_F(FormatTest, FormatCurrWorksOnTheExactValue) {
    struct Case {
        const char* format;
        std::int64_t raw;
        const char* text;
    };
    // Currency::FromRaw takes ten-thousandths, as the rows show: 1250 is exactly 0.125, so it
    // rounds away to 0.13 with no binary error involved. The int64 maximum keeps all four
    // decimals, and the minimum, -922337203685477.5808, rounds to ...478. A raw -49 is -0.0049,
    // which rounds to zero and selects the zero section.
    static const Case cases[] = {
        {"0.00", 1250, "0.13"},
        {"0.00", -1250, "-0.13"},
        {"0", 25000, "3"},
        {"0", -25000, "-3"},
        {"#,##0.0000", std::numeric_limits<std::int64_t>::max(), "922,337,203,685,477.5807"},
        {"0", std::numeric_limits<std::int64_t>::min(), "-922337203685478"},
        {"0.00;(0.00)", -15000, "(1.50)"},
        {"", 15001, "1.5001"},
        {"0.00E+00", 123450000, "1.23E+04"},
        {"0.00;-0.00;'zero'", -49, "zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatCurr(c.format, Currency::FromRaw(c.raw)), c.text);
    }
}

TEST_F(FormatTest, CurrToStrFFormats) {
    // CurrToStrF takes digits but no precision, so all of the maximum's digits survive. With 0
    // decimals, .5807 rounds the integer part up to ...478.
    const Currency max = Currency::FromRaw(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(CurrToStrF(1234.5, ffCurrency, 2), "¥1,234.50");
    EXPECT_EQ(CurrToStrF(-1234.5, ffCurrency, 2), "¥-1,234.50");
    EXPECT_EQ(CurrToStrF(Currency::FromRaw(15001), ffGeneral, 2), "1.5001");
    EXPECT_EQ(CurrToStrF(Currency::FromRaw(1250), ffFixed, 2), "0.13");
    EXPECT_EQ(CurrToStrF(max, ffNumber, 4), "922,337,203,685,477.5807");
    EXPECT_EQ(CurrToStrF(max, ffFixed, 0), "922337203685478");
    EXPECT_EQ(CurrToStrF(0, ffFixed, 2), "0.00");
}

// --- Decimal digits --------------------------------------------------------------------------------

TEST_F(FormatTest, RoundDecimalHandlesCarriesAndTies) {
    struct Case {
        const char* name;
        const char* digits;
        int exponent;
        int keep;
        bool halfEven;
        const char* resultDigits;
        int resultExponent;
    };
    // The rows treat a DecimalNumber as 0.Digits × 10^Exponent and keep counts digits of Digits.
    // For example, "9995" with exponent 1 is 9.995; keeping 3 carries to 10.0, stored as "1" with
    // exponent 2. A keep of 0 or below rounds at or before the first digit. The trailing zeros of
    // the result are stripped.
    static const Case cases[] = {
        {"carry through nines", "9995", 1, 3, false, "1", 2},
        {"tie away", "125", 0, 2, false, "13", 0},
        {"tie even stays", "125", 0, 2, true, "12", 0},
        {"tie even goes up from odd", "135", 0, 2, true, "14", 0},
        {"keep none rounds up", "5", 0, 0, false, "1", 1},
        {"keep none tie to even zero", "5", 0, 0, true, "", 0},
        {"keep none above half", "51", 0, 0, true, "1", 1},
        {"keep below zero", "9", -3, -1, false, "", 0},
        {"nothing to cut strips zeros", "1200", 2, 10, false, "12", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecimalNumber number;
        number.Digits = c.digits;
        number.Exponent = c.exponent;
        RoundDecimal(number, c.keep, c.halfEven);
        EXPECT_EQ(number.Digits, c.resultDigits);
        // The exponent is checked only for a non-zero result, because the rows do not fix the
        // exponent of a zero.
        if (!number.IsZero()) {
            EXPECT_EQ(number.Exponent, c.resultExponent);
        }
    }
}

TEST_F(FormatTest, ExactAndShortestDecimal) {
    const DecimalNumber tenth = ExactDecimal(0.1);
    // ExactDecimal gives every digit of the double's binary value, so 0.1 shows its representation
    // error. 1e300 lies in [0.1, 1) × 10^301, hence exponent 301.
    EXPECT_EQ(tenth.Digits, "1000000000000000055511151231257827021181583404541015625");
    EXPECT_EQ(tenth.Exponent, 0);
    // ShortestDecimal keeps the sign in Negative and gives the fewest digits that identify the
    // double, which is "1" with exponent 0 for 0.1.
    const DecimalNumber shortest = ShortestDecimal(-0.1);
    EXPECT_TRUE(shortest.Negative);
    EXPECT_EQ(shortest.Digits, "1");
    EXPECT_EQ(shortest.Exponent, 0);
    EXPECT_TRUE(ExactDecimal(0.0).IsZero());
    EXPECT_EQ(ExactDecimal(1e300).Exponent, 301);
}

}  // namespace
