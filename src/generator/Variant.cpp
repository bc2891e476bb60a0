/*
 * Turns a stored value into text: ToText picks a formatter by the type held, and each formatter
 * builds plain characters that T converts at the end. Numbers are printed with a fixed count of
 * digits and then stripped of trailing zeros. Dates are split into a whole day, converted by
 * calendar arithmetic, and a time rounded to seconds.
 */
#include "generator/Variant.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "text/Err.h"

namespace morvane {

namespace {

// Up to 15 significant digits, no trailing zeros; exponent form "1E+20" / "1E-05" for very
// large or very small magnitudes.
Text DoubleText(double value) {
    if (std::isnan(value)) return u"NaN";
    if (std::isinf(value)) return value < 0 ? u"-Infinity" : u"Infinity";
    if (value == 0.0) return u"0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14E", value);
    std::string s(buf);
    const auto ePos = s.find('E');
    std::string mantissa = s.substr(0, ePos);
    // The exponent is read back from the printed text, so it already includes rounding:
    // 999999999999999.9 prints as 1.00000000000000E+15 and takes the exponent form, "1E+15".
    const int exponent = std::stoi(s.substr(ePos + 1));
    if (exponent >= 15 || exponent < -15) {
        if (mantissa.find('.') != std::string::npos) {
            while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
            if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
        }
        char expBuf[16];
        std::snprintf(expBuf, sizeof expBuf, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return T(mantissa + expBuf);
    }
    // 14 minus the exponent leaves 15 significant digits: 1234.5 has exponent 3, prints with 11
    // decimals and is stripped to "1234.5".
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, 14 - exponent), value);
    std::string fixed(buf);
    // Without a point the zeros belong to the number: 100000000000000 prints with no decimals and
    // must keep them.
    if (fixed.find('.') != std::string::npos) {
        while (!fixed.empty() && fixed.back() == '0') fixed.pop_back();
        if (!fixed.empty() && fixed.back() == '.') fixed.pop_back();
    }
    if (fixed == "-0") fixed = "0";
    return T(fixed);
}

Text CurrencyText(std::int64_t tenThousandths) {
    const bool negative = tenThousandths < 0;
    // Negating as unsigned keeps the lowest 64-bit value in range, which a signed negation would
    // overflow.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(tenThousandths) : static_cast<std::uint64_t>(tenThousandths);
    std::string s = std::to_string(magnitude / 10000);
    std::uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        char buf[8];
        // Padding to four digits keeps the leading zeros: 10500 has the fraction 500, printed
        // "0500" and stripped to "05", giving "1.05".
        std::snprintf(buf, sizeof buf, "%04u", static_cast<unsigned>(fraction));
        std::string f(buf);
        while (f.back() == '0') f.pop_back();
        s += "." + f;
    }
    return T((negative ? "-" : "") + s);
}

// Days since 1899-12-30 to a civil date (proleptic Gregorian).
void CivilFromSerial(std::int64_t serialDays, std::int64_t& y, unsigned& m, unsigned& d) {
    // 1899-12-30 is day -25569 relative to 1970-01-01.
    std::int64_t z = serialDays - 25569 + 719468;
    // Days are now counted from 1 March of year 0 and grouped in 400-year eras of 146097 days. The
    // adjustment makes the division round down for negative z as well.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    // Years start in March here, so a leap day falls at the end. Serial 0 gives z 693899, era 4,
    // yoe 299, doy 304 and mp 9, hence 30 December 1899.
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}

Text DateText(double serial) {
    if (!std::isfinite(serial)) return u"";
    // The whole part is the day; the fraction, taken without sign, the time of day.
    const double whole = std::trunc(serial);
    // The time counts forward within the day even for negative serials: -1.25 is 12/29/1899 at
    // 6:00:00 AM.
    double fraction = std::fabs(serial - whole);
    auto seconds = static_cast<std::int64_t>(std::llround(fraction * 86400.0));
    auto days = static_cast<std::int64_t>(whole);
    // Rounding can reach a full day, which moves the date away from zero: 1.999999 becomes day 2
    // at midnight, "1/1/1900".
    if (seconds >= 86400) {
        seconds -= 86400;
        days += serial < 0 ? -1 : 1;
    }
    std::string out;
    if (days != 0) {
        std::int64_t y;
        unsigned m, d;
        CivilFromSerial(days, y, m, d);
        out = std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
    }
    // Midnight is left out after a date, but day 0 has no date part, so serial 0 gives "12:00:00
    // AM".
    if (seconds != 0 || days == 0) {
        const auto h24 = static_cast<int>(seconds / 3600);
        const auto mi = static_cast<int>((seconds / 60) % 60);
        const auto se = static_cast<int>(seconds % 60);
        const int h12 = h24 % 12 == 0 ? 12 : h24 % 12;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h12, mi, se, h24 < 12 ? "AM" : "PM");
        if (!out.empty()) out += " ";
        out += buf;
    }
    return T(out);
}

}  // namespace

// std::visit needs an overload for every alternative of Storage, so a type added there needs its
// text form here.
Text Variant::ToText() const {
    struct Visitor {
        Text operator()(const NullValue&) const { Raise(errc::InvalidUseOfNull, u"Variant.ToText"); }
        Text operator()(const Text& t) const { return t; }
        Text operator()(std::int64_t n) const { return NumberText(n); }
        Text operator()(double d) const { return DoubleText(d); }
        Text operator()(const CurrencyValue& c) const { return CurrencyText(c.TenThousandths); }
        Text operator()(const DateValue& d) const { return DateText(d.Serial); }
        Text operator()(bool b) const { return b ? u"True" : u"False"; }
    };
    return std::visit(Visitor{}, mValue);
}

}  // namespace morvane
