#include "Nem12Value.h"

#include <cctype>

namespace Nem12Value {

namespace {
constexpr int64_t kPow10[] = {1,
                              10,
                              100,
                              1000,
                              10000,
                              100000,
                              1000000,
                              10000000,
                              100000000,
                              1000000000,
                              10000000000,
                              100000000000,
                              1000000000000,
                              10000000000000,
                              100000000000000,
                              1000000000000000,
                              10000000000000000,
                              100000000000000000,
                              1000000000000000000};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

bool UnitShift(std::string_view unit, int& shift) {
    if (equalsIgnoringCase(unit, "kWh"))
        shift = 0;
    else if (equalsIgnoringCase(unit, "Wh"))
        shift = -3;
    else if (equalsIgnoringCase(unit, "MWh"))
        shift = 3;
    else
        return false;
    return true;
}

bool Parse(std::string_view text, int unitShift, int64_t& nanoKwh) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    int64_t mantissa = 0;
    int digits = 0;    // significant digits kept in the mantissa
    int decimals = 0;  // of them, those after the point
    bool anyDigit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (point)
                return false;
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        anyDigit = true;
        if (mantissa == 0 && c == '0') {
            if (point)
                ++decimals;
            continue;
        }
        if (digits == 18)
            return false;
        mantissa = mantissa * 10 + (c - '0');
        ++digits;
        if (point)
            ++decimals;
    }
    if (!anyDigit)
        return false;
    const int exponent = 9 + unitShift - decimals;
    int64_t value = mantissa;
    if (exponent >= 0) {
        if (exponent > 18 || __builtin_mul_overflow(mantissa, kPow10[exponent], &value))
            return false;
    } else {
        const int drop = -exponent;
        if (drop > 18) {
            value = 0;
        } else {
            const int64_t divisor = kPow10[drop];
            value = mantissa / divisor;
            if ((mantissa % divisor) * 2 >= divisor)
                ++value;
        }
    }
    nanoKwh = negative ? -value : value;
    return true;
}

void AppendKwh(std::string& out, int64_t nanoKwh) {
    uint64_t magnitude = nanoKwh < 0 ? uint64_t(0) - uint64_t(nanoKwh) : uint64_t(nanoKwh);
    if (nanoKwh < 0)
        out += '-';
    const uint64_t whole = magnitude / uint64_t(kUnitsPerKwh);
    uint64_t fraction = magnitude % uint64_t(kUnitsPerKwh);
    char digits[24];
    int n = 0;
    uint64_t w = whole;
    do {
        digits[n++] = char('0' + w % 10);
        w /= 10;
    } while (w);
    while (n)
        out += digits[--n];
    if (fraction == 0)
        return;
    char frac[9];
    for (int k = 8; k >= 0; --k) {
        frac[k] = char('0' + fraction % 10);
        fraction /= 10;
    }
    int last = 8;
    while (frac[last] == '0')
        --last;
    out += '.';
    out.append(frac, size_t(last + 1));
}

std::string KwhText(int64_t nanoKwh) {
    std::string s;
    AppendKwh(s, nanoKwh);
    return s;
}

}  // namespace Nem12Value
