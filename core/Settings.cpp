#include "core/Settings.h"

#include "core/Texts.h"

#include <QSettings>

#include <memory>

const QString Settings::InstalledName = QStringLiteral("installed");
const QString Settings::ShowGstInclusiveName = QStringLiteral("Show GST Inclusive");
const QString Settings::ShowFieldHintsName = QStringLiteral("Show Field Hints");
const QString Settings::StartPeakName = QStringLiteral("startPeak");
const QString Settings::ImportCopiesKeptName = QStringLiteral("importCopiesKept");
const QString Settings::BackupsKeptName = QStringLiteral("backupsKept");
const QString Settings::EndPeakName = QStringLiteral("endPeak");
const QString Settings::TariffName = QStringLiteral("Tarrif");

namespace {
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

std::unique_ptr<QSettings> openStore() {
    auto store = std::make_unique<QSettings>(QStringLiteral("Korvels"), QStringLiteral("Kilowise"));
    store->beginGroup(QStringLiteral("ohmix"));
    return store;
}
} // namespace

QString Settings::FileName() {
    return QSettings(QStringLiteral("Korvels"), QStringLiteral("Kilowise")).fileName();
}

QString Settings::Text(const QString& valueName) const {
    const QVariant v = openStore()->value(valueName);
    // A hand-edited value with commas comes back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

bool Settings::SetText(const QString& valueName, const QString& text) {
    // An equal value is left alone, so a second start rewrites nothing.
    const QString current = Text(valueName);
    if (!current.isEmpty() && current == text)
        return true;
    auto store = openStore();
    store->setValue(valueName, text);
    store->sync();
    return store->status() == QSettings::NoError;
}

Settings::Flag Settings::flag(const QString& valueName, const QString& defaultText) const {
    Flag f;
    f.text = Text(valueName);
    if (f.text.isEmpty())
        f.text = defaultText;
    try {
        f.value = Texts::TextToBool(f.text);
    } catch (const ConversionError&) {
        f.readable = false;
        f.value = Texts::TextToBool(defaultText);
    }
    return f;
}

int Settings::boundary(const QString& valueName) const {
    bool ok = false;
    const int value = Text(valueName).trimmed().toInt(&ok);
    return ok && value >= 0 && value <= 48 ? value : -1;
}

bool Settings::Installed() const {
    return Text(InstalledName) == QLatin1String("1");
}

bool Settings::SetInstalled() {
    return SetText(InstalledName, QStringLiteral("1"));
}

Settings::Flag Settings::ShowGstInclusive() const {
    return flag(ShowGstInclusiveName, QStringLiteral("1"));
}

bool Settings::SetShowGstInclusive(bool on) {
    return SetText(ShowGstInclusiveName, on ? kTrue : kFalse);
}

Settings::Flag Settings::ShowFieldHints() {
    // An empty value is written as its default; when the store cannot be written the default
    // still holds for this run.
    if (Text(ShowFieldHintsName).isEmpty())
        SetText(ShowFieldHintsName, kTrue);
    return flag(ShowFieldHintsName, kTrue);
}

bool Settings::SetShowFieldHints(bool on) {
    return SetText(ShowFieldHintsName, on ? kTrue : kFalse);
}

int Settings::StartPeak() const {
    return boundary(StartPeakName);
}

int Settings::EndPeak() const {
    return boundary(EndPeakName);
}

QString Settings::Tariff() const {
    return Text(TariffName);
}

bool Settings::SetPeakTimesAndTariff(int startPeak, int endPeak, const QString& tariff) {
    bool ok = SetText(StartPeakName, QString::number(startPeak));
    ok = SetText(EndPeakName, QString::number(endPeak)) && ok;
    return SetText(TariffName, tariff) && ok;
}

Settings::Count Settings::count(const QString& valueName) const {
    Count c;
    c.name = valueName;
    c.text = Text(valueName);
    if (c.text.trimmed().isEmpty())
        return c;
    bool ok = false;
    const int copies = c.text.trimmed().toInt(&ok);
    c.readable = ok && copies >= 1 && copies <= kMaxCopiesKept;
    if (c.readable)
        c.value = copies;
    return c;
}

Settings::Count Settings::ImportCopiesKept() const {
    return count(ImportCopiesKeptName);
}

bool Settings::SetImportCopiesKept(int copies) {
    return SetText(ImportCopiesKeptName, QString::number(copies));
}

Settings::Count Settings::BackupsKept() const {
    return count(BackupsKeptName);
}

bool Settings::SetBackupsKept(int copies) {
    return SetText(BackupsKeptName, QString::number(copies));
}
