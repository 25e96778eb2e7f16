#include "solar/PvDetails.h"

#include "framework/TKorvelODBConnect.h"
#include "solar/SolarFigures.h"

#include <algorithm>

namespace PvDetails {

double TotalCapacityKw(double noPanels, double panelWatts) {
    return noPanels * panelWatts * 0.001;
}

double DailyEstimateKwh(double hoursPerDay, double totalCapacityKw) {
    return hoursPerDay * totalCapacityKw;
}

double DailyExportKwh(double dailyEstKwh, double estDailyUse) {
    return dailyEstKwh - estDailyUse;
}

std::optional<double> RoiYears(const PvFigures& f) {
    // A kWh is either exported (paid at the feed-in tariff) or used in the house (saving the
    // standard rate), never both.
    const float exportedPerDay = std::max(0.0f, float(f.adjustedForExport));
    const float ownUsePerDay = std::max(0.0f, std::min(float(f.dailyEstKwh), float(f.estDailyUse)));
    const float yearly =
        (exportedPerDay * float(f.fitRateKwh) + ownUsePerDay * float(f.standardRateKwh)) * 365.0f;
    if (yearly <= 0.0f)
        return std::nullopt;
    return double(float(f.cost) / yearly);
}

PvEntered EnteredField(const QString& fieldName) {
    if (fieldName.compare(QLatin1String("panelKwh"), Qt::CaseInsensitive) == 0)
        return PvEntered::PanelKwh;
    if (fieldName.compare(QLatin1String("hoursPerDay"), Qt::CaseInsensitive) == 0)
        return PvEntered::HoursPerDay;
    if (fieldName.compare(QLatin1String("estDailyUse"), Qt::CaseInsensitive) == 0)
        return PvEntered::EstDailyUse;
    if (fieldName.compare(QLatin1String("fitRateKwh"), Qt::CaseInsensitive) == 0)
        return PvEntered::FitRateKwh;
    return PvEntered::Other;
}

PvEntryOutcome AfterEntry(PvEntered field, const PvFigures& shown) {
    PvEntryOutcome out;
    auto text = [](double value) { return SolarFigures::Text(value, kFigureFormat); };
    switch (field) {
    case PvEntered::PanelKwh:
        out.figures << FigureText{QStringLiteral("totalKwhCapacity"),
                                  text(TotalCapacityKw(shown.noPanels, shown.panelWatts))};
        break;
    case PvEntered::HoursPerDay:
        out.figures << FigureText{QStringLiteral("dailyEstKwh"),
                                  text(DailyEstimateKwh(shown.hoursPerDay, shown.totalKwhCapacity))};
        break;
    case PvEntered::EstDailyUse: {
        const double exported = DailyExportKwh(shown.dailyEstKwh, shown.estDailyUse);
        out.figures << FigureText{QStringLiteral("adjustedForExport"), text(exported)};
        // The ROI reads the export back as it is now shown.
        PvFigures now = shown;
        now.adjustedForExport = SolarFigures::AsShown(exported, kFigureFormat);
        const std::optional<double> roi = RoiYears(now);
        out.figures << FigureText{QStringLiteral("roiYears"), roi ? text(*roi) : QString()};
        break;
    }
    case PvEntered::FitRateKwh:
        out.openRateCalculator = true;
        break;
    case PvEntered::Other:
        break;
    }
    return out;
}

QStringList FieldsReadBy(PvEntered field) {
    switch (field) {
    case PvEntered::PanelKwh:
        return {QStringLiteral("noPanels"), QStringLiteral("panelKwh")};
    case PvEntered::HoursPerDay:
        return {QStringLiteral("hoursPerDay"), QStringLiteral("totalKwhCapacity")};
    case PvEntered::EstDailyUse:
        return {QStringLiteral("cost"), QStringLiteral("dailyEstKwh"), QStringLiteral("fitRateKwh"),
                QStringLiteral("standardRateKwh"), QStringLiteral("estDailyUse")};
    case PvEntered::FitRateKwh:
    case PvEntered::Other:
        break;
    }
    return {};
}

ShownFigures ReadShownFigures(PvEntered field, const std::function<QString(const QString&)>& textOf) {
    ShownFigures shown;
    PvFigures& f = shown.figures;
    const struct {
        const char* name;
        double* value;
    } targets[] = {
        {"cost", &f.cost},
        {"noPanels", &f.noPanels},
        {"panelKwh", &f.panelWatts},
        {"hoursPerDay", &f.hoursPerDay},
        {"totalKwhCapacity", &f.totalKwhCapacity},
        {"dailyEstKwh", &f.dailyEstKwh},
        {"fitRateKwh", &f.fitRateKwh},
        {"standardRateKwh", &f.standardRateKwh},
        {"estDailyUse", &f.estDailyUse},
        {"adjustedForExport", &f.adjustedForExport},
    };
    for (const QString& name : FieldsReadBy(field)) {
        for (const auto& target : targets) {
            if (name != QLatin1String(target.name))
                continue;
            const QString text = textOf(name);
            const std::optional<double> value = SolarFigures::ValueOfText(text);
            if (!value) {
                shown.badField = name;
                shown.badText = text;
                return shown;
            }
            *target.value = *value;
        }
    }
    return shown;
}

bool ShownInFull(const QString& fieldName) {
    for (const char* name : {"fitRateKwh", "standardRateKwh", "meterCharge"})
        if (fieldName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString FullText(const QString& storedValue) {
    bool ok = false;
    const double value = storedValue.trimmed().toDouble(&ok);
    return ok ? SolarFigures::PlainText(value) : storedValue;
}

QString InstallationRowSelect(qint64 id) {
    return QStringLiteral("SELECT * FROM pv WHERE id = %1").arg(id);
}

QString InstallationRowCondition(qint64 id) {
    return QStringLiteral("id = %1").arg(id);
}

PvInstallations ListInstallations(TKorvelODBConnect& db) {
    PvInstallations out;
    TOdbcSession session(db);
    const bool ok =
        session.isOpen() &&
        session.query(QStringLiteral("SELECT id, identity FROM pv ORDER BY identity"), {},
                      [&out](const QVariantList& row) {
                          out.items << PvListItem{row.value(0).toLongLong(), VariantText(row.value(1))};
                          return true;
                      });
    if (!ok)
        out.result = TResult::Error(
            QStringLiteral("The PV installations could not be read: %1").arg(session.lastError()),
            QStringLiteral("Ohmix - PV Details"));
    return out;
}

std::optional<qint64> NewestInstallationId(TKorvelODBConnect& db) {
    const QVariant id = db.ValueParams(QStringLiteral("SELECT id FROM pv ORDER BY id DESC"));
    if (id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

qint64 RatesInstallationAfterSave(bool added, qint64 editedId, qint64 newestId) {
    return added ? newestId : editedId;
}

TResult DeleteQuestion(const QString& identity) {
    return TResult::Question(
        QStringLiteral("By deleting this record, ALL readings relating to Meter, NMI Number:[ ") + identity +
            QStringLiteral(
                "] will aslo be deleted.\r\n\r\nAre you absolutely sure this is what you want to do? "
                "Y/N \r\n"),
        QStringLiteral("WARNING! Delete record."));
}

TResult DeleteInstallation(TKorvelODBConnect& db, qint64 id) {
    const QString caption = QStringLiteral("WARNING! Delete record.");
    TOdbcSession session(db);
    if (!session.isOpen() || !session.begin())
        return TResult::Error(
            QStringLiteral("The solar exposure database could not be opened: %1").arg(session.lastError()),
            caption);
    // Its rate set goes too: a later installation may be given the same id.
    if (!session.exec(QStringLiteral("DELETE FROM pvData WHERE pvId = ?"), {id}) ||
        !session.exec(QStringLiteral("DELETE FROM rates WHERE pvId = ?"), {id}) ||
        !session.exec(QStringLiteral("DELETE FROM pv WHERE id = ?"), {id}) || !session.commit()) {
        const QString why = session.lastError();
        session.rollback();
        return TResult::Error(QStringLiteral("The installation could not be deleted: %1").arg(why), caption);
    }
    return TResult::Done();
}

} // namespace PvDetails
