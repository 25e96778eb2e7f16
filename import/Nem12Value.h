#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Interval values of a NEM12 file as whole numbers of nano-kWh (10^-9 kWh), so that 5 and
// 15 minute values and two registers add up exactly and Wh/MWh turn into kWh without rounding
// noise.
namespace Nem12Value {

constexpr int64_t kUnitsPerKwh = 1000000000;

// Power of ten that turns a value of the unit into kWh: Wh -3, kWh 0, MWh 3 (any letter case).
// False for any other unit.
bool UnitShift(std::string_view unit, int& shift);

// Reads a plain decimal text ("1.111", ".02", "10", "-0.5") of a value in the unit with the given
// shift. False for an empty text, any other character, or a value too large to hold. Digits
// below a nano-kWh are rounded half away from zero.
bool Parse(std::string_view text, int unitShift, int64_t& nanoKwh);

// Reads the `count` values that follow the first two fields of a 300 record ("300,YYYYMMDD,v1,...")
// in one pass, with the text of each, and gives the field after them (the quality flag). False
// when anything is unusual (too few fields, a value that is not a plain non-negative decimal);
// the caller then reads the fields one by one to say what is wrong.
bool ParseRecordValues(std::string_view line, int count, int unitShift, int64_t* nanoKwh,
                       std::string_view* texts, std::string_view& next);

// Plain decimal kWh text with "." and no trailing zeros: 20000000 -> "0.02", 0 -> "0".
void AppendKwh(std::string& out, int64_t nanoKwh);
std::string KwhText(int64_t nanoKwh);

} // namespace Nem12Value
