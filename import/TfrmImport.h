#pragma once

#include "core/AppFolders.h"
#include "framework/TKorvelODBConnect.h"
#include "import/ImportFileReader.h"

#include <QDialog>
#include <QStringList>

class QFileDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class TKorvelCheckBox;
class TKorvelComboBox;
class TKorvelDateTimePicker;
class TKorvelEdit;

namespace MeterImport {
struct Progress;
}

// What the import windows take from the main window.
struct ImportContext {
    AppFolders folders;
    // The main window's connection: the window connects its own with the same settings.
    const TKorvelODBConnect* db = nullptr;
    // The main window's dual-rate flag, set by the conversion dialog.
    bool* dualRateMeter = nullptr;
};

// The import window: imports a meter data import file (mode 0) or a weather bureau daily CSV file
// (mode 1). It only configures its controls, calls the import logic and shows what it reports;
// the run is one transaction, so a cancelled or failed run leaves no reading behind.
class TfrmImport : public QDialog {
    Q_OBJECT
public:
    enum Mode { MeterMode = 0, WeatherMode = 1 };

    TfrmImport(const ImportContext& context, int mode, QWidget* owner = nullptr);
    ~TfrmImport() override;

    // Creates the window, shows it modally and frees it (the main window's import commands).
    // suggestedFile, when given, is offered first in the file dialog.
    static void Run(const ImportContext& context, int mode, QWidget* owner,
                    const QString& suggestedFile = QString());

    int mode() const { return m_mode; }
    TKorvelODBConnect& db() { return m_db; }
    bool importLastDay() const { return m_importLastDay; }
    bool mayClose() const { return m_mayClose; }
    bool running() const { return m_running; }
    const ImportFileHeader& header() const { return m_header; }
    QString statusPanelText(int panel) const;

    // The file offered first in the open dialog.
    void setSuggestedFile(const QString& file) { m_suggestedFile = file; }
    // How often a run reports progress (a few times a second by default).
    void setProgressIntervalMs(int ms) { m_progressIntervalMs = ms; }

    // The SQL file chosen in the save dialog during this run of the program (weather import).
    static QString WeatherSqlFile();
    static void setWeatherSqlFile(const QString& file);

    // --- handlers ---
    void bnBeginClick();                 // asks for the file, then BeginWith
    void BeginWith(const QString& file); // the run with the file chosen (empty: the dialog was cancelled)
    void bnCancelClick();
    void bnExitClick();
    void cb_NmiNumbersClick();
    void chSaveSqlClick(bool checked);
    // Reads the file's header, picks the meter by the file's NMI when the user does not choose it,
    // shows the cycle dates and applies the last-day rule. False (with the message shown) when the
    // file is not an import file.
    bool CheckHeader(const QString& file);

    // --- controls ---
    TKorvelCheckBox* ch_LetMeChoose = nullptr;
    TKorvelComboBox* cb_NmiNumbers = nullptr;
    TKorvelEdit* te_CycleDateFrom = nullptr;
    TKorvelEdit* te_CycleDateTo = nullptr;
    TKorvelDateTimePicker* dte_CycleDateFrom = nullptr;
    TKorvelDateTimePicker* dte_CycleDateTo = nullptr;
    QLabel* lbNoLines = nullptr;
    QLabel* lbTime = nullptr;
    QLabel* lbStart = nullptr;
    QLabel* lbEnd = nullptr;
    QLabel* lbTTime = nullptr;
    QProgressBar* pb = nullptr;
    QStatusBar* sb = nullptr;
    QPushButton* bnBegin = nullptr;
    QPushButton* bnCancel = nullptr;
    QPushButton* bnExit = nullptr;
    TKorvelCheckBox* chSaveSql = nullptr;
    QTimer* t = nullptr;

public slots:
    void reject() override; // Escape: closes only while closing is allowed

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void Connect(const ImportContext& context);
    void LoadMeterList();
    void ApplyLastDayRule(const QString& nmi);
    void ImportMeterFile(const QString& file);
    void ImportWeatherFile(const QString& file);
    // The database file copied before a run; empty when the connection names no file of its own.
    QString backupSource() const;
    bool OnMeterProgress(const MeterImport::Progress& p);
    void SaveWeatherStatements(const QStringList& statements);
    QString AskWeatherSqlFile();
    void setRunning(bool on);
    void setStatusPanels(const QString& read, const QString& saved, const QString& line);
    void tTimer();
    static QString clockText();

    int m_mode = MeterMode;
    AppFolders m_folders;
    TKorvelODBConnect m_db;
    ImportFileHeader m_header;
    QLabel* m_panels[5] = {};
    QString m_suggestedFile;
    int m_progressIntervalMs = 200;
    bool m_importLastDay = false;
    bool m_mayClose = true;
    bool m_running = false;
    bool m_stop = false;
    bool m_committed = false; // the run's readings are saved: Cancel has nothing left to undo
};
