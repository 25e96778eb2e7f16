#include "analysis/TfrmMeter.h"

#include "analysis/MeterDetails.h"
#include "core/Browser.h"
#include "core/Maintenance.h"
#include "core/MessageBoxes.h"
#include "framework/KorvelLoaders.h"
#include "framework/KorvelToolBar.h"
#include "framework/TKorvelCheckBox.h"
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <type_traits>

namespace {

// Refills a list with its fixed choices and selects value; a stored value that is not one of
// them is shown as an extra entry, an empty one selects nothing.
void showListValue(TKorvelComboBox* box, const QStringList& choices, const QString& value) {
    box->clear();
    box->addItems(choices);
    int index = value.isEmpty() ? -1 : int(choices.indexOf(value));
    if (index < 0 && !value.isEmpty()) {
        box->addItem(value);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

} // namespace

TfrmMeter::TfrmMeter(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("frmMeter"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Ohmix - Meter Details"));

    db.setObjectName(QStringLiteral("db"));
    db.setDatabaseType(dbTypes::sqlite);
    db.setDatasourceName(QStringLiteral("ohmix"));
    ShowConnectionReports(db, this);

    agent = new TKorvelAgent(this);
    agent->setObjectName(QStringLiteral("agent"));
    agent->CaptionIsTitle = true;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar();
    layout->addWidget(ToolBar1);
    buildPanel();
    layout->addWidget(pnl, 1);

    agent->AddButton = bnAdd;
    agent->EditButton = bnEdit;
    agent->SaveButton = bnSave;
    agent->DeleteButton = bnDelete;
    agent->CancelButton = bnCancel;
    agent->ExitButton = bnExit;

    ShowDefaults();
    pnl->setEnabled(false);
    agent->ButtonState(true);
    bnEdit->setEnabled(false); // nothing to edit or delete until a meter is shown
    bnDelete->setEnabled(false);
}

TfrmMeter::~TfrmMeter() = default;

void TfrmMeter::buildToolBar() {
    ToolBar1 = KorvelToolBar::TextOnly(this);

    lbNmiNumbers = new QLabel(QStringLiteral("NMI"), ToolBar1);
    lbNmiNumbers->setObjectName(QStringLiteral("lbNmiNumbers"));
    lbNmiNumbers->setContentsMargins(6, 0, 6, 0);
    ToolBar1->addWidget(lbNmiNumbers);
    cb_NmiNumbers = new TKorvelComboBox(ToolBar1);
    cb_NmiNumbers->setNamePrefix(QStringLiteral("cb_"));
    cb_NmiNumbers->setFieldName(QStringLiteral("nmiNumbers"));
    cb_NmiNumbers->setEditable(false);
    cb_NmiNumbers->setMinimumContentsLength(14);
    cb_NmiNumbers->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cb_NmiNumbers->setOrder(-1);
    lbNmiNumbers->setBuddy(cb_NmiNumbers);
    ToolBar1->addWidget(cb_NmiNumbers);
    connect(cb_NmiNumbers, &QComboBox::activated, this, &TfrmMeter::cb_NmiNumbersClick);
    ToolBar1->addSeparator();

    const auto button = [this](const char* name, const QString& text, const QString& hint,
                               void (TfrmMeter::*handler)()) {
        return KorvelToolBar::Button(ToolBar1, this, handler, name, text, hint,
                                     KorvelToolBar::EnterKey::Presses);
    };
    bnAdd = button("bnAdd", QStringLiteral("Add"), QStringLiteral("Add a New read cycle"),
                   &TfrmMeter::bnAddClick);
    bnEdit = button("bnEdit", QStringLiteral("Edit"),
                    QStringLiteral("Modify the  current read cycle record."), &TfrmMeter::bnEditClick);
    bnSave = button("bnSave", QStringLiteral("Save"), QStringLiteral("Save record to database."),
                    &TfrmMeter::bnSaveClick);
    bnDelete = button("bnDelete", QStringLiteral("Delete"),
                      QStringLiteral("Delete current read cycle record and ALL meter readings from cycle."),
                      &TfrmMeter::bnDeleteClick);
    bnCancel = button("bnCancel", QStringLiteral("Cancel"), QStringLiteral("Cancel current operation."),
                      &TfrmMeter::bnCancelClick);
    ToolBar1->addSeparator();
    bnGoogle = button("bnGoogle", QStringLiteral("Map"),
                      QStringLiteral("Show meter location in google maps."), &TfrmMeter::bnGoogleClick);
    bnExit = button("bnExit", QStringLiteral("Exit"), QStringLiteral("Exit."), &TfrmMeter::bnExitClick);
}

void TfrmMeter::buildPanel() {
    pnl = new QWidget(this);
    pnl->setObjectName(QStringLiteral("pnl"));

    // Every bound control is a direct child of the panel, created in field order: the agent
    // walks the panel's children in this order when it builds a statement.
    const auto label = [this](const QString& text) {
        auto* l = new QLabel(text, pnl);
        return l;
    };
    const auto bind = [this](auto* control, const char* prefix, const char* field, int order,
                             const QString& hint, QLabel* caption) {
        control->setNamePrefix(QString::fromLatin1(prefix));
        control->setFieldName(QString::fromLatin1(field));
        control->setOrder(order);
        control->setHint(hint);
        if (caption) {
            control->setLabel(caption);
            caption->setObjectName(QStringLiteral("lb") + control->objectName().section(QLatin1Char('_'), 1));
            caption->setBuddy(control);
        }
        connect(control, &std::remove_pointer_t<decltype(control)>::KeyDown, this,
                [this](QWidget* sender, int key, Qt::KeyboardModifiers) { FieldKeyDown(sender, key); });
        return control;
    };
    const auto edit = [&](const char* field, int order, const QString& caption, const QString& hint) {
        QLabel* l = label(caption);
        return bind(new TKorvelEdit(pnl), "te_", field, order, hint, l);
    };
    const auto list = [&](const char* field, int order, const QString& caption, const QString& hint) {
        QLabel* l = label(caption);
        auto* box = bind(new TKorvelComboBox(pnl), "cb_", field, order, hint, l);
        box->setEditable(false); // a choice from the list, never typed
        return box;
    };
    const auto check = [&](const char* field, int order, const QString& caption, const QString& hint,
                           bool separateLabel = false) {
        QLabel* l = separateLabel ? label(caption) : nullptr;
        auto* box = bind(new TKorvelCheckBox(pnl), "ch_", field, order, hint, l);
        if (!separateLabel)
            box->setText(caption);
        return box;
    };

    te_Nmi = edit("nmi", 1, QStringLiteral("NMI Number"),
                  QStringLiteral("Enter the NMI meter numbershown on bill."));
    te_Address = edit("address", 2, QStringLiteral("Location"),
                      QStringLiteral("Enter the address where the meter is located"));
    cb_PeakStart = list("peakStart", 3, QStringLiteral("Peak Starts:"),
                        QStringLiteral("Enter the peak start time applicable to your tariff"));
    cb_PeakEnd = list("peakEnd", 4, QStringLiteral("Ends:"),
                      QStringLiteral("Enter the peak end applicable to your tariff"));
    te_Tarrif = edit("tarrif", 5, QStringLiteral("Tarrif"), QStringLiteral("Enter the tariff code."));
    te_Tarrif->setAllowNull(true);
    ch_TariffIncGst = check("tariffIncGst", 6, QStringLiteral("Tariff Exclusive of GST"),
                            QStringLiteral("Tariff rate exclusive of any GST."), true);
    te_GstRate = edit("gstRate", 7, QStringLiteral("GST Rate"),
                      QStringLiteral("The percentage rate GST is calculated at."));
    te_GstRate->setDecimalNumbersOnly(true);
    auto* lbPercent = label(QStringLiteral("%"));
    lbPercent->setObjectName(QStringLiteral("lbPercent"));
    ch_MeterIncGst = check("meterIncGst", 8, QStringLiteral("Meter Exclusive of GST"),
                           QStringLiteral("Does meter charge on your bill include GST."), true);
    cb_DecimalPlaces = list("DecimalPlaces", 9, QStringLiteral("Precision"),
                            QStringLiteral("Number of decimal places for the rates shown on your bill."));
    cb_BillDecimalPlaces = list("BillDecimalPlaces", 10, QStringLiteral("Bill Precision"),
                                QStringLiteral("The number of decimal places to show on reports."));
    ch_DualRate = check(
        "dualRate", 11, QStringLiteral("Dual Rate"),
        QStringLiteral("Indicate that you have a duale rate meter where you are charged for the first x "
                       "number of kWh'  @ the first rate and the balance @ the second rate."));
    ch_IncPeak =
        check("incPeak", 12, QStringLiteral("Peak"), QStringLiteral("Is peak specified in your tariff."));
    ch_IncShoulder = check("incShoulder", 13, QStringLiteral("Shoulder"),
                           QStringLiteral("Is shoulder specified in your tariff."));
    ch_IncOffPeak = check("incOffPeak", 14, QStringLiteral("Off Peak"),
                          QStringLiteral("Isoff  peak specified in your tariff."));
    ch_IncControlledLoad =
        check("incControlledLoad", 15, QStringLiteral("Controlled Load"),
              QStringLiteral("Is controlled load (dedicated circuit) specified in your tariff."));
    ch_PeakControlledLoadRate =
        check("peakControlledLoadRate", 16,
              QStringLiteral("Controlled load in peak /shoulder times @ controlled load rate."),
              QStringLiteral("Is controlled load charged at the same rate as off peak."));
    ch_ExcludeLastDay = check(
        "excludeLastDay", 17, QStringLiteral("Do not import data for the last day of read cycle"),
        QStringLiteral("Last day of NEM12 meter data will not be imported (default) last day is normally "
                       "carried forward into the next read cycle."));
    ch_SolarGeneration = check("solarGeneration", 18, QStringLiteral("Solar"),
                               QStringLiteral("Do you have Solar Generation."));
    ch_PremiumFeedIn =
        check("premiumFeedIn", 19, QStringLiteral("Premium feed in tariff."),
              QStringLiteral("Are you on premium feed in tariff  (PFIT default)  otherwise SFIT."));

    for (TKorvelComboBox* box : {cb_PeakStart, cb_PeakEnd})
        box->addItems(MeterDetails::PeakTimeEntries());
    for (TKorvelComboBox* box : {cb_DecimalPlaces, cb_BillDecimalPlaces})
        box->addItems(MeterDetails::PrecisionEntries());

    // Layouts only place the controls; they stay children of the panel.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    const auto row = [grid](int r, QWidget* a, QWidget* b, QWidget* c = nullptr, QWidget* d = nullptr) {
        grid->addWidget(a, r, 0);
        grid->addWidget(b, r, 1);
        if (c)
            grid->addWidget(c, r, 2, Qt::AlignRight);
        if (d)
            grid->addWidget(d, r, 3);
    };
    row(0, te_Nmi->Label(), te_Nmi);
    grid->addWidget(te_Address->Label(), 1, 0);
    grid->addWidget(te_Address, 1, 1, 1, 4);
    row(2, cb_PeakStart->Label(), cb_PeakStart, cb_PeakEnd->Label(), cb_PeakEnd);
    row(3, te_Tarrif->Label(), te_Tarrif);
    row(4, ch_TariffIncGst->Label(), ch_TariffIncGst, te_GstRate->Label(), te_GstRate);
    grid->addWidget(lbPercent, 4, 4);
    row(5, ch_MeterIncGst->Label(), ch_MeterIncGst);
    row(6, cb_DecimalPlaces->Label(), cb_DecimalPlaces, cb_BillDecimalPlaces->Label(), cb_BillDecimalPlaces);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* bands = new QHBoxLayout;
    for (QWidget* w : {ch_IncPeak, ch_IncShoulder, ch_IncOffPeak, ch_IncControlledLoad})
        bands->addWidget(w);
    bands->addStretch(1);
    auto* solar = new QHBoxLayout;
    solar->addWidget(ch_SolarGeneration);
    solar->addWidget(ch_PremiumFeedIn);
    solar->addStretch(1);

    auto* layout = new QVBoxLayout(pnl);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addWidget(ch_DualRate);
    layout->addLayout(bands);
    layout->addWidget(ch_PeakControlledLoadRate);
    layout->addWidget(ch_ExcludeLastDay);
    layout->addLayout(solar);
    layout->addStretch(1);
}

void TfrmMeter::ShowDefaults() {
    for (TKorvelEdit* e : {te_Nmi, te_Address, te_Tarrif})
        e->clear();
    te_GstRate->setText(QStringLiteral("10"));
    for (TKorvelComboBox* box : {cb_PeakStart, cb_PeakEnd})
        showListValue(box, MeterDetails::PeakTimeEntries(), QString());
    for (TKorvelComboBox* box : {cb_DecimalPlaces, cb_BillDecimalPlaces})
        showListValue(box, MeterDetails::PrecisionEntries(), QStringLiteral("4"));
    for (TKorvelCheckBox* box : pnl->findChildren<TKorvelCheckBox*>(Qt::FindDirectChildrenOnly))
        box->setChecked(false);
    for (TKorvelCheckBox* box :
         {ch_TariffIncGst, ch_MeterIncGst, ch_IncPeak, ch_IncOffPeak, ch_PeakControlledLoadRate})
        box->setChecked(true);
}

void TfrmMeter::Initialise() {
    agent->EditMode = 3;
    agent->GetColDef(db, QStringLiteral("Meter"), pnl, QString());
    BackToBrowsing();
    LoadMeterList(MeterLists::MeterOrder::ByNmi);
    if (cb_NmiNumbers->count() > 0) {
        cb_NmiNumbers->setCurrentIndex(0);
        cb_NmiNumbersClick();
    }
}

void TfrmMeter::Reload() {
    // The data source now names another database: a record open for the old one must not be
    // saved into it, so the window goes back to browsing.
    agent->EditMode = 3;
    ShowMeter(-1);
    ShowDefaults();
    Initialise();
}

void TfrmMeter::LoadMeterList(MeterLists::MeterOrder order) {
    LoadCombo(MeterLists::Meters(db, order), cb_NmiNumbers);
}

void TfrmMeter::SelectMeter(int id) {
    cb_NmiNumbers->setCurrentIndex(cb_NmiNumbers->GetIndexById(id));
}

void TfrmMeter::cb_NmiNumbersClick() {
    ShowMeter(cb_NmiNumbers->getId());
    BackToBrowsing();
}

void TfrmMeter::ShowMeter(int id) {
    agent->RecordId = id;
    // A value the row leaves empty must not keep showing the previous meter's.
    agent->ClearEdits(pnl);
    agent->ClearValues();
    if (id != -1)
        agent->FillRecord(db, pnl, MeterDetails::MeterRowSelect(id));
    const auto value = [this](const char* column) {
        const TKorvelField* f = agent->FieldByName(QString::fromLatin1(column));
        return f ? f->Value : QString();
    };
    // The record shows a plain list's value as a further entry; keep each list to its choices.
    showListValue(cb_PeakStart, MeterDetails::PeakTimeEntries(), value("peakStart"));
    showListValue(cb_PeakEnd, MeterDetails::PeakTimeEntries(), value("peakEnd"));
    if (id == -1) {
        showListValue(cb_DecimalPlaces, MeterDetails::PrecisionEntries(), QString());
        showListValue(cb_BillDecimalPlaces, MeterDetails::PrecisionEntries(), QString());
    } else {
        const QString places = value("decimalPlaces");
        const QString billPlaces = value("billDecimalPlaces");
        showListValue(cb_DecimalPlaces, MeterDetails::PrecisionEntries(),
                      places.isEmpty() ? QStringLiteral("3") : places);
        showListValue(cb_BillDecimalPlaces, MeterDetails::PrecisionEntries(),
                      billPlaces.isEmpty() ? QStringLiteral("2") : billPlaces);
    }
    if (MainAgent)
        MainAgent->Data = value("nmi");
}

void TfrmMeter::BackToBrowsing() {
    agent->ButtonState(true);
    pnl->setEnabled(false);
    cb_NmiNumbers->setEnabled(true);
    const bool shown = agent->RecordId != -1;
    bnEdit->setEnabled(shown);
    bnDelete->setEnabled(shown);
}

void TfrmMeter::bnAddClick() {
    agent->ShowHints(FieldHintsShown && FieldHintsShown(), false);
    pnl->setEnabled(true);
    agent->PrepairAdd(pnl);
    ShowDefaults();
    // The list stays on the shown meter while a record is open, so Save knows which row it is.
    cb_NmiNumbers->setEnabled(false);
    agent->SetFocusFirst();
}

void TfrmMeter::bnEditClick() {
    if (agent->RecordId == -1)
        return;
    agent->ShowHints(FieldHintsShown && FieldHintsShown(), false);
    pnl->setEnabled(true);
    agent->PrepairEdit(pnl);
    cb_NmiNumbers->setEnabled(false);
    agent->SetFocusFirst();
}

bool TfrmMeter::RequiredFieldsFilled() {
    for (const TKorvelField* f : agent->FocusFields) {
        auto* e = qobject_cast<TKorvelEdit*>(f->Binding->Control);
        if (e && !e->AllowNull() && e->text().trimmed().isEmpty()) {
            ShowResult(TResult::Refused(QStringLiteral("This field cannot be empty."),
                                        QStringLiteral("Field is empty Error!")));
            e->setFocus();
            return false;
        }
    }
    return true;
}

void TfrmMeter::bnSaveClick() {
    const bool adding = agent->EditMode == 0;
    const int shownId = cb_NmiNumbers->getId();
    if (!adding && (agent->EditMode != 1 || shownId == -1))
        return;
    if (!RequiredFieldsFilled())
        return;
    // A refused statement is reported by the agent, which then keeps the record open.
    if (!agent->SaveRecord(db, pnl, MeterDetails::kMeterTable, MeterDetails::MeterRowCondition(shownId)))
        return;
    const int id = adding ? MeterDetails::NewestMeterId(db, te_Nmi->text()) : shownId;
    agent->EditMode = 3;
    LoadMeterList(MeterLists::MeterOrder::ByNmi);
    SelectMeter(id);
    ShowMeter(cb_NmiNumbers->getId());
    BackToBrowsing();
    emit MetersChanged();
}

void TfrmMeter::bnCancelClick() {
    if (!ShowResult(TResult::Question(QStringLiteral("Are you sure you want to cancel the operation Y/N "),
                                      QStringLiteral("Cancel"))
                        .withIcon(MessageIcon::Warning)))
        return;
    agent->EditMode = 3;
    // Back to what is stored: the meter chosen in the list, or an empty panel.
    ShowMeter(cb_NmiNumbers->getId());
    BackToBrowsing();
}

void TfrmMeter::bnDeleteClick() {
    if (agent->RecordId == -1)
        return;
    const TResult sure = TResult::Question(
        QStringLiteral("By deleting this record, ALL readings relating to Meter, NMI Number:[ ") +
            te_Nmi->text() + QStringLiteral("] will aslo be deleted.\r\n\r\n") +
            QStringLiteral("Are you absolutely sure this is what you want to do? Y/N \r\n"),
        QStringLiteral("WARNING! Delete record."));
    if (!ShowResult(sure.withIcon(MessageIcon::Error)))
        return;
    if (const TResult deleted = Maintenance::DeleteMeter(db, agent->RecordId); deleted.failed()) {
        ShowResult(deleted);
        return;
    }
    ShowMeter(-1);
    LoadMeterList(MeterLists::MeterOrder::ByAddress);
    cb_NmiNumbers->setCurrentIndex(-1); // the panel is empty: no meter is chosen
    BackToBrowsing();
    emit MetersChanged();
}

void TfrmMeter::bnExitClick() {
    agent->Closing = true;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void TfrmMeter::bnGoogleClick() {
    OpenInBrowser(MeterDetails::MapSearchUrl(te_Address->text()));
}

void TfrmMeter::FieldKeyDown(QWidget* sender, int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab)
        agent->SetFocus(sender, pnl, bnSave);
}
