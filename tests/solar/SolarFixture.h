#pragma once

#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

// A solar exposure database file of its own for a test, made from the program's schema.
class SolarDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.setDSNLessConnection(true);
        db.setConnectionString(
            TestHome::sqliteConnectionString(TestHome::newDatabasePath(QStringLiteral("solar"))));
        db.setConnected(true);
        TOdbcSession s(db);
        ASSERT_TRUE(CreateSolarExposureSchema(s)) << s.lastError().toStdString();
    }

    // An installation with its cost and rates; returns its id.
    qint64 addInstallation(const QString& identity, QVariant cost = 5000.0, QVariant fit = 0.44,
                           QVariant standard = 0.20, QVariant meterCharge = 1.1) {
        EXPECT_TRUE(db.ExecParams(
            QStringLiteral("INSERT INTO pv(identity, cost, fitRateKwh, standardRateKwh, meterCharge) "
                           "VALUES(?, ?, ?, ?, ?)"),
            {identity, cost, fit, standard, meterCharge}))
            << db.LastError().toStdString();
        return db.ValueParams(QStringLiteral("SELECT MAX(id) FROM pv")).toLongLong();
    }

    int count(const QString& sql, const QVariantList& params = {}) {
        return db.ValueParams(sql, params).toInt();
    }

    TKorvelODBConnect db;
};
