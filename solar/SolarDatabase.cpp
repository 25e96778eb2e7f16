#include "solar/SolarDatabase.h"

#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"

TResult EnsureSolarTables(TKorvelODBConnect& db) {
    const QString caption = QStringLiteral("Ohmix - Solar Exposure");
    TOdbcSession session(db);
    if (!session.isOpen())
        return TResult::Error(
            QStringLiteral("The solar exposure database could not be opened: %1").arg(session.lastError()),
            caption);
    if (const TResult applied = ApplySchema(session, SchemaKind::SolarExposure); applied.failed())
        return TResult::Error(
            QStringLiteral("The tables of the solar exposure database could not be made: %1")
                .arg(applied.text),
            caption);
    return TResult::Done();
}
