#pragma once

#include "framework/OdbcConfig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <vector>

// What the benchmarks share.

struct Timing {
    double median = 0; // ms
    double min = 0;    // ms
};

// The median and fastest of runs runs of work.
template <typename F> Timing TimeRuns(int runs, F&& work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return Timing{ms[ms.size() / 2], ms.front()};
}

// A driver list of the benchmark's own in folder, so the SQLite ODBC driver is found by its name on
// any machine.
inline void UseOwnDriverList(const QString& folder) {
    QFile ini(folder + QStringLiteral("/odbcinst.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[SQLite3 ODBC Driver]\nDescription=SQLite3 ODBC Driver\nDriver=%1\n")
                  .arg(OdbcConfig::FindDriverLibrary(QStringLiteral("libsqlite3odbc.so")))
                  .toUtf8());
    ini.close();
    qputenv("ODBCSYSINI", folder.toLocal8Bit());
    qputenv("ODBCINI", (folder + QStringLiteral("/odbc.ini")).toLocal8Bit());
}
