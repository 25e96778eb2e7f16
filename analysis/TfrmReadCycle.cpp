#include "analysis/TfrmReadCycle.h"

#include "analysis/ReadCycleRecord.h"
#include "core/MessageBoxes.h"
#include "core/TfrmMsg.h"
#include "framework/KorvelLoaders.h"
#include "framework/KorvelMessages.h"
#include "framework/KorvelSqlText.h"
#include "framework/KorvelToolBar.h"
#include "framework/TKorvelCheckBox.h"
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelDateTimePicker.h"
#include "framework/TKorvelEdit.h"
#include "framework/TKorvelTreeView.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedBarSeries>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <QValueAxis>

#include <type_traits>

using ReadCycleRecord::Company;

namespace {

const QString kAddMeter = QStringLiteral("Add meter detailes");
const QString kCancelQuestion = QStringLiteral("Are you sure you want to cancel the operation Y/N ");

bool isEnterOrTab(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab;
}

int levelOf(const QTreeWidgetItem* item) {
    int level = 0;
    for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

// The node's place counting every node of the tree from the top, as the tree lists them.
int absoluteIndex(QTreeWidget* tree, const QTreeWidgetItem* item) {
    int index = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++index)
        if (*it == item)
            return index;
    return -1;
}

void setTextColour(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Text, colour);
    w->setPalette(pal);
}

QLabel* caption(const QString& text, QWidget* parent, bool bold = false) {
    auto* l = new QLabel(text, parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

} // namespace

TfrmReadCycle::TfrmReadCycle(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("frmReadCycle"));
    setWindowTitle(QStringLiteral("Ohmix- Bill Analysis"));

    db.setObjectName(QStringLiteral("db"));
    db.setDatabaseType(dbTypes::sqlite);
    db.setDatasourceName(QStringLiteral("ohmix"));
    ShowConnectionReports(db, this);

    agent = new TKorvelAgent(this);
    agent->setObjectName(QStringLiteral("agent"));
    agent->ClassName = QStringLiteral("TfrmReadCycle");
    agent->RecordId = -1;
    agent->LabelDisabled = Qt::red;
    agent->FieldEnabled = Qt::white;
    agent->FieldDisabled = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    agent->setFloatFormat(QStringLiteral("##,###,##0.00"));
    agent->HintBackgroundColor = QColor(185, 209, 234); // the gradient of an active caption
    agent->HintForeGroundColor = QColor(Qt::darkBlue);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar();
    layout->addWidget(ToolBar1);
    pgDetails = new QTabWidget(this);
    pgDetails->setObjectName(QStringLiteral("pgDetails"));
    pgDetails->addTab(buildTreePage(), QStringLiteral("Meter NMI's to query"));
    pgDetails->addTab(buildBillPage(), QStringLiteral("Bill Details"));
    pgDetails->addTab(buildAnalysisPage(), QStringLiteral("Data Analysis"));
    pgDetails->addTab(buildVerificationPage(), QStringLiteral("Bill Verification"));
    pgDetails->addTab(buildChartPage(), QStringLiteral("Average kWh's by Month"));
    layout->addWidget(pgDetails, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);
    connect(pgDetails, &QTabWidget::currentChanged, this, &TfrmReadCycle::pgDetailsChange);

    agent->AddButton = bnAdd;
    agent->EditButton = bnEdit;
    agent->SaveButton = bnSave;
    agent->DeleteButton = bnDelete;
    agent->CancelButton = bnCancel;
    agent->ExitButton = bnExit;

    // Construction state.
    SelectedCycleId.clear();
    RecordLoaded = false;
    agent->EditMode = 3;
    pgDetails->setCurrentIndex(0);
    m_lastTreeNodeIndex = -1;
    lbMonths->clear();
    lbDeemed->clear();
    m_analysis.ResetBillTotals();
    p->setEnabled(false);
    agent->ButtonState(true);
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(bnAdd), static_cast<QAbstractButton*>(bnEdit),
          static_cast<QAbstractButton*>(bnDelete), static_cast<QAbstractButton*>(bnGraph),
          static_cast<QAbstractButton*>(bnPrint)})
        b->setEnabled(false);
    resize(1000, 700);
}

TfrmReadCycle::~TfrmReadCycle() = default;

// ---------------------------------------------------------------------------------------------
// Building the window

void TfrmReadCycle::buildToolBar() {
    ToolBar1 = KorvelToolBar::TextOnly(this);
    const auto button = [this](const char* name, const QString& text, const QString& hint,
                               void (TfrmReadCycle::*handler)()) {
        return KorvelToolBar::Button(ToolBar1, this, handler, name, text, hint,
                                     KorvelToolBar::EnterKey::Ignored);
    };
    bnAdd = button("bnAdd", QStringLiteral("Add"), QStringLiteral("Add a New read cycle"),
                   &TfrmReadCycle::bnAddClick);
    bnEdit = button("bnEdit", QStringLiteral("Edit"),
                    QStringLiteral("Modify the  current read cycle record."), &TfrmReadCycle::bnEditClick);
    bnSave = button("bnSave", QStringLiteral("Save"), QStringLiteral("Save record to database."),
                    &TfrmReadCycle::bnSaveClick);
    bnDelete = button("bnDelete", QStringLiteral("Delete"),
                      QStringLiteral("Delete current read cycle record and ALL meter readings from cycle."),
                      &TfrmReadCycle::bnDeleteClick);
    bnCancel = button("bnCancel", QStringLiteral("Cancel"), QStringLiteral("Cancel current operation."),
                      &TfrmReadCycle::bnCancelClick);
    ToolBar1->addSeparator();
    bnGraph = button("bnGraph", QStringLiteral("Graph"),
                     QStringLiteral("Show statistical graphs for selected read cycle."),
                     &TfrmReadCycle::bnGraphClick);
    bnPrint = button("bnPrint", QStringLiteral("Print"), QStringLiteral("Print summary of analysis."),
                     &TfrmReadCycle::bnPrintClick);
    // The same summary as a PDF, from the Print button's menu (enabled and disabled with it).
    auto* printMenu = new QMenu(bnPrint);
    QAction* exportPdf = printMenu->addAction(QStringLiteral("Export PDF"));
    exportPdf->setObjectName(QStringLiteral("actExportPdf"));
    connect(exportPdf, &QAction::triggered, this, [this] {
        if (agent->RecordId > 0)
            emit exportPdfRequested(agent->RecordId);
    });
    bnPrint->setMenu(printMenu);
    bnPrint->setPopupMode(QToolButton::MenuButtonPopup);
    bnWeather = button("bnWeather", QStringLiteral("Weather"),
                       QStringLiteral("Open Bureau of Meteorology web site in browser."),
                       &TfrmReadCycle::bnWeatherClick);
    bnGoogle = button("bnGoogle", QStringLiteral("Google"),
                      QStringLiteral("Show meter location in google maps."), &TfrmReadCycle::bnGoogleClick);
    bnSolarEx = button("bnSolarEx", QStringLiteral("Solar Exposure"), QStringLiteral("Solar Exposure"),
                       &TfrmReadCycle::bnSolarExClick);
    ToolBar1->addSeparator();
    bnExit = button("bnExit", QStringLiteral("Exit"), QStringLiteral("Exit."), &TfrmReadCycle::bnExitClick);
}

QWidget* TfrmReadCycle::buildTreePage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pgMeters"));
    tv = new TKorvelTreeView(page);
    tv->setObjectName(QStringLiteral("tv"));
    tv->setHeaderHidden(true);
    connect(tv, &QTreeWidget::itemClicked, this, [this] { tvClick(); });

    const auto combo = [page](const char* field, int chars) {
        auto* c = new TKorvelComboBox(page);
        c->setNamePrefix(QStringLiteral("cb_"));
        c->setFieldName(QString::fromLatin1(field));
        c->setOrder(-1);
        c->setMinimumContentsLength(chars);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return c;
    };
    cb_NmiNumber = combo("NmiNumber", 14);
    cb_NmiNumber->setEditable(false);
    connect(cb_NmiNumber, &QComboBox::currentIndexChanged, this, &TfrmReadCycle::cb_NmiNumberChange);
    connect(cb_NmiNumber, &QComboBox::activated, this, &TfrmReadCycle::cb_NmiNumberClick);
    cb_Retailer_Name = combo("Retailer_Name", 24);
    cb_Network_Name = combo("Network_Name", 24);
    for (TKorvelComboBox* c : {cb_Retailer_Name, cb_Network_Name}) {
        c->setEditable(true);
        connect(c, &TKorvelComboBox::KeyDown, this,
                [this, c](QWidget*, int key, Qt::KeyboardModifiers) { CompanyKeyDown(c, key); });
    }
    bnAssignRetailer = new QPushButton(QStringLiteral("Assign"), page);
    bnAssignRetailer->setObjectName(QStringLiteral("bnAssignRetailer"));
    bnAssignNetwork = new QPushButton(QStringLiteral("Assign"), page);
    bnAssignNetwork->setObjectName(QStringLiteral("bnAssignNetwork"));
    connect(bnAssignRetailer, &QPushButton::clicked, this, &TfrmReadCycle::bnAssignRetailerClick);
    connect(bnAssignNetwork, &QPushButton::clicked, this, &TfrmReadCycle::bnAssignNetworkClick);
    bnGet = new QPushButton(QStringLiteral("Get Record"), page);
    bnGet->setObjectName(QStringLiteral("bnGet"));
    connect(bnGet, &QPushButton::clicked, this, &TfrmReadCycle::bnGetClick);
    for (QPushButton* b : {bnAssignRetailer, bnAssignNetwork, bnGet})
        b->setEnabled(false);

    // The "Find by" lists are kept hidden; cbMonths names the months of the charts.
    cb_YearPart = combo("YearPart", 6);
    cbMonths = combo("Months", 10);
    cbMonths->setObjectName(QStringLiteral("cbMonths"));
    cbDay = combo("Day", 4);
    cbDay->setObjectName(QStringLiteral("cbDay"));
    connect(cbMonths, &QComboBox::activated, this, &TfrmReadCycle::cbMonthsClick);
    for (QWidget* w :
         {static_cast<QWidget*>(cb_YearPart), static_cast<QWidget*>(cbMonths), static_cast<QWidget*>(cbDay)})
        w->hide();

    auto* side = new QGridLayout;
    int row = 0;
    side->addWidget(caption(QStringLiteral("NMI"), page), row, 0);
    side->addWidget(cb_NmiNumber, row++, 1);
    side->addWidget(caption(QStringLiteral("Retailer"), page), row, 0);
    side->addWidget(cb_Retailer_Name, row, 1);
    side->addWidget(bnAssignRetailer, row++, 2);
    side->addWidget(caption(QStringLiteral("Network"), page), row, 0);
    side->addWidget(cb_Network_Name, row, 1);
    side->addWidget(bnAssignNetwork, row++, 2);
    side->addWidget(bnGet, row++, 1);
    side->setRowStretch(row, 1);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(tv, 1);
    layout->addLayout(side, 1);
    return page;
}

QWidget* TfrmReadCycle::buildBillPage() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("pgBill"));
    scroll->setWidgetResizable(true);
    p = new QWidget;
    p->setObjectName(QStringLiteral("p"));
    scroll->setWidget(p);

    // Every bound control is a direct child of p, created in entry order.
    const auto bind = [this](auto* control, const char* prefix, const char* field, int order,
                             const QString& hint, QLabel* label) {
        control->setNamePrefix(QString::fromLatin1(prefix));
        control->setFieldName(QString::fromLatin1(field));
        control->setOrder(order);
        control->setHint(hint);
        if (label) {
            control->setLabel(label);
            label->setBuddy(control);
        }
        if (order != -1) {
            m_billControls.insert(QString::fromLatin1(field).toLower(), control);
            connect(control, &std::remove_pointer_t<decltype(control)>::KeyDown, this,
                    [this](QWidget* sender, int key, Qt::KeyboardModifiers) { agentKeyDown(sender, key); });
        }
        return control;
    };
    const auto edit = [&](const char* field, int order, const QString& hint, QLabel* label = nullptr,
                          bool number = true) {
        auto* e = bind(new TKorvelEdit(p), "te_", field, order, hint, label);
        if (number) {
            e->setDecimalNumbersOnly(true);
            e->setAlignment(Qt::AlignRight);
        }
        e->setMinimumWidth(70);
        return e;
    };
    const auto label = [this](const QString& text) { return caption(text, p); };
    const auto picker = [&](const char* field, int order, const QString& hint, QLabel* l) {
        auto* d = bind(new TKorvelDateTimePicker(p), "dte_", field, order, hint, l);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return d;
    };
    const auto dateBox = [this](const char* name) {
        auto* e = new TKorvelEdit(p);
        e->setObjectName(QString::fromLatin1(name));
        e->setOrder(-1); // shows its picker's date; not entered itself
        e->setEnabled(false);
        e->setMinimumWidth(80);
        return e;
    };

    // --- the bill's head ---
    QLabel* lbDocRef = label(QStringLiteral("Doc Ref"));
    auto* te_DocRef =
        edit("docRef", 1, QStringLiteral("An invoice number or document reference."), lbDocRef, false);
    QLabel* lbNmiid = label(QStringLiteral("NMI"));
    cb_Nmiid = bind(new TKorvelComboBox(p), "cb_", "nmiid", 2,
                    QStringLiteral("National Meter Identification (NMI) number."), lbNmiid);
    cb_Nmiid->setEditable(true);
    cb_Nmiid->setLookup(true);
    cb_Nmiid->setLookupTable(QStringLiteral("meter"));
    cb_Nmiid->setLookUpIdentName(QStringLiteral("id"));
    cb_Nmiid->setLookUpFieldName(QStringLiteral("nmi"));
    connect(cb_Nmiid, &QComboBox::activated, this,
            [this](int index) { cb_NmiNumber->setCurrentIndex(index); });
    QLabel* lbAddress = label(QStringLiteral("Address"));
    te_Address = bind(new TKorvelEdit(p), "te_", "address", -1, QStringLiteral("Where the meter is located"),
                      lbAddress);
    te_Address->setDbOrdinal(-1);
    te_Address->setPlaceholderText(QStringLiteral("Address of meter location."));
    connect(te_Address, &TKorvelEdit::KeyDown, this,
            [this](QWidget* sender, int key, Qt::KeyboardModifiers) { agentKeyDown(sender, key); });
    auto* ch_SingleRate =
        bind(new TKorvelCheckBox(p), "ch_", "singleRate", 3,
             QStringLiteral("Apply when first x number of hours are off peak and balance is peak."), nullptr);
    ch_SingleRate->setText(QStringLiteral("Dual Rate"));
    QLabel* lbReadMonth = label(QStringLiteral("Read Month"));
    cb_ReadMonth = bind(new TKorvelComboBox(p), "cb_", "readMonth", 4,
                        QStringLiteral("The last Month of the read cycle."), lbReadMonth);
    cb_ReadMonth->setEditable(false);
    cb_ReadMonth->setFirstUpper(true);
    cb_ReadMonth->setLookup(true);
    cb_ReadMonth->setLookupTable(QStringLiteral("months"));
    cb_ReadMonth->setLookUpIdentName(QStringLiteral("id"));
    cb_ReadMonth->setLookUpFieldName(QStringLiteral("month"));
    QLabel* lbDateFrom = label(QStringLiteral("Date From"));
    dte_DateFrom =
        picker("dateFrom", 5, QStringLiteral("Date for the begining of the read cycle."), lbDateFrom);
    QLabel* lbDateTo = label(QStringLiteral("Date To"));
    dte_DateTo = picker("dateTo", 6, QStringLiteral("Date for the end of the read cycle."), lbDateTo);
    QLabel* lbDays = label(QStringLiteral("Days"));
    edit("daysInPeriod", 7, QStringLiteral("No of days in billing cycle shown on bill."), lbDays);
    QLabel* lbTotalKwh = label(QStringLiteral("Total kWh"));
    edit("totalKWH", 8, QStringLiteral("Total kWh's shown on bill."), lbTotalKwh);
    QLabel* lbOpening = label(QStringLiteral("Opening Balance"));
    edit("openingBalance", 9,
         QStringLiteral(
             "Opening balance on bill, if bill shows a credit balance enter a hyphen ( - ) without brackets, "
             "before the value, eg. -78.36"),
         lbOpening);

    // --- rate changes ---
    QLabel* lbRate1From = label(QStringLiteral("Rate 1 From"));
    dte_RateChange1From =
        picker("rateChange1From", 10, QStringLiteral("Date the first rate change begins"), lbRate1From);
    _rateChange1From = dateBox("_rateChange1From");
    QLabel* lbRate1To = label(QStringLiteral("To"));
    dte_RateChange1To =
        picker("rateChange1To", 11, QStringLiteral("Date the first rate change ends"), lbRate1To);
    _rateChange1To = dateBox("_rateChange1To");
    QLabel* lbRate2From = label(QStringLiteral("Rate 2 From"));
    dte_RateChange2From =
        picker("rateChange2From", 12, QStringLiteral("Date the second rate change begins"), lbRate2From);
    _rateChange2From = dateBox("_rateChange2From");
    QLabel* lbRate2To = label(QStringLiteral("To"));
    dte_RateChange2To =
        picker("rateChange2To", 13, QStringLiteral("Date the second rate change ends."), lbRate2To);
    _rateChange2To = dateBox("_rateChange2To");
    dte_RateChange1From->setEditBox(_rateChange1From);
    dte_RateChange1To->setEditBox(_rateChange1To);
    dte_RateChange2From->setEditBox(_rateChange2From);
    dte_RateChange2To->setEditBox(_rateChange2To);
    for (TKorvelEdit* box : {_rateChange1From, _rateChange2From})
        connect(box, &QLineEdit::textChanged, this, [this] {
            if (agent->EditMode != 3)
                ExcludeInactiveFields(); // a rate period's fields open once its date is set
        });

    // --- totals ---
    QLabel* lbTotalExGst = label(QStringLiteral("Total ex GST"));
    edit("totalExGst", 14, QStringLiteral("Total of all charges and discounts less GST."), lbTotalExGst);
    QLabel* lbGst = label(QStringLiteral("GST"));
    edit("gst", 15, QStringLiteral("GST shown on bill."), lbGst);
    QLabel* lbBillTotal = label(QStringLiteral("Bill Total"));
    edit("billTotal", 16, QStringLiteral("Total of all charges less discounts including GST shown on bill."),
         lbBillTotal);

    // --- consumption: rate, offered, kWh of each band in the three rate periods ---
    struct BandRow {
        const char* caption;
        const char* fields[9];
        const char* hints[9];
        QColor colour;
    };
    const BandRow bands[] = {
        {"Peak",
         {"peakCharge", "peakRateOffered", "peakKwh", "peakRate1", "peakRateOffered1", "peakRateKwh1",
          "peakRate2", "peakRateOffered2", "peakRateKwh2"},
         {"The current peak rate shown on bill.", "The peak rate offered in supply agreement.",
          "Total peak kWh's shown on bill.", "The peak rate for first rate change  shown on bill.",
          "The peak rate offered in supply agreement.",
          "Total peak kWh's for first rate change shown on bill.", "The peak rate shown on bill.",
          "The peak rate offered in supply agreement.",
          "Total peak kWh's for second rate change shown on bill."},
         Qt::red},
        {"Shoulder",
         {"shoulderRate", "shoulderRateOffered", "shoulderKwh", "shoulderRate1", "shoulderRateOffered1",
          "shoulderKwh1", "shoulderRate2", "shoulderRateOffered2", "shoulderKwh2"},
         {"The current shoulder rate shown on bill.", "The shoulder rate offered in supply agreement.",
          "Total shoulder kWh's shown on bill.", "The shoulder rate  for first rate change shown on bill.",
          "The shoulder rate offered in supply agreement.",
          "Total shoulder kWh's for first rate change shown on bill.",
          "The shoulder rate  for second rate change shown on bill.",
          "The shoulder rate offered in supply agreement.",
          "Total shoulder kWh's for second rate change shown on bill."},
         QColor(128, 0, 0)},
        {"Off Peak",
         {"offPeakCharge", "offPeakRateOffered", "offpeakKwh", "offPeakRate1", "offPeakRateOffered1",
          "offpeakRateKwh1", "offPeakRate2", "offPeakRateOffered2", "offpeakRateKwh2"},
         {"The current off peak rate shown on bill.", "The off peak rate offered in supply agreement.",
          "Total off peak kWh's shown on bill.", "The off peak rate for first rate change shown on bill.",
          "The off peak rate offered in supply agreement.",
          "Total off peak kWh's for first rate change shown on bill.",
          "The off peak rate for second rate change  shown on bill.",
          "The off peak rate offered in supply agreement.",
          "Total off peak kWh's for second rate change shown on bill."},
         Qt::blue},
        {"C / Load",
         {"controlledLoadRate", "controlledLoadRateOffered", "controlledLoadkKwh", "controlledLoadRate1",
          "controlledLoadRateOffered1", "controlledLoadkKwh1", "controlledLoadRate2",
          "controlledLoadRateOffered2", "controlledLoadkKwh2"},
         {"The current controlled load rate shown on bill.",
          "The controlled load rate offered in supply agreement.",
          "Total controlled load kWh's shown on bill.",
          "The controlled load rate  for first rate change shown on bill.",
          "The controlled load rate offered in supply agreement.",
          "Total controlled load kWh's for first rate change shown on bill.",
          "The controlled load rate  for second rate change shown on bill.",
          "The controlled load rate offered in supply agreement.",
          "Total controlled load kWh's for second rate change shown on bill."},
         QColor(160, 160, 0)},
    };
    std::vector<std::vector<TKorvelEdit*>> bandEdits;
    int order = 17;
    for (const BandRow& band : bands) {
        std::vector<TKorvelEdit*> row;
        for (int i = 0; i < 9; ++i) {
            TKorvelEdit* e = edit(band.fields[i], order++, QString::fromLatin1(band.hints[i]));
            if (i == 0)
                setTextColour(e, band.colour);
            row.push_back(e);
        }
        bandEdits.push_back(row);
    }

    // --- meter charges ---
    const char* meterFields[6] = {"meterCharge",       "meterRateOffered", "meterCharge1",
                                  "meterRateOffered1", "meterCharge2",     "meterRateOffered2"};
    const char* meterHints[6] = {"Daily meter rate shown on bill.",
                                 "Daily meter rate offered in supply agreement.",
                                 "Daily meter rate for first rate change shown on bill.",
                                 "Daily meter rate offered in supply agreement.",
                                 "Daily meter rate for second rate change shown on bill.",
                                 "Daily meter rate offered in supply agreement."};
    std::vector<TKorvelEdit*> meterEdits;
    for (int i = 0; i < 6; ++i)
        meterEdits.push_back(edit(meterFields[i], order++, QString::fromLatin1(meterHints[i])));

    // --- concession, discounts, solar ---
    QLabel* lbOpCon = label(QStringLiteral("Off Peak Concession"));
    TKorvelEdit* te_OpConcession =
        edit("opConcession", 59,
             QStringLiteral(
                 "The current off peak concession rate shown on bill, should be the same as off peak rate."),
             lbOpCon);
    TKorvelEdit* te_OffPeakConRateOffered = edit(
        "offPeakConRateOffered", 60, QStringLiteral("The off peak concession rate is the off peak rate."));
    TKorvelEdit* te_OffpeakconKwh =
        edit("offpeakconKwh", 61, QStringLiteral("Total off peak concession kWh's shown on bill."));
    te_OffpeakconKwh->setAllowNull(true);
    QLabel* lbOpConCost = label(QStringLiteral("Concession $"));
    edit("opConCost", 62,
         QStringLiteral("Total value of off peak concession. (13 % X off peak usage X off peak rate)"),
         lbOpConCost);
    QLabel* lbRebate = label(QStringLiteral("Rebate"));
    edit("rebate", 63, QStringLiteral("Government rebate shown on bill."), lbRebate);
    QLabel* lbPotDisc = label(QStringLiteral("Pay On Time %"));
    edit("potDisc", 64, QStringLiteral("Pay on time discount offered."), lbPotDisc);
    QLabel* lbOtherDisc = label(QStringLiteral("Other Disc. $"));
    edit("otherDisc", 65, QStringLiteral("Other discounts included in bill."), lbOtherDisc);
    QLabel* lbSolarRate = label(QStringLiteral("Solar"));
    TKorvelEdit* te_SolarRate =
        edit("solarRate", 66, QStringLiteral("The current solar feed in rate shown on bill."), lbSolarRate);
    setTextColour(te_SolarRate, QColor(0, 128, 0));
    TKorvelEdit* te_SolarOffered =
        edit("solarOffered", 67, QStringLiteral("The solar feed in rate offered in supply agreement."));
    TKorvelEdit* te_SolarKwh =
        edit("solarKwh", 68, QStringLiteral("Total solar feed in kWh's shown on bill."));

    // --- shown, not entered ---
    te_MeterChargeExGst = bind(new TKorvelEdit(p), "te_", "meterChargeExGst", -1,
                               QStringLiteral("Daily meter charge including GST"), nullptr);
    te_BillSolarValue = bind(new TKorvelEdit(p), "te_", "billSolarValue", -1,
                             QStringLiteral("Value of solar feed in"), nullptr);
    te_NoDaysRate1 = bind(new TKorvelEdit(p), "te_", "noDaysRate1", -1, QString(), nullptr);
    te_NoDaysRate2 = bind(new TKorvelEdit(p), "te_", "noDaysRate2", -1, QString(), nullptr);
    for (TKorvelEdit* e : {te_MeterChargeExGst, te_BillSolarValue, te_NoDaysRate1, te_NoDaysRate2}) {
        e->setProtected(true);
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setFocusPolicy(Qt::NoFocus);
    }
    te_NoDaysRate1->setEnabled(false);
    te_NoDaysRate2->setEnabled(false);
    ch_IncGst = new QCheckBox(QStringLiteral("Rate's are Inc GST"), p);
    ch_IncGst->setObjectName(QStringLiteral("ch_IncGst"));
    ch_MeterCharge = new QCheckBox(QStringLiteral("Meter rate is Inc GST."), p);
    ch_MeterCharge->setObjectName(QStringLiteral("ch_MeterCharge"));
    bnRDel1 = new QPushButton(QStringLiteral("X"), p);
    bnRDel1->setObjectName(QStringLiteral("bnRDel1"));
    bnRDel2 = new QPushButton(QStringLiteral("X"), p);
    bnRDel2->setObjectName(QStringLiteral("bnRDel2"));
    for (QPushButton* b : {bnRDel1, bnRDel2}) {
        b->setFixedWidth(28);
        b->setToolTip(QStringLiteral("Clear the dates of this rate period."));
        b->setEnabled(false);
    }
    connect(bnRDel1, &QPushButton::clicked, this, &TfrmReadCycle::bnRDel1Click);
    connect(bnRDel2, &QPushButton::clicked, this, &TfrmReadCycle::bnRDel2Click);

    // --- layout ---
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);
    int r = 0;
    g->addWidget(lbDocRef, r, 0);
    g->addWidget(te_DocRef, r, 1, 1, 2);
    g->addWidget(lbNmiid, r, 3);
    g->addWidget(cb_Nmiid, r, 4, 1, 2);
    g->addWidget(ch_SingleRate, r, 6, 1, 2);
    g->addWidget(lbReadMonth, r, 8);
    g->addWidget(cb_ReadMonth, r, 9, 1, 2);
    ++r;
    g->addWidget(lbAddress, r, 0);
    g->addWidget(te_Address, r, 1, 1, 10);
    ++r;
    g->addWidget(lbDateFrom, r, 0);
    g->addWidget(dte_DateFrom, r, 1, 1, 2);
    g->addWidget(lbDateTo, r, 3);
    g->addWidget(dte_DateTo, r, 4, 1, 2);
    g->addWidget(lbDays, r, 6);
    g->addWidget(billControl(QStringLiteral("daysInPeriod")), r, 7);
    g->addWidget(lbTotalKwh, r, 8);
    g->addWidget(billControl(QStringLiteral("totalKWH")), r, 9, 1, 2);
    ++r;
    const auto rateRow = [&](QLabel* lbFrom, TKorvelDateTimePicker* from, TKorvelEdit* fromBox, QLabel* lbTo,
                             TKorvelDateTimePicker* to, TKorvelEdit* toBox, TKorvelEdit* days,
                             QPushButton* clear) {
        g->addWidget(lbFrom, r, 0);
        g->addWidget(from, r, 1);
        g->addWidget(fromBox, r, 2);
        g->addWidget(lbTo, r, 3);
        g->addWidget(to, r, 4);
        g->addWidget(toBox, r, 5);
        g->addWidget(caption(QStringLiteral("No Days"), p), r, 6);
        g->addWidget(days, r, 7);
        g->addWidget(clear, r, 8);
        ++r;
    };
    rateRow(lbRate1From, dte_RateChange1From, _rateChange1From, lbRate1To, dte_RateChange1To, _rateChange1To,
            te_NoDaysRate1, bnRDel1);
    rateRow(lbRate2From, dte_RateChange2From, _rateChange2From, lbRate2To, dte_RateChange2To, _rateChange2To,
            te_NoDaysRate2, bnRDel2);
    g->addWidget(lbOpening, r, 0);
    g->addWidget(billControl(QStringLiteral("openingBalance")), r, 1, 1, 2);
    g->addWidget(lbTotalExGst, r, 3);
    g->addWidget(billControl(QStringLiteral("totalExGst")), r, 4, 1, 2);
    g->addWidget(lbGst, r, 6);
    g->addWidget(billControl(QStringLiteral("gst")), r, 7);
    g->addWidget(lbBillTotal, r, 8);
    g->addWidget(billControl(QStringLiteral("billTotal")), r, 9, 1, 2);
    ++r;
    g->addWidget(ch_IncGst, r, 1, 1, 3);
    g->addWidget(ch_MeterCharge, r, 4, 1, 3);
    ++r;

    g->addWidget(caption(QStringLiteral("Consumption"), p, true), r++, 0);
    for (int period = 0; period < 3; ++period) {
        g->addWidget(caption(QString::number(period + 1), p, true), r, 1 + period * 3, 1, 3,
                     Qt::AlignHCenter);
        g->addWidget(caption(QStringLiteral("Rate $"), p), r + 1, 1 + period * 3);
        g->addWidget(caption(QStringLiteral("Offered"), p), r + 1, 2 + period * 3);
        g->addWidget(caption(QStringLiteral("kWh"), p), r + 1, 3 + period * 3);
    }
    r += 2;
    for (size_t b = 0; b < bandEdits.size(); ++b) {
        g->addWidget(caption(QString::fromLatin1(bands[b].caption), p), r, 0);
        for (int i = 0; i < 9; ++i)
            g->addWidget(bandEdits[b][size_t(i)], r, 1 + i);
        ++r;
    }
    g->addWidget(caption(QStringLiteral("Meter Charges"), p, true), r, 0);
    g->addWidget(caption(QStringLiteral("Inc GST $"), p), r++, 9);
    g->addWidget(caption(QStringLiteral("Daily"), p), r, 0);
    for (int i = 0; i < 6; ++i)
        g->addWidget(meterEdits[size_t(i)], r, 1 + (i / 2) * 3 + (i % 2));
    g->addWidget(te_MeterChargeExGst, r, 9);
    ++r;
    g->addWidget(caption(QStringLiteral("Discounts / Rebates"), p, true), r++, 0);
    g->addWidget(lbOpCon, r, 0);
    g->addWidget(te_OpConcession, r, 1);
    g->addWidget(te_OffPeakConRateOffered, r, 2);
    g->addWidget(te_OffpeakconKwh, r, 3);
    g->addWidget(lbOpConCost, r, 4);
    g->addWidget(billControl(QStringLiteral("opConCost")), r, 5);
    ++r;
    g->addWidget(lbRebate, r, 0);
    g->addWidget(billControl(QStringLiteral("rebate")), r, 1);
    g->addWidget(lbPotDisc, r, 2);
    g->addWidget(billControl(QStringLiteral("potDisc")), r, 3);
    g->addWidget(lbOtherDisc, r, 4);
    g->addWidget(billControl(QStringLiteral("otherDisc")), r, 5);
    ++r;
    g->addWidget(caption(QStringLiteral("Solar Generation"), p, true), r++, 0);
    g->addWidget(lbSolarRate, r, 0);
    g->addWidget(te_SolarRate, r, 1);
    g->addWidget(te_SolarOffered, r, 2);
    g->addWidget(te_SolarKwh, r, 3);
    g->addWidget(caption(QStringLiteral("Value $"), p), r, 4);
    g->addWidget(te_BillSolarValue, r, 5);
    ++r;
    g->setRowStretch(r, 1);
    auto* outer = new QVBoxLayout(p);
    outer->addLayout(g);
    return scroll;
}

QWidget* TfrmReadCycle::buildAnalysisPage() {
    pgAnalysis = new QWidget(this);
    pgAnalysis->setObjectName(QStringLiteral("pgAnalysis"));
    const auto figureEdit = [this](const QString& name, QWidget* parent) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setFocusPolicy(Qt::ClickFocus);
        e->setMinimumWidth(80);
        m_figures.insert(name, e);
        return e;
    };
    const auto grid = [&](QGroupBox* box, const QStringList& rows, const QStringList& columns,
                          const std::vector<QStringList>& names) {
        auto* g = new QGridLayout(box);
        for (int c = 0; c < columns.size(); ++c)
            g->addWidget(caption(columns[c], box), 0, c + 1, Qt::AlignHCenter);
        for (int r = 0; r < rows.size(); ++r) {
            g->addWidget(caption(rows[r], box), r + 1, 0);
            for (int c = 0; c < names[size_t(r)].size(); ++c)
                g->addWidget(figureEdit(names[size_t(r)][c], box), r + 1, c + 1);
        }
        g->setRowStretch(int(rows.size()) + 2, 1); // rows packed at the top of a taller box
    };
    gbConsumption = new QGroupBox(QStringLiteral("Consumption (Average for cycle)"), pgAnalysis);
    gbConsumption->setObjectName(QStringLiteral("gbConsumption"));
    grid(gbConsumption,
         {QStringLiteral("Peak"), QStringLiteral("Shoulder"), QStringLiteral("Off Peak"),
          QStringLiteral("C/Load"), QStringLiteral("Solar"), QStringLiteral("kWh")},
         {QStringLiteral("Daily*"), QStringLiteral("Monthly"), QStringLiteral("Cycle")},
         {{"dailyPeakAverageKwh", "monthlyAveragePeakKwh", "CyclePeakKwh"},
          {"DailyShoulderAverageKwh", "MonthlyAverageShoulderKwh", "cycleShoulderKwh"},
          {"dailyOffPeakAverageKwh", "monthlyAverageOffPeakKwh", "CycleOffPeakKwh"},
          {"dailyControlledLoadKwh", "monthlyAverageControlledLoadKwh", "cycleControlledLoadKwh"},
          {"dailyAverageSolarKwh", "monthlyAverageSolarKwh", "cycleSolarKwh"},
          {"dailyAverageKwh", "monthAverageKwh", "cycleTotalKwh"}});
    gbCostings = new QGroupBox(QStringLiteral("Costings (Average for cycle)"), pgAnalysis);
    gbCostings->setObjectName(QStringLiteral("gbCostings"));
    grid(gbCostings,
         {QStringLiteral("Peak $"), QStringLiteral("Shoulder $"), QStringLiteral("Off Peak $"),
          QStringLiteral("C/Load $"), QStringLiteral("Solar $")},
         {QStringLiteral("Daily*"), QStringLiteral("Monthly"), QStringLiteral("Cycle")},
         {{"peakDailyAverageCost", "peakMonthlyAverageCost", "cyclePeakCost"},
          {"shoulderDailyAverageCost", "shoulderMonthlyAverageCost", "cycleShoulderCost"},
          {"offPeakDailyAverageCost", "offPeakMonthlyAverageCost", "cycleOffPeakCost"},
          {"controlledLoadDailyAverageCost", "monthlyControlledLoadAverageCost", "cycleControlledLoadCost"},
          {"dailySolarAvaerageIncome", "monthlySolarAverageIncome", "cycleSolarIncome"}});
    gbTotals = new QGroupBox(QStringLiteral("Costings (Average for cycle)"), pgAnalysis);
    gbTotals->setObjectName(QStringLiteral("gbTotals"));
    grid(gbTotals,
         {QStringLiteral("Peak $"), QStringLiteral("Shoulder $"), QStringLiteral("Off Peak $"),
          QStringLiteral("C/Load $"), QStringLiteral("Solar $"), QStringLiteral("Total $")},
         {QStringLiteral("Totals $")},
         {{"peakTotalCost"},
          {"totalShoulderCost"},
          {"totalOffPeakCost"},
          {"totalControlledLoadCost"},
          {"totalSolarIncome"},
          {"totalCost"}});
    auto* totalsLayout = static_cast<QGridLayout*>(gbTotals->layout());
    totalsLayout->addWidget(
        caption(QStringLiteral("* Daily averages are not included in these totals."), gbTotals), 7, 0, 1, 2);

    auto* summary = new QGroupBox(QStringLiteral("Summary"), pgAnalysis);
    summary->setObjectName(QStringLiteral("gbSummary"));
    auto* sg = new QGridLayout(summary);
    const QStringList summaryCaptions = {QStringLiteral("Peak kWh"),     QStringLiteral("Shoulder kWh"),
                                         QStringLiteral("Off Peak kWh"), QStringLiteral("C/Load kWh"),
                                         QStringLiteral("Total kWh"),    QStringLiteral("Solar kWh"),
                                         QStringLiteral("Days in Cycle")};
    const QStringList summaryNames = {QStringLiteral("peakUse"),    QStringLiteral("shoulderKwhUsed"),
                                      QStringLiteral("offpeakUse"), QStringLiteral("CtrlLoad"),
                                      QStringLiteral("totalKWH"),   QStringLiteral("totalSolar"),
                                      QStringLiteral("days")};
    for (int i = 0; i < summaryNames.size(); ++i) {
        sg->addWidget(caption(summaryCaptions[i], summary), i, 0);
        sg->addWidget(figureEdit(summaryNames[i], summary), i, 1);
    }
    int row = int(summaryNames.size());
    for (const auto& [name, text] : {std::pair{"dateFrom", "Begin Date"}, std::pair{"dateTo", "End Date"}}) {
        auto* d = new QDateEdit(summary);
        d->setObjectName(QString::fromLatin1(name));
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setReadOnly(true);
        d->setButtonSymbols(QAbstractSpinBox::NoButtons);
        d->setSpecialValueText(QStringLiteral(" "));
        d->setMinimumDate(QDate(1900, 1, 1));
        d->setDate(d->minimumDate());
        m_analysisDates.insert(QString::fromLatin1(name), d);
        sg->addWidget(caption(QString::fromLatin1(text), summary), row, 0);
        sg->addWidget(d, row++, 1);
    }
    lbMonths = caption(QString(), summary);
    lbMonths->setObjectName(QStringLiteral("lbMonths"));
    sg->addWidget(lbMonths, row, 1);

    auto* mode = new QGroupBox(pgAnalysis);
    mode->setObjectName(QStringLiteral("gbMode"));
    auto* mg = new QGridLayout(mode);
    rbAverage = new QRadioButton(QStringLiteral("Average"), mode);
    rbAverage->setObjectName(QStringLiteral("rbAverage"));
    rbAverage->setChecked(true);
    rbActual = new QRadioButton(QStringLiteral("Actual for month"), mode);
    rbActual->setObjectName(QStringLiteral("rbActual"));
    cb_MonthsOfPeriod = new QComboBox(mode);
    cb_MonthsOfPeriod->setObjectName(QStringLiteral("cb_MonthsOfPeriod"));
    cb_MonthsOfPeriod->setEnabled(false);
    cb_MonthsOfPeriod->setMinimumContentsLength(14);
    ch_RatesGstIncEx = new QCheckBox(QStringLiteral("Showing totals EXCLUSIVE of GST."), mode);
    ch_RatesGstIncEx->setObjectName(QStringLiteral("ch_RatesGstIncEx"));
    connect(rbAverage, &QRadioButton::clicked, this, &TfrmReadCycle::rbAverageClick);
    connect(rbActual, &QRadioButton::clicked, this, &TfrmReadCycle::rbActualClick);
    connect(cb_MonthsOfPeriod, &QComboBox::activated, this, &TfrmReadCycle::cb_MonthsOfPeriodClick);
    connect(ch_RatesGstIncEx, &QCheckBox::clicked, this, &TfrmReadCycle::ch_RatesGstIncExClick);
    mg->addWidget(rbAverage, 0, 0);
    mg->addWidget(rbActual, 1, 0);
    mg->addWidget(cb_MonthsOfPeriod, 1, 1);
    mg->addWidget(caption(QStringLiteral("Days"), mode), 1, 2);
    mg->addWidget(figureEdit(QStringLiteral("mDays"), mode), 1, 3);
    m_figures.value(QStringLiteral("mDays"))->setMaximumWidth(80);
    mg->setColumnStretch(4, 1);
    mg->addWidget(ch_RatesGstIncEx, 2, 0, 1, 4);
    auto* note = caption(
        QStringLiteral("Daily & Monthly figures are averages over the whole period. \n\nFor a selected "
                       "month\n  - Daily is the average kWh's ( kWh's / days in month),\n  - Monthly "
                       "is the actual kWh used."),
        mode);
    note->setObjectName(QStringLiteral("lbNote"));
    mg->addWidget(note, 3, 0, 1, 4);
    lbDeemed = caption(QString(), pgAnalysis);
    lbDeemed->setObjectName(QStringLiteral("lbDeemed"));
    lbDeemed->setWordWrap(true);
    lbDeemed->setFixedWidth(263);

    auto* layout = new QGridLayout(pgAnalysis);
    layout->addWidget(gbConsumption, 0, 0);
    layout->addWidget(gbCostings, 1, 0);
    layout->addWidget(gbTotals, 0, 1);
    layout->addWidget(summary, 0, 2);
    layout->addWidget(mode, 1, 1, 1, 2);
    layout->addWidget(lbDeemed, 2, 0, 1, 3);
    layout->setRowStretch(3, 1);
    return pgAnalysis;
}

QWidget* TfrmReadCycle::buildVerificationPage() {
    pgVerification = new QWidget(this);
    pgVerification->setObjectName(QStringLiteral("pgVerification"));
    auto* layout = new QVBoxLayout(pgVerification);
    const auto group = [&](const QString& title, const std::vector<std::pair<QString, QString>>& rows) {
        auto* box = new QGroupBox(title, pgVerification);
        auto* g = new QGridLayout(box);
        int r = 0;
        for (const auto& [text, name] : rows) {
            g->addWidget(caption(text, box), r, 0);
            auto* e = new QLineEdit(box);
            e->setObjectName(name);
            e->setReadOnly(true);
            e->setAlignment(Qt::AlignRight);
            e->setMaximumWidth(140);
            m_figures.insert(name, e);
            g->addWidget(e, r++, 1);
        }
        g->setColumnStretch(2, 1);
        layout->addWidget(box);
        return g;
    };
    QGridLayout* g1 =
        group(QString(), {{QStringLiteral("kWh Charges from Meter data  $"), QStringLiteral("total")},
                          {QStringLiteral("Meter Charge $"), QStringLiteral("plusMeter")},
                          {QStringLiteral("@ per day"), QStringLiteral("tmcd")},
                          {QStringLiteral("GST on Meter"), QStringLiteral("mgst")}});
    g1->addWidget(
        caption(QStringLiteral("This is calculated using the Peak & Off Peak kWh's used by the Peak & Off "
                               "Peak rates shown on bill."),
                pgVerification),
        4, 0, 1, 3);
    QGridLayout* g2 = group(QString(), {{QStringLiteral("Less $"), QStringLiteral("lessRebate")},
                                        {QStringLiteral("(-) Concession"), QStringLiteral("tCon")},
                                        {QStringLiteral("(-) Gov Rebate"), QStringLiteral("rbt")}});
    lbConRate = caption(QString(), pgVerification);
    lbConRate->setObjectName(QStringLiteral("lbConRate"));
    lbConRate->hide();
    g2->addWidget(lbConRate, 3, 0, 1, 3);
    group(QString(), {{QStringLiteral("Total $"), QStringLiteral("TotalConsumptionCost")},
                      {QStringLiteral("= (Tot - Reb) $"), QStringLiteral("ttal")},
                      {QStringLiteral("(+) GST"), QStringLiteral("gst")},
                      {QStringLiteral("(-) Other Disc."), QStringLiteral("otherDiscTotal")}});
    group(QString(), {{QStringLiteral("Less Solar Gen $"), QStringLiteral("lessSolar")}});
    QGridLayout* g5 = group(QString(), {{QStringLiteral("Total inc GST$"), QStringLiteral("plusGST")},
                                        {QStringLiteral("Difference $"), QStringLiteral("diff")}});
    lbDiffMsg = caption(QString(), pgVerification, true);
    lbDiffMsg->setObjectName(QStringLiteral("lbDiffMsg"));
    g5->addWidget(lbDiffMsg, 2, 0, 1, 3);
    QGridLayout* g6 =
        group(QString(), {{QStringLiteral("After Pay On Time Disc inc GST$"), QStringLiteral("tAfterPot")},
                          {QStringLiteral("(-) Pay On Time Discount $"), QStringLiteral("potDiscTotal")}});
    lbPayOnTimeMessage = caption(QString(), pgVerification);
    lbPayOnTimeMessage->setObjectName(QStringLiteral("lbPayOnTimeMessage"));
    g6->addWidget(lbPayOnTimeMessage, 2, 0, 1, 3);
    layout->addStretch(1);
    return pgVerification;
}

QWidget* TfrmReadCycle::buildChartPage() {
    chart = new QChart;
    chart->setObjectName(QStringLiteral("chart"));
    chart->setTitle(QStringLiteral("Monthly kWh used (Average over month)"));
    chart->legend()->hide();
    chartView = new QChartView(chart, this);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setRenderHint(QPainter::Antialiasing);
    return chartView;
}

QWidget* TfrmReadCycle::billControl(const QString& fieldName) const {
    return m_billControls.value(fieldName.toLower());
}

TKorvelEdit* TfrmReadCycle::billEdit(const QString& fieldName) const {
    if (auto* e = qobject_cast<TKorvelEdit*>(billControl(fieldName)))
        return e;
    return p->findChild<TKorvelEdit*>(KorvelControlName(QStringLiteral("te_"), fieldName),
                                      Qt::FindDirectChildrenOnly);
}

QLineEdit* TfrmReadCycle::figure(const QString& fieldName) const {
    return m_figures.value(fieldName);
}

// ---------------------------------------------------------------------------------------------
// Loading

void TfrmReadCycle::LoadBillWindow(bool connected) {
    lbDiffMsg->clear();
    if (!connected)
        return;
    db.setConnected(connected);
    agent->EditMode = 3;
    FillMeterTree();
    if (QTreeWidgetItem* selected = tv->currentItem())
        tv->expandItem(selected);
    agent->ClearEdits(p);
    ClearRateBoxesWithoutDate();
    LoadNmiLists();
    ShowAddress();
    LoadCombo(ReadCycleRecord::Months(db), cbMonths);
    LoadCombo(ReadCycleRecord::Months(db), cb_ReadMonth);
    LoadCombo(ReadCycleRecord::Retailers(db), cb_Retailer_Name);
    LoadCombo(ReadCycleRecord::Networks(db), cb_Network_Name);
    agent->GetColDef(db, ReadCycleRecord::kTable, p, QString());
    m_lastTreeNodeIndex = -1;
    const bool hints = FieldHintsShown && FieldHintsShown();
    te_Address->setShowHints(hints);
    te_Address->setShowHint(hints);
    agent->SetHintsColors(te_Address);
    FillYearList();
    cb_YearPart->setCurrentIndex(cb_YearPart->DefaultIndex());

    // Figures of the database shown before a switch are not this database's.
    for (QLineEdit* e : std::as_const(m_figures))
        e->clear();
    for (QLabel* l : {lbMonths, lbConRate, lbPayOnTimeMessage, lbDeemed})
        l->clear();
    chart->removeAllSeries();
    cb_MonthsOfPeriod->clear();
    SelectedCycleId.clear();
    agent->RecordId = -1;

    BackToBrowsing();
    RecordLoaded = false;
    bnEdit->setEnabled(false);
    bnDelete->setEnabled(false);
    bnAdd->setEnabled(pgDetails->currentIndex() == 1);
    bnGet->setEnabled(false);
    bnGraph->setEnabled(false);
    bnPrint->setEnabled(false);
}

void TfrmReadCycle::RefreshMeterLists() {
    LoadNmiLists();
    FillMeterTree();
    if (QTreeWidgetItem* selected = tv->currentItem())
        tv->expandItem(selected);
}

void TfrmReadCycle::LoadNmiLists() {
    const TKorvelListEntries meters = ReadCycleRecord::MetersByAddress(db);
    LoadCombo(meters, cb_NmiNumber);
    LoadCombo(meters, cb_Nmiid);
}

void TfrmReadCycle::FillYearList() {
    cb_YearPart->clear();
    const int year = QDate::currentDate().year();
    for (int y = year - 9; y <= year; ++y)
        cb_YearPart->addItem(QString::number(y));
    cb_YearPart->setDefaultIndex(9);
}

void TfrmReadCycle::FillMeterTree() {
    tv->clear();
    TKorvelNodeOptions rootOptions;
    rootOptions.setNodeColor(QColor(255, 0, 255));
    rootOptions.setImageIndex(3);
    rootOptions.setSelectedIndex(3);
    rootOptions.setStateIndex(3);
    TKorvelNode* root = AppendNode(tv, nullptr, rootOptions, -1, QStringLiteral("Meters by NMI"));
    TKorvelNodeOptions options;
    options.setNodeColor(Qt::blue);
    options.setImageIndex(12);
    options.setSelectedIndex(12);
    options.setStateIndex(12);
    options.setFontStyle(TFontStyle::fsItalic);
    for (const TKorvelListEntry& meter : ReadCycleRecord::MetersByNmi(db))
        AppendNode(tv, root, options, meter.id, meter.text);
    tv->setCurrentItem(root);
    if (root->childCount() == 0)
        root->setText(0, kAddMeter);
    tv->expandItem(root);
}

void TfrmReadCycle::SelectMeter(int meterId) {
    TConfig config;
    if (MeterConfig)
        config = MeterConfig(meterId);
    else
        ShowResult(LoadMeterConfig(db, meterId, config));
    m_config = config;
    if (m_config.valid) {
        AnalysisFormat = TAnalysisOptions::DecimalPattern(m_config.decimalPlaces);
        BillFormat = TAnalysisOptions::DecimalPattern(m_config.billDecimalPlaces);
    }
    TAnalysisOptions options = TAnalysisOptions::FromConfig(m_config, ch_RatesGstIncEx->isChecked());
    options.analysisFormat = AnalysisFormat;
    options.billFormat = BillFormat;
    m_analysis.setOptions(options);
}

void TfrmReadCycle::ShowAddress() {
    te_Address->setText(ReadCycleRecord::MeterAddress(db, cb_NmiNumber->getId()));
}

int TfrmReadCycle::SelectedMeterId() const {
    return cb_Nmiid->getId();
}

int TfrmReadCycle::TreeMeterId() const {
    return m_treeMeterId;
}

// ---------------------------------------------------------------------------------------------
// The tree and page 0

void TfrmReadCycle::tvClick() {
    rbAverage->setChecked(true);
    rbAverageClick();
    bnAssignRetailer->setEnabled(false);
    bnAssignNetwork->setEnabled(false);
    auto* node = dynamic_cast<TKorvelNode*>(tv->currentItem());
    if (!node)
        return;
    switch (levelOf(node)) {
    case 0:
        SelectedCycleId.clear();
        if (node->text(0) == kAddMeter && OpenMeterDetails)
            OpenMeterDetails();
        break;
    case 1: {
        const int meterId = node->RecordId();
        bnGet->setEnabled(false);
        bnAssignRetailer->setEnabled(true);
        bnAssignNetwork->setEnabled(true);
        TKorvelNodeOptions options;
        options.setNodeColor(Qt::red);
        options.setImageIndex(15);
        options.setSelectedIndex(15);
        options.setStateIndex(15);
        QList<int> shown;
        for (int i = 0; i < node->childCount(); ++i)
            if (auto* child = dynamic_cast<TKorvelNode*>(node->child(i)))
                shown << child->RecordId();
        for (const TKorvelListEntry& cycle : ReadCycleRecord::CyclesNewestFirst(db, meterId))
            if (!shown.contains(cycle.id))
                AppendNode(tv, node, options, cycle.id, cycle.text);
        cb_Retailer_Name->setCurrentIndex(cb_Retailer_Name->GetIndexByValue(
            ReadCycleRecord::CompanyOfMeter(db, Company::Retailer, meterId)));
        cb_Network_Name->setCurrentIndex(
            cb_Network_Name->GetIndexByValue(ReadCycleRecord::CompanyOfMeter(db, Company::Network, meterId)));
        SelectedCycleId.clear();
        m_treeMeterId = meterId;
        SelectMeter(meterId);
        const int index = absoluteIndex(tv, node);
        if (index != m_lastTreeNodeIndex) {
            agent->GetColDef(db, ReadCycleRecord::kTable, p, QString());
            m_lastTreeNodeIndex = index;
        }
        tv->expandItem(node);
        break;
    }
    case 2: {
        auto* meterNode = dynamic_cast<TKorvelNode*>(node->parent());
        if (!meterNode)
            return;
        if (absoluteIndex(tv, meterNode) != m_lastTreeNodeIndex || m_treeMeterId != meterNode->RecordId()) {
            m_treeMeterId = meterNode->RecordId();
            SelectMeter(m_treeMeterId);
            agent->GetColDef(db, ReadCycleRecord::kTable, p, QString());
        }
        m_lastTreeNodeIndex = absoluteIndex(tv, node);
        bnGet->setEnabled(true);
        SelectedCycleId = QString::number(node->RecordId());
        const int nmiIndex = cb_NmiNumber->findText(meterNode->text(0));
        if (nmiIndex >= 0)
            cb_NmiNumber->setCurrentIndex(nmiIndex);
        break;
    }
    default:
        break;
    }
}

void TfrmReadCycle::cb_NmiNumberChange() {
    // The agent's record stays the read cycle on show: Delete and Edit act on it, never on a meter id.
    ShowAddress();
    LoadCombo(ReadCycleRecord::Months(db), cbMonths);
}

void TfrmReadCycle::cb_NmiNumberClick() {
    cb_Nmiid->setCurrentIndex(cb_NmiNumber->currentIndex());
}

void TfrmReadCycle::cbMonthsClick() {
    cbDay->clear();
    const int year = cb_YearPart->currentText().toInt();
    const int days =
        QDate(year > 0 ? year : QDate::currentDate().year(), cbMonths->currentIndex() + 1, 1).daysInMonth();
    for (int d = 1; d <= days; ++d)
        cbDay->addItem(QString::number(d));
    cbDay->setCurrentIndex(0);
}

void TfrmReadCycle::CompanyKeyDown(TKorvelComboBox* combo, int key) {
    if (!isEnterOrTab(key))
        return;
    const QString name = combo->currentText();
    if (name.trimmed().isEmpty())
        return;
    const Company kind = combo == cb_Retailer_Name ? Company::Retailer : Company::Network;
    if (ReadCycleRecord::CompanyId(db, kind, name) == 0) {
        if (!ShowResult(TResult::Question(
                name + QStringLiteral(" is not in the database, do you wishj to add it now? Y/N"),
                QStringLiteral("Record not found"))))
            return;
        if (ReadCycleRecord::AddCompany(db, kind, name) == 0) {
            ShowResult(TResult::Error(
                QStringLiteral("\"%1\" could not be added.\r\n\r\n%2").arg(name, db.LastError()),
                QStringLiteral("Record not added")));
            return;
        }
    }
    LoadCombo(kind == Company::Retailer ? ReadCycleRecord::Retailers(db) : ReadCycleRecord::Networks(db),
              combo);
    combo->setCurrentIndex(combo->GetIndexByValue(name));
}

void TfrmReadCycle::bnAssignRetailerClick() {
    ShowResult(
        ReadCycleRecord::AssignCompany(db, Company::Retailer, TreeMeterId(), cb_Retailer_Name->getId()));
}

void TfrmReadCycle::bnAssignNetworkClick() {
    ShowResult(ReadCycleRecord::AssignCompany(db, Company::Network, TreeMeterId(), cb_Network_Name->getId()));
}

// ---------------------------------------------------------------------------------------------
// Showing a read cycle

void TfrmReadCycle::bnGetClick() {
    bnGraph->setEnabled(false);
    agent->EditMode = 3;
    ShowReadCycle(SelectedCycleId);
    RecordLoaded = agent->RecordId > 0;
    pgDetails->setCurrentIndex(1);
    bnAdd->setEnabled(pgDetails->currentIndex() == 1);
    te_BillSolarValue->setText(m_analysis.billDetailsPage().value(QStringLiteral("billSolarValue")));
    ShowAddress();
}

void TfrmReadCycle::ClearRateBoxesWithoutDate() {
    const std::pair<TKorvelEdit*, const char*> boxes[] = {{_rateChange1From, "rateChange1From"},
                                                          {_rateChange1To, "rateChange1To"},
                                                          {_rateChange2From, "rateChange2From"},
                                                          {_rateChange2To, "rateChange2To"}};
    for (const auto& [box, field] : boxes) {
        const QString value =
            agent->RecordId > 0 ? agent->GetValueByFieldName(QString::fromLatin1(field)) : QString();
        if (value.isEmpty() || value.startsWith(QLatin1String("0000")))
            box->clear();
    }
}

void TfrmReadCycle::ShowReadCycle(const QString& idText) {
    auto* msg = new TfrmMsg(this);
    msg->setObjectName(QStringLiteral("frmMsg"));
    msg->lb->setText(QStringLiteral("Analysing, please wait..."));
    msg->setMarquee(true);
    msg->setRange(0, 200);
    msg->setPosition(67);
    msg->setMarqueeInterval(100);
    msg->show();
    bnPrint->setEnabled(false);
    agent->ClearEdits(p);
    agent->ClearValues();
    m_analysis.ResetBillTotals();
    QCoreApplication::processEvents();
    setGroupCaptions();
    const auto finish = [msg] { msg->close(); };

    if (idText.isEmpty()) {
        ShowResult(TResult::Refused(QStringLiteral("There are no records for ") + cbMonths->currentText() +
                                        QStringLiteral(" ") + cb_YearPart->currentText() +
                                        QStringLiteral(" ..."),
                                    QStringLiteral("No Records")));
        bnGraph->setEnabled(false);
        ClearRateBoxesWithoutDate();
        finish();
        return;
    }
    const int id = idText.toInt();
    agent->RecordId = id;
    if (id < 1) {
        bnDelete->setEnabled(false);
        bnEdit->setEnabled(false);
        finish();
        return;
    }
    agent->FillRecord(db, p, ReadCycleRecord::CycleRowSelect(id));
    ShowStoredFigures();
    ClearRateBoxesWithoutDate();
    bnDelete->setEnabled(true);
    bnEdit->setEnabled(true);
    te_NoDaysRate1->clear();
    te_NoDaysRate2->clear();
    if (!_rateChange1From->text().isEmpty())
        te_NoDaysRate1->setText(QString::number(
            ReadCycleRecord::DaysBetween(dte_RateChange1From->date(), dte_RateChange1To->date())));
    if (!_rateChange2From->text().isEmpty())
        te_NoDaysRate2->setText(QString::number(
            ReadCycleRecord::DaysBetween(dte_RateChange2From->date(), dte_RateChange2To->date())));
    ExcludeInactiveFields();
    for (QLineEdit* e : std::as_const(m_figures))
        e->clear();
    chart->removeAllSeries();
    cb_MonthsOfPeriod->clear();

    const auto selectReadMonth = [this] {
        const int month = dte_DateTo->date().month();
        if (cb_ReadMonth->count() >= month)
            cb_ReadMonth->setCurrentIndex(month - 1);
    };
    if (!ReadCycleRecord::HasReadings(db, id)) {
        bnGraph->setEnabled(false);
        finish();
        return;
    }
    TOdbcSession session(db);
    TBillFields bill;
    if (const TResult loaded = TBillFields::Load(session, id, bill); loaded.failed()) {
        finish();
        ShowResult(loaded);
        return;
    }
    const TAnalysisRun run = m_analysis.ShowReadCycle(session, bill, m_config, cb_Nmiid->currentText());
    if (run.outcome == AnalysisResult::noReadings || run.outcome == AnalysisResult::noBillTotal ||
        (run.outcome == AnalysisResult::failed && !m_analysis.isShown())) {
        finish();
        ShowResult(run.result);
        return;
    }
    ShowPages();
    bnPrint->setEnabled(true);
    DrawMonthlyChart();
    cb_ReadMonth->setDefaultIndex(cbMonths->currentIndex());
    bnGraph->setEnabled(true);
    bnDelete->setEnabled(true);
    bnEdit->setEnabled(true);
    finish();
    selectReadMonth();
    StatusBar1->showMessage(QStringLiteral("NMI %1   Read cycle %2 to %3")
                                .arg(cb_Nmiid->currentText(),
                                     dte_DateFrom->date().toString(QStringLiteral("dd/MM/yyyy")),
                                     dte_DateTo->date().toString(QStringLiteral("dd/MM/yyyy"))));
    if (run.result.failed()) // the verification stopped at a figure it could not read
        ShowResult(run.result);
}

void TfrmReadCycle::ShowStoredFigures() {
    // The agent shows figures with two decimals at single precision; a rate such as 0.3250 would
    // show as 0.32 and be stored so by the next Edit and Save. Every decimal the bill has is shown.
    for (const auto& f : agent->Fields) {
        auto* e = qobject_cast<TKorvelEdit*>(f->Binding->Control);
        bool ok = false;
        const double value = QLocale::c().toDouble(f->Value.trimmed(), &ok);
        if (e && ok && KindOfDataType(f->DataType) == ColumnKind::Float)
            e->setText(FormatFloat(value, QStringLiteral("##,###,##0.00####")));
    }
}

void TfrmReadCycle::ShowPages() {
    ShowAnalysisTexts();
    for (const auto& [name, text] : m_analysis.verificationPage().entries())
        if (QLineEdit* e = figure(name))
            e->setText(text);
    for (const auto& [name, text] : m_analysis.billDetailsPage().entries())
        if (TKorvelEdit* e = billEdit(name))
            e->setText(text);
    cb_MonthsOfPeriod->clear();
    cb_MonthsOfPeriod->addItems(m_analysis.monthsOfPeriod());
    cb_MonthsOfPeriod->setCurrentIndex(0);
    const TPageTexts& labels = m_analysis.labels();
    lbMonths->setText(labels.value(QStringLiteral("lbMonths")));
    lbDeemed->setText(labels.value(QStringLiteral("lbDeemed")));
    lbConRate->setText(labels.value(QStringLiteral("lbConRate")));
    lbConRate->setVisible(labels.contains(QStringLiteral("lbConRate")));
    lbDiffMsg->setText(labels.value(QStringLiteral("lbDiffMsg")));
    lbPayOnTimeMessage->setText(labels.value(QStringLiteral("lbPayOnTimeMessage")));
    QPalette pal = lbPayOnTimeMessage->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    lbPayOnTimeMessage->setPalette(pal);
}

void TfrmReadCycle::ShowAnalysisTexts() {
    for (const auto& [name, text] : m_analysis.analysisPage().entries()) {
        if (QDateEdit* d = m_analysisDates.value(name))
            d->setDate(QDate::fromString(text, QStringLiteral("dd/MM/yyyy")));
        else if (QLineEdit* e = figure(name))
            e->setText(text);
    }
    setGroupCaptions();
}

void TfrmReadCycle::setGroupCaptions() {
    const TPageTexts& captions = m_analysis.captions();
    const auto title = [&captions](const char* key, const char* fallback) {
        const QString text = captions.value(QString::fromLatin1(key));
        return text.isEmpty() ? QString::fromLatin1(fallback) : text;
    };
    gbCostings->setTitle(title("Costings", "Costings (Average for cycle)"));
    gbConsumption->setTitle(title("Consumption", "Consumption (Average for cycle)"));
    gbTotals->setTitle(title("Totals", "Costings (Average for cycle)"));
}

void TfrmReadCycle::DrawMonthlyChart() {
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    const std::vector<TChartBar> bars = m_analysis.MonthlyChartBars(m_config);
    // One bar per label in its band's colour: a stacked series with one set per colour, each set
    // holding its value at its own label and 0 at the others.
    auto* series = new QStackedBarSeries;
    series->setObjectName(QStringLiteral("LineSeries1"));
    QHash<QString, QBarSet*> sets;
    QStringList labels;
    for (const TChartBar& bar : bars) {
        if (!sets.contains(bar.colour)) {
            auto* set = new QBarSet(bar.colour);
            set->setColor(QColor(bar.colour));
            set->setBorderColor(QColor(bar.colour).darker());
            sets.insert(bar.colour, set);
        }
        labels << bar.label;
    }
    for (const TChartBar& bar : bars)
        for (auto it = sets.begin(); it != sets.end(); ++it)
            it.value()->append(it.key() == bar.colour ? bar.value : 0.0);
    for (const QString& colour : {QStringLiteral("red"), QStringLiteral("fuchsia"), QStringLiteral("blue"),
                                  QStringLiteral("yellow"), QStringLiteral("lime")})
        if (sets.contains(colour))
            series->append(sets.value(colour));
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    x->setLabelsAngle(-90);
    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("Kwh"));
    y->setLabelFormat(QStringLiteral("%.2f"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    y->applyNiceNumbers();
    chart->legend()->hide();
}

void TfrmReadCycle::ExcludeInactiveFields() {
    // Start from every entered field, then leave out what this bill does not use.
    agent->FieldsFilter.clear();
    agent->GetEditControlsOrder(p);
    agent->ExcludeFields(ReadCycleRecord::ExcludedFieldList(m_config, !_rateChange1From->text().isEmpty(),
                                                            !_rateChange2From->text().isEmpty()),
                         p);
}

// ---------------------------------------------------------------------------------------------
// Data Analysis page

void TfrmReadCycle::rbAverageClick() {
    cb_MonthsOfPeriod->setEnabled(false);
    cb_MonthsOfPeriod->setCurrentIndex(0);
    if (m_analysis.ShowAverageOrMonth(TReadCycleAnalysis::AverageMonthlyItem()))
        ShowAnalysisTexts();
    else
        setGroupCaptions();
}

void TfrmReadCycle::rbActualClick() {
    cb_MonthsOfPeriod->setEnabled(true);
}

void TfrmReadCycle::cb_MonthsOfPeriodClick() {
    if (m_analysis.ShowAverageOrMonth(cb_MonthsOfPeriod->currentText()))
        ShowAnalysisTexts();
}

void TfrmReadCycle::ch_RatesGstIncExClick() {
    m_analysis.ShowCosts(ch_RatesGstIncEx->isChecked());
    ch_RatesGstIncEx->setText(m_analysis.captions().value(QStringLiteral("ratesGstIncEx")));
    if (agent->RecordId != -1 && m_analysis.isShown())
        ShowAnalysisTexts();
}

void TfrmReadCycle::setRatesGstInclusive(bool inclusive) {
    ch_RatesGstIncEx->setChecked(inclusive);
    ch_RatesGstIncExClick();
}

// ---------------------------------------------------------------------------------------------
// Entering a bill

void TfrmReadCycle::ShowLastOfferedRates() {
    ReadCycleRecord::TOfferedRates rates;
    if (!ReadCycleRecord::LastOfferedRates(db, rates))
        return;
    const std::pair<const char*, QString> shown[] = {{"peakRateOffered", rates.peak},
                                                     {"offPeakRateOffered", rates.offPeak},
                                                     {"offPeakConRateOffered", rates.offPeakConcession},
                                                     {"meterRateOffered", rates.meter}};
    for (const auto& [field, text] : shown)
        if (TKorvelEdit* e = billEdit(QString::fromLatin1(field)))
            e->setText(text);
}

void TfrmReadCycle::bnAddClick() {
    agent->EditMode = 0;
    agent->PrepairAdd(p);
    ClearRateBoxesWithoutDate();
    for (TKorvelEdit* e : {te_NoDaysRate1, te_NoDaysRate2, te_MeterChargeExGst, te_BillSolarValue})
        e->clear();
    ExcludeInactiveFields();
    bnRDel1->setEnabled(true);
    bnRDel2->setEnabled(true);
    tv->setEnabled(false);
    agent->ShowHints(FieldHintsShown && FieldHintsShown(), false);
    // A new bill belongs to the meter chosen in the tree until the person picks another.
    cb_Nmiid->setCurrentIndex(
        cb_Nmiid->GetIndexById(TreeMeterId() > 0 ? TreeMeterId() : cb_NmiNumber->getId()));
    agent->SetFocusFirst();
    ch_IncGst->setChecked(ShowResult(TResult::Question(QStringLiteral("Are the kWh rate's inclusive of gst?"),
                                                       QStringLiteral("kWh Rate - GST"))));
    ch_MeterCharge->setChecked(ShowResult(TResult::Question(
        QStringLiteral("Is the meter rate inclusive of gst?"), QStringLiteral("Meter Charge - GST"))));
    ShowLastOfferedRates();
}

void TfrmReadCycle::bnEditClick() {
    if (agent->RecordId < 1)
        return;
    agent->ShowHints(FieldHintsShown && FieldHintsShown(), false);
    agent->EditMode = 1;
    agent->PrepairEdit(p);
    bnRDel1->setEnabled(true);
    bnRDel2->setEnabled(true);
    agent->SetFocusFirst();
    tv->setEnabled(false);
}

bool TfrmReadCycle::ValidateRateDates() {
    const auto dateOf = [](TKorvelDateTimePicker* picker, TKorvelEdit* box) {
        return box->text().isEmpty() ? QDate() : picker->date();
    };
    const ReadCycleRecord::TRateDates dates{dte_DateFrom->date(),
                                            dte_DateTo->date(),
                                            dateOf(dte_RateChange1From, _rateChange1From),
                                            dateOf(dte_RateChange1To, _rateChange1To),
                                            dateOf(dte_RateChange2From, _rateChange2From),
                                            dateOf(dte_RateChange2To, _rateChange2To)};
    const ReadCycleRecord::TRateDateCheck check = ReadCycleRecord::ValidateRateDates(dates);
    if (check.ok())
        return true;
    TKorvelDateTimePicker* picker = nullptr;
    switch (check.field) {
    case ReadCycleRecord::RateDateField::rate1From:
        picker = dte_RateChange1From;
        break;
    case ReadCycleRecord::RateDateField::rate1To:
        picker = dte_RateChange1To;
        break;
    case ReadCycleRecord::RateDateField::rate2From:
        picker = dte_RateChange2From;
        break;
    case ReadCycleRecord::RateDateField::rate2To:
        picker = dte_RateChange2To;
        break;
    case ReadCycleRecord::RateDateField::none:
        break;
    }
    if (picker)
        picker->setFocus();
    ShowResult(check.result);
    return false;
}

void TfrmReadCycle::bnSaveClick() {
    const bool adding = agent->EditMode == 0;
    if (!adding && agent->EditMode != 1)
        return;
    if (!ValidateRateDates())
        return;
    const QString nmi = cb_Nmiid->currentText();
    int meterId = ReadCycleRecord::MeterIdOfNmi(db, nmi);
    if (meterId == 0) {
        const bool add = !nmi.trimmed().isEmpty() &&
                         ShowResult(TResult::Question(
                             nmi + QStringLiteral(" is not in the database, do you wishj to add it now? Y/N"),
                             QStringLiteral("Record not found")));
        if (add)
            meterId = ReadCycleRecord::AddMeter(db, nmi, te_Address->text());
        if (meterId == 0) {
            ShowResult(TResult::Refused(
                QStringLiteral("Cannot complete Save operation.\r\n\r\nThe NMI Number does not "
                               "exist and you elected not to add ") +
                    nmi + QStringLiteral(" to the database."),
                QStringLiteral("Abandon Save.")));
            return;
        }
        const QString typed = te_Address->text();
        LoadNmiLists();
        cb_Nmiid->setCurrentIndex(cb_Nmiid->GetIndexById(meterId));
        te_Address->setText(typed);
        FillMeterTree();
    }
    // A refused value or statement is reported by the agent, which keeps the record open.
    if (!agent->SaveRecord(db, p, ReadCycleRecord::kTable,
                           ReadCycleRecord::CycleRowCondition(agent->RecordId)))
        return;
    const int cycleId = adding ? ReadCycleRecord::NewestCycleId(db, meterId) : agent->RecordId;
    ReadCycleRecord::RememberOfferedRates(db,
                                          {billEdit(QStringLiteral("peakRateOffered"))->text(),
                                           billEdit(QStringLiteral("offPeakRateOffered"))->text(),
                                           billEdit(QStringLiteral("offPeakConRateOffered"))->text(),
                                           billEdit(QStringLiteral("meterRateOffered"))->text()},
                                          meterId);
    agent->EditMode = 3;
    BackToBrowsing();

    // The tree shows the meter's cycles again with the saved one selected; the pages show it as stored.
    for (int i = 0; tv->topLevelItem(0) && i < tv->topLevelItem(0)->childCount(); ++i) {
        auto* meterNode = dynamic_cast<TKorvelNode*>(tv->topLevelItem(0)->child(i));
        if (!meterNode || meterNode->RecordId() != meterId)
            continue;
        qDeleteAll(meterNode->takeChildren());
        tv->setCurrentItem(meterNode);
        tvClick();
        for (int c = 0; c < meterNode->childCount(); ++c)
            if (auto* cycleNode = dynamic_cast<TKorvelNode*>(meterNode->child(c));
                cycleNode && cycleNode->RecordId() == cycleId) {
                tv->setCurrentItem(cycleNode);
                tvClick();
            }
    }
    SelectedCycleId = QString::number(cycleId);
    ShowReadCycle(SelectedCycleId);
    RecordLoaded = agent->RecordId > 0;
    te_BillSolarValue->setText(m_analysis.billDetailsPage().value(QStringLiteral("billSolarValue")));
    ShowAddress();
    BackToBrowsing();
}

void TfrmReadCycle::BackToBrowsing() {
    agent->ButtonState(true);
    p->setEnabled(false);
    bnRDel1->setEnabled(false);
    bnRDel2->setEnabled(false);
    tv->setEnabled(true);
    const bool shown = agent->RecordId > 0;
    bnEdit->setEnabled(shown);
    bnDelete->setEnabled(shown);
    if (pgDetails->currentIndex() != 1)
        for (QAbstractButton* b :
             {static_cast<QAbstractButton*>(bnAdd), static_cast<QAbstractButton*>(bnEdit),
              static_cast<QAbstractButton*>(bnDelete)})
            b->setEnabled(false);
}

void TfrmReadCycle::bnCancelClick() {
    if (!ShowResult(
            TResult::Question(kCancelQuestion, QStringLiteral("Cancel")).withIcon(MessageIcon::Warning)))
        return;
    agent->EditMode = 3;
    BackToBrowsing(); // the entered texts stay on screen until the next "Get Record"
}

void TfrmReadCycle::bnDeleteClick() {
    if (agent->RecordId < 1)
        return;
    const TResult sure = TResult::Question(
        QStringLiteral("By deleting this record, ALL readings relating to Meter, NMI Number:[ ") +
            cb_Nmiid->currentText() + QStringLiteral("] will aslo be deleted.\r\n\r\n") +
            QStringLiteral("Are you absolutely sure this is what you want to do? Y/N \r\n"),
        QStringLiteral("WARNING! Delete record."));
    if (!ShowResult(sure.withIcon(MessageIcon::Error)))
        return;
    const TResult deleted = ReadCycleRecord::DeleteReadCycle(db, agent->RecordId);
    if (deleted.failed()) {
        ShowResult(deleted);
        return;
    }
    agent->ClearEdits(p);
    LoadBillWindow(true);
}

void TfrmReadCycle::bnRDel1Click() {
    _rateChange1From->clear();
    _rateChange1To->clear();
}

void TfrmReadCycle::bnRDel2Click() {
    _rateChange2From->clear();
    _rateChange2To->clear();
}

void TfrmReadCycle::agentKeyDown(QWidget* sender, int key) {
    if (!isEnterOrTab(key))
        return;
    if (sender == cb_Nmiid) {
        te_Address->setText(ReadCycleRecord::MeterAddress(db, cb_Nmiid->getId()));
        te_Address->setEnabled(true);
        te_Address->setFocus();
        return;
    }
    if (sender == te_Address) {
        if (cb_Nmiid->getId() > 0 &&
            !ReadCycleRecord::StoreMeterAddress(db, cb_Nmiid->getId(), te_Address->text()))
            ShowResult(
                TResult::Error(QStringLiteral("The address could not be stored: %1").arg(db.LastError()),
                               QStringLiteral("Address")));
        cb_ReadMonth->setFocus();
        return;
    }
    const auto is = [this, sender](const char* field) {
        return sender == billControl(QString::fromLatin1(field));
    };
    if (((is("peakCharge") || is("offPeakCharge") || is("controlledLoadRate")) && ch_IncGst->isChecked()) ||
        (is("meterCharge") && ch_MeterCharge->isChecked())) {
        auto* e = static_cast<TKorvelEdit*>(sender);
        const QString exclusive = ReadCycleRecord::ExclusiveOfGst(e->text());
        if (!exclusive.isEmpty())
            e->setText(exclusive);
    }
    if (is("opConcession"))
        static_cast<TKorvelEdit*>(sender)->setText(billEdit(QStringLiteral("offPeakCharge"))->text());
    agent->SetFocus(sender, p, bnSave);
}

// ---------------------------------------------------------------------------------------------
// Pages and tool buttons

void TfrmReadCycle::pgDetailsChange(int index) {
    if (m_changingPage)
        return;
    if (agent->EditMode != 3) {
        if (!ShowResult(TResult::Question(kCancelQuestion, QStringLiteral("Cancel")))) {
            m_changingPage = true;
            pgDetails->setCurrentIndex(m_shownPage);
            m_changingPage = false;
            return;
        }
        agent->EditMode = 3;
        agent->ButtonState(true);
        p->setEnabled(false);
        bnRDel1->setEnabled(false);
        bnRDel2->setEnabled(false);
        tv->setEnabled(true);
    }
    m_shownPage = index;
    if (index == 0) {
        rbAverage->setChecked(true);
        rbAverageClick();
    }
    const std::initializer_list<QAbstractButton*> five = {bnAdd, bnEdit, bnSave, bnDelete, bnCancel};
    if (index == 1) {
        agent->ButtonState(true);
        bnAdd->setEnabled(true); // a bill can be added to the chosen meter at any time
        bnEdit->setEnabled(RecordLoaded && agent->RecordId > 0);
        bnDelete->setEnabled(RecordLoaded && agent->RecordId > 0);
    } else {
        for (QAbstractButton* b : five)
            b->setEnabled(false);
    }
}

void TfrmReadCycle::bnExitClick() {
    agent->Closing = true;
    if (QWidget* top = window(); top && top != this)
        top->close();
    QCoreApplication::quit();
}

void TfrmReadCycle::bnGraphClick() {
    if (agent->RecordId > 0)
        emit graphRequested(agent->RecordId);
}

void TfrmReadCycle::bnPrintClick() {
    if (agent->RecordId > 0)
        emit printRequested(agent->RecordId);
}

void TfrmReadCycle::bnWeatherClick() {
    emit weatherRequested();
}

void TfrmReadCycle::bnGoogleClick() {
    emit googleRequested(te_Address->text());
}

void TfrmReadCycle::bnSolarExClick() {
    emit solarExposureRequested();
}
