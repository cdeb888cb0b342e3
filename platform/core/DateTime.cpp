// Calendar arithmetic on day numbers (proleptic Gregorian), the replaceable clock, and the date and
// time formatter and reader.
#include "DateTime.h"

#include "Encoding.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace {

// Milliseconds in a day. A TDateTime's whole part counts days and its fraction is a share of this,
// so 0.5 is noon.
constexpr long long kMSecsPerDay = 86400000;
// Together with kLastDay, these are the day numbers in TDateTime's own count that Split accepts.
// They match the 1..9999 year range that TryEncodeDate allows.
constexpr long long kFirstDay = -693593;  // 0001-01-01
constexpr long long kLastDay = 2958465;   // 9999-12-31
constexpr long long kDay1970 = 25569;     // 1970-01-01

// Days from 1970-01-01 to a civil date, and back.
long long DaysFromCivil(long long y, int m, int d) {
    // Years are counted from March, so February and its leap day end the year. January and
    // February are worked as the year before, e.g. 2024-02-10 is handled as year 2023.
    y -= m <= 2;
    // An era is one 400-year Gregorian cycle of 146097 days. It is floored for negative years so
    // that yoe stays in 0..399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // doy is the day within the March-based year. (153*m+2)/5 gives the days before shifted month
    // m: March (m=0) gives 0 and April (m=1) gives 31.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // Adds a leap day every fourth year of the era, except every hundredth year.
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil: it turns days since 1970-01-01 back into year, month and day.
void CivilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    // Floor division for negative counts, so that doe stays in 0..146096.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // Takes out the leap days the era has had so far before dividing by 365, giving a year of the
    // era in 0..399.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so they move one year forward
    // here.
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Filled only by Split: month 1..12, day 1..31, hour 0..23, and minute and second 0..59.
struct DateTimeParts {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 0;  // 1 = Sunday
};

// Rounds the value to whole milliseconds, then splits it into calendar and clock parts. Example:
// 2.75 gives 237600000 ms, which is day 2 and 64800000 ms into it, so 18:00:00.000.
DateTimeParts Split(double value) {
    const auto invalid = [value] {
        return EConvertError("'" + FloatToStr(value) + "' is not a valid date and time value");
    };
    // Rejecting large magnitudes first keeps the product with kMSecsPerDay well inside long long
    // (1e7 days is about 8.6e14 ms). NaN and infinity are rejected too.
    if (!std::isfinite(value) || std::fabs(value) > 1e7) throw invalid();
    const long long ms = std::llround(value * static_cast<double>(kMSecsPerDay));
    const long long days = ms / kMSecsPerDay;  // toward zero: the time of day counts forward
    if (days < kFirstDay || days > kLastDay) throw invalid();
    // The time of day comes from the magnitude. For example, -1.25 is day -1 at 06:00, the same
    // reading Combine produces for a negative date.
    long long time = (ms < 0 ? -ms : ms) % kMSecsPerDay;
    DateTimeParts p;
    CivilFromDays(days - kDay1970, p.year, p.month, p.day);
    p.dayOfWeek = static_cast<int>((days + DateDelta) % 7) + 1;
    p.millisecond = static_cast<int>(time % 1000);
    time /= 1000;
    p.second = static_cast<int>(time % 60);
    time /= 60;
    p.minute = static_cast<int>(time % 60);
    p.hour = static_cast<int>(time / 60);
    return p;
}

// Reads the system clock as local wall time with millisecond precision.
TDateTime SystemNow() {
    using namespace std::chrono;
    const auto since = system_clock::now().time_since_epoch();
    // floor rather than truncation, so that ms stays in 0..999 even for a clock before 1970.
    const auto secs = floor<seconds>(since);
    const auto ms = static_cast<int>(duration_cast<milliseconds>(since - secs).count());
    const std::time_t t = static_cast<std::time_t>(secs.count());
    std::tm tm{};
#ifdef _WIN32
    // Both variants fill the caller's tm rather than a shared static one.
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    // A leap second (tm_sec 60) is clamped to 59, because EncodeTime rejects seconds above 59.
    return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
           EncodeTime(tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59), ms);
}

// The replaceable clock, created on first use. While it is empty, Now falls back to SystemNow.
TClockFunction& Clock() {
    static TClockFunction clock;
    return clock;
}

// ASCII letters only, so UTF-8 bytes count as non-letters and Write passes them to Copy.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// An empty prefix never matches, so an empty TimeAMString or TimePMString is never read from the
// input.
bool StartsWithText(const String& text, std::size_t at, const String& prefix) {
    return !prefix.empty() && text.size() - at >= prefix.size() &&
           SameText(text.substr(at, prefix.size()), prefix);
}

// Bytes in a sequence, judged by its lead byte. Continuation bytes and invalid leads give 1, so
// Copy moves on one byte.
std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Length of the am/pm specifier at `at` ("am/pm", "a/p", "ampm"), 0 when there is none.
std::size_t AmPmLength(const String& format, std::size_t at) {
    if (StartsWithText(format, at, "am/pm")) return 5;
    if (StartsWithText(format, at, "ampm")) return 4;
    if (StartsWithText(format, at, "a/p")) return 3;
    return 0;
}

// True when an am/pm specifier appears anywhere after `from` outside quotes. An unclosed quote
// ends the search with false.
bool AmPmFollows(const String& format, std::size_t from) {
    for (std::size_t i = from; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = format.find(c, i + 1);
            if (close == String::npos) return false;
            i = close;
        } else if ((c == 'a' || c == 'A') && AmPmLength(format, i) != 0) {
            return true;
        }
    }
    return false;
}

// Left-pads with zeros but never cuts. Padded(5, 2) is "05", while Padded(2024, 2) stays "2024".
String Padded(int value, int digits) {
    String text = std::to_string(value);
    if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), '0');
    return text;
}

// Splits the value once, when constructed; an out-of-range value throws there before anything is
// written. Write appends to FOut, possibly recursing into the format strings in the settings, and
// Result returns what has been built.
class DateTimeWriter {
public:
    DateTimeWriter(double value, const TFormatSettings& settings)
        : FParts(Split(value)), FSettings(settings) {}

    String Result() const { return FOut; }

    // Formats nested through c, ddddd, dddddd, t and tt stop two levels down.
    void Write(const String& format, int depth) {
        // Without this cut, a "c" inside ShortDateFormat would recurse forever.
        if (depth > 2) return;
        const DateTimeParts& p = FParts;
        // The previous specifier letter. Separators do not reset it, so in "hh:mm" the mm means
        // minutes, while in "mm/dd" it means the month.
        char last = 0;
        for (std::size_t i = 0; i < format.size();) {
            const char c = format[i];
            if (!IsLetter(c)) {
                i = Copy(format, i);
                continue;
            }
            char token = Upper(c);
            if (token == 'A') {
                // An 'a' that starts no am/pm specifier falls through and is copied by the default
                // case.
                if (const std::size_t length = AmPmLength(format, i)) {
                    WriteAmPm(format, i, length);
                    i += length;
                    last = 'A';
                    continue;
                }
            }
            // Counts the run of the same letter, ignoring case: "yYyy" gives 4.
            std::size_t count = 1;
            while (i + count < format.size() && Upper(format[i + count]) == token) ++count;
            if (token == 'M' && last == 'H') token = 'N';
            last = token;
            switch (token) {
            case 'Y':
                // "y" or "yy" gives two digits and any longer run gives four. 2005 becomes "05" or
                // "2005".
                FOut += count <= 2 ? Padded(p.year % 100, 2) : Padded(p.year, 4);
                break;
            case 'M':
                if (count <= 2)
                    FOut += Padded(p.month, int(count));
                else
                    FOut += (count == 3 ? FSettings.ShortMonthNames : FSettings.LongMonthNames)[p.month - 1];
                break;
            case 'D':
                if (count <= 2)
                    FOut += Padded(p.day, int(count));
                else if (count == 3)
                    FOut += FSettings.ShortDayNames[p.dayOfWeek - 1];
                else if (count == 4)
                    FOut += FSettings.LongDayNames[p.dayOfWeek - 1];
                else
                    Write(count == 5 ? FSettings.ShortDateFormat : FSettings.LongDateFormat, depth + 1);
                break;
            case 'H': {
                int hour = p.hour;
                // 12-hour form only when an am/pm specifier follows later in this same format.
                // Both 0 and 12 show as 12, so 13:05 in "h:nn am/pm" becomes "1:05 pm".
                if (AmPmFollows(format, i + count)) {
                    hour %= 12;
                    if (hour == 0) hour = 12;
                }
                FOut += Padded(hour, count == 1 ? 1 : 2);
                break;
            }
            case 'N':
                FOut += Padded(p.minute, count == 1 ? 1 : 2);
                break;
            case 'S':
                FOut += Padded(p.second, count == 1 ? 1 : 2);
                break;
            case 'Z':
                // "z" is unpadded and any longer run gives three digits, so 7 ms becomes "007".
                FOut += Padded(p.millisecond, count == 1 ? 1 : 3);
                break;
            case 'T':
                Write(count == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, depth + 1);
                break;
            case 'C':
                Write(FSettings.ShortDateFormat, depth + 1);
                // Milliseconds are ignored here, so exactly midnight writes the short date alone.
                if (p.hour != 0 || p.minute != 0 || p.second != 0) {
                    FOut += ' ';
                    Write(FSettings.LongTimeFormat, depth + 1);
                }
                break;
            default:
                FOut.append(format, i, count);  // not a specifier
                break;
            }
            i += count;
        }
    }

private:
    // Copies a non-letter at `i` (a separator, a quoted text or one whole character); returns the
    // position after it.
    std::size_t Copy(const String& format, std::size_t i) {
        const char c = format[i];
        // '/' and ':' stand for the separators in the settings, not for themselves.
        if (c == '/') {
            FOut += FSettings.DateSeparator;
            return i + 1;
        }
        if (c == ':') {
            FOut += FSettings.TimeSeparator;
            return i + 1;
        }
        if (c == '"' || c == '\'') {
            const std::size_t close = format.find(c, i + 1);
            // The quotes themselves are dropped and an unclosed quote copies the rest of the
            // format. For example, "'at'" writes at and "''" writes nothing.
            const std::size_t end = close == String::npos ? format.size() : close;
            FOut.append(format, i + 1, end - i - 1);
            return end == format.size() ? end : end + 1;
        }
        // The min keeps a sequence truncated by the end of the format from reading past it.
        const std::size_t length = std::min(Utf8SequenceLength(c), format.size() - i);
        FOut.append(format, i, length);
        return i + length;
    }

    // "ampm" writes the strings from the settings. "am/pm" copies one half of the format's own
    // text, keeping its case, so "AM/PM" at 14:00 gives "PM". "a/p" copies one letter.
    void WriteAmPm(const String& format, std::size_t at, std::size_t length) {
        const bool pm = FParts.hour >= 12;
        if (length == 4)
            FOut += pm ? FSettings.TimePMString : FSettings.TimeAMString;
        else if (length == 5)
            FOut.append(format, pm ? at + 3 : at, 2);
        else
            FOut += format[pm ? at + 2 : at];
    }

    DateTimeParts FParts;
    // Held by reference, so the settings must outlive the writer, as they do inside
    // FormatDateTime.
    const TFormatSettings& FSettings;
    String FOut;
};

// --- Reading -----------------------------------------------------------------------------------

class Scanner {
public:
    // Keeps a reference to the text, which must outlive the scanner. FPos only moves forward,
    // except through Char's rollback and Reset.
    explicit Scanner(const String& text) : FText(text) {}

    std::size_t Position() const { return FPos; }
    void Reset(std::size_t position) { FPos = position; }

    // Any byte up to and including space counts as blank, control characters included.
    void SkipBlanks() {
        while (FPos < FText.size() && static_cast<unsigned char>(FText[FPos]) <= ' ') ++FPos;
    }
    bool AtEnd() {
        SkipBlanks();
        return FPos == FText.size();
    }
    // Blanks, then `c`; the position is kept when `c` is not there.
    bool Char(char c) {
        const std::size_t start = FPos;
        SkipBlanks();
        if (FPos < FText.size() && FText[FPos] == c) {
            ++FPos;
            return true;
        }
        FPos = start;
        return false;
    }
    // The 9-digit cap keeps value within int: 999999999 fits. On failure the position is not
    // restored, so callers fail as a whole or call Reset.
    bool Number(int& value, int& digits) {
        SkipBlanks();
        value = 0;
        digits = 0;
        while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9') {
            if (++digits > 9) return false;
            value = value * 10 + (FText[FPos++] - '0');
        }
        return digits > 0;
    }
    // Skips no blanks and compares ASCII without regard to case, through SameText.
    bool Text(const String& word) {
        if (!StartsWithText(FText, FPos, word)) return false;
        FPos += word.size();
        return true;
    }

private:
    const String& FText;
    std::size_t FPos = 0;
};

enum class DateOrder { MDY, DMY, YMD };

// The first of Y, M or D outside quotes decides the order. "dd/mm/yyyy" gives DMY; no letter or an
// unclosed quote gives YMD.
DateOrder OrderOf(const String& format) {
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = Upper(format[i]);
        if (format[i] == '"' || format[i] == '\'') {
            const std::size_t close = format.find(format[i], i + 1);
            if (close == String::npos) break;
            i = close;
        } else if (c == 'Y') {
            return DateOrder::YMD;
        } else if (c == 'M') {
            return DateOrder::MDY;
        } else if (c == 'D') {
            return DateOrder::DMY;
        }
    }
    return DateOrder::YMD;
}

// Goes through Date, so it follows a clock set with SetClock.
int CurrentYear() {
    int year, month, day;
    DecodeDate(Date(), year, month, day);
    return year;
}

// Reads two or three numbers joined by DateSeparator, in the order of ShortDateFormat. Blanks may
// surround each part.
bool ScanDate(Scanner& s, const TFormatSettings& settings, double& date) {
    int n1, n2, n3 = 0, l1, l2, l3 = 0;
    if (!s.Number(n1, l1) || !s.Char(settings.DateSeparator) || !s.Number(n2, l2)) return false;
    const bool withYear = s.Char(settings.DateSeparator);
    if (withYear && !s.Number(n3, l3)) return false;
    const DateOrder order = OrderOf(settings.ShortDateFormat);
    int year, month, day, yearDigits;
    if (!withYear) {
        year = CurrentYear();
        yearDigits = 4;
        // With no year, only DMY puts the day first; YMD and MDY both read month then day.
        month = order == DateOrder::DMY ? n2 : n1;
        day = order == DateOrder::DMY ? n1 : n2;
    } else if (order == DateOrder::YMD) {
        year = n1, yearDigits = l1, month = n2, day = n3;
    } else if (order == DateOrder::MDY) {
        month = n1, day = n2, year = n3, yearDigits = l3;
    } else {
        day = n1, month = n2, year = n3, yearDigits = l3;
    }
    // Years written with at most two digits get a century. With a window of 50 in 2024, the start
    // is 1974, so "30" becomes 2030 and "80" becomes 1980. Without a window, the current century
    // is used. "0024" keeps year 24.
    if (yearDigits <= 2) {
        const int current = CurrentYear();
        const int window = settings.TwoDigitYearCenturyWindow;
        if (window > 0) {
            const int start = current - window;
            year += start / 100 * 100;
            if (year < start) year += 100;
        } else {
            year += current / 100 * 100;
        }
    }
    TDateTime value;
    // Validates the assembled date, so 31/02 or month 13 fails here.
    if (!TryEncodeDate(year, month, day, value)) return false;
    date = value;
    return true;
}

// Reads hour and minute, an optional second with an optional fraction after DecimalSeparator, and
// an optional AM or PM marker.
bool ScanTime(Scanner& s, const TFormatSettings& settings, double& time) {
    int hour, minute, second = 0, ms = 0, digits;
    if (!s.Number(hour, digits) || !s.Char(settings.TimeSeparator) || !s.Number(minute, digits))
        return false;
    if (s.Char(settings.TimeSeparator)) {
        if (!s.Number(second, digits)) return false;
        if (s.Char(settings.DecimalSeparator)) {
            if (!s.Number(ms, digits) || digits > 3) return false;
            // Digits are scaled to milliseconds, so ".5" is 500 and ".05" is 50. More than three
            // digits fail.
            for (; digits < 3; ++digits) ms *= 10;  // a fraction of the second
        }
    }
    s.SkipBlanks();
    int half = 0;  // 1 AM, 2 PM
    // The strings from the settings are tried before the literal AM and PM, all without regard to
    // ASCII case.
    if (s.Text(settings.TimeAMString) || s.Text("AM"))
        half = 1;
    else if (s.Text(settings.TimePMString) || s.Text("PM"))
        half = 2;
    if (half != 0) {
        // With a marker, the hour must be 1..12: 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes
        // 13. Without one, TryEncodeTime limits the hour to 0..23.
        if (hour == 0 || hour > 12) return false;
        if (half == 1 && hour == 12) hour = 0;
        if (half == 2 && hour != 12) hour += 12;
    }
    TDateTime value;
    if (!TryEncodeTime(hour, minute, second, ms, value)) return false;
    time = value;
    return true;
}

// For a negative date the time is subtracted, matching Split: day -1 with 0.25 gives -1.25, which
// reads back as day -1 at 06:00.
double Combine(double date, double time) { return date < 0 ? date - time : date + time; }

}  // namespace

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 0 for an invalid month, which makes TryEncodeDate's day check fail.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    // Days since 1970 plus kDay1970, so 1970-01-01 encodes as 25569.
    value = static_cast<double>(DaysFromCivil(year, month, day) + kDay1970);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& value) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        return false;
    // Works in milliseconds and then takes the share of a day: 12:00:00.000 is 43200000 / 86400000
    // = 0.5.
    value = ((hour * 60 + minute) * 60 + second) * 1000.0 + millisecond;
    value = value / static_cast<double>(kMSecsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime value;
    if (!TryEncodeDate(year, month, day, value)) throw EConvertError("Invalid argument to date encode");
    return value;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    TDateTime value;
    if (!TryEncodeTime(hour, minute, second, millisecond, value))
        throw EConvertError("Invalid argument to time encode");
    return value;
}

// Throws EConvertError through Split for a value outside the supported range.
void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    const DateTimeParts p = Split(value);
    year = p.year;
    month = p.month;
    day = p.day;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
    const DateTimeParts p = Split(value);
    hour = p.hour;
    minute = p.minute;
    second = p.second;
    millisecond = p.millisecond;
}

int DayOfWeek(TDateTime value) { return Split(value).dayOfWeek; }

// Returns the clock that was in place, possibly empty, so the caller can put it back with a second
// SetClock.
TClockFunction SetClock(TClockFunction clock) {
    TClockFunction previous = std::move(Clock());
    Clock() = std::move(clock);
    return previous;
}

void ResetClock() { Clock() = nullptr; }

// An empty clock falls back to the system clock.
TDateTime Now() { return Clock() ? Clock()() : SystemNow(); }

// trunc moves toward zero, the same way Split counts days, so a negative value keeps its day
// number.
TDateTime Date() { return std::trunc(static_cast<double>(Now())); }

String FormatDateTime(const String& format, TDateTime value, const TFormatSettings& settings) {
    DateTimeWriter writer(value, settings);
    // An empty format is treated as "c".
    writer.Write(format.empty() ? String("c") : format, 0);
    return writer.Result();
}

// "ddddd" writes ShortDateFormat; TimeToStr's "tt" writes LongTimeFormat.
String DateToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime("ddddd", value, settings);
}

String TimeToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime("tt", value, settings);
}

String DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime("c", value, settings);
}

bool TryStrToDate(const String& text, TDateTime& value, const TFormatSettings& settings) {
    Scanner s(text);
    double date = 0;
    // AtEnd lets trailing blanks through but nothing else after the date.
    if (!ScanDate(s, settings, date) || !s.AtEnd()) return false;
    value = date;
    return true;
}

bool TryStrToTime(const String& text, TDateTime& value, const TFormatSettings& settings) {
    Scanner s(text);
    double time = 0;
    if (!ScanTime(s, settings, time) || !s.AtEnd()) return false;
    value = time;
    return true;
}

bool TryStrToDateTime(const String& text, TDateTime& value, const TFormatSettings& settings) {
    Scanner s(text);
    double date = 0, time = 0;
    // Tries a date first; if one is found, it must end the text or be followed by a time. A date
    // followed by text that is not a time fails, without a retry as a time alone.
    if (ScanDate(s, settings, date)) {
        if (s.AtEnd()) {
            value = date;
            return true;
        }
        if (ScanTime(s, settings, time) && s.AtEnd()) {
            value = Combine(date, time);
            return true;
        }
        return false;
    }
    // A failed ScanDate may have moved the position, so the time is read again from the start.
    s.Reset(0);
    if (!ScanTime(s, settings, time) || !s.AtEnd()) return false;
    value = time;
    return true;
}

TDateTime StrToDate(const String& text, const TFormatSettings& settings) {
    TDateTime value;
    if (!TryStrToDate(text, value, settings))
        throw EConvertError("'" + ShortenedForMessage(text) + "' is not a valid date");
    return value;
}

TDateTime StrToTime(const String& text, const TFormatSettings& settings) {
    TDateTime value;
    if (!TryStrToTime(text, value, settings))
        throw EConvertError("'" + ShortenedForMessage(text) + "' is not a valid time");
    return value;
}

TDateTime StrToDateTime(const String& text, const TFormatSettings& settings) {
    TDateTime value;
    if (!TryStrToDateTime(text, value, settings))
        throw EConvertError("'" + ShortenedForMessage(text) + "' is not a valid date and time");
    return value;
}
