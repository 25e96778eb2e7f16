#include "import/Nem12Value.h"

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
} // namespace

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

namespace {

// Scales a mantissa with `decimals` digits after the point to nano-kWh.
bool scale(int64_t mantissa, int decimals, int unitShift, bool negative, int64_t& nanoKwh) {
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

// Texts with more than 18 digits: leading zeros do not count.
bool parseLong(std::string_view text, int unitShift, int64_t& nanoKwh) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    int64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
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
    return anyDigit && scale(mantissa, decimals, unitShift, negative, nanoKwh);
}

} // namespace

bool Parse(std::string_view text, int unitShift, int64_t& nanoKwh) {
    const char* p = text.data();
    const char* const end = p + text.size();
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    const char* const digitsStart = p;
    int64_t mantissa = 0;
    while (p < end && unsigned(*p - '0') < 10)
        mantissa = mantissa * 10 + (*p++ - '0');
    int digits = int(p - digitsStart);
    int decimals = 0;
    if (p < end && *p == '.') {
        const char* const fraction = ++p;
        while (p < end && unsigned(*p - '0') < 10)
            mantissa = mantissa * 10 + (*p++ - '0');
        decimals = int(p - fraction);
        digits += decimals;
    }
    if (p != end || digits == 0)
        return false;
    if (digits > 18)
        return parseLong(text, unitShift, nanoKwh);
    return scale(mantissa, decimals, unitShift, negative, nanoKwh);
}

bool ParseRecordValues(std::string_view line, int count, int unitShift, int64_t* nanoKwh,
                       std::string_view* texts, std::string_view& next) {
    const char* p = line.data();
    const char* const end = p + line.size();
    for (int skip = 0; skip < 2; ++skip) {
        while (p < end && *p != ',')
            ++p;
        if (p == end)
            return false;
        ++p;
    }
    for (int i = 0; i < count; ++i) {
        const char* const start = p;
        int64_t mantissa = 0;
        while (p < end && unsigned(*p - '0') < 10)
            mantissa = mantissa * 10 + (*p++ - '0');
        int digits = int(p - start);
        int decimals = 0;
        if (p < end && *p == '.') {
            const char* const fraction = ++p;
            while (p < end && unsigned(*p - '0') < 10)
                mantissa = mantissa * 10 + (*p++ - '0');
            decimals = int(p - fraction);
            digits += decimals;
        }
        if (p == end || *p != ',' || digits == 0 || digits > 18 ||
            !scale(mantissa, decimals, unitShift, false, nanoKwh[i]))
            return false;
        texts[i] = std::string_view(start, size_t(p - start));
        ++p;
    }
    const char* const after = p;
    while (p < end && *p != ',')
        ++p;
    next = std::string_view(after, size_t(p - after));
    return true;
}

void AppendKwh(std::string& out, int64_t nanoKwh) {
    char text[32];
    char* end = text + sizeof text;
    char* p = end;
    uint64_t magnitude = nanoKwh < 0 ? uint64_t(0) - uint64_t(nanoKwh) : uint64_t(nanoKwh);
    uint64_t fraction = magnitude % uint64_t(kUnitsPerKwh);
    uint64_t whole = magnitude / uint64_t(kUnitsPerKwh);
    if (fraction != 0) {
        int digits = 9;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        while (digits--) {
            *--p = char('0' + fraction % 10);
            fraction /= 10;
        }
        *--p = '.';
    }
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    if (nanoKwh < 0)
        *--p = '-';
    out.append(p, size_t(end - p));
}

std::string KwhText(int64_t nanoKwh) {
    std::string s;
    AppendKwh(s, nanoKwh);
    return s;
}

} // namespace Nem12Value
