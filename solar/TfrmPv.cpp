#include "solar/TfrmPv.h"

#include "core/MessageBoxes.h"
#include "framework/KorvelLoaders.h"
#include "framework/KorvelToolBar.h"
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelEdit.h"
#include "solar/SolarDatabase.h"
#include "solar/SolarFigures.h"
#include "solar/TfrmAveRateCalc.h"

#include <QGridLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace PvDetails;

TfrmPv::TfrmPv(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("frmPv"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Ohmix - PV Details"));

    db.setObjectName(QStringLiteral("db"));
    db.setDatabaseType(dbTypes::sqlite);
    db.setDatasourceName(QStringLiteral("solarexposure"));
    ShowConnectionReports(db, this);

    agent = new TKorvelAgent(this);
    agent->setObjectName(QStringLiteral("agent"));
    agent->CaptionIsTitle = true;
    agent->setFloatFormat(QStringLiteral("##,###,##0.00"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar();
    layout->addWidget(ToolBar1);
    buildPanel();
    layout->addWidget(p, 1);

    agent->AddButton = bnAdd;
    agent->EditButton = bnEdit;
    agent->SaveButton = bnSave;
    agent->DeleteButton = bnDelete;
    agent->CancelButton = bnCancel;
    agent->ExitButton = bnExit;

    p->setEnabled(false);
    agent->ButtonState(true);
    bnEdit->setEnabled(false); // nothing to edit or delete until an installation is shown
    bnDelete->setEnabled(false);
}

TfrmPv::~TfrmPv() = default;

void TfrmPv::buildToolBar() {
    ToolBar1 = KorvelToolBar::TextOnly(this);

    lbIdentity = new QLabel(QStringLiteral("PV"), ToolBar1);
    lbIdentity->setObjectName(QStringLiteral("lbIdentity"));
    lbIdentity->setContentsMargins(6, 0, 6, 0);
    ToolBar1->addWidget(lbIdentity);
    cb_Identity = new TKorvelComboBox(ToolBar1);
    cb_Identity->setNamePrefix(QStringLiteral("cb_"));
    cb_Identity->setFieldName(QStringLiteral("identity"));
    cb_Identity->setOrder(-1);
    cb_Identity->setEditable(false);
    cb_Identity->setMinimumContentsLength(20);
    cb_Identity->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lbIdentity->setBuddy(cb_Identity);
    ToolBar1->addWidget(cb_Identity);
    connect(cb_Identity, &QComboBox::activated, this, &TfrmPv::cb_IdentityClick);
    ToolBar1->addSeparator();

    const auto button = [this](const char* name, const QString& text, const QString& hint,
                               void (TfrmPv::*handler)()) {
        return KorvelToolBar::Button(ToolBar1, this, handler, name, text, hint,
                                     KorvelToolBar::EnterKey::Presses);
    };
    bnAdd =
        button("bnAdd", QStringLiteral("Add"), QStringLiteral("Add a New read cycle"), &TfrmPv::bnAddClick);
    bnEdit = button("bnEdit", QStringLiteral("Edit"),
                    QStringLiteral("Modify the  current read cycle record."), &TfrmPv::bnEditClick);
    bnSave = button("bnSave", QStringLiteral("Save"), QStringLiteral("Save record to database."),
                    &TfrmPv::bnSaveClick);
    bnDelete = button("bnDelete", QStringLiteral("Delete"),
                      QStringLiteral("Delete current read cycle record and ALL meter readings from cycle."),
                      &TfrmPv::bnDeleteClick);
    bnCancel = button("bnCancel", QStringLiteral("Cancel"), QStringLiteral("Cancel current operation."),
                      &TfrmPv::bnCancelClick);
    ToolBar1->addSeparator();
    bnSolarEx = button("bnSolarEx", QStringLiteral("Solar Exposure"),
                       QStringLiteral("Show meter location in google maps."), &TfrmPv::bnSolarExClick);
    bnExit = button("bnExit", QStringLiteral("Exit"), QStringLiteral("Exit."), &TfrmPv::bnExitClick);
}

void TfrmPv::buildPanel() {
    p = new QWidget(this);
    p->setObjectName(QStringLiteral("p"));

    // Every bound edit is a direct child of the panel, created in field order: the agent walks
    // the panel's children in this order when it builds a statement.
    const auto edit = [this](const char* field, int order, bool computed, bool decimalOnly,
                             const QString& caption, const QString& hint = QString()) {
        auto* label = new QLabel(caption, p);
        label->setWordWrap(true);
        auto* e = new TKorvelEdit(p);
        e->setNamePrefix(QStringLiteral("te_"));
        e->setFieldName(QString::fromLatin1(field));
        e->setOrder(order);
        e->setHint(hint);
        e->setDecimalNumbersOnly(decimalOnly);
        e->setLabel(label);
        label->setObjectName(QStringLiteral("lb") + e->objectName().mid(3));
        label->setBuddy(e);
        if (computed) {
            e->setProtectedBGColor(KorvelColors::Highlight());
            e->setProtectedFGColor(Qt::white);
            e->setProtected(true);
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        }
        if (decimalOnly || computed)
            e->setAlignment(Qt::AlignRight);
        connect(e, &TKorvelEdit::KeyDown, this,
                [this](QWidget* sender, int key, Qt::KeyboardModifiers) { agentKeyDown(sender, key); });
        return e;
    };
    te_Identity = edit("identity", 1, false, false, QStringLiteral("PV Name"),
                       QStringLiteral("A name to identify your PV installation"));
    te_Cost = edit("cost", 2, false, true, QStringLiteral("Cost $"),
                   QStringLiteral("The total cost of your PV installation"));
    te_NoPanels = edit("noPanels", 3, false, true, QStringLiteral("No. Panels"),
                       QStringLiteral("The number of panels in your PV installation"));
    te_PanelKwh = edit("panelKwh", 4, false, true, QStringLiteral("Watts"),
                       QStringLiteral("The kW rating of each panel"));
    te_HoursPerDay = edit("hoursPerDay", 5, false, true, QStringLiteral("Hrs per Day"));
    te_TotalKwhCapacity = edit("totalKwhCapacity", 6, true, true, QStringLiteral("Toal Capacity (kWh)"));
    te_DailyEstKwh =
        edit("dailyEstKwh", 7, true, false, QStringLiteral("Estimated Daily Generation (kWh's)"));
    te_FitRateKwh = edit("fitRateKwh", 8, false, true, QStringLiteral("FIT Rate"),
                         QStringLiteral("Feed In Tariff (what you are paid) for calculating ROI"));
    te_StandardRateKwh =
        edit("standardRateKwh", 9, true, true, QStringLiteral("Average Standard Rate per kWh"));
    te_MeterCharge = edit("meterCharge", 10, false, false, QStringLiteral("Daily meter charge"));
    te_GstRate = edit("gstRate", 11, false, false, QStringLiteral("Applicable GST rate"));
    te_EstDailyUse = edit("estDailyUse", 12, false, false,
                          QStringLiteral("Your estimated daily usage of generated power"));
    te_AdjustedForExport =
        edit("adjustedForExport", 13, true, false, QStringLiteral("Estimated NETT daily Export"));
    te_YearlyImportHrs =
        edit("yearlyImportHrs", 14, true, true, QStringLiteral("Your estimated yearly import from grid"));
    te_EstDailyImport =
        edit("estDailyImport", 15, true, true, QStringLiteral("Your estimated daily import from grid"));
    te_YearlyGeneratedHrs = edit("yearlyGeneratedHrs", 16, true, true,
                                 QStringLiteral("Estimated yearly export (daily avge * days in year)"));
    te_RoiYears = edit("roiYears", 17, true, true, QStringLiteral("Estimated ROI period"),
                       QStringLiteral("Estimated ROI in Years, Months"));

    // Layouts only place the controls; they stay children of the panel. Two columns: the system
    // and its generation on the left, the tariffs, use and return on the right.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    const QList<TKorvelEdit*> left = {te_Identity,    te_Cost,        te_NoPanels,
                                      te_PanelKwh,    te_HoursPerDay, te_TotalKwhCapacity,
                                      te_DailyEstKwh, te_FitRateKwh,  te_StandardRateKwh};
    const QList<TKorvelEdit*> right = {te_MeterCharge,        te_GstRate,         te_EstDailyUse,
                                       te_AdjustedForExport,  te_YearlyImportHrs, te_EstDailyImport,
                                       te_YearlyGeneratedHrs, te_RoiYears};
    for (int r = 0; r < left.size(); ++r) {
        grid->addWidget(left[r]->Label(), r, 0);
        grid->addWidget(left[r], r, 1);
    }
    for (int r = 0; r < right.size(); ++r) {
        grid->addWidget(right[r]->Label(), r, 3);
        grid->addWidget(right[r], r, 4);
    }
    grid->setColumnMinimumWidth(2, 16);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(3, 2);
    grid->setColumnMinimumWidth(1, 140);
    grid->setColumnMinimumWidth(4, 110);

    auto* layout = new QVBoxLayout(p);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addLayout(grid);
    layout->addStretch(1);
}

TKorvelEdit* TfrmPv::EditOf(const QString& fieldName) const {
    return p->findChild<TKorvelEdit*>(KorvelControlName(QStringLiteral("te_"), fieldName),
                                      Qt::FindDirectChildrenOnly);
}

void TfrmPv::Load() {
    // A solar exposure database an older program made may lack tables; existing ones stay.
    const TResult tables = EnsureSolarTables(db);
    if (tables.failed())
        ShowResult(tables);
    agent->EditMode = 3;
    agent->GetColDef(db, kPvTable, p, QString());
    LoadInstallations();
    ShowInstallation(-1);
    if (cb_Identity->count() > 0) {
        cb_Identity->setCurrentIndex(0);
        cb_IdentityClick();
    }
    BackToBrowsing();
}

void TfrmPv::LoadInstallations() {
    const PvInstallations installations = ListInstallations(db);
    TKorvelListEntries entries;
    for (const PvListItem& item : installations.items)
        entries.push_back(TKorvelListEntry{int(item.id), item.identity});
    LoadCombo(entries, cb_Identity);
    if (installations.result.failed())
        ShowResult(installations.result);
}

void TfrmPv::SelectInstallation(qint64 id) {
    cb_Identity->setCurrentIndex(cb_Identity->GetIndexById(int(id)));
}

void TfrmPv::cb_IdentityClick() {
    ShowInstallation(cb_Identity->getId());
    BackToBrowsing();
}

void TfrmPv::ShowInstallation(qint64 id) {
    agent->RecordId = int(id);
    // A value the row leaves empty must not keep showing the previous installation's.
    agent->ClearEdits(p);
    agent->ClearValues();
    if (id == -1)
        return;
    agent->FillRecord(db, p, InstallationRowSelect(id));
    for (const auto& f : agent->Fields) {
        auto* e = qobject_cast<TKorvelEdit*>(f->Binding->Control);
        if (e && ShownInFull(f->FieldName) && !f->Value.isEmpty())
            e->setText(FullText(f->Value));
    }
}

void TfrmPv::BackToBrowsing() {
    agent->ButtonState(true);
    p->setEnabled(false);
    cb_Identity->setEnabled(true);
    const bool shown = agent->RecordId != -1;
    bnEdit->setEnabled(shown);
    bnDelete->setEnabled(shown);
}

void TfrmPv::bnAddClick() {
    agent->ShowHints(FieldHintsShown && FieldHintsShown(), false);
    p->setEnabled(true);
    agent->PrepairAdd(p);
    te_GstRate->setText(QStringLiteral("10")); // the column's default
    // The list stays on the shown installation while a record is open, so Save knows which row it is.
    cb_Identity->setEnabled(false);
    agent->SetFocusFirst();
}

void TfrmPv::bnEditClick() {
    if (agent->RecordId == -1)
        return;
    agent->ShowHints(FieldHintsShown && FieldHintsShown(), false);
    p->setEnabled(true);
    agent->PrepairEdit(p);
    cb_Identity->setEnabled(false);
    agent->SetFocusFirst();
}

void TfrmPv::bnSaveClick() {
    const bool adding = agent->EditMode == 0;
    const qint64 shownId = cb_Identity->getId();
    if (!adding && (agent->EditMode != 1 || shownId == -1))
        return;
    if (te_Identity->text().trimmed().isEmpty()) {
        ShowResult(TResult::Refused(QStringLiteral("This field cannot be empty."),
                                    QStringLiteral("Field is empty Error!")));
        te_Identity->setFocus();
        return;
    }
    // A value that is no number, or a row the database refuses, is reported by the agent, which
    // then keeps the record open.
    if (!agent->SaveRecord(db, p, kPvTable, InstallationRowCondition(shownId), true))
        return;
    const qint64 id = adding ? NewestInstallationId(db).value_or(-1) : shownId;
    if (m_keptRates && id != -1) {
        const TResult rates =
            RateCalculator::SaveRateSet(db, RatesInstallationAfterSave(adding, shownId, id), *m_keptRates);
        if (rates.failed())
            ShowResult(rates);
    }
    // The rate set belongs to this installation: a later save of another one must not take it.
    m_keptRates.reset();
    agent->EditMode = 3;
    LoadInstallations();
    SelectInstallation(id);
    ShowInstallation(cb_Identity->getId());
    BackToBrowsing();
}

void TfrmPv::bnCancelClick() {
    if (!ShowResult(TResult::Question(QStringLiteral("Are you sure you want to cancel the operation Y/N "),
                                      QStringLiteral("Cancel"))
                        .withIcon(MessageIcon::Warning)))
        return;
    agent->EditMode = 3;
    m_keptRates.reset(); // rates entered for the cancelled record go with it
    ShowInstallation(cb_Identity->getId());
    BackToBrowsing();
}

void TfrmPv::bnDeleteClick() {
    if (agent->RecordId == -1)
        return;
    if (!ShowResult(DeleteQuestion(cb_Identity->currentText()).withIcon(MessageIcon::Error)))
        return;
    const TResult deleted = DeleteInstallation(db, agent->RecordId);
    if (deleted.failed()) {
        ShowResult(deleted);
        return;
    }
    ShowInstallation(-1);
    LoadInstallations();
    cb_Identity->setCurrentIndex(-1); // the panel is empty: no installation is chosen
    BackToBrowsing();
}

void TfrmPv::bnExitClick() {
    agent->Closing = true;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void TfrmPv::bnSolarExClick() {
    if (ShowSolarExposure)
        ShowSolarExposure();
}

void TfrmPv::agentKeyDown(QWidget* sender, int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Tab)
        return;
    const PvEntered entered = EnteredField(sender->property("FieldName").toString());
    if (entered == PvEntered::FitRateKwh)
        OpenRateCalculator();
    else if (entered != PvEntered::Other && !Compute(entered))
        return;
    agent->SetFocus(sender, p, bnSave);
}

bool TfrmPv::Compute(PvEntered entered) {
    const ShownFigures shown = ReadShownFigures(entered, [this](const QString& field) {
        TKorvelEdit* e = EditOf(field);
        return e ? e->text() : QString();
    });
    if (!shown.badField.isEmpty()) {
        TKorvelEdit* bad = EditOf(shown.badField);
        ShowResult(SolarFigures::NotANumber(bad && bad->Label() ? bad->Label()->text() : shown.badField,
                                            shown.badText));
        if (bad && !bad->isReadOnly())
            bad->setFocus();
        return false;
    }
    for (const FigureText& figure : AfterEntry(entered, shown.figures).figures)
        if (TKorvelEdit* e = EditOf(figure.fieldName))
            e->setText(figure.text);
    return true;
}

void TfrmPv::OpenRateCalculator() {
    // Owned by the main window; made for this opening and freed after it.
    auto calculator = std::make_unique<TfrmAveRateCalc>(window());
    const qint64 shownId = cb_Identity->getId();
    calculator->agent->Data =
        agent->EditMode != 0 && shownId != -1 ? QString::number(shownId) : QStringLiteral("-1");
    if (db.DSNLessConnection())
        db.DuplicateConnection(calculator->db, true);
    else
        calculator->db.setDatasourceName(db.DatasourceName());
    calculator->db.setConnected(true);
    calculator->Open(agent);
    calculator->exec();
    // Back to this window, whose next field takes the focus.
    window()->activateWindow();
    if (calculator->DoneRates())
        m_keptRates = calculator->DoneRates();
}
