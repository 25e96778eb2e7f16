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
    static const QString BackupsKeptName;      // "backupsKept"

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

    // A number of copies the backups folder keeps (the newest of a kind): a whole number from 1 to
    // kMaxCopiesKept, kDefaultCopiesKept when absent. Any other text (0, a negative or a huge
    // number, a word) is not readable: value is then the default, and nothing may be removed by it.
    static constexpr int kDefaultCopiesKept = 10;
    static constexpr int kMaxCopiesKept = 1000;
    struct Count {
        int value = kDefaultCopiesKept;
        bool readable = true;
        QString name; // the value name, for messages
        QString text; // the text read
    };
    // Of the copies taken before imports, and of the backups (the copies kept before restores are
    // kept to the same number).
    Count ImportCopiesKept() const;
    bool SetImportCopiesKept(int copies);
    Count BackupsKept() const;
    bool SetBackupsKept(int copies);

    // The file the settings live in, for messages.
    static QString FileName();

    // The stored text of a value, empty when absent. Writing leaves an equal value alone and is
    // false when the store could not be written. For callers and tests that need the raw text.
    QString Text(const QString& valueName) const;
    bool SetText(const QString& valueName, const QString& text);

private:
    Flag flag(const QString& valueName, const QString& defaultText) const;
    int boundary(const QString& valueName) const;
    Count count(const QString& valueName) const;
};
