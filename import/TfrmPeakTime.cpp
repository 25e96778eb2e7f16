#include "import/TfrmPeakTime.h"

#include "core/Settings.h"
#include "framework/KorvelMessages.h"
#include "framework/TKorvelCheckBox.h"
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelDateTimePicker.h"
#include "framework/TKorvelEdit.h"
#include "framework/TKorvelMemo.h"
#include "framework/TKorvelStatement.h"
#include "import/Nem12ConvertFile.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

QString dateText(const QDate& d) {
    return KorvelSql::DateToSqlString(d);
}

} // namespace

TfrmPeakTime::TfrmPeakTime(const ImportContext& context, QWidget* parent)
    : QDialog(parent), m_context(context) {
    setObjectName(QStringLiteral("frmPeakTime"));
    setWindowTitle(QStringLiteral("Ohmix - NEM12 to Ohmix Conversion "));
    if (!m_context.dualRateMeter)
        m_context.dualRateMeter = &m_localDualRate;
    buildControls();
    restoreSettings();
}

TfrmPeakTime::~TfrmPeakTime() = default;

void TfrmPeakTime::Run(const ImportContext& context) {
    TfrmPeakTime frm(context);
    frm.exec();
}

QStringList TfrmPeakTime::TimeListEntries() {
    QStringList entries;
    for (int halfHour = 0; halfHour < 48; ++halfHour) {
        const int hour = halfHour / 2;
        const int shown = hour % 12 == 0 ? 12 : hour % 12;
        entries << QStringLiteral("%1:%2 %3")
                       .arg(shown)
                       .arg(halfHour % 2 ? QStringLiteral("30") : QStringLiteral("00"))
                       .arg(hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
    }
    entries << QStringLiteral("12:00 pm"); // midnight, the end of the day
    return entries;
}

int TfrmPeakTime::Boundary(const TKorvelComboBox* list) {
    return list->currentIndex();
}

TKorvelComboBox* TfrmPeakTime::newTimeList(const QString& field, const QString& hint) {
    auto* list = new TKorvelComboBox(this);
    list->setNamePrefix(QStringLiteral("cb_"));
    list->setFieldName(field);
    list->setEditable(false);
    list->addItems(TimeListEntries());
    list->setCurrentIndex(-1);
    list->setMaxVisibleItems(16);
    list->setHint(hint);
    return list;
}

void TfrmPeakTime::newDatePair(const QString& field, const QString& hint, TKorvelDateTimePicker*& picker,
                               TKorvelEdit*& edit) {
    picker = new TKorvelDateTimePicker(this);
    picker->setNamePrefix(QStringLiteral("dte_"));
    picker->setFieldName(field);
    picker->setHint(hint);
    edit = new TKorvelEdit(this);
    edit->setNamePrefix(QStringLiteral("te_"));
    edit->setFieldName(field);
    edit->setReadOnly(true);
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00")) + 16);
    edit->setMaximumWidth(edit->minimumWidth() + 20);
    // The edit shows the chosen date; choosing today's date (no change) counts as a choice too.
    TKorvelEdit* shown = edit;
    connect(picker, &QDateEdit::dateChanged, shown, [shown](const QDate& d) { shown->setText(dateText(d)); });
    if (QCalendarWidget* calendar = picker->calendarWidget())
        connect(calendar, &QCalendarWidget::clicked, shown,
                [shown](const QDate& d) { shown->setText(dateText(d)); });
}

void TfrmPeakTime::buildControls() {
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    te_Tarrif = new TKorvelEdit(this);
    te_Tarrif->setNamePrefix(QStringLiteral("te_"));
    te_Tarrif->setFieldName(QStringLiteral("tarrif"));
    auto* tarrifLabel = new QLabel(QStringLiteral("Network / retailers tarrif code"), this);
    tarrifLabel->setBuddy(te_Tarrif);
    te_Tarrif->setLabel(tarrifLabel);
    ch_DualRate = new TKorvelCheckBox(this);
    ch_DualRate->setNamePrefix(QStringLiteral("ch_"));
    ch_DualRate->setFieldName(QStringLiteral("dualRate"));
    ch_DualRate->setText(QStringLiteral("Dual Rate Tariff"));
    connect(ch_DualRate, &QCheckBox::clicked, this, &TfrmPeakTime::ch_DualRateClick);
    top->addWidget(tarrifLabel);
    top->addWidget(te_Tarrif, 1);
    top->addSpacing(16);
    top->addWidget(ch_DualRate);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* tariffTimes = new QGroupBox(QStringLiteral("Tariff Times"), this);
    tariffTimes->setObjectName(QStringLiteral("gbTariffTimes"));
    auto* times = new QGridLayout(tariffTimes);
    cb_PeakStart = newTimeList(QStringLiteral("peakStart"), QStringLiteral("Enter the peak start time"));
    cb_PeakEnd = newTimeList(QStringLiteral("peakEnd"), QStringLiteral("Enter the peak end time"));
    cb_ShoulderStart =
        newTimeList(QStringLiteral("shoulderStart"), QStringLiteral("Enter the shoulder start time"));
    cb_ShoulderEnd =
        newTimeList(QStringLiteral("shoulderEnd"), QStringLiteral("Enter the shoulder end time"));
    cb_OffPeakStart =
        newTimeList(QStringLiteral("offPeakStart"), QStringLiteral("Enter the off peak start time"));
    cb_OffPeakEnd = newTimeList(QStringLiteral("offPeakEnd"), QStringLiteral("Enter the off peak end time"));
    times->addWidget(new QLabel(QStringLiteral("Start"), tariffTimes), 0, 1);
    times->addWidget(new QLabel(QStringLiteral("End"), tariffTimes), 0, 2);
    const struct {
        const char* caption;
        TKorvelComboBox* start;
        TKorvelComboBox* end;
    } rows[] = {{"Peak", cb_PeakStart, cb_PeakEnd},
                {"Shoulder", cb_ShoulderStart, cb_ShoulderEnd},
                {"Off Peak", cb_OffPeakStart, cb_OffPeakEnd}};
    int row = 1;
    for (const auto& r : rows) {
        auto* label = new QLabel(QString::fromLatin1(r.caption), tariffTimes);
        r.start->setLabel(label);
        times->addWidget(label, row, 0);
        times->addWidget(r.start, row, 1);
        times->addWidget(r.end, row, 2);
        ++row;
    }
    times->setRowStretch(row, 1);
    middle->addWidget(tariffTimes);

    auto* datesBox = new QGroupBox(QStringLiteral("Read cycle rate change dates"), this);
    datesBox->setObjectName(QStringLiteral("gbCycleDates"));
    auto* dates = new QGridLayout(datesBox);
    newDatePair(QStringLiteral("cycleDateFrom"), QStringLiteral("Enter the start date of billing cycle"),
                dte_CycleDateFrom, te_CycleDateFrom);
    newDatePair(QStringLiteral("cycleDateTo"), QStringLiteral("Enter the end date of the billing cycle"),
                dte_CycleDateTo, te_CycleDateTo);
    newDatePair(QStringLiteral("rateChange1From"),
                QStringLiteral("Enter the start date of the first rate change"), dte_RateChange1From,
                te_RateChange1From);
    newDatePair(QStringLiteral("rateChange1To"),
                QStringLiteral("Enter the end date of the first rate change"), dte_RateChange1To,
                te_RateChange1To);
    newDatePair(QStringLiteral("rateChange2From"),
                QStringLiteral("Enter the start date of the second rate change"), dte_RateChange2From,
                te_RateChange2From);
    newDatePair(QStringLiteral("rateChange2To"),
                QStringLiteral("Enter the end date of the second rate change"), dte_RateChange2To,
                te_RateChange2To);
    auto newRateCheck = [this](const QString& field, const QString& hint) {
        auto* check = new TKorvelCheckBox(this);
        check->setNamePrefix(QStringLiteral("ch_"));
        check->setFieldName(field);
        check->setHint(hint);
        return check;
    };
    ch_RateChange1 =
        newRateCheck(QStringLiteral("rateChange1"), QStringLiteral("Check this if there is a rate change"));
    ch_RateChange2 = newRateCheck(QStringLiteral("rateChange2"),
                                  QStringLiteral("Check this if there is a second rate change"));
    connect(ch_RateChange1, &QCheckBox::clicked, this, &TfrmPeakTime::ch_RateChange1Click);
    connect(ch_RateChange2, &QCheckBox::clicked, this, &TfrmPeakTime::ch_RateChange2Click);
    for (QWidget* w : {static_cast<QWidget*>(dte_RateChange1From), static_cast<QWidget*>(dte_RateChange1To),
                       static_cast<QWidget*>(dte_RateChange2From), static_cast<QWidget*>(dte_RateChange2To)})
        w->setEnabled(false);

    dates->addWidget(new QLabel(QStringLiteral("From"), datesBox), 0, 2, 1, 2);
    dates->addWidget(new QLabel(QStringLiteral("To"), datesBox), 0, 4, 1, 2);
    const struct {
        const char* caption;
        TKorvelCheckBox* check;
        TKorvelDateTimePicker* fromPicker;
        TKorvelEdit* fromEdit;
        TKorvelDateTimePicker* toPicker;
        TKorvelEdit* toEdit;
    } dateRows[] = {
        {"Cycle", nullptr, dte_CycleDateFrom, te_CycleDateFrom, dte_CycleDateTo, te_CycleDateTo},
        {"Rate change 1", ch_RateChange1, dte_RateChange1From, te_RateChange1From, dte_RateChange1To,
         te_RateChange1To},
        {"Rate change 2", ch_RateChange2, dte_RateChange2From, te_RateChange2From, dte_RateChange2To,
         te_RateChange2To},
    };
    row = 1;
    for (const auto& r : dateRows) {
        auto* label = new QLabel(QString::fromLatin1(r.caption), datesBox);
        dates->addWidget(label, row, 0);
        if (r.check)
            dates->addWidget(r.check, row, 1);
        dates->addWidget(r.fromPicker, row, 2);
        dates->addWidget(r.fromEdit, row, 3);
        dates->addWidget(r.toPicker, row, 4);
        dates->addWidget(r.toEdit, row, 5);
        r.fromPicker->setLabel(label);
        ++row;
    }
    dates->setRowStretch(row, 1);
    middle->addWidget(datesBox, 1);
    layout->addLayout(middle);

    auto* stepsBox = new QGroupBox(QStringLiteral("Cycle dates"), this);
    stepsBox->setObjectName(QStringLiteral("gbSteps"));
    auto* stepsLayout = new QVBoxLayout(stepsBox);
    m_Steps = new TKorvelMemo(this);
    m_Steps->setObjectName(QStringLiteral("m_Steps"));
    m_Steps->setReadOnly(true);
    m_Steps->setFocusPolicy(Qt::NoFocus);
    m_Steps->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_Steps->setTabStopDistance(m_Steps->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
    m_Steps->setPlainText(QStringLiteral(
        "1.\tYou must enter the cycle From and To date, click on the down arrow next to each box to select "
        "the \n"
        "\tdates on your bill.\n"
        "2. \tIf there has been a rate change within a billing cycle, click the first check box next to the "
        "From date\n"
        "\tthen click the down arrow next to each box to select the From and To dates for the rate change.\n"
        "3.\tIf in the rare case that you have a second rate change in a billing cycle,  follow the same "
        "steps as in\n"
        "\tstep 2 for Rate Change 2."));
    m_Steps->setFixedHeight(m_Steps->fontMetrics().lineSpacing() * 6 + 16);
    stepsLayout->addWidget(m_Steps);
    layout->addWidget(stepsBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bnSave = new QPushButton(QStringLiteral("Save"), this);
    bnSave->setObjectName(QStringLiteral("bnSave"));
    bnSave->setToolTip(QStringLiteral("Create import csv file and open import window."));
    bnExit = new QPushButton(QStringLiteral("Exit"), this);
    bnExit->setObjectName(QStringLiteral("bnExit"));
    for (QPushButton* b : {bnSave, bnExit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(bnSave, &QPushButton::clicked, this, &TfrmPeakTime::bnSaveClick);
    connect(bnExit, &QPushButton::clicked, this, &TfrmPeakTime::bnExitClick);
    layout->addLayout(buttons);

    sb = new QStatusBar(this);
    sb->setObjectName(QStringLiteral("sb"));
    sb->setSizeGripEnabled(false);
    m_panels[0] = new QLabel(QStringLiteral("Analyzing ..."), sb);
    m_panels[0]->setMinimumWidth(70);
    m_panels[1] = new QLabel(QString(), sb);
    m_panels[1]->setMinimumWidth(50);
    for (int i = 0; i < 2; ++i) {
        m_panels[i]->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        sb->addWidget(m_panels[i], i);
    }
    layout->addWidget(sb);

    resize(sizeHint().expandedTo(QSize(860, 0)));
}

void TfrmPeakTime::restoreSettings() {
    // The last tariff code and peak times, as a convenience for the next bill of the same meter.
    const Settings settings;
    te_Tarrif->setText(settings.Tariff());
    cb_PeakStart->setCurrentIndex(settings.StartPeak());
    cb_PeakEnd->setCurrentIndex(settings.EndPeak());
    ch_DualRate->setChecked(*m_context.dualRateMeter);
}

QString TfrmPeakTime::statusPanelText(int panel) const {
    return panel >= 0 && panel < 2 ? m_panels[panel]->text() : QString();
}

void TfrmPeakTime::ch_DualRateClick(bool checked) {
    if (!checked)
        return;
    cb_PeakStart->setCurrentIndex(0);
    cb_PeakEnd->setCurrentIndex(cb_PeakEnd->count() - 1);
}

void TfrmPeakTime::ch_RateChange1Click(bool checked) {
    dte_RateChange1From->setEnabled(checked);
    dte_RateChange1To->setEnabled(checked);
    if (!checked) {
        te_RateChange1From->clear();
        te_RateChange1To->clear();
    }
}

void TfrmPeakTime::ch_RateChange2Click(bool checked) {
    dte_RateChange2From->setEnabled(checked);
    dte_RateChange2To->setEnabled(checked);
    if (!checked) {
        te_RateChange2From->clear();
        te_RateChange2To->clear();
    }
}

bool TfrmPeakTime::CollectImport(TImport& import) {
    import.peakStart = Boundary(cb_PeakStart);
    import.peakEnd = Boundary(cb_PeakEnd);
    import.shoulderStart = Boundary(cb_ShoulderStart);
    import.shoulderEnd = Boundary(cb_ShoulderEnd);
    import.offPeakStart = Boundary(cb_OffPeakStart);
    import.offPeakEnd = Boundary(cb_OffPeakEnd);
    Settings().SetPeakTimesAndTariff(import.peakStart, import.peakEnd, te_Tarrif->text());
    *m_context.dualRateMeter = ch_DualRate->isChecked();
    import.rateChange1 = ch_RateChange1->isChecked();
    import.rateChange2 = ch_RateChange2->isChecked();

    if (te_CycleDateFrom->text().isEmpty() || te_CycleDateTo->text().isEmpty()) {
        ShowResult(
            TResult::Error(QStringLiteral("Please select the cycle From and To dates shown on your bill."),
                           QStringLiteral("Read cycle dates required.")));
        return false;
    }
    import.cycleDateFrom = te_CycleDateFrom->text();
    import.cycleDateTo = te_CycleDateTo->text();
    if (import.rateChange1) {
        if (te_RateChange1From->text().isEmpty() || te_RateChange1To->text().isEmpty()) {
            ShowResult(TResult::Error(
                QStringLiteral("Please select the 1st rate change From and To dates shown on your bill."),
                QStringLiteral("Rate change 1 dates required.")));
            return false;
        }
        import.rateChange1From = te_RateChange1From->text();
        import.rateChange1To = te_RateChange1To->text();
    }
    if (import.rateChange2) {
        if (te_RateChange2From->text().isEmpty() || te_RateChange2To->text().isEmpty()) {
            ShowResult(TResult::Error(
                QStringLiteral("Please select the 2nd rate change From and To dates shown on your bill."),
                QStringLiteral("Rate change 2 dates required.")));
            return false;
        }
        import.rateChange2From = te_RateChange2From->text();
        import.rateChange2To = te_RateChange2To->text();
    }
    return true;
}

void TfrmPeakTime::bnSaveClick() {
    Save(nullptr);
}

bool TfrmPeakTime::SaveFrom(const QString& nemFile) {
    return Save(&nemFile);
}

bool TfrmPeakTime::Save(const QString* nemFile) {
    if (m_converting)
        return false;
    TImport import;
    if (!CollectImport(import))
        return false;

    m_converting = true;
    bnSave->setEnabled(false);
    bnExit->setEnabled(false);
    m_outputFile.clear();
    const Nem12Progress progress = [this](int panel, const QString& text) {
        if (panel >= 0 && panel < 2)
            m_panels[panel]->setText(text);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); // repaint only
    };
    TRawDataImport state;
    const QString outputFolder = m_context.folders.csvExportFolder;
    const bool dualRate = *m_context.dualRateMeter;
    Nem12Result result{Nem12Outcome::NoFileChosen, TResult::Done()};
    if (!nemFile) {
        result = ConvertNem12File(state, outputFolder, import.cycleDateTo, import, progress, dualRate, this);
    } else if (!nemFile->isEmpty()) {
        state.filePath = *nemFile;
        result = ConvertNem12Path(state, outputFolder, import.cycleDateTo, import, progress, dualRate);
    }
    if (result.outcome == Nem12Outcome::Refused)
        m_badFormat = true;
    ShowResult(result.message);
    if (result.outcome == Nem12Outcome::Done)
        m_outputFile = state.summary.outputPath;
    m_converting = false;
    const bool succeeded = result.succeeded() && !m_badFormat;
    // A cancelled file dialog converts nothing and still opens the import window.
    if (succeeded)
        TfrmImport::Run(m_context, TfrmImport::MeterMode, this, m_outputFile);
    m_badFormat = false;
    bnSave->setEnabled(true);
    bnExit->setEnabled(true);
    accept();
    return succeeded;
}

void TfrmPeakTime::bnExitClick() {
    close();
}

void TfrmPeakTime::reject() {
    if (!m_converting)
        QDialog::reject();
}

void TfrmPeakTime::closeEvent(QCloseEvent* event) {
    if (m_converting) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
