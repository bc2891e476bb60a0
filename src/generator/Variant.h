#pragma once
// A value of a property or a record field: Null, text, a whole number, a floating number,
// a currency amount, a date or a boolean. Turned into text the way Basic's CStr would.

#include <cstdint>
#include <variant>

#include "text/Text.h"

namespace morvane {

struct CurrencyValue {
    std::int64_t TenThousandths = 0;  // the amount times 10,000
    friend bool operator==(const CurrencyValue&, const CurrencyValue&) = default;
};
struct DateValue {
    double Serial = 0.0;  // days since 1899-12-30, the fraction is the time of day
    friend bool operator==(const DateValue&, const DateValue&) = default;
};
struct NullValue {
    friend bool operator==(const NullValue&, const NullValue&) = default;
};

class Variant {
public:
    using Storage = std::variant<NullValue, Text, std::int64_t, double, CurrencyValue, DateValue, bool>;

    Variant() = default;  // Null
    Variant(NullValue) {}
    Variant(Text text) : mValue(std::move(text)) {}
    Variant(const char16_t* text) : mValue(Text(text)) {}
    Variant(std::int64_t number) : mValue(number) {}
    Variant(int number) : mValue(static_cast<std::int64_t>(number)) {}
    Variant(double number) : mValue(number) {}
    Variant(CurrencyValue amount) : mValue(amount) {}
    Variant(DateValue date) : mValue(date) {}
    Variant(bool flag) : mValue(flag) {}

    [[nodiscard]] bool IsNull() const noexcept { return std::holds_alternative<NullValue>(mValue); }
    [[nodiscard]] const Storage& Value() const noexcept { return mValue; }
    // Makes this a text and gives it to be filled in place: a text it holds already keeps its
    // room (and its units until overwritten), so that a value used again allocates nothing.
    [[nodiscard]] Text& TextToFill() {
        if (auto* text = std::get_if<Text>(&mValue)) return *text;
        return mValue.emplace<Text>();
    }

    // Basic's CStr: whole numbers in decimal, floating numbers with up to 15 significant digits
    // and no trailing zeros ("1.5", "1E+20"), booleans "True"/"False", currency with up to four
    // decimals, dates as "M/D/YYYY", "H:MM:SS AM" or both. Null fails with error 94
    // "Invalid use of Null".
    [[nodiscard]] Text ToText() const;

    friend bool operator==(const Variant&, const Variant&) = default;

private:
    Storage mValue;
};

}  // namespace morvane
