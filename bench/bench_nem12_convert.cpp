// Converts a NEM12 file a few times and prints the input rate (MB/s of NEM12 text) and the peak
// memory of the process during the conversion.
//   bench_nem12_convert NEM12FILE OUTPUT_FOLDER [RUNS=3]
#include "import/Nem12Converter.h"
#include "import/Nem12LineReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace {

// A field of /proc/self/status in kB ("VmHWM", "VmRSS").
long statusKb(const char* name) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts a fresh peak so that VmHWM covers only what follows (Linux 4.0 and later).
bool resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// CPU time of this thread in seconds: on a busy machine it tells the work apart from waiting.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_nem12_convert NEM12FILE OUTPUT_FOLDER [RUNS=3]\n");
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const double megabytes = double(QFileInfo(input).size()) / 1e6;

    // The floor: reading every line of the file once, doing nothing with it.
    QElapsedTimer timer;
    timer.start();
    {
        Nem12LineReader reader;
        reader.open(input);
        std::string_view line;
        long lines = 0;
        while (reader.readLine(line))
            ++lines;
        std::printf("lines: %ld\n", lines);
    }
    const double readSeconds = timer.nsecsElapsed() / 1e9;

    TImport import;
    import.peakStart = 14;
    import.peakEnd = 46;
    import.shoulderStart = 28;
    import.shoulderEnd = 40;
    import.offPeakStart = 46;
    import.offPeakEnd = 14;
    import.cycleDateFrom = QStringLiteral("2014/01/01");
    import.cycleDateTo = QStringLiteral("2023/12/31");

    const long before = statusKb("VmRSS");
    const bool peakReset = resetPeak();
    double best = 1e30;
    double bestCpu = 1e30;
    TRawDataImport state;
    for (int i = 0; i < runs; ++i) {
        state = TRawDataImport{};
        state.filePath = input;
        timer.restart();
        const double cpuStart = cpuSeconds();
        const Nem12Result result =
            ConvertNem12Path(state, output, import.cycleDateTo, import, Nem12Progress(), false);
        if (!result.succeeded()) {
            std::fprintf(stderr, "conversion failed: %s\n", qPrintable(result.message.text));
            return 1;
        }
        best = std::min(best, timer.nsecsElapsed() / 1e9);
        bestCpu = std::min(bestCpu, cpuSeconds() - cpuStart);
    }
    const long peak = statusKb("VmHWM");
    const double outMegabytes = double(QFileInfo(state.summary.outputPath).size()) / 1e6;

    std::printf("input: %s, %.1f MB, %d days, %d half-hour lines written (%.1f MB)\n", qPrintable(input),
                megabytes, state.summary.days, state.summary.intervals, outMegabytes);
    std::printf("read only:  %.3f s, %.0f MB/s\n", readSeconds, megabytes / readSeconds);
    std::printf("conversion: %.3f s wall (best of %d), %.0f MB/s of NEM12 input\n", best, runs,
                megabytes / best);
    std::printf("conversion: %.3f s CPU of one core (best of %d), %.0f MB/s of NEM12 input\n", bestCpu, runs,
                megabytes / bestCpu);
    std::printf("memory: %.1f MB resident before, peak %.1f MB during the conversion%s\n", before / 1024.0,
                peak / 1024.0, peakReset ? "" : " (peak since the program started)");
    return 0;
}
