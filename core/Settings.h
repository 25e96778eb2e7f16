#pragma once

#include <QString>

// The program's own settings: QSettings("Korvels", "Kilowise"), group "ohmix". Every value is
// kept as a text under the name earlier versions gave it, so stored settings keep working; the
// names and the defaults are those of this class alone. Each call reads or writes the store
// afresh, so two objects (or another program run) never see each other's stale copy.
class Settings {
public:
    // The stored value names.
    static const QString InstalledName;        // "installed"
    static const QString ShowGstInclusiveName; // "Show GST Inclusive"
    static const QString ShowFieldHintsName;   // "Show Field Hints"
    static const QString StartPeakName;        // "startPeak"
    static const QString EndPeakName;          // "endPeak"
    static const QString TariffName;           // "Tarrif"
    static const QString ImportCopiesKeptName; // "importCopiesKept"

    // A yes/no value as stored: "True"/"False" in any letter case, or a number, non-zero meaning
    // yes. A text that is neither (a hand-edited file) is not readable; value is then the default.
    struct Flag {
        bool value = false;
        bool readable = true;
        QString text; // the text read (after the default for an empty value)
    };

    // "installed": "1" once the data source "ohmix" has been registered.
    bool Installed() const;
    bool SetInstalled();

    // "Show GST Inclusive": an empty value reads as "1" (shown inclusive of GST).
    Flag ShowGstInclusive() const;
    bool SetShowGstInclusive(bool on);

    // "Show Field Hints": an empty value reads as "True", which is written to the store then.
    Flag ShowFieldHints();
    bool SetShowFieldHints(bool on);

    // The NEM12 conversion dialog's last peak times, in half-hours after midnight (0 to 48; -1
    // when absent or not such a number), and its tariff code.
    int StartPeak() const;
    int EndPeak() const;
    QString Tariff() const;
    bool SetPeakTimesAndTariff(int startPeak, int endPeak, const QString& tariff);

    // How many of the copies taken before imports the backups folder keeps (the newest): 10 when
    // absent or not a whole number of at least 1.
    int ImportCopiesKept() const;
    bool SetImportCopiesKept(int copies);

    // The file the settings live in, for messages.
    static QString FileName();

    // The stored text of a value, empty when absent. Writing leaves an equal value alone and is
    // false when the store could not be written. For callers and tests that need the raw text.
    QString Text(const QString& valueName) const;
    bool SetText(const QString& valueName, const QString& text);

private:
    Flag flag(const QString& valueName, const QString& defaultText) const;
    int boundary(const QString& valueName) const;
};
