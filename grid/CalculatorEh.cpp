/*
 * Implements the calculator engine as a small state machine: status_ says whether the next digit
 * starts a new number (csFirst), extends the one being typed (csValid) or is blocked by an error
 * (csError). PressKey sends each key to digit editing, to ApplyOperator, or to the one-number
 * keys. ApplyOperator folds the display into the pending operator and operand. Every computed
 * result goes through SetDisplayValue, so a non-finite value becomes the error state. Only the C
 * key or a direct Clear call leaves that state.
 */
#include "CalculatorEh.h"

#include "Encoding.h"
#include "FormatSettings.h"

#include <cmath>

namespace {
constexpr char32_t kBackspace = 8;
constexpr char32_t kEnter = 13;
constexpr char32_t kEscape = 27;
// Caps the typed characters at 15, or 16 with a leading minus; the decimal separator counts toward
// it because the check uses the string length.
constexpr int kMaxDigits = 15;
}  // namespace

void TCalculatorEngineEh::Clear() {
    status_ = csFirst;
    display_ = "0";
    operator_ = U'=';
    operand_ = 0;
}

double TCalculatorEngineEh::DisplayValue() const {
    if (status_ == csError) return 0;
    double value = 0;
    return TryStrToFloat(Trim(display_), value) ? value : 0;
}

void TCalculatorEngineEh::SetDisplayValue(double value) {
    if (!std::isfinite(value)) {
        SetError();
        return;
    }
    if (value == 0) value = 0;  // no "-0"
    // General format with 15 significant digits can switch very large or tiny values to exponent
    // notation, and the digit key then refuses to extend them because it checks for 'E'.
    display_ = FloatToStrF(value, ffGeneral, 15, 0);
}

void TCalculatorEngineEh::SetError() {
    status_ = csError;
    display_ = "Error";
}

void TCalculatorEngineEh::Paste(const String& text) {
    if (status_ == csError) return;
    // StrToFloat throws on text that is no number before status_ changes, so a failed paste leaves
    // the whole state as it was.
    const double value = StrToFloat(Trim(text));
    status_ = csValid;  // as if typed: a pending operation takes it
    SetDisplayValue(value);
}

String TCalculatorEngineEh::EqualCaption() const {
    const bool pending = operator_ == U'*' || operator_ == U'+' || operator_ == U'-' || operator_ == U'/';
    // Example: after 5 and +, the operand is 5, the operator is '+' and status is csFirst, so the
    // caption stays "Ok" until a digit makes status csValid; an operand of 0 also gives "Ok".
    return operand_ != 0 && status_ == csValid && pending ? "=" : "Ok";
}

void TCalculatorEngineEh::StartNumber() {
    // Only the first key of a new number resets the display; later keys edit the number already
    // shown.
    if (status_ != csFirst) return;
    status_ = csValid;
    display_ = "0";
}

void TCalculatorEngineEh::ApplyOperator(char32_t key) {
    // The pending operation runs only once a second number has been entered; two operators in a
    // row just replace the operator and take the display as operand.
    if (status_ == csValid) {
        status_ = csFirst;
        double x = DisplayValue();
        // Percent example: 200, +, 10, % gives x = 200*10/100 = 20, then 200 + 20 = 220; with * or
        // / pending, x is only divided by 100; with no arithmetic operator pending, x stays as
        // typed.
        if (key == U'%') {
            if (operator_ == U'*' || operator_ == U'/')
                x = x / 100;
            else if (operator_ == U'+' || operator_ == U'-')
                x = operand_ * x / 100;
        }
        switch (operator_) {
        case U'*': SetDisplayValue(operand_ * x); break;
        case U'+': SetDisplayValue(operand_ + x); break;
        case U'-': SetDisplayValue(operand_ - x); break;
        case U'/':
            if (x == 0)
                SetError();
            else
                SetDisplayValue(operand_ / x);
            break;
        default: break;
        }
        // On division by zero the operator and operand keep their old values, and the error
        // display remains until C.
        if (status_ == csError) return;
    }
    operator_ = key;
    // The result becomes the left operand of the next operation; after = or Enter the operator is
    // a key the switch ignores, so the next number simply replaces the result.
    operand_ = DisplayValue();
}

void TCalculatorEngineEh::PressKey(char32_t key) {
    // Upper-cases ASCII letters so 'c', 'i', 'r' and 's' act like their capitals.
    if (key >= U'a' && key <= U'z') key -= U'a' - U'A';
    if (status_ == csError && key != U'C') return;
    const char32_t separator = static_cast<unsigned char>(FormatSettings.DecimalSeparator);
    if (key == separator || key == U',' || key == U'.') {
        StartNumber();
        // A second separator is ignored; on a fresh number StartNumber has reset the display to
        // "0", so the separator gives "0" followed by the separator.
        if (display_.find(FormatSettings.DecimalSeparator) == String::npos) display_ += FormatSettings.DecimalSeparator;
        return;  // the equals caption stays
    }
    if (key >= U'0' && key <= U'9') {
        StartNumber();
        // A lone "0" is dropped so the first digit replaces it instead of leaving a leading zero.
        if (display_ == "0") display_.clear();
        const std::size_t limit = !display_.empty() && display_[0] == '-' ? kMaxDigits + 1 : kMaxDigits;
        if (display_.find('E') == String::npos && display_.size() < limit) display_ += char(key);
    } else if (key == kBackspace) {
        StartNumber();
        // Removing the last digit, or the last one after a minus, leaves "0" rather than an empty
        // or lone "-" display.
        if (display_.size() == 1 || (display_.size() == 2 && display_[0] == '-'))
            display_ = "0";
        else
            display_.pop_back();
    } else if (key == kEnter || key == U'%' || key == U'*' || key == U'+' || key == U'-' || key == U'/' ||
               key == U'=') {
        ApplyOperator(key);
    } else if (key == U'I') {
        // The sign change leaves status_ as it is, so a number still being typed can be extended
        // afterwards.
        SetDisplayValue(-DisplayValue());
    } else if (key == U'R') {
        // Reciprocal and root end the number: with status csFirst, the next digit starts a new
        // one.
        status_ = csFirst;
        const double x = DisplayValue();
        if (x == 0)
            SetError();
        else
            SetDisplayValue(1 / x);
    } else if (key == U'S') {
        status_ = csFirst;
        const double x = DisplayValue();
        // A negative input gives the error state instead of a square root that is not a number.
        if (x < 0)
            SetError();
        else
            SetDisplayValue(std::sqrt(x));
    } else if (key == U'C' || key == kEscape) {
        // Escape clears here too, but the error-state check above has already returned for it, so
        // only C clears an error.
        Clear();
    }
}
