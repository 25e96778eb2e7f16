#include "import/TfrmImport.h"

#include "core/MessageBoxes.h"
#include "core/MeterLists.h"
#include "framework/KorvelLoaders.h"
#include "framework/KorvelSqlText.h"
#include "framework/TKorvelCheckBox.h"
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelDateTimePicker.h"
#include "framework/TKorvelEdit.h"
#include "import/MeterImport.h"
#include "import/WeatherImport.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString g_weatherSqlFile; // chosen in the save dialog; kept while the program runs

QLabel* newLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

TfrmImport::TfrmImport(const ImportContext& context, int mode, QWidget* owner)
    : QDialog(owner), m_mode(mode == WeatherMode ? WeatherMode : MeterMode), m_folders(context.folders) {
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Ohmix -  Data Import."));
    buildControls();
    ShowConnectionReports(m_db, this);
    Connect(context);
}

TfrmImport::~TfrmImport() = default;

void TfrmImport::Run(const ImportContext& context, int mode, QWidget* owner, const QString& suggestedFile) {
    TfrmImport frm(context, mode, owner);
    frm.setSuggestedFile(suggestedFile);
    frm.exec();
}

void TfrmImport::buildControls() {
    auto* layout = new QVBoxLayout(this);

    // The meter and the file's cycle dates.
    auto* grid = new QGridLayout;
    ch_LetMeChoose = new TKorvelCheckBox(this);
    ch_LetMeChoose->setNamePrefix(QStringLiteral("ch_"));
    ch_LetMeChoose->setFieldName(QStringLiteral("letMeChoose"));
    ch_LetMeChoose->setText(QStringLiteral("Let me chose NMI for import."));
    ch_LetMeChoose->setChecked(true);
    grid->addWidget(ch_LetMeChoose, 0, 0, 1, 2);

    cb_NmiNumbers = new TKorvelComboBox(this);
    cb_NmiNumbers->setNamePrefix(QStringLiteral("cb_"));
    cb_NmiNumbers->setFieldName(QStringLiteral("nmiNumbers"));
    cb_NmiNumbers->setEditable(false); // a meter is picked, not typed
    cb_NmiNumbers->setEnabled(false);
    cb_NmiNumbers->setMinimumContentsLength(14);
    auto* nmiLabel = newLabel(QStringLiteral("NMI"), nullptr, this);
    nmiLabel->setBuddy(cb_NmiNumbers);
    cb_NmiNumbers->setLabel(nmiLabel);
    grid->addWidget(nmiLabel, 0, 2, Qt::AlignRight);
    grid->addWidget(cb_NmiNumbers, 0, 3);

    auto dateControls = [this](const QString& field, TKorvelEdit*& edit, TKorvelDateTimePicker*& picker) {
        edit = new TKorvelEdit(this);
        edit->setNamePrefix(QStringLiteral("te_"));
        edit->setFieldName(field);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::ClickFocus); // shows the file's date; Begin takes the focus first
        picker = new TKorvelDateTimePicker(this);
        picker->setNamePrefix(QStringLiteral("dte_"));
        picker->setFieldName(field);
        picker->setEditBox(edit);
        picker->setVisible(false); // holds the date; the read-only edit shows it
        edit->clear();
    };
    dateControls(QStringLiteral("cycleDateFrom"), te_CycleDateFrom, dte_CycleDateFrom);
    dateControls(QStringLiteral("cycleDateTo"), te_CycleDateTo, dte_CycleDateTo);
    auto* fromLabel = newLabel(QStringLiteral("From"), nullptr, this);
    auto* toLabel = newLabel(QStringLiteral("To"), nullptr, this);
    te_CycleDateFrom->setLabel(fromLabel);
    te_CycleDateTo->setLabel(toLabel);
    grid->addWidget(fromLabel, 1, 0);
    grid->addWidget(te_CycleDateFrom, 1, 1);
    grid->addWidget(toLabel, 1, 2, Qt::AlignRight);
    grid->addWidget(te_CycleDateTo, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);

    // Progress of a run.
    lbNoLines = newLabel(QStringLiteral("Records to import: "), "lbNoLines", this);
    lbTime = newLabel(QStringLiteral("Approx time to complete process:"), "lbTime", this);
    layout->addSpacing(6);
    layout->addWidget(lbNoLines);
    layout->addWidget(lbTime);

    auto* times = new QHBoxLayout;
    lbStart = newLabel(QStringLiteral("0:00"), "lbStart", this);
    lbEnd = newLabel(QStringLiteral("0:00"), "lbEnd", this);
    lbTTime = newLabel(QStringLiteral("time:"), "lbTTime", this);
    const int clockWidth = fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 4;
    lbStart->setMinimumWidth(clockWidth);
    lbEnd->setMinimumWidth(clockWidth);
    times->addWidget(newLabel(QStringLiteral("Started:"), nullptr, this));
    times->addWidget(lbStart);
    times->addSpacing(16);
    times->addWidget(newLabel(QStringLiteral("Finished:"), nullptr, this));
    times->addWidget(lbEnd);
    times->addStretch(1);
    times->addWidget(lbTTime);
    layout->addLayout(times);

    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setRange(0, 1);
    pb->setValue(0);
    layout->addWidget(pb);

    auto* note =
        newLabel(QStringLiteral("Please note that importing large volumes of data will take some time."),
                 "lbNote", this);
    note->setWordWrap(true);
    layout->addWidget(note);

    // Buttons.
    auto* buttons = new QHBoxLayout;
    chSaveSql = new TKorvelCheckBox(this);
    chSaveSql->setObjectName(QStringLiteral("chSaveSql"));
    chSaveSql->setText(QStringLiteral("Save action to SQL file."));
    chSaveSql->setChecked(true);
    connect(chSaveSql, &QCheckBox::clicked, this, &TfrmImport::chSaveSqlClick);
    buttons->addWidget(chSaveSql);
    buttons->addStretch(1);
    bnBegin = new QPushButton(QStringLiteral("Begin"), this);
    bnBegin->setObjectName(QStringLiteral("bnBegin"));
    bnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    bnCancel->setEnabled(false);
    bnExit = new QPushButton(QStringLiteral("Exit"), this);
    bnExit->setObjectName(QStringLiteral("bnExit"));
    for (QPushButton* b : {bnBegin, bnCancel, bnExit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(bnBegin, &QPushButton::clicked, this, &TfrmImport::bnBeginClick);
    connect(bnCancel, &QPushButton::clicked, this, &TfrmImport::bnCancelClick);
    connect(bnExit, &QPushButton::clicked, this, &TfrmImport::bnExitClick);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    // Reading / read count / Saved / saved count / current line; shown once a run starts.
    sb = new QStatusBar(this);
    sb->setObjectName(QStringLiteral("sb"));
    sb->setSizeGripEnabled(false);
    const int widths[5] = {60, 60, 50, 60, 0};
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = newLabel(QString(), nullptr, sb);
        m_panels[i]->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        m_panels[i]->setMinimumWidth(widths[i]);
        sb->addWidget(m_panels[i], i == 4 ? 1 : 0);
    }
    sb->setVisible(false);
    layout->addWidget(sb);

    connect(cb_NmiNumbers, &QComboBox::activated, this, &TfrmImport::cb_NmiNumbersClick);

    t = new QTimer(this);
    t->setObjectName(QStringLiteral("t"));
    t->setInterval(1000);
    connect(t, &QTimer::timeout, this, &TfrmImport::tTimer);
    t->start();
    lbTTime->setText(clockText());

    bnBegin->setFocus();
    setMinimumWidth(520);
    resize(580, sizeHint().height());
}

void TfrmImport::Connect(const ImportContext& context) {
    if (context.db) {
        context.db->DuplicateConnection(m_db, true);
        if (!context.db->DSNLessConnection() && !context.db->DatasourceName().isEmpty())
            m_db.setDatasourceName(context.db->DatasourceName());
        m_db.setConnected(context.db->Connected());
    }
    m_mayClose = true;
    if (m_mode == MeterMode) {
        cb_NmiNumbers->setEnabled(true);
        setWindowTitle(QStringLiteral("Ohmix -  Import Meter Data"));
        LoadMeterList();
    } else {
        // The meter and its cycle dates have no part in a weather import.
        ch_LetMeChoose->setEnabled(false);
        te_CycleDateFrom->setEnabled(false);
        te_CycleDateTo->setEnabled(false);
        setWindowTitle(QStringLiteral("Ohmix -  Import Weather Data"));
    }
}

void TfrmImport::LoadMeterList() {
    LoadCombo(MeterLists::Meters(m_db, MeterLists::MeterOrder::ByAddress), cb_NmiNumbers);
}

QString TfrmImport::statusPanelText(int panel) const {
    return panel >= 0 && panel < 5 ? m_panels[panel]->text() : QString();
}

QString TfrmImport::WeatherSqlFile() {
    return g_weatherSqlFile;
}
void TfrmImport::setWeatherSqlFile(const QString& file) {
    g_weatherSqlFile = file;
}

QString TfrmImport::clockText() {
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

void TfrmImport::tTimer() {
    lbTTime->setText(clockText());
}

void TfrmImport::setStatusPanels(const QString& read, const QString& saved, const QString& line) {
    m_panels[1]->setText(read);
    m_panels[3]->setText(saved);
    m_panels[4]->setText(line);
}

void TfrmImport::setRunning(bool on) {
    m_running = on;
    m_mayClose = !on;
    bnBegin->setEnabled(!on);
    bnExit->setEnabled(!on);
    chSaveSql->setEnabled(!on);
    // A weather run is one short transaction that takes no input; only a meter run can be cancelled.
    bnCancel->setEnabled(on && m_mode == MeterMode);
    ch_LetMeChoose->setEnabled(!on && m_mode == MeterMode);
    cb_NmiNumbers->setEnabled(!on && m_mode == MeterMode);
}

// --- handlers ---

void TfrmImport::bnBeginClick() {
    QFileDialog dlg(this, windowTitle(), m_folders.meterDataFolder);
    dlg.setObjectName(QStringLiteral("dlg"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(QStringLiteral("csv"));
    dlg.setNameFilters({QStringLiteral("CSV files (*.csv *.CSV)"), QStringLiteral("All files (*)")});
    if (!m_suggestedFile.isEmpty() && QFileInfo::exists(m_suggestedFile)) {
        dlg.setDirectory(QFileInfo(m_suggestedFile).absolutePath());
        dlg.selectFile(m_suggestedFile);
    }
    const bool chosen = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
    BeginWith(chosen ? dlg.selectedFiles().first() : QString());
}

void TfrmImport::BeginWith(const QString& file) {
    if (m_running)
        return;
    if (file.isEmpty()) {
        setRunning(false);
        return;
    }
    if (m_mode == MeterMode) {
        if (!CheckHeader(file)) {
            setRunning(false);
            return;
        }
        setRunning(true);
        m_panels[0]->setText(QStringLiteral("Reading"));
        m_panels[2]->setText(QStringLiteral("Saved"));
        setStatusPanels(QString(), QString(), QString());
        sb->setVisible(true);
        ImportMeterFile(file);
        pb->setValue(0);
    } else {
        setRunning(true);
        ImportWeatherFile(file);
    }
    setRunning(false);
}

bool TfrmImport::CheckHeader(const QString& file) {
    TResult refusal;
    if (!MeterImport::CheckHeader(file, m_header, refusal)) {
        ShowResult(refusal);
        return false;
    }
    if (!ch_LetMeChoose->isChecked()) {
        // The file's NMI picks the meter; no entry when the list does not hold it.
        if (cb_NmiNumbers->count() > 0)
            cb_NmiNumbers->setCurrentIndex(cb_NmiNumbers->GetIndexByValue(m_header.nmi));
        const QString nmi = cb_NmiNumbers->currentText();
        ApplyLastDayRule(nmi.isEmpty() ? m_header.spanNmi : nmi);
    } else if (cb_NmiNumbers->currentText().isEmpty()) {
        // No meter to choose: the run creates the file's.
        ApplyLastDayRule(m_header.spanNmi);
    }
    dte_CycleDateFrom->setDate(m_header.firstDay);
    dte_CycleDateTo->setDate(m_header.lastDay);
    te_CycleDateFrom->setText(KorvelSql::ShortDateText(m_header.firstDay));
    te_CycleDateTo->setText(KorvelSql::ShortDateText(m_header.lastDay));
    return true;
}

void TfrmImport::cb_NmiNumbersClick() {
    if (m_mode == MeterMode && !m_running)
        ApplyLastDayRule(cb_NmiNumbers->currentText());
}

void TfrmImport::ApplyLastDayRule(const QString& nmi) {
    // A meter that is not in the database yet follows the setting of the meter the run creates for it.
    m_importLastDay = MeterImport::ImportsLastDay(m_db, nmi);
}

void TfrmImport::ImportMeterFile(const QString& file) {
    m_stop = false;
    m_committed = false;
    lbStart->setText(clockText());
    const int records = m_header.recordsToImport();
    lbNoLines->setText(QStringLiteral("No records to import: ") + QString::number(records));
    lbTime->setText(QStringLiteral("Approx time to complete process:"));
    pb->setRange(0, std::max(1, records));
    pb->setValue(0);

    MeterImport::Options options;
    options.selectedMeterId = cb_NmiNumbers->getId();
    options.selectedNmi = cb_NmiNumbers->currentText();
    options.importLastDay = m_importLastDay;
    if (chSaveSql->isChecked())
        options.sqlRecordFile = m_folders.sqlOutputFolder + QStringLiteral("read.sql");
    options.databaseFile = backupSource();
    options.backupFolder = m_folders.backupsFolder;
    options.progressIntervalMs = m_progressIntervalMs;

    const MeterImport::Result r = MeterImport::ImportMeterFile(
        m_db, file, options, [this](const MeterImport::Progress& p) { return OnMeterProgress(p); });
    lbEnd->setText(clockText());
    m_panels[4]->setToolTip(r.message.text);
    switch (r.outcome) {
    case MeterImport::Outcome::Imported:
        m_panels[4]->setText(QStringLiteral("%1 readings imported.").arg(r.stored));
        if (r.message.kind != MessageKind::Information)
            ShowResult(r.message); // imported, but the SQL record could not be written
        break;
    case MeterImport::Outcome::Cancelled:
        m_panels[4]->setText(QStringLiteral("Import cancelled: nothing imported."));
        break;
    case MeterImport::Outcome::BadFormat:
        ShowResult(r.message);
        break;
    case MeterImport::Outcome::AlreadyImported:
    case MeterImport::Outcome::Failed:
        m_panels[4]->setText(QStringLiteral("Nothing imported"));
        ShowResult(r.message);
        break;
    }
}

bool TfrmImport::OnMeterProgress(const MeterImport::Progress& p) {
    if (p.stored > pb->maximum())
        pb->setMaximum(p.stored); // the last day, when imported, is more than the header announces
    pb->setValue(p.stored);
    lbTime->setText(MeterImport::EstimateText(p.minutesLeft));
    setStatusPanels(QString::number(p.stored), QString::number(p.stored),
                    QStringLiteral("Line %1").arg(p.line));
    lbTTime->setText(clockText());
    if (p.finished) {
        m_committed = true;
        bnCancel->setEnabled(false);
        return true;
    }
    // Lets the clock, the progress and Cancel work while the run goes on.
    QCoreApplication::processEvents();
    return !m_stop;
}

void TfrmImport::bnCancelClick() {
    if (!m_running || m_committed || m_stop)
        return;
    if (ShowResult(
            TResult::Question(QStringLiteral("Interupting the import operation will undo any action that was "
                                             "done on the database.\r\nAre you sure you want to cancel? Y/N"),
                              QStringLiteral("Cancel Import"))
                .withIcon(MessageIcon::Warning)))
        m_stop = true; // the run rolls back at its next report
}

void TfrmImport::bnExitClick() {
    if (m_running)
        return;
    m_mayClose = true;
    close();
}

void TfrmImport::reject() {
    if (m_mayClose)
        QDialog::reject();
}

void TfrmImport::closeEvent(QCloseEvent* event) {
    if (!m_mayClose) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// --- weather ---

QString TfrmImport::backupSource() const {
    const QString database = m_db.DatabaseName();
    return !database.isEmpty() && QFileInfo(database).isFile() ? database : QString();
}

void TfrmImport::ImportWeatherFile(const QString& file) {
    // The whole file is checked first: a refused file leaves the database and the backups as they were.
    const WeatherImport::WeatherFile weather = WeatherImport::ReadWeatherFile(file);
    if (!weather.ok()) {
        m_panels[4]->setText(QStringLiteral("Nothing imported"));
        ShowResult(weather.result);
        return;
    }
    lbStart->setText(clockText());
    lbNoLines->setText(QStringLiteral("No records to import: ") + QString::number(weather.dayLines));
    pb->setRange(0, std::max(1, int(weather.days.size())));
    pb->setValue(0);
    sb->setVisible(true);
    m_panels[0]->setText(QStringLiteral("Reading"));
    m_panels[2]->setText(QStringLiteral("Saved"));
    setStatusPanels(QString(), QString(), QString());
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    WeatherImport::Options options;
    options.databaseFile = backupSource(); // the same copy as before a meter import
    options.backupFolder = m_folders.backupsFolder;
    const WeatherImport::Result r =
        WeatherImport::ImportWeatherDays(m_db, weather, options, [this](int done, int) {
            pb->setValue(done);
            setStatusPanels(QString::number(done), QString::number(done), QString());
            lbTTime->setText(clockText());
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); // repaint only
        });
    lbEnd->setText(clockText());
    if (r.result.failed()) {
        m_panels[4]->setText(QStringLiteral("Nothing imported"));
        ShowResult(r.result);
        return;
    }
    setStatusPanels(QString::number(r.dayLines), QString::number(r.stored),
                    QStringLiteral("%1 day(s) imported.").arg(r.stored));
    m_panels[4]->setToolTip(r.summary());
    if (chSaveSql->isChecked())
        SaveWeatherStatements(r.statements);
    ShowResult(r.result);
}

QString TfrmImport::AskWeatherSqlFile() {
    QFileDialog dlgSave(this, QStringLiteral("Save action to SQL file."), m_folders.exeFolder);
    dlgSave.setObjectName(QStringLiteral("dlgSave"));
    dlgSave.setAcceptMode(QFileDialog::AcceptSave);
    dlgSave.setFileMode(QFileDialog::AnyFile);
    dlgSave.setDefaultSuffix(QStringLiteral("sql"));
    dlgSave.setNameFilters({QStringLiteral("SQL(*.sql)"), QStringLiteral("TXT (*.txt)")});
    if (dlgSave.exec() != QDialog::Accepted || dlgSave.selectedFiles().isEmpty())
        return QString();
    setWeatherSqlFile(dlgSave.selectedFiles().first());
    return WeatherSqlFile();
}

void TfrmImport::chSaveSqlClick(bool checked) {
    // Only the weather import lets the user name its SQL file; the meter import keeps "sql_out/read.sql".
    if (checked && m_mode == WeatherMode && !m_running)
        AskWeatherSqlFile();
}

void TfrmImport::SaveWeatherStatements(const QStringList& statements) {
    if (statements.isEmpty())
        return; // nothing was stored: an earlier record is not replaced by an empty one
    const QString chosen = AskWeatherSqlFile();
    const QString file = chosen.isEmpty() ? WeatherSqlFile() : chosen;
    if (file.isEmpty())
        return; // no file was ever chosen
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        out.write((statements.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        if (out.commit())
            return;
    }
    ShowResult(TResult::Warning(
        QStringLiteral("The SQL file \"%1\" could not be written: %2").arg(file, out.errorString()),
        WeatherImport::kCaption));
}
