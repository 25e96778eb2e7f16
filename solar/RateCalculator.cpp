#include "solar/RateCalculator.h"

#include "framework/TKorvelODBConnect.h"
#include "solar/SolarFigures.h"

#include <QStringList>

namespace RateCalculator {

namespace {

const QString kCaption = QStringLiteral("Ohmix - Average Rate Calculator");

float shareOf(float part, float total) {
    return total == 0.0f ? 0.0f : part / total * 100.0f;
}

// The columns of a rate set in the order values are bound.
QStringList columnNames() {
    QStringList names;
    for (const char* stem : {"p", "ap", "k", "ak"}) {
        for (int i = 1; i <= kBands; ++i)
            names << QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(i);
        for (int i = 1; i <= kBands; ++i)
            names << QStringLiteral("%1%2R1").arg(QLatin1String(stem)).arg(i);
        if (QLatin1String(stem) == QLatin1String("p"))
            names << QStringLiteral("p5");
        if (QLatin1String(stem) == QLatin1String("k"))
            names << QStringLiteral("k5");
    }
    names << QStringLiteral("avRate") << QStringLiteral("days");
    return names;
}

QVariantList columnValues(const RateSet& set, const RateFigures& f) {
    // Stored as the window shows them: the shares and totals rounded to their format.
    auto shown = [](float v) { return SolarFigures::AsShown(double(v), kShareFormat); };
    QVariantList values;
    for (double v : set.kwh)
        values << v;
    for (double v : set.kwhAfterChange)
        values << (set.hasRateChange ? v : 0.0);
    values << shown(f.totalKwh);
    for (float v : f.kwhShare)
        values << shown(v);
    for (float v : f.kwhShareAfterChange)
        values << shown(v);
    for (double v : set.rate)
        values << v;
    for (double v : set.rateAfterChange)
        values << (set.hasRateChange ? v : 0.0);
    values << shown(f.rateSum);
    for (float v : f.rateShare)
        values << shown(v);
    for (float v : f.rateShareAfterChange)
        values << shown(v);
    // The average as its plain text shows it: the digits a 32-bit float holds.
    values << QString::number(double(f.averageRate), 'g', 7).toDouble();
    values << set.days;
    return values;
}

} // namespace

RateFigures Compute(const RateSet& set) {
    RateFigures f;
    std::array<float, kBands> kwh{}, kwhR1{}, rate{}, rateR1{};
    for (int i = 0; i < kBands; ++i) {
        kwh[i] = float(set.kwh[i]);
        rate[i] = float(set.rate[i]);
        kwhR1[i] = set.hasRateChange ? float(set.kwhAfterChange[i]) : 0.0f;
        rateR1[i] = set.hasRateChange ? float(set.rateAfterChange[i]) : 0.0f;
        f.totalKwh += kwh[i] + kwhR1[i];
        f.rateSum += rate[i] + rateR1[i];
    }
    float weighted = 0;
    for (int i = 0; i < kBands; ++i) {
        f.kwhShare[i] = shareOf(kwh[i], f.totalKwh);
        f.kwhShareAfterChange[i] = shareOf(kwhR1[i], f.totalKwh);
        f.rateShare[i] = shareOf(rate[i], f.rateSum);
        f.rateShareAfterChange[i] = shareOf(rateR1[i], f.rateSum);
        weighted += rate[i] * kwh[i] + rateR1[i] * kwhR1[i];
    }
    // Divided by the total as its edit shows it.
    const float shownTotal = float(SolarFigures::AsShown(double(f.totalKwh), kShareFormat));
    f.averageRate = shownTotal == 0.0f ? 0.0f : weighted / shownTotal;
    return f;
}

ComputeStep StepOnLeaving(const QString& fieldName, bool hasRateChange) {
    const QString name = fieldName.toLower();
    if ((name == QLatin1String("p4") && !hasRateChange) || name == QLatin1String("p4r1"))
        return ComputeStep::KwhFigures;
    if ((name == QLatin1String("k4") && !hasRateChange) || name == QLatin1String("k4r1"))
        return ComputeStep::RateFigures;
    return ComputeStep::None;
}

Handover HandOver(const RateSet& set, const RateFigures& figures) {
    const double total = SolarFigures::AsShown(double(figures.totalKwh), kShareFormat);
    const double daily = set.days == 0 ? 0.0 : total / set.days;
    const double yearly = set.days == 0 ? 0.0 : total / set.days * 365;
    return Handover{SolarFigures::PlainText(figures.averageRate), SolarFigures::Text(daily, kImportFormat),
                    SolarFigures::Text(yearly, kImportFormat)};
}

QString BandField(const char* stem, int band, bool afterChange) {
    return QStringLiteral("%1%2%3")
        .arg(QLatin1String(stem))
        .arg(band + 1)
        .arg(afterChange ? QStringLiteral("R1") : QString());
}

QStringList EntryFields() {
    QStringList fields;
    for (const char* stem : {"p", "k"})
        for (int i = 0; i < kBands; ++i)
            fields << BandField(stem, i, false) << BandField(stem, i, true);
    fields << QStringLiteral("days");
    return fields;
}

QList<FieldText> EntryTexts(const RateSet& set) {
    QList<FieldText> texts;
    const auto plain = [](double v) { return SolarFigures::PlainText(v); };
    for (int i = 0; i < kBands; ++i) {
        texts << FieldText{BandField("p", i, false), plain(set.kwh[i])};
        texts << FieldText{BandField("p", i, true), plain(set.hasRateChange ? set.kwhAfterChange[i] : 0.0)};
    }
    for (int i = 0; i < kBands; ++i) {
        texts << FieldText{BandField("k", i, false), plain(set.rate[i])};
        texts << FieldText{BandField("k", i, true), plain(set.hasRateChange ? set.rateAfterChange[i] : 0.0)};
    }
    texts << FieldText{QStringLiteral("days"), QString::number(set.days)};
    return texts;
}

ShownRateSet ReadRateSet(const std::function<QString(const QString&)>& textOf, bool hasRateChange) {
    ShownRateSet shown;
    RateSet& set = shown.set;
    set.hasRateChange = hasRateChange;
    const auto read = [&](const QString& field, double& into) {
        const QString text = textOf(field);
        const std::optional<double> value = SolarFigures::ValueOfText(text);
        if (!value) {
            shown.badField = field;
            shown.badText = text;
            return false;
        }
        into = *value;
        return true;
    };
    for (int i = 0; i < kBands; ++i) {
        if (!read(BandField("p", i, false), set.kwh[i]) || !read(BandField("k", i, false), set.rate[i]))
            return shown;
        // Rows after a rate change count only while it is ticked; what they hold then does not matter.
        if (hasRateChange && (!read(BandField("p", i, true), set.kwhAfterChange[i]) ||
                              !read(BandField("k", i, true), set.rateAfterChange[i])))
            return shown;
    }
    double days = 0;
    if (!read(QStringLiteral("days"), days))
        return shown;
    if (days != double(qint64(days)) || days < 0 || days > 100000) {
        shown.badField = QStringLiteral("days");
        shown.badText = textOf(QStringLiteral("days"));
        return shown;
    }
    set.days = int(days);
    return shown;
}

QList<FieldText> FigureTexts(const RateFigures& f, ComputeStep step) {
    QList<FieldText> texts;
    const auto share = [](float v) { return SolarFigures::Text(double(v), kShareFormat); };
    if (step == ComputeStep::KwhFigures) {
        texts << FieldText{QStringLiteral("p5"), share(f.totalKwh)};
        for (int i = 0; i < kBands; ++i) {
            texts << FieldText{BandField("ap", i, false), share(f.kwhShare[i])};
            texts << FieldText{BandField("ap", i, true), share(f.kwhShareAfterChange[i])};
        }
    } else if (step == ComputeStep::RateFigures) {
        texts << FieldText{QStringLiteral("k5"), share(f.rateSum)};
        for (int i = 0; i < kBands; ++i) {
            texts << FieldText{BandField("ak", i, false), share(f.rateShare[i])};
            texts << FieldText{BandField("ak", i, true), share(f.rateShareAfterChange[i])};
        }
        texts << FieldText{QStringLiteral("avRate"), SolarFigures::PlainText(f.averageRate)};
    }
    return texts;
}

StoredRateSet LoadRateSet(TKorvelODBConnect& db, qint64 pvId) {
    if (pvId < 0)
        return {};
    QStringList columns;
    for (const char* stem : {"p", "k"}) {
        for (int i = 1; i <= kBands; ++i)
            columns << QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(i);
        for (int i = 1; i <= kBands; ++i)
            columns << QStringLiteral("%1%2R1").arg(QLatin1String(stem)).arg(i);
    }
    columns << QStringLiteral("days");
    TOdbcSession session(db);
    std::optional<RateSet> found;
    const bool ok = session.isOpen() &&
                    session.query(QStringLiteral("SELECT %1 FROM rates WHERE pvId = ? ORDER BY id")
                                      .arg(columns.join(QLatin1Char(','))),
                                  {pvId}, [&found](const QVariantList& row) {
                                      RateSet set;
                                      for (int i = 0; i < kBands; ++i) {
                                          set.kwh[i] = row.value(i).toDouble();
                                          set.kwhAfterChange[i] = row.value(kBands + i).toDouble();
                                          set.rate[i] = row.value(2 * kBands + i).toDouble();
                                          set.rateAfterChange[i] = row.value(3 * kBands + i).toDouble();
                                          if (set.kwhAfterChange[i] != 0 || set.rateAfterChange[i] != 0)
                                              set.hasRateChange = true;
                                      }
                                      set.days = row.value(4 * kBands).toInt();
                                      found = set;
                                      return false;
                                  });
    if (!ok)
        return {
            std::nullopt,
            TResult::Error(QStringLiteral("The stored rates could not be read: %1").arg(session.lastError()),
                           kCaption)};
    return {found, TResult::Done()};
}

TResult SaveRateSet(TKorvelODBConnect& db, qint64 pvId, const RateSet& set) {
    const QStringList names = columnNames();
    QVariantList values = columnValues(set, Compute(set));
    TOdbcSession session(db);
    if (!session.isOpen() || !session.begin())
        return TResult::Error(
            QStringLiteral("The solar exposure database could not be opened: %1").arg(session.lastError()),
            kCaption);
    const bool exists =
        !session.value(QStringLiteral("SELECT id FROM rates WHERE pvId = ?"), {pvId}).isNull();
    bool ok;
    if (exists) {
        QStringList assignments;
        for (const QString& name : names)
            assignments << name + QStringLiteral(" = ?");
        values << pvId;
        ok = session.exec(
            QStringLiteral("UPDATE rates SET %1 WHERE pvId = ?").arg(assignments.join(QLatin1Char(','))),
            values);
    } else {
        values.prepend(pvId);
        ok = session.exec(QStringLiteral("INSERT INTO rates(pvId,%1) VALUES(%2)")
                              .arg(names.join(QLatin1Char(',')),
                                   QStringList(names.size() + 1, QStringLiteral("?")).join(QLatin1Char(','))),
                          values);
    }
    if (!ok || !session.commit()) {
        const QString why = session.lastError();
        session.rollback();
        return TResult::Error(QStringLiteral("The rates could not be saved: %1").arg(why), kCaption);
    }
    return TResult::Done();
}

} // namespace RateCalculator
