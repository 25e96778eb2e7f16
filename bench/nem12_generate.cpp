// Writes a NEM12 file of one NMI with general consumption (E1), controlled load (E2) and solar
// export (B1) registers, each listing every day of the span as a block of its own, the way
// distributors send them.
//   nem12_generate OUTPUT [YEARS=10] [MINUTES=5]
#include <QDate>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

uint64_t g_seed = 88172645463325252ull;
uint32_t nextRandom() {
    g_seed ^= g_seed << 13;
    g_seed ^= g_seed >> 7;
    g_seed ^= g_seed << 17;
    return uint32_t(g_seed);
}

// A plausible value in Wh-like thousandths of a kWh for interval i of a day with `count` intervals.
int valueOf(const char* suffix, int i, int count) {
    const double hour = 24.0 * i / count;
    const int scale = 1440 / count; // minutes per interval
    if (suffix[0] == 'B')           // solar export around midday only
        return (hour > 7 && hour < 18) ? int((nextRandom() % 120) * scale / 5) : 0;
    if (suffix[1] == '2') // controlled load overnight
        return (hour < 6) ? int((nextRandom() % 300) * scale / 5) : 0;
    return int((20 + nextRandom() % 180) * scale / 5);
}

void appendValue(std::string& out, int thousandths) {
    out += std::to_string(thousandths / 1000);
    out += '.';
    const int frac = thousandths % 1000;
    out += char('0' + frac / 100);
    out += char('0' + frac / 10 % 10);
    out += char('0' + frac % 10);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: nem12_generate OUTPUT [YEARS=10] [MINUTES=5]\n");
        return 2;
    }
    const int years = argc > 2 ? std::atoi(argv[2]) : 10;
    const int minutes = argc > 3 ? std::atoi(argv[3]) : 5;
    if (years < 1 || (minutes != 5 && minutes != 15 && minutes != 30)) {
        std::fprintf(stderr, "nem12_generate: YEARS must be at least 1 and MINUTES 5, 15 or 30\n");
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const QDate first(2014, 1, 1);
    const QDate end = first.addYears(years);
    const int count = 1440 / minutes;
    std::string line;
    line.reserve(size_t(count) * 8 + 128);
    std::fputs("100,NEM12,202401010000,MDP1,RETAILER1\r\n", f);
    for (const char* suffix : {"E1", "E2", "B1"}) {
        std::fprintf(f, "200,6123456789,E1E2B1,%c,%s,N%c,METER0001,kWh,%d,\r\n", suffix[1], suffix, suffix[1],
                     minutes);
        for (QDate day = first; day < end; day = day.addDays(1)) {
            line = "300,";
            line += day.toString(QStringLiteral("yyyyMMdd")).toStdString();
            for (int i = 0; i < count; ++i) {
                line += ',';
                appendValue(line, valueOf(suffix, i, count));
            }
            line += ",A,,,";
            line += day.addDays(1).toString(QStringLiteral("yyyyMMdd")).toStdString();
            line += "120000,\r\n";
            std::fwrite(line.data(), 1, line.size(), f);
        }
    }
    std::fputs("900\r\n", f);
    return std::fclose(f) == 0 ? 0 : 1;
}
