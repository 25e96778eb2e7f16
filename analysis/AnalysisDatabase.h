#pragma once

#include "framework/KorvelMessages.h"

#include <QString>

#include <vector>

struct TConfig;
class TOdbcSession;

// Opening the working database and reading what the analysis needs besides the bill, for callers
// without the main window (the command line, benchmarks).

// Opens databaseFile, which must be an existing SQLite database, or, when it is empty, the data
// source "ohmix". An error ("Database not usable") says what failed.
TResult OpenOhmixSession(TOdbcSession& session, const QString& databaseFile);

// The meter settings the figures are shown with (decimal places, GST rate, tariff flags), read by
// column name. An error ("Meter Configuration") when there is no such meter or a value is
// unreadable; config is then left as it was.
TResult ReadMeterConfig(TOdbcSession& session, int meterId, TConfig& config);

struct TCycleListEntry {
    int id = 0;
    QString dateFrom;
    QString dateTo;
    qint64 readings = 0;
    QString billTotal; // empty when the bill has no total
};

struct TMeterListEntry {
    int id = 0;
    QString nmi;
    QString address;
    std::vector<TCycleListEntry> cycles; // newest first
};

// Every meter (by NMI) with its read cycles (newest first) and their reading counts; an error
// ("Data Analysis") when they cannot be read.
TResult ListMetersAndCycles(TOdbcSession& session, std::vector<TMeterListEntry>& meters);
