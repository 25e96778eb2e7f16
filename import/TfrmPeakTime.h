#pragma once

#include "import/Nem12Types.h"
#include "import/TImport.h"
#include "import/TfrmImport.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QStatusBar;
class TKorvelCheckBox;
class TKorvelComboBox;
class TKorvelDateTimePicker;
class TKorvelEdit;
class TKorvelMemo;

// The NEM12 conversion dialog: collects the tariff times, the dual-rate choice and the bill's cycle
// and rate-change dates, keeps the peak times and tariff code in the settings, converts a NEM12
// file into an import file and, when that succeeds, opens the meter data import window.
class TfrmPeakTime : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPeakTime(const ImportContext& context, QWidget* parent = nullptr);
    ~TfrmPeakTime() override;

    // Creates the dialog, shows it modally and frees it (the main window's conversion command).
    static void Run(const ImportContext& context);

    // The entries of every time list: each half hour of the day from "12:00 am", then "12:00 pm"
    // once more for midnight. An entry's position is its time in half-hours after midnight.
    static QStringList TimeListEntries();
    // The boundary number of a time list: the chosen position, -1 when nothing is chosen.
    static int Boundary(const TKorvelComboBox* list);

    // --- handlers ---
    void bnSaveClick(); // asks for the NEM12 file, then converts as SaveFrom
    // Collects, converts the file (empty: the file dialog was cancelled, nothing is converted) and
    // opens the import window when that succeeds; the dialog then closes. False when a date is
    // missing (the dialog stays open) or the conversion failed.
    bool SaveFrom(const QString& nemFile);
    // The collecting steps of a save: boundaries, settings, dual-rate flag and dates into import.
    // False, with the message shown, when required dates are missing.
    bool CollectImport(TImport& import);
    void bnExitClick();
    void ch_DualRateClick(bool checked);
    void ch_RateChange1Click(bool checked);
    void ch_RateChange2Click(bool checked);

    // The import file of the last conversion (empty when none was written).
    QString outputFile() const { return m_outputFile; }
    QString statusPanelText(int panel) const;

    // --- controls ---
    TKorvelEdit* te_Tarrif = nullptr;
    TKorvelCheckBox* ch_DualRate = nullptr;
    TKorvelComboBox* cb_PeakStart = nullptr;
    TKorvelComboBox* cb_PeakEnd = nullptr;
    TKorvelComboBox* cb_ShoulderStart = nullptr;
    TKorvelComboBox* cb_ShoulderEnd = nullptr;
    TKorvelComboBox* cb_OffPeakStart = nullptr;
    TKorvelComboBox* cb_OffPeakEnd = nullptr;
    TKorvelDateTimePicker* dte_CycleDateFrom = nullptr;
    TKorvelDateTimePicker* dte_CycleDateTo = nullptr;
    TKorvelEdit* te_CycleDateFrom = nullptr;
    TKorvelEdit* te_CycleDateTo = nullptr;
    TKorvelCheckBox* ch_RateChange1 = nullptr;
    TKorvelDateTimePicker* dte_RateChange1From = nullptr;
    TKorvelDateTimePicker* dte_RateChange1To = nullptr;
    TKorvelEdit* te_RateChange1From = nullptr;
    TKorvelEdit* te_RateChange1To = nullptr;
    TKorvelCheckBox* ch_RateChange2 = nullptr;
    TKorvelDateTimePicker* dte_RateChange2From = nullptr;
    TKorvelDateTimePicker* dte_RateChange2To = nullptr;
    TKorvelEdit* te_RateChange2From = nullptr;
    TKorvelEdit* te_RateChange2To = nullptr;
    TKorvelMemo* m_Steps = nullptr;
    QPushButton* bnSave = nullptr;
    QPushButton* bnExit = nullptr;
    QStatusBar* sb = nullptr;

public slots:
    void reject() override; // not while a conversion runs

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void restoreSettings();
    bool Save(const QString* nemFile);
    TKorvelComboBox* newTimeList(const QString& field, const QString& hint);
    void newDatePair(const QString& field, const QString& hint, TKorvelDateTimePicker*& picker,
                     TKorvelEdit*& edit);

    ImportContext m_context;
    bool m_localDualRate = false;
    bool m_badFormat = false;
    bool m_converting = false;
    QString m_outputFile;
    QLabel* m_panels[2] = {};
};
