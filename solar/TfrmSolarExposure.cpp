#include "solar/TfrmSolarExposure.h"

#include "core/Dates.h"
#include "core/MessageBoxes.h"
#include "core/TfrmMsg.h"
#include "framework/KorvelLoaders.h"
#include "framework/TKorvelAgent.h"
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelDateTimePicker.h"
#include "framework/TKorvelEdit.h"
#include "solar/BomFetch.h"
#include "solar/PvDetails.h"
#include "solar/SolarDatabase.h"
#include "solar/SolarFigures.h"

#include <QAction>
#include <QApplication>
#include <QAreaSeries>
#include <QCalendarWidget>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

using SolarFigures::Figure;
using SolarFigures::FigureColour;

const QString TfrmSolarExposure::kTitle = QStringLiteral("Ohmix - Solar Exposure");

namespace {

constexpr int kMonthSeries = 12;
constexpr int kSeriesCount = 17;
constexpr int kColumnWidth = 30;
constexpr int kRowHeight = 20;

const QString kEditingOn = QStringLiteral("Add / Modify Values (F2 to Deactivate)");
const QString kEditingOff = QStringLiteral("Add / Modify Values (F2 to Activate)");

// Colours the figures were designed with and the ones the totals switch them to.
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kTeal(0, 128, 128);
const QColor kMoneyGreen(192, 220, 192);
const QColor kWhite(255, 255, 255);

void setEditColours(TKorvelEdit* edit, const QColor& background, const QColor& text) {
    edit->setProtectedBGColor(background);
    edit->setProtectedFGColor(text);
}

// Shows a figure; its colour class changes the edit's colours, Unchanged leaves them.
void showFigure(TKorvelEdit* edit, const Figure& figure) {
    edit->setText(figure.text);
    switch (figure.colour) {
    case FigureColour::Unchanged:
        break;
    case FigureColour::Highlight:
        setEditColours(edit, KorvelColors::Highlight(), edit->ProtectedFGColor());
        break;
    case FigureColour::Red:
        setEditColours(edit, kRed, edit->ProtectedFGColor());
        break;
    case FigureColour::CreditMoneyGreen:
        setEditColours(edit, kMoneyGreen, Qt::black);
        break;
    case FigureColour::DebitRed:
        setEditColours(edit, kRed, kWhite);
        break;
    case FigureColour::CreditGreen:
        setEditColours(edit, kGreen, edit->ProtectedFGColor());
        break;
    }
}

QColor shadeColour(PvReadings::CellShade shade) {
    switch (shade) {
    case PvReadings::CellShade::NotADay:
        return QColor(128, 128, 0); // olive
    case PvReadings::CellShade::InRange:
        return KorvelColors::InfoBackground();
    case PvReadings::CellShade::OddRow:
        return QColor(192, 192, 192); // silver
    case PvReadings::CellShade::EvenRow:
        return QColor(227, 227, 227); // the light 3-D colour
    case PvReadings::CellShade::Today:
        return QColor(0, 255, 255); // aqua
    case PvReadings::CellShade::Selected:
        return QColor(255, 255, 0); // yellow
    }
    return Qt::white;
}

// Drops the keys a grid cell does not take while it is being typed into.
class CellKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* line = qobject_cast<QLineEdit*>(watched);
        if (line && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            if (text.size() == 1 && text.at(0).isPrint() &&
                !PvReadings::GridKeyAccepted(text.at(0), line->text()))
                return true;
        }
        return false;
    }
};

// Draws the month grid's cells with the rules of the readings logic.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(const TfrmSolarExposure* window, const QCheckBox* showImport, QObject* parent)
        : QStyledItemDelegate(parent), m_window(window), m_showImport(showImport) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto& rows = m_window->gridRows();
        if (index.row() >= int(rows.size())) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const int gridRow = index.row() + 1;
        const int column = index.column() + 1;
        const bool selected = gridRow == m_window->selectedRow() && column == m_window->selectedColumn();
        const QString text = index.data().toString();
        const PvReadings::CellStyle style =
            PvReadings::DataCellStyle(rows[size_t(index.row())], gridRow, column, QDate::currentDate(),
                                      selected, m_showImport->isChecked(), text);
        painter->save();
        QLinearGradient gradient(option.rect.topLeft(), option.rect.bottomLeft());
        const QColor shade = shadeColour(style.shade);
        gradient.setColorAt(0, shade.lighter(112));
        gradient.setColorAt(1, shade);
        painter->fillRect(option.rect, gradient);
        if (!style.drawEmpty && style.shade != PvReadings::CellShade::NotADay) {
            QFont font = option.font;
            QColor colour = style.font == PvReadings::CellFont::Red ? kRed : kGreen;
            if (style.font == PvReadings::CellFont::BoldBlue) {
                font.setBold(true);
                colour = QColor(0, 0, 255);
            }
            painter->setFont(font);
            painter->setPen(colour);
            painter->drawText(option.rect.adjusted(1, 0, -1, 0), Qt::AlignCenter, text);
        }
        painter->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->installEventFilter(new CellKeyFilter(line));
        return editor;
    }

private:
    const TfrmSolarExposure* m_window;
    const QCheckBox* m_showImport;
};

TKorvelEdit* figureBox(QWidget* parent, const char* field, const QColor& background) {
    auto* e = new TKorvelEdit(parent);
    e->setNamePrefix(QStringLiteral("te_"));
    e->setFieldName(QString::fromLatin1(field));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(80);
    setEditColours(e, background, kWhite);
    e->setProtected(true);
    return e;
}

QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

TfrmSolarExposure::TfrmSolarExposure(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("frmSolarExposure"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kTitle);

    db.setObjectName(QStringLiteral("db"));
    db.setDatabaseType(dbTypes::sqlite);
    db.setDatasourceName(QStringLiteral("solarexposure"));
    ShowConnectionReports(db, this);
    db1.setObjectName(QStringLiteral("db1"));
    db1.setDatabaseType(dbTypes::sqlite);
    db1.setDatasourceName(QStringLiteral("ohmix"));
    ShowConnectionReports(db1, this);

    agent = new TKorvelAgent(this);
    agent->setObjectName(QStringLiteral("agent"));

    m_year = QString::number(QDate::currentDate().year());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* print = menuBar->addMenu(QStringLiteral("Print"));
    PrintSolarExposureGraph1 = print->addAction(QStringLiteral("Print Solar Exposure Graph"));
    PrintSolarExposureGraph1->setObjectName(QStringLiteral("PrintSolarExposureGraph1"));
    connect(PrintSolarExposureGraph1, &QAction::triggered, this,
            &TfrmSolarExposure::PrintSolarExposureGraph1Click);
    layout->setMenuBar(menuBar);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    buildTopPanel(top);
    layout->addWidget(top);

    tab = new QTabWidget(this);
    tab->setObjectName(QStringLiteral("tab"));
    tab->addTab(buildExposurePage(), QStringLiteral("Solar Exposure"));
    tab->addTab(buildPvPage(), QStringLiteral("PV Data"));
    tab->addTab(buildProjectionPage(), QStringLiteral("Bill Projection"));
    layout->addWidget(tab, 1);
    connect(tab, &QTabWidget::currentChanged, this, &TfrmSolarExposure::tabChanging);

    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusYear = new QLabel(m_year, statusBar);
    m_statusYear->setMinimumWidth(60);
    m_statusText = new QLabel(statusBar);
    statusBar->addWidget(m_statusYear);
    statusBar->addWidget(m_statusText, 1);
    layout->addWidget(statusBar);

    // F2 switches "Add / Modify" while the check box may be used (only on the "PV Data" page).
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    f2->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f2, &QShortcut::activated, this, [this] {
        if (ch_Editing->isEnabled()) {
            ch_Editing->setChecked(!ch_Editing->isChecked());
            ch_EditingClick();
        }
    });
    resize(1120, 760);
}

TfrmSolarExposure::~TfrmSolarExposure() = default;

// --- building the controls ---

void TfrmSolarExposure::buildTopPanel(QWidget* top) {
    const auto button = [top, this](const char* name, const QString& text,
                                    void (TfrmSolarExposure::*handler)()) {
        auto* b = new QPushButton(text, top);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    const auto combo = [top](const char* field, int minimumChars) {
        auto* c = new TKorvelComboBox(top);
        c->setNamePrefix(QStringLiteral("cb_"));
        c->setFieldName(QString::fromLatin1(field));
        c->setMinimumContentsLength(minimumChars);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return c;
    };
    cb_Url = combo("url", 30);
    cb_Url->setEditable(true); // the address is typed or pasted
    cb_Url->setToolTip(
        QStringLiteral("The address of the bureau's daily solar exposure page of a station and year."));
    connect(cb_Url, &QComboBox::activated, this, &TfrmSolarExposure::cb_UrlClick);
    bnGet = button("bnGet", QStringLiteral("Get"), &TfrmSolarExposure::bnGetClick);
    cb_Station = combo("station", 18);
    cb_Station->setEditable(false);
    connect(cb_Station, &QComboBox::activated, this, &TfrmSolarExposure::cb_StationClick);
    te_Station = new TKorvelEdit(top);
    te_Station->setNamePrefix(QStringLiteral("te_"));
    te_Station->setFieldName(QStringLiteral("station"));
    te_Station->setMinimumWidth(160);
    bnSave = button("bnSave", QStringLiteral("Save"), &TfrmSolarExposure::bnSaveClick);
    bnDelete = button("bnDelete", QStringLiteral("Delete"), &TfrmSolarExposure::bnDeleteClick);
    bnLink = button("bnLink", QStringLiteral("Link"), &TfrmSolarExposure::bnLinkClick);
    bnBreakLink = button("bnBreakLink", QStringLiteral("Break Link"), &TfrmSolarExposure::bnBreakLinkClick);
    cb_Nmiid = combo("nmiid", 12);
    cb_Nmiid->setEditable(false);
    cb_Months = combo("months", 14);
    cb_Months->setEditable(false);
    connect(cb_Months, &QComboBox::activated, this, &TfrmSolarExposure::cb_MonthsClick);

    ch_AllMonths = new QCheckBox(QStringLiteral("Show All Months"), top);
    ch_AllMonths->setObjectName(QStringLiteral("ch_AllMonths"));
    ch_AllMonths->setChecked(true);
    connect(ch_AllMonths, &QCheckBox::clicked, this, &TfrmSolarExposure::ch_AllMonthsClick);
    ch_Show = new QCheckBox(QStringLiteral("Show markers"), top);
    ch_Show->setObjectName(QStringLiteral("ch_Show"));
    connect(ch_Show, &QCheckBox::clicked, this, &TfrmSolarExposure::ch_ShowClick);
    ch_Export = new QCheckBox(QStringLiteral("Plot Solar Export for Month (kWh's)."), top);
    ch_Export->setObjectName(QStringLiteral("ch_Export"));
    connect(ch_Export, &QCheckBox::clicked, this, &TfrmSolarExposure::ch_ExportClick);
    rb1 = new QRadioButton(QStringLiteral("Megajoule"), top);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb2 = new QRadioButton(QStringLiteral("Kilowatt hour"), top);
    rb2->setObjectName(QStringLiteral("rb2"));
    rb2->setChecked(true);
    connect(rb1, &QRadioButton::clicked, this, &TfrmSolarExposure::rb1Click);
    connect(rb2, &QRadioButton::clicked, this, &TfrmSolarExposure::rb2Click);
    lbLat = new QLabel(top);
    lbLat->setObjectName(QStringLiteral("lbLat"));
    lbLon = new QLabel(top);
    lbLon->setObjectName(QStringLiteral("lbLon"));
    lbEl = new QLabel(top);
    lbEl->setObjectName(QStringLiteral("lbEl"));
    ch_Editing = new QCheckBox(QStringLiteral("Add / Modify (F2 to Activate)"), top);
    ch_Editing->setObjectName(QStringLiteral("ch_Editing"));
    ch_Editing->setEnabled(false);
    connect(ch_Editing, &QCheckBox::clicked, this, &TfrmSolarExposure::ch_EditingClick);

    auto* grid = new QGridLayout(top);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(3);
    grid->addWidget(new QLabel(QStringLiteral("BOM Url:"), top), 0, 0);
    auto* urlRow = new QHBoxLayout;
    urlRow->addWidget(cb_Url, 1);
    urlRow->addWidget(bnGet);
    urlRow->addSpacing(12);
    urlRow->addWidget(ch_Editing);
    grid->addLayout(urlRow, 0, 1, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("Latitude:"), top), 0, 6);
    grid->addWidget(lbLat, 0, 7);

    grid->addWidget(new QLabel(QStringLiteral("Station:"), top), 1, 0);
    auto* stationRow = new QHBoxLayout;
    stationRow->addWidget(cb_Station);
    stationRow->addWidget(te_Station, 1);
    for (QPushButton* b : {bnSave, bnDelete, bnLink, bnBreakLink})
        stationRow->addWidget(b);
    stationRow->addWidget(new QLabel(QStringLiteral("NMI:"), top));
    stationRow->addWidget(cb_Nmiid);
    grid->addLayout(stationRow, 1, 1, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("Longitude:"), top), 1, 6);
    grid->addWidget(lbLon, 1, 7);

    grid->addWidget(new QLabel(QStringLiteral("Month:"), top), 2, 0);
    auto* showRow = new QHBoxLayout;
    showRow->addWidget(cb_Months);
    for (QWidget* w : std::initializer_list<QWidget*>{ch_AllMonths, ch_Show, ch_Export, rb1, rb2})
        showRow->addWidget(w);
    showRow->addStretch(1);
    grid->addLayout(showRow, 2, 1, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("Elevation:"), top), 2, 6);
    grid->addWidget(lbEl, 2, 7);
    grid->setColumnStretch(5, 1);
    grid->setColumnMinimumWidth(7, 150);
}

QWidget* TfrmSolarExposure::buildExposurePage() {
    auto* page = new QWidget(this);
    m_chart = new QChart;
    m_chart->setTitle(QStringLiteral("Solar Exposure"));
    m_chart->legend()->setAlignment(Qt::AlignRight);
    m_chart->legend()->setToolTip(QStringLiteral("Months"));
    m_axisX = new QValueAxis(m_chart);
    m_axisX->setTitleText(QStringLiteral("Day of Month"));
    m_axisX->setRange(1, 31);
    m_axisX->setTickCount(31);
    m_axisX->setLabelFormat(QStringLiteral("%d"));
    m_axisY = new QValueAxis(m_chart);
    // The unit selected at start (kWh) names the axis; the unit buttons change it.
    m_axisY->setTitleText(SolarExposure::UnitCaption(SolarExposure::ExposureUnit::KilowattHour));
    m_axisY->setLabelFormat(QStringLiteral("%.1f"));
    m_chart->addAxis(m_axisX, Qt::AlignBottom);
    m_chart->addAxis(m_axisY, Qt::AlignLeft);

    const auto attach = [this](QAbstractSeries* s, QXYSeries* line) {
        m_chart->addSeries(s);
        s->attachAxis(m_axisX);
        s->attachAxis(m_axisY);
        m_series << s;
        m_lines << line;
        const int index = int(m_series.size()) - 1;
        if (auto* area = qobject_cast<QAreaSeries*>(s)) {
            area->setPointLabelsFormat(QStringLiteral("@yPoint"));
            area->setPointLabelsClipping(false);
            connect(area, &QAreaSeries::pressed, this, [this, index] { chartClickSeries(index); });
            connect(area, &QAreaSeries::released, this, [this] { chartMouseUp(); });
        } else {
            line->setPointLabelsFormat(QStringLiteral("@yPoint"));
            connect(line, &QXYSeries::pressed, this, [this, index] { chartClickSeries(index); });
            connect(line, &QXYSeries::released, this, [this] { chartMouseUp(); });
        }
    };
    for (int m = 0; m < kMonthSeries; ++m) {
        auto* upper = new QLineSeries(m_chart);
        auto* area = new QAreaSeries(upper);
        area->setName(SolarExposure::MonthSeriesTitle(m));
        static const QColor kMonthColours[kMonthSeries] = {
            QColor(230, 25, 75),  QColor(245, 130, 48), QColor(255, 225, 25), QColor(210, 245, 60),
            QColor(60, 180, 75),  QColor(70, 240, 240), QColor(0, 130, 200),  QColor(0, 0, 128),
            QColor(145, 30, 180), QColor(240, 50, 230), QColor(170, 110, 40), QColor(128, 0, 0)};
        QColor c = kMonthColours[m];
        area->setPen(QPen(c, 2)); // each month's outline stays readable where the areas overlap
        c.setAlpha(45);
        area->setBrush(c);
        attach(area, upper);
    }
    const auto line = [&](const QString& name, const QColor& colour, bool points) {
        auto* s = new QLineSeries(m_chart);
        s->setName(name);
        QPen pen(colour.isValid() ? colour : QColor(0, 0, 128), 2);
        s->setPen(pen);
        s->setPointsVisible(points);
        attach(s, s);
        return s;
    };
    line(QStringLiteral("Solar Export"), QColor(0, 255, 0), true);
    line(QStringLiteral("Solar Generated"), QColor(0, 0, 0), false);
    line(QStringLiteral("Solar Consumed"), QColor(255, 0, 0), false);
    line(QStringLiteral("Imported"), QColor(), false);
    QLineSeries* efficiency = line(QStringLiteral("Efficiency"), QColor(0, 255, 255), false);
    efficiency->setVisible(false); // inactive
    for (QLegendMarker* marker : m_chart->legend()->markers(efficiency))
        marker->setVisible(false);

    m_chartView = new QChartView(m_chart, page);
    m_chartView->setObjectName(QStringLiteral("chart"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_chartView);
    return page;
}

QGroupBox* TfrmSolarExposure::buildEntryPanel(QWidget* page) {
    auto* panel = new QGroupBox(page);
    panel->setObjectName(QStringLiteral("pr"));
    panel->setAutoFillBackground(true);
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(3);
    prCaption = new QLabel(QStringLiteral(" Ohmix - Meter && Inverter readings"), panel);
    prCaption->setObjectName(QStringLiteral("prCaption"));
    prCaption->setTextFormat(Qt::PlainText);
    // Wide enough for the longest caption a day can give.
    prCaption->setMinimumWidth(prCaption->fontMetrics().horizontalAdvance(QStringLiteral(
                                   " Ohmix - Meter & Inverter readings for: Wednesday September 30, 2000")) +
                               12);
    prCaption->setStyleSheet(QStringLiteral("background: #000080; color: white; padding: 2px;"));
    layout->addWidget(prCaption, 0, 0, 1, 4);
    const QStringList columns{QStringLiteral("This Read"), QStringLiteral("Last Read"),
                              QStringLiteral("Total kWh's")};
    for (int c = 0; c < 3; ++c)
        layout->addWidget(boldLabel(columns[c], panel), 1, c + 1, Qt::AlignCenter);
    const QStringList rows{QStringLiteral("Total Kwh"), QStringLiteral("Solar (B1)"),
                           QStringLiteral("Inverter")};
    const char* fields[3][3] = {{"e1Current", "e1Last", "e1TotalKwh"},
                                {"b3Current", "b3Last", "b3TotalKwh"},
                                {"inv1Current", "inv1Last", "inv1TotalKwh"}};
    TKorvelEdit** edits[3][3] = {{&te_E1Current, &te_E1Last, &te_E1TotalKwh},
                                 {&te_B3Current, &te_B3Last, &te_B3TotalKwh},
                                 {&te_Inv1Current, &te_Inv1Last, &te_Inv1TotalKwh}};
    int order = 0;
    for (int r = 0; r < 3; ++r) {
        auto* label = new QLabel(rows[r], panel);
        layout->addWidget(label, r + 2, 0);
        for (int c = 0; c < 3; ++c) {
            auto* e = new TKorvelEdit(panel);
            e->setNamePrefix(QStringLiteral("te_"));
            e->setFieldName(QString::fromLatin1(fields[r][c]));
            e->setOrder(++order);
            e->setAlignment(Qt::AlignRight);
            e->setFixedWidth(90);
            if (c == 2) {
                e->setReadOnly(true);
                e->setFocusPolicy(Qt::NoFocus);
                setEditColours(e, KorvelColors::InfoBackground(), Qt::black);
                e->setProtected(true);
            } else {
                e->setDecimalNumbersOnly(true);
                m_entryOrder << e;
                connect(
                    e, &TKorvelEdit::KeyDown, this,
                    [this](QWidget* sender, int key, Qt::KeyboardModifiers) { PanelKeyDown(sender, key); });
            }
            *edits[r][c] = e;
            layout->addWidget(e, r + 2, c + 1);
        }
    }
    bnDeleteReads = new QPushButton(QStringLiteral("Delete readings"), panel);
    bnDeleteReads->setObjectName(QStringLiteral("bnDeleteReads"));
    connect(bnDeleteReads, &QPushButton::clicked, this, &TfrmSolarExposure::bnDeleteReadsClick);
    layout->addWidget(bnDeleteReads, 5, 2, 1, 2, Qt::AlignRight);
    panel->adjustSize();
    return panel;
}

QWidget* TfrmSolarExposure::buildPvPage() {
    auto* page = new QWidget(this);
    m_pvPage = page;
    page->setObjectName(QStringLiteral("PVData"));

    cb_Identity = new TKorvelComboBox(page);
    cb_Identity->setNamePrefix(QStringLiteral("cb_"));
    cb_Identity->setFieldName(QStringLiteral("identity"));
    cb_Identity->setEditable(false);
    cb_Identity->setMinimumContentsLength(18);
    connect(cb_Identity, &QComboBox::activated, this, &TfrmSolarExposure::cb_IdentityClick);
    const auto picker = [page](const char* field) {
        auto* p = new TKorvelDateTimePicker(page);
        p->setNamePrefix(QStringLiteral("dtp_"));
        p->setFieldName(QString::fromLatin1(field));
        p->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        p->setCalendarPopup(true);
        return p;
    };
    dtp_From = picker("from");
    dtp_To = picker("to");
    connect(dtp_From, &QDateEdit::editingFinished, this, &TfrmSolarExposure::dtp_FromCloseUp);
    // A day chosen in the calendar: once the picker has taken it.
    connect(dtp_From->calendarWidget(), &QCalendarWidget::clicked, this, &TfrmSolarExposure::dtp_FromCloseUp,
            Qt::QueuedConnection);
    connect(dtp_To, &QDateEdit::userDateChanged, this, &TfrmSolarExposure::dtp_ToChange);
    bnGridRefresh = new QPushButton(QStringLiteral("Refresh"), page);
    bnGridRefresh->setObjectName(QStringLiteral("bnGridRefresh"));
    bnGridRefresh->setEnabled(false);
    connect(bnGridRefresh, &QPushButton::clicked, this, &TfrmSolarExposure::bnGridRefreshClick);
    lbPlot = new QLabel(QStringLiteral("Plot for"), page);
    lbPlot->setObjectName(QStringLiteral("lbPlot"));
    lbPlot->setMinimumWidth(130);
    BitBtn1 = new QToolButton(page);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setText(QStringLiteral("Graph"));
    BitBtn1->setToolTip(QStringLiteral("Plot the meter and inverter day totals of the selected month."));
    connect(BitBtn1, &QToolButton::clicked, this, &TfrmSolarExposure::BitBtn1Click);
    ch_RangeTotals = new QCheckBox(QStringLiteral("Range Totals"), page);
    ch_RangeTotals->setObjectName(QStringLiteral("ch_RangeTotals"));
    ch_ShowImport = new QCheckBox(QStringLiteral("Show Import in Cells"), page);
    ch_ShowImport->setObjectName(QStringLiteral("ch_ShowImport"));
    connect(ch_ShowImport, &QCheckBox::clicked, this, &TfrmSolarExposure::ch_ShowImportClick);

    auto* topRow = new QHBoxLayout;
    topRow->addWidget(new QLabel(QStringLiteral("PV Identity"), page));
    topRow->addWidget(cb_Identity);
    topRow->addSpacing(10);
    topRow->addWidget(new QLabel(QStringLiteral("Date from"), page));
    topRow->addWidget(dtp_From);
    topRow->addWidget(new QLabel(QStringLiteral("To"), page));
    topRow->addWidget(dtp_To);
    topRow->addWidget(bnGridRefresh);
    topRow->addSpacing(10);
    topRow->addWidget(ch_RangeTotals);
    topRow->addWidget(ch_ShowImport);
    topRow->addStretch(1);
    topRow->addWidget(lbPlot);
    topRow->addWidget(BitBtn1);

    gr = new QTableWidget(PvReadings::kGridRows, 31, page);
    gr->setObjectName(QStringLiteral("gr"));
    QStringList days;
    for (int d = 1; d <= 31; ++d)
        days << QString::number(d);
    gr->setHorizontalHeaderLabels(days);
    gr->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    gr->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    gr->horizontalHeader()->setMinimumSectionSize(kColumnWidth);
    gr->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    gr->verticalHeader()->setDefaultSectionSize(kRowHeight);
    gr->verticalHeader()->setMinimumSectionSize(kRowHeight);
    gr->verticalHeader()->setFixedWidth(kColumnWidth + 6);
    gr->setSelectionMode(QAbstractItemView::SingleSelection);
    gr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gr->setShowGrid(true);
    gr->setItemDelegate(new GridDelegate(this, ch_ShowImport, gr));
    gr->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gr->setFixedSize(kColumnWidth * 31 + kColumnWidth + 6 + 2 * gr->frameWidth(),
                     kRowHeight * PvReadings::kGridRows + gr->horizontalHeader()->sizeHint().height() +
                         2 * gr->frameWidth());
    connect(gr, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { grSelectCell(row + 1, column + 1); });
    connect(gr, &QTableWidget::cellClicked, this, [this] {
        gr->setEditTriggers(ch_Editing->isChecked()
                                ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                                : QAbstractItemView::NoEditTriggers);
    });

    // The four groups of totals.
    const auto group = [page](const QString& caption, const char* name) {
        auto* g = new QGroupBox(caption, page);
        g->setObjectName(QString::fromLatin1(name));
        return g;
    };
    // Import, export and nett in kWh and dollars, the nett with its Cr/Dr label.
    const auto kwhAndValueGroup = [&](const QString& caption, const char* name, const QString& kwhStem,
                                      const QString& valueStem, const char* crName, QLabel*& cr) {
        QGroupBox* g = group(caption, name);
        auto* grid = new QGridLayout(g);
        grid->addWidget(boldLabel(QStringLiteral("kWh's"), g), 0, 1, Qt::AlignCenter);
        grid->addWidget(boldLabel(QStringLiteral("$ Value"), g), 0, 2, Qt::AlignCenter);
        const struct {
            const char* caption;
            const char* prefix;
            QColor colour;
        } rows[] = {{"Import", "import", kRed},
                    {"Export", "export", kGreen},
                    {"Nett", "nett", KorvelColors::Highlight()}};
        int row = 1;
        for (const auto& r : rows) {
            const QString prefix = QLatin1String(r.prefix);
            grid->addWidget(new QLabel(QLatin1String(r.caption), g), row, 0);
            grid->addWidget(figureBox(g, (prefix + kwhStem).toLatin1().constData(), r.colour), row, 1);
            grid->addWidget(figureBox(g, (prefix + valueStem).toLatin1().constData(), r.colour), row, 2);
            ++row;
        }
        cr = boldLabel(QStringLiteral("Cr"), g);
        cr->setObjectName(QLatin1String(crName));
        grid->addWidget(cr, 3, 3);
        return g;
    };
    QGroupBox* totals = kwhAndValueGroup(QStringLiteral("Totals (averaged rates applied)"), "gbTotals",
                                         QStringLiteral("Kwh"), QStringLiteral("Value"), "lbCr", lbCr);
    QGroupBox* daily =
        kwhAndValueGroup(QStringLiteral("Daily Averages"), "gbDaily", QStringLiteral("AverageDailyKwh"),
                         QStringLiteral("AverageDailyValue"), "lbCr1", lbCr1);

    auto* progressive = group(QStringLiteral("Progressive Totals"), "gbProgressive");
    auto* pg = new QGridLayout(progressive);
    pg->addWidget(new QLabel(QStringLiteral("Total Exported"), progressive), 0, 0);
    pg->addWidget(figureBox(progressive, "totalgenerated", kGreen), 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("Daily Average"), progressive), 1, 0);
    pg->addWidget(figureBox(progressive, "averagePerDay", kGreen), 1, 1);
    pg->addWidget(new QLabel(QStringLiteral("New ROI period"), progressive), 2, 0);
    pg->addWidget(figureBox(progressive, "newRoiYears", KorvelColors::Highlight()), 2, 1);

    auto* inverter = group(QStringLiteral("Inverter"), "gbInverter");
    auto* ig = new QGridLayout(inverter);
    ig->addWidget(new QLabel(QStringLiteral("Generated"), inverter), 0, 0);
    ig->addWidget(figureBox(inverter, "generated", kGreen), 0, 1);
    ig->addWidget(new QLabel(QStringLiteral("Exported"), inverter), 1, 0);
    ig->addWidget(figureBox(inverter, "exported", kGreen), 1, 1);
    ig->addWidget(new QLabel(QStringLiteral("Consumed"), inverter), 2, 0);
    ig->addWidget(figureBox(inverter, "consumed", kTeal), 2, 1);

    pr = buildEntryPanel(page);
    // The panel's place while "Add / Modify" is off; it floats beside the selected cell while on.
    m_panelHome = new QWidget(page);
    m_panelHome->setObjectName(QStringLiteral("panelHome"));
    m_panelHome->setFixedSize(pr->sizeHint());

    auto* figures = new QGridLayout;
    figures->addWidget(totals, 0, 0);
    figures->addWidget(daily, 0, 1);
    figures->addWidget(progressive, 1, 0);
    figures->addWidget(inverter, 1, 1);
    figures->setColumnStretch(2, 1);
    auto* lower = new QHBoxLayout;
    lower->addLayout(figures, 1);
    lower->addWidget(m_panelHome, 0, Qt::AlignTop);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(topRow);
    layout->addWidget(gr, 0, Qt::AlignLeft);
    layout->addLayout(lower);
    layout->addStretch(1);

    pr->setEnabled(false);
    pr->raise();
    page->installEventFilter(this);
    return page;
}

QWidget* TfrmSolarExposure::buildProjectionPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("BillProjection"));
    const auto picker = [page](const char* field) {
        auto* p = new TKorvelDateTimePicker(page);
        p->setNamePrefix(QStringLiteral("dtp_"));
        p->setFieldName(QString::fromLatin1(field));
        p->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        p->setCalendarPopup(true);
        return p;
    };
    dtp_BillFrom = picker("billFrom");
    dtp_BillFrom->setObjectName(QStringLiteral("dtp_BillFrom"));
    dtp_BillTo = picker("billTo");
    dtp_BillTo->setObjectName(QStringLiteral("dtp_BillTo"));
    te_NoDays = figureBox(page, "noDays", KorvelColors::Window());
    setEditColours(te_NoDays, KorvelColors::Window(), Qt::black);
    bnCalculate = new QPushButton(QStringLiteral("Calculate"), page);
    bnCalculate->setObjectName(QStringLiteral("bnCalculate"));
    connect(bnCalculate, &QPushButton::clicked, this, &TfrmSolarExposure::bnCalculateClick);
    connect(dtp_BillFrom, &QDateEdit::dateChanged, this, &TfrmSolarExposure::ShowProjectionDays);
    connect(dtp_BillTo, &QDateEdit::dateChanged, this, &TfrmSolarExposure::ShowProjectionDays);

    auto* period = new QGroupBox(QStringLiteral("Bill Period"), page);
    auto* pl = new QHBoxLayout(period);
    pl->addWidget(new QLabel(QStringLiteral("Bill Period - From Date"), period));
    pl->addWidget(dtp_BillFrom);
    pl->addWidget(new QLabel(QStringLiteral("To"), period));
    pl->addWidget(dtp_BillTo);
    pl->addWidget(new QLabel(QStringLiteral("No of Days"), period));
    pl->addWidget(te_NoDays);
    pl->addWidget(bnCalculate);
    pl->addStretch(1);

    auto* note = new QLabel(
        QStringLiteral(
            "Note: The calculations for bill projection is based on the average daily rates for the number "
            "of consumed kWh's based on the average daily consumption by the number of days selected, the "
            "daily meter charge,  plus the gst MINUS the projected export kWh's based on daily export "
            "averages by the number of days at the average export rate. DO NOT rely on this for anything "
            "other than an estimate of what the bill may be."),
        page);
    note->setObjectName(QStringLiteral("lbNote"));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(QStringLiteral("color: red;"));

    struct Row {
        const char* field;
        const char* label;
        QColor colour;
    };
    const Row rows[] = {
        {"averageImportRate", "Average Import kWh Rate", kRed},
        {"averageMeterRate", "Average Daily Meter Rate", kRed},
        {"averageExportRate", "Average Export Rate", kGreen},
        {"averageDailyKwh", "Average Daily Import kWh's", kRed},
        {"averageDailyExportKwh", "Average Daily Export kWh's", kGreen},
        {"estimatedImportKwh", "Projected Import kWh's", kRed},
        {"estimatedExportKwh", "Projected Export kWh's", kGreen},
        {"importBillValue", "Projected Import Cost", kRed},
        {"meterCharge", "Projected Meter Charge", kRed},
        {"totalExportBillValue", "Projected  Export Income", kGreen},
        {"estGstValue", "GST", kRed},
        {"billProjectionValue", "Total", kRed},
    };
    auto* results = new QGroupBox(page);
    auto* rl = new QGridLayout(results);
    int r = 0;
    for (const Row& row : rows) {
        rl->addWidget(new QLabel(QString::fromLatin1(row.label), results), r, 0);
        rl->addWidget(figureBox(results, row.field, row.colour), r, 1);
        ++r;
    }
    lbBilCrDr = boldLabel(QStringLiteral("Debit."), results);
    lbBilCrDr->setObjectName(QStringLiteral("lbBilCrDr"));
    rl->addWidget(lbBilCrDr, r - 1, 2);
    rl->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(period);
    layout->addWidget(note);
    layout->addWidget(results, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return page;
}

TKorvelEdit* TfrmSolarExposure::figureEdit(const QString& fieldName) const {
    return findChild<TKorvelEdit*>(KorvelControlName(QStringLiteral("te_"), fieldName));
}

// --- lists and stations ---

void TfrmSolarExposure::Initialise() {
    m_loading = true;
    ShowResult(EnsureSolarTables(db));
    const QDate today = QDate::currentDate();
    dtp_From->setDate(QDate(today.year(), 1, 1));
    dtp_To->setDate(QDate(today.year(), 12, 31));
    LoadLists();
    const QList<PvDetails::PvListItem> systems = PvDetails::ListInstallations(db).items;
    TKorvelListEntries entries;
    for (const PvDetails::PvListItem& pv : systems)
        entries.push_back({int(pv.id), pv.identity});
    LoadCombo(entries, cb_Identity);
    if (cb_Identity->count() > 0) {
        cb_Identity->setCurrentIndex(0);
        cb_IdentityClick();
    } else {
        m_rows = PvReadings::BuildGridRows(dtp_From->date());
        FillGrid();
    }
    // Today's cell in the grid.
    for (int r = 0; r < int(m_rows.size()); ++r)
        if (m_rows[size_t(r)].year == today.year() && m_rows[size_t(r)].month == today.month())
            gr->setCurrentCell(r, today.day() - 1);
    if (m_row == 0)
        grSelectCell(1, 1);
    showPanelCaption(PvReadings::ReadingsCaption(today, true));
    dtp_BillFrom->setDate(today);
    dtp_BillTo->setDate(today.addDays(PvTotals::kBillPeriodDays));
    ShowProjectionDays();
    m_loading = false;
}

void TfrmSolarExposure::Reload() {
    LoadLists(cb_Url->currentText());
}

void TfrmSolarExposure::LoadLists(const QString& keepUrl) {
    m_monthNames = SolarExposure::MonthNames(db1);
    cb_Months->ClearAll();
    for (int m = 0; m < 12; ++m) {
        cb_Months->SetRecordId(m + 1);
        cb_Months->addItem(m_monthNames[m]);
    }
    cb_Months->SetRecordId(13);
    cb_Months->addItem(SolarExposure::kAllMonthsItem);
    cb_Months->setCurrentIndex(12);

    const QList<SolarExposure::BomStation> stations = SolarExposure::ListStations(db).stations;
    TKorvelListEntries names, urls;
    for (const SolarExposure::BomStation& s : stations) {
        names.push_back({int(s.id), s.station});
        urls.push_back({int(s.id), s.url});
    }
    LoadCombo(names, cb_Station);
    LoadCombo(urls, cb_Url);
    TKorvelListEntries meters;
    for (const SolarExposure::MeterItem& m : SolarExposure::ListMeters(db1).meters)
        meters.push_back({int(m.id), m.nmi});
    meters.push_back({-1, SolarExposure::kNoMeterLink});
    LoadCombo(meters, cb_Nmiid);
    if (cb_Url->count() > 0) {
        const int keep = keepUrl.isEmpty() ? -1 : cb_Url->findText(keepUrl);
        cb_Url->setCurrentIndex(keep >= 0 ? keep : 0);
        cb_UrlClick();
    } else if (!keepUrl.isEmpty()) {
        cb_Url->setEditText(keepUrl);
    }
}

void TfrmSolarExposure::ShowStationLink(const std::optional<SolarExposure::BomStation>& station) {
    const int meter = station && station->meterId != -1 ? cb_Nmiid->GetIndexById(int(station->meterId)) : -1;
    cb_Nmiid->setCurrentIndex(meter >= 0 ? meter : cb_Nmiid->count() - 1);
}

void TfrmSolarExposure::cb_UrlClick() {
    // The station of the address, its entry in the station list and its meter link.
    const auto station = SolarExposure::StationByUrl(db, cb_Url->currentText().trimmed());
    te_Station->setText(station ? station->station : QString());
    if (station)
        cb_Station->setCurrentIndex(cb_Station->GetIndexById(int(station->id)));
    ShowStationLink(station);
}

void TfrmSolarExposure::cb_StationClick() {
    te_Station->setText(cb_Station->currentText());
    const int id = cb_Station->getId();
    const int url = cb_Url->GetIndexById(id);
    if (url >= 0)
        cb_Url->setCurrentIndex(url);
    ShowStationLink(SolarExposure::StationById(db, id));
}

void TfrmSolarExposure::bnSaveClick() {
    const QString url = cb_Url->currentText().trimmed();
    const TResult saved = SolarExposure::SaveStation(db, url, te_Station->text());
    ShowResult(saved);
    if (saved.ok())
        LoadLists(url);
}

void TfrmSolarExposure::bnDeleteClick() {
    const int id = cb_Station->getId();
    if (id == -1 || !ShowResult(SolarExposure::DeleteQuestion().withIcon(MessageIcon::Warning)))
        return;
    const TResult deleted = SolarExposure::DeleteStation(db, id);
    ShowResult(deleted);
    te_Station->clear();
    LoadLists();
}

void TfrmSolarExposure::bnLinkClick() {
    const int station = cb_Station->getId();
    if (station == -1)
        return;
    const int meter = cb_Nmiid->getId();
    ShowResult(meter == -1 ? SolarExposure::BreakStationLink(db, station)
                           : SolarExposure::LinkStation(db, station, meter));
}

void TfrmSolarExposure::bnBreakLinkClick() {
    const int station = cb_Station->getId();
    if (station == -1)
        return;
    const TResult r = SolarExposure::BreakStationLink(db, station);
    ShowResult(r);
    if (r.ok())
        cb_Nmiid->setCurrentIndex(cb_Nmiid->count() - 1);
}

// --- the bureau's page and the chart ---

void TfrmSolarExposure::bnGetClick() {
    const QString address = cb_Url->currentText().trimmed();
    const TResult check = TBomFetch::CheckAddress(address);
    if (check.failed()) {
        ShowResult(check);
        return;
    }
    auto* progress = new TfrmMsg(this);
    progress->setWindowTitle(SolarExposure::kCaption);
    progress->lb->setText(QStringLiteral("Querying Bureau of Meteorolgy..."));
    progress->show();
    // Events run while the page comes: the window takes no second command meanwhile, and a window
    // closed meanwhile is not touched afterwards.
    QPointer<TfrmSolarExposure> self(this);
    QPointer<TfrmMsg> shown(progress);
    setEnabled(false);
    TBomFetch fetch;
    connect(progress->AddCancelButton(), &QPushButton::clicked, &fetch, &TBomFetch::abort);
    QApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SolarExposure::BomPageResult fetched = fetch.fetch(address);
    QApplication::restoreOverrideCursor();
    if (shown)
        shown->close();
    if (!self)
        return;
    setEnabled(true);
    const TResult told = m_exposure.take(fetched);
    if (!fetched.parsed) {
        ShowResult(told);
        return;
    }
    ShowPage(*m_exposure.page);
    tab->setCurrentIndex(0);
}

void TfrmSolarExposure::ShowPage(const SolarExposure::BomPage& page) {
    if (!page.year.isEmpty())
        m_year = page.year;
    m_statusYear->setText(m_year);
    if (!page.station.isEmpty()) {
        te_Station->setText(page.station);
        te_Station->setCursorPosition(0);
    }
    lbLat->setText(page.latitudeText);
    lbLon->setText(page.longitudeText);
    lbEl->setText(page.elevationText);
    ch_AllMonths->setChecked(true);
    cb_Months->setCurrentIndex(12);
    ShowAllMonths();
    m_chartView->setVisible(true);
    m_chart->setTitle(QStringLiteral("Solar Exposure"));
}

SolarExposure::ExposureUnit TfrmSolarExposure::unit() const {
    return rb2->isChecked() ? SolarExposure::ExposureUnit::KilowattHour
                            : SolarExposure::ExposureUnit::Megajoule;
}

QAbstractSeries* TfrmSolarExposure::series(int index) const {
    return index >= 0 && index < m_series.size() ? m_series[index] : nullptr;
}

QList<QPointF> TfrmSolarExposure::seriesPoints(int index) const {
    return index >= 0 && index < m_lines.size() ? m_lines[index]->points() : QList<QPointF>();
}

void TfrmSolarExposure::setSeriesPoints(int index, const QList<QPointF>& points) {
    m_lines[index]->replace(points);
    // An emptied area would still draw its edge; it is hidden while empty, its legend entry stays.
    if (qobject_cast<QAreaSeries*>(m_series[index])) {
        m_series[index]->setVisible(!points.isEmpty());
        for (QLegendMarker* marker : m_chart->legend()->markers(m_series[index]))
            marker->setVisible(true);
    }
}

void TfrmSolarExposure::ClearChart() {
    for (int i = 0; i < m_series.size(); ++i)
        setSeriesPoints(i, {});
}

void TfrmSolarExposure::ShowAllMonths() {
    if (m_exposure.months().isEmpty())
        return;
    ClearChart();
    const auto all = SolarExposure::AllMonthsPoints(m_exposure.months(), unit());
    double top = 0;
    for (int m = 0; m < all.size() && m < kMonthSeries; ++m) {
        QList<QPointF> points;
        for (const SolarExposure::ChartPoint& p : all[m]) {
            points << QPointF(p.label.toDouble(), p.value);
            top = std::max(top, p.value);
        }
        setSeriesPoints(m, points);
    }
    m_axisY->setRange(0, top > 0 ? top * 1.1 : 1);
    m_axisY->applyNiceNumbers();
}

void TfrmSolarExposure::ShowMonth(int monthIndex) {
    if (m_exposure.months().isEmpty())
        return;
    ClearChart();
    QList<QPointF> points;
    double top = 0;
    for (const SolarExposure::ChartPoint& p :
         SolarExposure::MonthPoints(m_exposure.months()[monthIndex], unit())) {
        points << QPointF(p.label.toDouble(), p.value);
        top = std::max(top, p.value);
    }
    setSeriesPoints(monthIndex, points);
    m_axisY->setRange(0, top > 0 ? top * 1.1 : 1);
    m_axisY->applyNiceNumbers();
}

void TfrmSolarExposure::cb_MonthsClick() {
    const int index = cb_Months->currentIndex();
    if (index == 12) {
        ch_AllMonths->setChecked(true);
        ShowAllMonths();
        return;
    }
    if (index < 0 || m_exposure.months().isEmpty())
        return;
    ch_AllMonths->setChecked(false);
    ShowMonth(index);
    if (ch_Export->isChecked())
        PlotExport();
}

void TfrmSolarExposure::ch_AllMonthsClick() {
    ClearChart();
    if (ch_AllMonths->isChecked())
        ShowAllMonths();
    else if (cb_Months->currentIndex() >= 0 && cb_Months->currentIndex() < 12)
        ShowMonth(cb_Months->currentIndex());
}

void TfrmSolarExposure::rb1Click() {
    showInChosenUnit();
}

void TfrmSolarExposure::rb2Click() {
    showInChosenUnit();
}

// The axis named and the chart drawn again in the unit the buttons now choose.
void TfrmSolarExposure::showInChosenUnit() {
    m_axisY->setTitleText(SolarExposure::UnitCaption(unit()));
    if (ch_AllMonths->isChecked())
        ShowAllMonths();
    else
        ch_AllMonthsClick();
}

void TfrmSolarExposure::ch_ShowClick() {
    for (int i = 0; i < kSeriesCount - 1; ++i) {
        if (auto* area = qobject_cast<QAreaSeries*>(m_series[i]))
            area->setPointLabelsVisible(ch_Show->isChecked());
        else
            m_lines[i]->setPointLabelsVisible(ch_Show->isChecked());
    }
}

void TfrmSolarExposure::chartClickSeries(int index) {
    m_pressedSeries = index;
    if (auto* area = qobject_cast<QAreaSeries*>(m_series[index]))
        area->setPointLabelsVisible(true);
    else
        m_lines[index]->setPointLabelsVisible(true);
}

void TfrmSolarExposure::chartMouseUp() {
    if (m_pressedSeries < 0)
        return;
    if (auto* area = qobject_cast<QAreaSeries*>(m_series[m_pressedSeries]))
        area->setPointLabelsVisible(false);
    else
        m_lines[m_pressedSeries]->setPointLabelsVisible(false);
    m_pressedSeries = -1;
}

void TfrmSolarExposure::ch_ExportClick() {
    const int month = cb_Months->currentIndex();
    if (!ch_Export->isChecked())
        return;
    // The export is plotted beside a single month's exposure only.
    if (m_exposure.months().isEmpty() || ch_AllMonths->isChecked() || month < 0 || month > 11) {
        ch_Export->setChecked(false);
        return;
    }
    PlotExport();
}

void TfrmSolarExposure::PlotExport() {
    const int month = cb_Months->currentIndex() + 1;
    const int year = m_year.toInt();
    m_statusText->setText(
        QStringLiteral("Analysing Solar Export for: %1/%2").arg(year).arg(month, 2, 10, QLatin1Char('0')));
    QApplication::processEvents();
    SolarExposure::MonthExport exported;
    const TResult read = SolarExposure::ReadMonthExport(db1, cb_Nmiid->getId(), year, month, exported);
    if (read.failed()) {
        ShowResult(read);
        return;
    }
    QList<QPointF> points;
    for (int d = 0; d < exported.days.size(); ++d)
        points << QPointF(d + 1, exported.days[d]);
    setSeriesPoints(12, points);
    m_statusText->setText(SolarExposure::MonthExportStatus(year, month, exported.total));
}

void TfrmSolarExposure::PrintChart(QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    const QSize size = m_chartView->size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(page.x(), page.y(), size.width(), size.height());
    painter.setWindow(m_chartView->rect());
    m_chartView->render(&painter);
}

void TfrmSolarExposure::PrintSolarExposureGraph1Click() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintChart(printer);
}

// --- the PV data page ---

qint64 TfrmSolarExposure::pvId() const {
    return cb_Identity->getId();
}

void TfrmSolarExposure::cb_IdentityClick() {
    if (pvId() == -1)
        return;
    if (ch_RangeTotals->isChecked()) {
        ShowRangeTotals();
    } else {
        LoadPvDefaults();
        BuildGridRows();
        FillGrid();
        ShowAllTimeTotals();
    }
    setWindowTitle(kTitle + QStringLiteral(" : ") + cb_Identity->currentText());
}

void TfrmSolarExposure::LoadPvDefaults() {
    TResult read;
    const auto range = PvReadings::LoadPvDefaults(db, pvId(), &read);
    ShowResult(read);
    if (!range)
        return;
    const QSignalBlocker blockFrom(dtp_From), blockTo(dtp_To);
    dtp_From->setDate(range->from);
    dtp_To->setDate(range->to);
}

void TfrmSolarExposure::SavePvDefaults() {
    if (pvId() != -1)
        ShowResult(PvReadings::SavePvDefaults(db, pvId(), dtp_From->date(), dtp_To->date()));
}

void TfrmSolarExposure::BuildGridRows() {
    ShowResult(PvReadings::LoadGridRows(db, pvId(), dtp_From->date(), m_rows));
}

void TfrmSolarExposure::FillGrid() {
    const QSignalBlocker block(gr);
    QStringList labels;
    for (const PvReadings::TRowMonth& row : m_rows)
        labels << PvReadings::RowLabel(row);
    gr->setVerticalHeaderLabels(labels);
    const bool showImport = ch_ShowImport->isChecked();
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const PvReadings::TRowMonth& row = m_rows[size_t(r)];
        for (int c = 0; c < 31; ++c) {
            QTableWidgetItem* item = gr->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                gr->setItem(r, c, item);
            }
            item->setText(c < row.days.size() ? PvReadings::CellText(row.days[c], showImport) : QString());
        }
    }
    gr->viewport()->update();
}

void TfrmSolarExposure::ShowAllTimeTotals() {
    PvTotals::Totals t;
    ShowResult(PvTotals::ShowAllTimeTotals(db, pvId(), t));
    ShowTotals(t, true);
}

void TfrmSolarExposure::ShowRangeTotals() {
    PvTotals::Totals t;
    ShowResult(PvTotals::ShowRangeTotals(db, pvId(), {dtp_From->date(), dtp_To->date()}, t));
    ShowTotals(t, false);
}

void TfrmSolarExposure::ShowTotals(const PvTotals::Totals& t, bool colour) {
    m_totals = t;
    const std::pair<const char*, const Figure*> figures[] = {
        {"importKwh", &t.importKwh},
        {"importValue", &t.importValue},
        {"exportKwh", &t.exportKwh},
        {"exportValue", &t.exportValue},
        {"nettKwh", &t.nettKwh},
        {"nettValue", &t.nettValue},
        {"importAverageDailyKwh", &t.importAverageDailyKwh},
        {"exportAverageDailyKwh", &t.exportAverageDailyKwh},
        {"nettAverageDailyKwh", &t.nettAverageDailyKwh},
        {"importAverageDailyValue", &t.importAverageDailyValue},
        {"exportAverageDailyValue", &t.exportAverageDailyValue},
        {"nettAverageDailyValue", &t.nettAverageDailyValue},
        {"totalgenerated", &t.totalgenerated},
        {"averagePerDay", &t.averagePerDay},
        {"newRoiYears", &t.newRoiYears},
        {"generated", &t.generated},
        {"exported", &t.exported},
        {"consumed", &t.consumed},
    };
    for (const auto& [field, figure] : figures) {
        TKorvelEdit* edit = figureEdit(QString::fromLatin1(field));
        if (!t.shown) {
            edit->clear();
            continue;
        }
        Figure shown = *figure;
        if (!colour)
            shown.colour = FigureColour::Unchanged;
        showFigure(edit, shown);
    }
    if (t.shown) {
        lbCr->setText(t.crDr);
        lbCr1->setText(t.crDr1);
    }
}

void TfrmSolarExposure::grSelectCell(int row, int column) {
    if (row < 1 || row > int(m_rows.size()))
        return;
    const PvReadings::TRowMonth& month = m_rows[size_t(row - 1)];
    if (!PvReadings::IsDayOfRow(month, column)) {
        // Days the month does not have cannot be chosen: back to the day that was selected.
        const QSignalBlocker block(gr);
        if (m_row >= 1 && m_column >= 1)
            gr->setCurrentCell(m_row - 1, m_column - 1);
        gr->setEditTriggers(QAbstractItemView::NoEditTriggers);
        return;
    }
    lbPlot->setText(PvReadings::PlotForCaption(month));
    m_row = row;
    m_column = column;
    m_selectedDate = QDate(month.year, month.month, column);
    showPanelCaption(PvReadings::ReadingsCaption(m_selectedDate, false));
    if (gr->currentRow() != row - 1 || gr->currentColumn() != column - 1) {
        const QSignalBlocker block(gr);
        gr->setCurrentCell(row - 1, column - 1);
    }
    PlacePanel();
    LoadDayReading();
    gr->viewport()->update();
}

void TfrmSolarExposure::showPanelCaption(QString caption) {
    // "&&" is the caption's escaped "&", shown as one.
    prCaption->setText(caption.replace(QStringLiteral("&&"), QStringLiteral("&")));
}

void TfrmSolarExposure::ClearPanel() {
    for (TKorvelEdit* e : pr->findChildren<TKorvelEdit*>())
        e->clear();
}

void TfrmSolarExposure::ShowReading(const PvReadings::DayReading& r) {
    const auto put = [](TKorvelEdit* e, double v) { e->setText(SolarFigures::PlainText(v)); };
    put(te_E1Current, r.e1Current);
    put(te_E1Last, r.e1Last);
    put(te_E1TotalKwh, r.e1TotalKwh);
    put(te_B3Current, r.b3Current);
    put(te_B3Last, r.b3Last);
    put(te_B3TotalKwh, r.b3TotalKwh);
    put(te_Inv1Current, r.inv1Current);
    put(te_Inv1Last, r.inv1Last);
    put(te_Inv1TotalKwh, r.inv1TotalKwh);
}

void TfrmSolarExposure::LoadDayReading() {
    ClearPanel();
    if (pvId() == -1 || !m_selectedDate.isValid())
        return;
    const auto stored = PvReadings::LoadDayReading(db, pvId(), m_selectedDate);
    if (stored) {
        m_stored = *stored;
        if (QTableWidgetItem* item = gr->item(m_row - 1, m_column - 1); item && !ch_ShowImport->isChecked())
            item->setText(SolarFigures::PlainText(stored->b3TotalKwh));
    } else {
        m_stored = PvReadings::PrepareNewDayReading(db, pvId(), m_selectedDate.year());
    }
    ShowReading(m_stored);
    if (ch_Editing->isChecked())
        te_E1Current->setFocus();
}

bool TfrmSolarExposure::ReadPanel(PvReadings::DayReading& r) {
    const QLocale locale;
    const auto read = [&](TKorvelEdit* e, double& value, const QString& what) {
        const QString text = e->text().trimmed();
        if (text.isEmpty()) {
            value = 0;
            return true;
        }
        bool ok = false;
        value = locale.toDouble(text, &ok);
        if (!ok)
            value = text.toDouble(&ok);
        if (!ok) {
            ShowResult(TResult::Refused(QStringLiteral("\"%1\" in %2 is not a number.").arg(text, what),
                                        QStringLiteral("Current value error")));
            e->setFocus();
        }
        return ok;
    };
    r = m_stored;
    return read(te_E1Current, r.e1Current, QStringLiteral("Total Kwh, This Read")) &&
           read(te_E1Last, r.e1Last, QStringLiteral("Total Kwh, Last Read")) &&
           read(te_E1TotalKwh, r.e1TotalKwh, QStringLiteral("Total Kwh, Total kWh's")) &&
           read(te_B3Current, r.b3Current, QStringLiteral("Solar (B1), This Read")) &&
           read(te_B3Last, r.b3Last, QStringLiteral("Solar (B1), Last Read")) &&
           read(te_B3TotalKwh, r.b3TotalKwh, QStringLiteral("Solar (B1), Total kWh's")) &&
           read(te_Inv1Current, r.inv1Current, QStringLiteral("Inverter, This Read")) &&
           read(te_Inv1Last, r.inv1Last, QStringLiteral("Inverter, Last Read")) &&
           read(te_Inv1TotalKwh, r.inv1TotalKwh, QStringLiteral("Inverter, Total kWh's"));
}

void TfrmSolarExposure::PanelKeyDown(QWidget* sender, int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Tab)
        return;
    auto* edit = qobject_cast<TKorvelEdit*>(sender);
    if (!edit)
        return;
    const PvReadings::PanelStep step = PvReadings::StepOnLeaving(edit->FieldName());
    if (step.total != PvReadings::PanelTotal::None) {
        PvReadings::DayReading r;
        if (!ReadPanel(r))
            return;
        TKorvelEdit* current = step.total == PvReadings::PanelTotal::E1   ? te_E1Current
                               : step.total == PvReadings::PanelTotal::B3 ? te_B3Current
                                                                          : te_Inv1Current;
        TKorvelEdit* total = step.total == PvReadings::PanelTotal::E1   ? te_E1TotalKwh
                             : step.total == PvReadings::PanelTotal::B3 ? te_B3TotalKwh
                                                                        : te_Inv1TotalKwh;
        const double thisRead = step.total == PvReadings::PanelTotal::E1   ? r.e1Current
                                : step.total == PvReadings::PanelTotal::B3 ? r.b3Current
                                                                           : r.inv1Current;
        const double lastRead = step.total == PvReadings::PanelTotal::E1   ? r.e1Last
                                : step.total == PvReadings::PanelTotal::B3 ? r.b3Last
                                                                           : r.inv1Last;
        const double storedTotal = step.total == PvReadings::PanelTotal::E1   ? m_stored.e1TotalKwh
                                   : step.total == PvReadings::PanelTotal::B3 ? m_stored.b3TotalKwh
                                                                              : m_stored.inv1TotalKwh;
        const PvReadings::ReadingTotal difference = PvReadings::ReadingDifference(thisRead, lastRead);
        if (!difference.ok) {
            total->clear();
            ShowResult(difference.error);
            current->setFocus();
            current->selectAll();
            return;
        }
        total->setText(difference.text);
        if (difference.value != storedTotal)
            m_unsaved = true;
        if (step.save) {
            if (!ReadPanel(r))
                return;
            const TResult check = PvReadings::CheckExportNotAboveInverter(r.b3TotalKwh, r.inv1TotalKwh);
            if (check.failed()) {
                ShowResult(check);
                te_B3Current->setFocus();
                return;
            }
            SaveDayReading();
            return;
        }
    }
    const int at = int(m_entryOrder.indexOf(edit));
    TKorvelEdit* next = m_entryOrder[(at + 1) % m_entryOrder.size()];
    next->setFocus();
    next->selectAll();
}

bool TfrmSolarExposure::SaveDayReading() {
    if (pvId() == -1) {
        ShowResult(
            TResult::Refused(QStringLiteral("There is no PV system to keep the readings for: add one in "
                                            "\"PV Details\" first."),
                             QStringLiteral("PV Data")));
        return false;
    }
    PvReadings::DayReading r;
    if (!m_selectedDate.isValid() || !ReadPanel(r))
        return false;
    const TResult saved = PvReadings::SaveDayReading(db, pvId(), m_selectedDate, r);
    if (saved.failed()) {
        // Nothing was stored: the day stays selected with its unsaved values.
        ShowResult(saved);
        return false;
    }
    m_unsaved = false;
    ShowAllTimeTotals();
    ShowResult(PvReadings::WriteBackToPv(db, pvId(), m_totals));
    PvReadings::TRowMonth& month = m_rows[size_t(m_row - 1)];
    month.days[m_column - 1].exportKwh = r.b3TotalKwh;
    month.days[m_column - 1].importKwh = r.e1TotalKwh;
    if (QTableWidgetItem* item = gr->item(m_row - 1, m_column - 1))
        item->setText(ch_ShowImport->isChecked() ? PvReadings::CellText(month.days[m_column - 1], true)
                                                 : PvReadings::SavedCellText(r.b3TotalKwh));
    gr->setFocus();
    if (m_column < month.days.size())
        grSelectCell(m_row, m_column + 1);
    gr->setEditTriggers(ch_Editing->isChecked()
                            ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                            : QAbstractItemView::NoEditTriggers);
    if (ch_Editing->isChecked())
        te_E1Current->setFocus();
    return true;
}

void TfrmSolarExposure::bnDeleteReadsClick() {
    if (pvId() == -1 || !m_selectedDate.isValid())
        return;
    if (!ShowResult(PvReadings::DeleteQuestion(m_selectedDate).withIcon(MessageIcon::Error)))
        return;
    const TResult deleted = PvReadings::DeleteDayReading(db, pvId(), m_selectedDate);
    if (deleted.failed()) {
        ShowResult(deleted);
        return;
    }
    PvReadings::TMonthDay& day = m_rows[size_t(m_row - 1)].days[m_column - 1];
    day.exportKwh = day.importKwh = 0;
    if (QTableWidgetItem* item = gr->item(m_row - 1, m_column - 1))
        item->setText(QString());
    m_unsaved = false;
    LoadDayReading();
    ShowAllTimeTotals();
}

void TfrmSolarExposure::PlacePanel() {
    if (!pr || !m_panelHome)
        return;
    pr->resize(m_panelHome->size());
    if (!ch_Editing->isChecked() || m_row < 1 || m_column < 1) {
        pr->move(m_panelHome->pos());
        pr->raise();
        return;
    }
    const int headerHeight = gr->horizontalHeader()->height();
    const int leftOfDays = gr->x() + gr->frameWidth() + gr->verticalHeader()->width();
    QPoint at = PvReadings::EntryPanelPosition(m_row, m_column, kRowHeight, kColumnWidth,
                                               leftOfDays - kColumnWidth, m_pvPage->width(), pr->width());
    // Just below the selected row; above it when the page has no room below.
    at.setY(gr->y() + gr->frameWidth() + headerHeight + m_row * kRowHeight + 2);
    if (at.y() + pr->height() > m_pvPage->height())
        at.setY(gr->y() + gr->frameWidth() + headerHeight + (m_row - 1) * kRowHeight - pr->height() - 2);
    pr->move(at);
    pr->raise();
}

void TfrmSolarExposure::SetEditing(bool on) {
    ch_Editing->setChecked(on);
    ch_Editing->setText(on ? kEditingOn : kEditingOff);
    pr->setEnabled(on);
    PlacePanel();
    gr->setEditTriggers(on ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                           : QAbstractItemView::NoEditTriggers);
    if (on)
        te_E1Current->setFocus();
}

void TfrmSolarExposure::ch_EditingClick() {
    SetEditing(ch_Editing->isChecked());
}

void TfrmSolarExposure::ch_ShowImportClick() {
    cb_IdentityClick();
    if (ch_RangeTotals->isChecked())
        FillGrid();
}

void TfrmSolarExposure::dtp_FromCloseUp() {
    if (m_loading)
        return;
    bnGridRefresh->setEnabled(true);
    const TResult check = PvReadings::CheckFromDate(dtp_From->date(), dtp_To->date());
    if (check.failed()) {
        ShowResult(check);
        bnGridRefresh->setEnabled(false);
        return;
    }
    m_year = QString::number(dtp_From->date().year());
    m_statusYear->setText(m_year);
    if (ch_RangeTotals->isChecked())
        return;
    SavePvDefaults();
    LoadPvDefaults();
    BuildGridRows();
    FillGrid();
    grSelectCell(1, 1);
}

void TfrmSolarExposure::dtp_ToChange() {
    if (m_loading)
        return;
    bnGridRefresh->setEnabled(true);
    const TResult check = PvReadings::CheckToDate(dtp_From->date(), dtp_To->date());
    if (check.failed()) {
        ShowResult(check);
        bnGridRefresh->setEnabled(false);
    }
}

void TfrmSolarExposure::bnGridRefreshClick() {
    cb_IdentityClick();
    PvReadings::MarkInRange(m_rows, dtp_From->date(), dtp_To->date());
    gr->viewport()->update();
}

void TfrmSolarExposure::BitBtn1Click() {
    if (pvId() == -1 || m_row < 1)
        return;
    const PvReadings::TRowMonth& month = m_rows[size_t(m_row - 1)];
    for (int i = 12; i < kSeriesCount; ++i)
        m_lines[i]->clear();
    m_chart->setTitle(PvTotals::DailyTotalsTitle(m_exposure.fetched()));
    if (m_exposure.fetched()) {
        cb_Months->setCurrentIndex(month.month - 1);
        cb_MonthsClick();
    }
    PvTotals::DailyTotals daily;
    const TResult read = PvTotals::LoadDailyTotals(db, pvId(), month.year, month.month, daily);
    if (read.failed() || read.tells()) {
        ShowResult(read);
        return;
    }
    const QList<double>* lists[] = {&daily.solarExport, &daily.solarGenerated, &daily.solarConsumed,
                                    &daily.imported};
    double top = m_exposure.fetched() ? m_axisY->max() : 0;
    for (int s = 0; s < 4; ++s) {
        QList<QPointF> points;
        for (int k = 0; k < lists[s]->size(); ++k) {
            points << QPointF(k + 1, lists[s]->at(k));
            top = std::max(top, lists[s]->at(k));
        }
        setSeriesPoints(12 + s, points);
    }
    m_axisY->setRange(0, top > 0 ? top * 1.1 : 1);
    m_axisY->applyNiceNumbers();
    m_chartView->setVisible(true);
    tab->setCurrentIndex(0);
    ch_Editing->setEnabled(false);
}

// --- the bill projection ---

void TfrmSolarExposure::ShowProjectionDays() {
    te_NoDays->setText(QString::number(PvTotals::BillDays(dtp_BillFrom->date(), dtp_BillTo->date())));
}

void TfrmSolarExposure::bnCalculateClick() {
    ShowProjectionDays();
    PvTotals::BillProjection p;
    const TResult projected =
        PvTotals::ProjectBill(db, pvId(), {dtp_BillFrom->date(), dtp_BillTo->date()}, m_totals, p);
    if (!projected.ok() || projected.tells()) {
        ShowResult(projected);
        return;
    }
    const std::pair<const char*, const Figure*> figures[] = {
        {"averageImportRate", &p.averageImportRate},
        {"averageMeterRate", &p.averageMeterRate},
        {"averageExportRate", &p.averageExportRate},
        {"averageDailyKwh", &p.averageDailyKwh},
        {"averageDailyExportKwh", &p.averageDailyExportKwh},
        {"estimatedImportKwh", &p.estimatedImportKwh},
        {"estimatedExportKwh", &p.estimatedExportKwh},
        {"importBillValue", &p.importBillValue},
        {"meterCharge", &p.meterCharge},
        {"totalExportBillValue", &p.totalExportBillValue},
        {"estGstValue", &p.estGstValue},
        {"billProjectionValue", &p.billProjectionValue},
    };
    for (const auto& [field, figure] : figures)
        showFigure(figureEdit(QString::fromLatin1(field)), *figure);
    lbBilCrDr->setText(p.crDr);
}

// --- pages, closing ---

void TfrmSolarExposure::tabChanging(int newIndex) {
    if (m_unsaved && m_currentTab == 1 && newIndex != 1) {
        const bool save =
            ShowResult(TResult::Question(QStringLiteral("Changes have not been saved, do you want to "
                                                        "save your work Y/N"),
                                         QStringLiteral("Save Changes")));
        if (save)
            SaveDayReading();
        m_unsaved = false;
    }
    m_currentTab = newIndex;
    const bool pvPage = newIndex == 1;
    ch_Editing->setEnabled(pvPage);
    if (!pvPage && ch_Editing->isChecked())
        SetEditing(false);
    if (pvPage)
        PlacePanel();
}

bool TfrmSolarExposure::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pvPage && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        PlacePanel();
    return QWidget::eventFilter(watched, event);
}

void TfrmSolarExposure::closeEvent(QCloseEvent* event) {
    SavePvDefaults();
    QWidget::closeEvent(event);
}

void TfrmSolarExposure::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !m_defaultsSaved && pvId() != -1) {
        m_defaultsSaved = true;
        SavePvDefaults();
    }
    QWidget::changeEvent(event);
}
