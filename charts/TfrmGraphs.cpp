#include "charts/TfrmGraphs.h"

#include "charts/TYearMapView.h"
#include "core/MessageBoxes.h"
#include "core/TfrmMsg.h"
#include "framework/TKorvelAgent.h"
#include "framework/TKorvelFormsAgent.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

namespace {
const QString chartDTitle =
    QStringLiteral("kWh used for selected day by poll time (Actual for peak, off peak & controlled loads)");
const QString chartPTitle = QStringLiteral("kWh used for selected day (ACTUAL)");
const QString chartWTitle = QStringLiteral("Bureau of Meteorology Weather Conditions");
const QString chartMTitle = QStringLiteral("Monthly kWh used (Average over month)");
const QString chartCTitle = QStringLiteral("Peak  and Off Peak cost for selected day (Actual kWh used)");
const QString labelFormat = QStringLiteral("@value");

// The value axis of a chart (made once, then reused).
QValueAxis* yAxisOf(QChart* chart, const QString& title) {
    if (auto* axis = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0)))
        return axis;
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setLabelFormat(QStringLiteral("%.1f"));
    chart->addAxis(axis, Qt::AlignLeft);
    return axis;
}

// The axis along the bars: a name under each bar, or names at chosen places.
template <typename Axis> Axis* xAxisOf(QChart* chart) {
    if (auto* axis = qobject_cast<Axis*>(chart->axes(Qt::Horizontal).value(0)))
        return axis;
    auto* axis = new Axis;
    QFont font = axis->labelsFont();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    axis->setLabelsFont(font);
    chart->addAxis(axis, Qt::AlignBottom);
    return axis;
}

// Names of places along a category axis; a name that repeats gets an invisible mark.
void setPlaces(QCategoryAxis* axis, int count, const std::vector<std::pair<QString, double>>& places,
               QCategoryAxis::AxisLabelsPosition position) {
    for (const QString& label : axis->categoriesLabels())
        axis->remove(label);
    axis->setLabelsPosition(position);
    axis->setStartValue(-0.5);
    QStringList used;
    for (const auto& [name, at] : places) {
        QString label = name;
        while (used.contains(label))
            label += QChar(0x200B);
        used << label;
        axis->append(label, at);
    }
    axis->setRange(-0.5, std::max(0, count) - 0.5);
}

// From the lowest to the highest stack (bars below zero stack downwards).
void setValueRange(QValueAxis* axis, const std::vector<const TChartSeries*>& stacked,
                   const TChartSeries* line) {
    double low = 0, high = 0;
    size_t count = 0;
    for (const TChartSeries* s : stacked)
        count = std::max(count, s->size());
    for (size_t i = 0; i < count; ++i) {
        double up = 0, down = 0;
        for (const TChartSeries* s : stacked)
            if (i < s->size() && (*s)[i].value)
                (*(*s)[i].value >= 0 ? up : down) += *(*s)[i].value;
        high = std::max(high, up);
        low = std::min(low, down);
    }
    if (line)
        for (const TChartPoint& p : *line)
            if (p.value) {
                high = std::max(high, *p.value);
                low = std::min(low, *p.value);
            }
    if (high - low < 1e-9)
        high = low + 1;
    axis->setRange(low < 0 ? low * 1.08 : 0, high * 1.08);
    axis->applyNiceNumbers();
}

// A bar's colour, its border a little darker and its value mark readable on it.
void setColours(QBarSet* set, const QColor& colour) {
    set->setColor(colour);
    set->setBorderColor(colour.darker(130));
    set->setLabelColor(colour.lightness() > 110 ? Qt::black : Qt::white);
}

void showValueTips(QBarSet* set) {
    QObject::connect(set, &QBarSet::hovered, set, [set](bool on, int index) {
        if (on && set->at(index) != 0)
            QToolTip::showText(QCursor::pos(),
                               QStringLiteral("%1: %2").arg(set->label()).arg(set->at(index), 0, 'f', 2));
        else
            QToolTip::hideText();
    });
}

// One bar per point, each in its own colour: a stacked series with a set per point that holds
// the point's value at its own place only.
QStackedBarSeries* pointBars(const TChartSeries& points) {
    auto* series = new QStackedBarSeries;
    for (size_t i = 0; i < points.size(); ++i) {
        if (!points[i].value)
            continue;
        auto* set = new QBarSet(points[i].label);
        setColours(set, QColor(points[i].colour));
        for (size_t j = 0; j < points.size(); ++j)
            set->append(j == i ? *points[i].value : 0.0);
        showValueTips(set);
        series->append(set);
    }
    series->setLabelsFormat(labelFormat);
    series->setLabelsPrecision(4);
    return series;
}

// A chart of coloured bars with a name under each.
void drawNamedBars(QChart* chart, const TChartSeries& points, const QString& axisTitle) {
    chart->removeAllSeries();
    auto* names = xAxisOf<QBarCategoryAxis>(chart);
    names->setTruncateLabels(false);
    names->setLabelsAngle(-30);
    QValueAxis* y = yAxisOf(chart, axisTitle);
    names->clear();
    QStringList labels;
    for (const TChartPoint& p : points) {
        QString label = p.label;
        while (labels.contains(label))
            label += QChar(0x200B);
        labels << label;
    }
    names->append(labels);
    setValueRange(y, {&points}, nullptr);
    if (points.empty())
        return;
    QStackedBarSeries* series = pointBars(points);
    chart->addSeries(series);
    series->attachAxis(names);
    series->attachAxis(y);
}

// A chart of coloured bars with names at the given places along it.
void drawPlacedBars(QChart* chart, const TChartSeries& points,
                    const std::vector<std::pair<QString, double>>& places,
                    QCategoryAxis::AxisLabelsPosition position, const QString& axisTitle, qreal barWidth) {
    chart->removeAllSeries();
    auto* x = xAxisOf<QCategoryAxis>(chart);
    x->setTruncateLabels(false);
    QValueAxis* y = yAxisOf(chart, axisTitle);
    setPlaces(x, int(points.size()), places, position);
    setValueRange(y, {&points}, nullptr);
    if (points.empty())
        return;
    QStackedBarSeries* series = pointBars(points);
    series->setBarWidth(barWidth);
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

QChartView* makeChartView(const QString& name, QWidget* parent) {
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 18, 4));
    QFont font = chart->titleFont();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    font.setBold(true);
    chart->setTitleFont(font);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

QCheckBox* checkBox(const char* name, const QString& text, const QString& colour, bool checked,
                    QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    if (!colour.isEmpty())
        box->setStyleSheet(
            QStringLiteral("QCheckBox::indicator { border: 2px solid %1; width: 12px; height: 12px; }"
                           "QCheckBox::indicator:checked { background: %1; }")
                .arg(colour));
    return box;
}
} // namespace

TfrmGraphs::TfrmGraphs(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("frmGraphs"));
    setAttribute(Qt::WA_DeleteOnClose);
    db.setObjectName(QStringLiteral("db"));
    ShowConnectionReports(db, this);
    agent = new TKorvelAgent(this);
    agent->setObjectName(QStringLiteral("agent"));
    agent->CaptionIsTitle = true;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    menuBar = new QMenuBar(this);
    menuBar->setNativeMenuBar(false);
    QMenu* print = menuBar->addMenu(QStringLiteral("Print"));
    print->setObjectName(QStringLiteral("Print1"));
    for (int n = 1; n <= 5; ++n) {
        printItems[n - 1] = print->addAction(QStringLiteral("Chart %1").arg(n));
        printItems[n - 1]->setObjectName(QStringLiteral("Chart%1").arg(n));
        connect(printItems[n - 1], &QAction::triggered, this, [this, n] {
            QPrinter printer(QPrinter::HighResolution);
            printer.setPageOrientation(QPageLayout::Landscape);
            QPrintDialog dialog(&printer, this);
            dialog.setWindowTitle(printItems[n - 1]->text());
            if (dialog.exec() == QDialog::Accepted)
                PrintChart(n, printer);
        });
    }
    layout->setMenuBar(menuBar);
    buildControls();
    layout->addWidget(pgControls);
    pages = new QStackedWidget(this);
    buildCharts();
    pages->addWidget(chartArea);
    yearMap = new TYearMapView(this);
    pages->addWidget(yearMap);
    layout->addWidget(pages, 1);
    resize(1100, 760);
}

TfrmGraphs::~TfrmGraphs() = default;

void TfrmGraphs::buildControls() {
    pgControls = new QTabWidget(this);
    pgControls->setObjectName(QStringLiteral("pgControls"));
    pgControls->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto* dayPage = new QWidget;
    auto* dayLayout = new QHBoxLayout(dayPage);
    dayLayout->addWidget(new QLabel(QStringLiteral("Month"), dayPage));
    cb_Mop = new QComboBox(dayPage);
    cb_Mop->setObjectName(QStringLiteral("cb_Mop"));
    cb_Mop->setMinimumWidth(110);
    dayLayout->addWidget(cb_Mop);
    dayLayout->addWidget(new QLabel(QStringLiteral("Day"), dayPage));
    cb_GraphDays = new QComboBox(dayPage);
    cb_GraphDays->setObjectName(QStringLiteral("cb_GraphDays"));
    cb_GraphDays->setMinimumWidth(100);
    dayLayout->addWidget(cb_GraphDays);
    dayLayout->addWidget(new QLabel(QStringLiteral("of"), dayPage));
    lbDays = new QLabel(dayPage);
    lbDays->setObjectName(QStringLiteral("lbDays"));
    dayLayout->addWidget(lbDays);
    auto* group = new QGroupBox(QStringLiteral(" Show chart series "), dayPage);
    auto* groupLayout = new QHBoxLayout(group);
    ch_Peak = checkBox("ch_Peak", QStringLiteral("Peak"), QStringLiteral("#FF0000"), true, group);
    ch_OffPeak = checkBox("ch_OffPeak", QStringLiteral("Off Peak "), QStringLiteral("#0000FF"), true, group);
    ch_ControlledLoad = checkBox("ch_ControlledLoad", QStringLiteral("Controlled Load (off peak rate)"),
                                 QStringLiteral("#FFFF00"), true, group);
    ch_Shoulder = checkBox("ch_Shoulder", QStringLiteral("Shoulder"), QStringLiteral("#FF00FF"), true, group);
    ch_Solar = checkBox("ch_Solar", QStringLiteral("Solar"), QStringLiteral("#00FF00"), true, group);
    ch_Combined =
        checkBox("ch_Combined", QStringLiteral("Amalgamated Totals"), QStringLiteral("#008080"), true, group);
    for (QCheckBox* box : {ch_Peak, ch_OffPeak, ch_ControlledLoad, ch_Shoulder, ch_Solar, ch_Combined}) {
        groupLayout->addWidget(box);
        connect(box, &QCheckBox::clicked, this, [this] { drawPollChart(); });
    }
    dayLayout->addWidget(group);
    lbWhichDay = new QLabel(dayPage);
    lbWhichDay->setObjectName(QStringLiteral("lbWhichDay"));
    auto* dayColumn = new QWidget;
    auto* dayColumnLayout = new QVBoxLayout(dayColumn);
    dayColumnLayout->setContentsMargins(0, 0, 0, 0);
    dayColumnLayout->addWidget(dayPage);
    dayColumnLayout->addWidget(lbWhichDay);
    pgControls->addTab(dayColumn, QStringLiteral("Chart Month / Day"));

    auto* markerPage = new QWidget;
    auto* markerLayout = new QGridLayout(markerPage);
    showMarks = checkBox("showMarks", QStringLiteral("Show Markers"), QString(), false, markerPage);
    ch_A = checkBox("ch_A", QStringLiteral("kWh by poll time (Actual)"), QString(), false, markerPage);
    ch_B = checkBox("ch_B", QStringLiteral("kWh by day (ACTUAL)"), QString(), false, markerPage);
    ch_C = checkBox("ch_C", QStringLiteral("Monthly kWh (Average)"), QString(), false, markerPage);
    ch_D = checkBox("ch_D", QStringLiteral("Weather Conditions"), QString(), false, markerPage);
    ch_E = checkBox("ch_E", QStringLiteral("Daily Cost"), QString(), false, markerPage);
    ch_Weather = checkBox("ch_Weather", QStringLiteral("Show Weather conditions for selected day."),
                          QString(), true, markerPage);
    markerLayout->addWidget(showMarks, 0, 0);
    markerLayout->addWidget(ch_A, 0, 1);
    markerLayout->addWidget(ch_B, 0, 2);
    markerLayout->addWidget(ch_C, 0, 3);
    markerLayout->addWidget(ch_D, 1, 1);
    markerLayout->addWidget(ch_E, 1, 2);
    markerLayout->addWidget(ch_Weather, 1, 3);
    pgControls->addTab(markerPage, QStringLiteral("Chart Markers"));
    connect(showMarks, &QCheckBox::clicked, this, [this](bool on) {
        for (QCheckBox* box : {ch_A, ch_B, ch_C, ch_D, ch_E})
            box->setChecked(on);
        applyMarks();
    });
    for (QCheckBox* box : {ch_A, ch_B, ch_C, ch_D, ch_E})
        connect(box, &QCheckBox::clicked, this, [this] { applyMarks(); });
    connect(ch_Weather, &QCheckBox::clicked, this, [this](bool on) {
        if (on && m_selectedDate.isValid()) {
            ShowDayWeather(m_selectedDate);
        } else {
            m_weather = TWeather{};
            m_weatherProblem.clear();
            drawWeather();
        }
    });

    auto* yearPage =
        new QLabel(QStringLiteral("Every day of the meter's readings, one row a day and one column a "
                                  "half hour. Point at a cell for its day, time, kWh and band."));
    yearPage->setWordWrap(true);
    pgControls->addTab(yearPage, QStringLiteral("Year"));
    connect(pgControls, &QTabWidget::currentChanged, this, [this](int index) {
        pNotes->hide();
        if (index == 2)
            ShowYearPage();
        else
            pages->setCurrentIndex(0);
    });
    connect(cb_Mop, qOverload<int>(&QComboBox::activated), this, [this] { cb_MopClick(); });
    connect(cb_GraphDays, qOverload<int>(&QComboBox::activated), this, [this] { cb_GraphDaysClick(); });
}

void TfrmGraphs::buildCharts() {
    chartArea = new QWidget(this);
    chartArea->setObjectName(QStringLiteral("chartArea"));
    chart_d = makeChartView(QStringLiteral("chart_d"), chartArea);
    chart_p = makeChartView(QStringLiteral("chart_p"), chartArea);
    chart_w = makeChartView(QStringLiteral("chart_w"), chartArea);
    chart_m = makeChartView(QStringLiteral("chart_m"), chartArea);
    chart_c = makeChartView(QStringLiteral("chart_c"), chartArea);
    chartArea->installEventFilter(this);
    chart_d->viewport()->installEventFilter(this);

    pNotes = new QFrame(chartArea);
    pNotes->setObjectName(QStringLiteral("pNotes"));
    pNotes->setFrameShape(QFrame::StyledPanel);
    pNotes->setAutoFillBackground(true);
    auto* notesLayout = new QVBoxLayout(pNotes);
    m_Note = new QPlainTextEdit(pNotes);
    m_Note->setObjectName(QStringLiteral("m_Note"));
    m_Note->installEventFilter(this);
    notesLayout->addWidget(m_Note);
    auto* buttons = new QHBoxLayout;
    bnNotesOk = new QPushButton(QStringLiteral("OK"), pNotes);
    bnNotesOk->setObjectName(QStringLiteral("bnNotesOk"));
    bnClose = new QPushButton(QStringLiteral("Close"), pNotes);
    bnClose->setObjectName(QStringLiteral("bnClose"));
    buttons->addStretch();
    buttons->addWidget(bnNotesOk);
    buttons->addWidget(bnClose);
    notesLayout->addLayout(buttons);
    pNotes->resize(260, 150);
    pNotes->hide();
    connect(bnNotesOk, &QPushButton::clicked, this, &TfrmGraphs::bnNotesOkClick);
    connect(bnClose, &QPushButton::clicked, this, &TfrmGraphs::bnCloseClick);
    tmNotes = new QTimer(this);
    tmNotes->setObjectName(QStringLiteral("tmNotes"));
    tmNotes->setInterval(10000);
    tmNotes->setSingleShot(true);
    connect(tmNotes, &QTimer::timeout, this, [this] { pNotes->hide(); });
}

void TfrmGraphs::LayoutCharts() {
    const QRect area = chartArea->rect();
    const int leftWidth = area.width() * 60 / 100;
    const int rightWidth = area.width() - leftWidth;
    const int upperHeight = area.height() / 2;
    const int lowerHeight = area.height() - upperHeight;
    const int lowerLeft = leftWidth / 2;
    chart_d->setGeometry(0, 0, leftWidth, upperHeight);
    chart_p->setGeometry(0, upperHeight, lowerLeft, lowerHeight);
    chart_w->setGeometry(lowerLeft, upperHeight, leftWidth - lowerLeft, lowerHeight);
    chart_m->setGeometry(leftWidth, 0, rightWidth, upperHeight);
    chart_c->setGeometry(leftWidth, upperHeight, rightWidth, area.height() - upperHeight);
    for (QChartView* view : {chart_d, chart_p, chart_w, chart_m, chart_c})
        showChartTitle(view);
}

bool TfrmGraphs::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chartArea && event->type() == QEvent::Resize)
        LayoutCharts();
    else if (watched == chart_d->viewport() && event->type() == QEvent::MouseButtonPress)
        m_pressPos = chart_d->mapTo(chartArea, static_cast<QMouseEvent*>(event)->position().toPoint());
    else if (watched == m_Note && event->type() == QEvent::FocusIn)
        tmNotes->stop();
    return QWidget::eventFilter(watched, event);
}

TResult TfrmGraphs::Load(int cycleId) {
    auto* progress = new TfrmMsg(this);
    progress->setWindowTitle(QStringLiteral("Ohmix"));
    progress->lb->setText(QStringLiteral("Analysing, please wait..."));
    progress->setMarquee(true);
    progress->show();
    QApplication::processEvents();

    TResult result = TResult::Done();
    m_session = std::make_unique<TOdbcSession>();
    if (!m_session->open(db))
        result =
            TResult::Error(QStringLiteral("The database cannot be opened: %1").arg(m_session->lastError()),
                           QStringLiteral("Data Analysis"));
    else
        result = LoadChartCycle(*m_session, cycleId, m_cycle);
    progress->close();
    if (result.failed())
        return result;
    agent->Data = QString::number(cycleId);
    if (agent->Title().isEmpty())
        agent->setTitle(m_cycle.title());
    PrepareCharts();
    drawMonthly();
    cb_MopClick();
    return TResult::Done();
}

void TfrmGraphs::PrepareCharts() {
    const QString nmi = QStringLiteral(": NMI ") + m_cycle.nmi;
    m_titles = {chartDTitle + nmi, chartPTitle + nmi, chartWTitle + nmi, chartMTitle + nmi,
                chartCTitle + nmi};
    // The print items in the order chart_d, chart_c, chart_m, chart_p, chart_w.
    const int order[5] = {0, 4, 3, 1, 2};
    for (int n = 0; n < 5; ++n)
        printItems[n]->setText(m_titles[order[n]]);
    const TConfig& config = m_cycle.config;
    ch_Peak->setEnabled(config.incPeak);
    ch_Shoulder->setEnabled(config.incShoulder);
    ch_OffPeak->setEnabled(config.incOffPeak);
    ch_ControlledLoad->setEnabled(config.incControlledLoad);
    ch_Solar->setEnabled(config.solarGeneration);
    cb_Mop->clear();
    cb_Mop->addItems(m_cycle.monthNames());
    cb_Mop->setCurrentIndex(0);
    lbWhichDay->clear();
    showMarks->setChecked(false);
}

void TfrmGraphs::cb_MopClick() {
    cb_GraphDays->clear();
    pNotes->hide();
    const TMonthDays month = MonthDays(m_cycle, cb_Mop->currentIndex());
    lbDays->setText(QString::number(month.daysInMonth));
    cb_GraphDays->addItem(QStringLiteral("Select Day..."));
    for (int day : month.dayNumbers)
        cb_GraphDays->addItem(QString::number(day), day);
    const int at = cb_GraphDays->findData(month.initialDay);
    cb_GraphDays->setCurrentIndex(at < 0 ? 0 : at);
    cb_GraphDaysClick();
}

void TfrmGraphs::cb_GraphDaysClick() {
    pNotes->hide();
    if (cb_GraphDays->currentIndex() <= 0)
        return;
    const TMonthDays month = MonthDays(m_cycle, cb_Mop->currentIndex());
    m_selectedDate = QDate(month.year, month.month, cb_GraphDays->currentData().toInt());
    lbWhichDay->setText(QStringLiteral("Showing usage, pricing and weather data for ") +
                        QLocale().toString(m_selectedDate, QStringLiteral("dddd MMMM dd, yyyy")));
    ShowDayDetail(m_selectedDate);
    if (ch_Weather->isChecked()) {
        ShowDayWeather(m_selectedDate);
    } else {
        m_weather = TWeather{};
        m_weatherProblem.clear();
        drawWeather();
    }
}

void TfrmGraphs::clearDay(const QString& why) {
    m_detail = TDayDetail{};
    m_dayHasReadings = false;
    m_noDataText = why;
    drawPollChart();
    drawDayCharts();
}

void TfrmGraphs::ShowDayDetail(const QDate& date) {
    const TDay* day = m_cycle.dayOf(date);
    if (!day || day->intervals.empty()) {
        clearDay(QStringLiteral("No readings for %1")
                     .arg(QLocale().toString(date, QStringLiteral("dddd d MMMM yyyy"))));
        return;
    }
    m_detail = ::ShowDayDetail(*day, m_cycle.config, m_cycle.stats);
    m_dayHasReadings = true;
    m_noDataText.clear();
    drawPollChart();
    drawDayCharts();
}

void TfrmGraphs::ShowDayWeather(const QDate& date) {
    m_weather = TWeather{};
    m_weatherProblem.clear();
    if (m_session) {
        const TResult read = LoadDayWeather(*m_session, date, m_weather);
        if (read.failed())
            m_weatherProblem = read.text;
    }
    drawWeather();
}

void TfrmGraphs::setChartTitle(QChartView* view, const QStringList& lines, const QString& note) {
    m_titleLines[view] = {lines, note};
    showChartTitle(view);
}

void TfrmGraphs::showChartTitle(QChartView* view) {
    const auto entry = m_titleLines.constFind(view);
    if (entry == m_titleLines.constEnd())
        return;
    // Long titles are broken between words to fit the chart's width.
    const QFontMetrics metrics(view->chart()->titleFont());
    const int width = std::max(120, view->width() - 56);
    QStringList shown;
    for (const QString& line : entry->first) {
        QString current;
        for (const QString& word : line.split(QLatin1Char(' '))) {
            const QString longer = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
            if (!current.isEmpty() && metrics.horizontalAdvance(longer) > width) {
                shown << current.toHtmlEscaped();
                current = word;
            } else {
                current = longer;
            }
        }
        shown << current.toHtmlEscaped();
    }
    if (!entry->second.isEmpty())
        shown << QStringLiteral("<span style=\"color:#b00000\">%1</span>").arg(entry->second.toHtmlEscaped());
    view->chart()->setTitle(shown.join(QStringLiteral("<br>")));
}

QString TfrmGraphs::chartTitleText(QChartView* view) const {
    const auto entry = m_titleLines.constFind(view);
    if (entry == m_titleLines.constEnd())
        return QString();
    return (QStringList(entry->first) << entry->second).join(QLatin1Char(' ')).trimmed();
}

void TfrmGraphs::drawPollChart() {
    QChart* chart = chart_d->chart();
    chart->removeAllSeries();
    setChartTitle(chart_d, {m_titles.value(0, chartDTitle)}, m_noDataText);
    auto* x = xAxisOf<QCategoryAxis>(chart);
    QValueAxis* y = yAxisOf(chart, QStringLiteral("Kwh"));
    const TChartSeries& times = m_detail.pollTime[pollCombined];
    // The hours along the axis, every two hours (the end of the half hour before them).
    std::vector<std::pair<QString, double>> hours;
    for (size_t k = 3; k < times.size(); k += 4) {
        const int hour = int((k + 1) / 2) % 24;
        hours.emplace_back(hour == 0    ? QStringLiteral("12am")
                           : hour == 12 ? QStringLiteral("12pm")
                           : hour < 12  ? QStringLiteral("%1am").arg(hour)
                                        : QStringLiteral("%1pm").arg(hour - 12),
                           double(k) + 0.5);
    }
    setPlaces(x, int(times.size()), hours, QCategoryAxis::AxisLabelsPositionOnValue);
    if (!m_dayHasReadings) {
        setValueRange(y, {}, nullptr);
        return;
    }

    const std::pair<PollSeries, QCheckBox*> bars[] = {{pollPeak, ch_Peak},
                                                      {pollOffPeak, ch_OffPeak},
                                                      {pollControlled, ch_ControlledLoad},
                                                      {pollSolar, ch_Solar},
                                                      {pollShoulder, ch_Shoulder}};
    auto* stacked = new QStackedBarSeries;
    stacked->setObjectName(QStringLiteral("pollBars"));
    stacked->setBarWidth(0.8);
    std::vector<const TChartSeries*> shown;
    for (const auto& [which, box] : bars) {
        if (!box->isChecked())
            continue;
        const TChartSeries& points = m_detail.pollTime[which];
        auto* set = new QBarSet(box->text().trimmed());
        setColours(set, QColor(points.empty() ? QStringLiteral("gray") : points.front().colour));
        for (const TChartPoint& p : points)
            set->append(p.value.value_or(0));
        showValueTips(set);
        stacked->append(set);
        shown.push_back(&points);
    }
    stacked->setLabelsFormat(labelFormat);
    stacked->setLabelsPrecision(3);
    chart->addSeries(stacked);
    stacked->attachAxis(x);
    stacked->attachAxis(y);
    connect(stacked, &QStackedBarSeries::clicked, this,
            [this](int index, QBarSet*) { pollPointClicked(index); });

    if (ch_Combined->isChecked()) {
        auto* line = new QLineSeries;
        line->setObjectName(QStringLiteral("combined"));
        line->setColor(QColor(QStringLiteral("teal")));
        line->setPointsVisible(true);
        line->setMarkerSize(5);
        for (size_t i = 0; i < times.size(); ++i)
            line->append(double(i), times[i].value.value_or(0));
        line->setPointLabelsFormat(QStringLiteral("@yPoint"));
        chart->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
        connect(line, &QLineSeries::clicked, this,
                [this](const QPointF& p) { pollPointClicked(qRound(p.x())); });
    }
    setValueRange(y, shown, ch_Combined->isChecked() ? &times : nullptr);
    applyMarks();
}

void TfrmGraphs::drawDayCharts() {
    drawNamedBars(chart_p->chart(), m_dayHasReadings ? m_detail.dayTotals : TChartSeries{},
                  QStringLiteral("Kwh"));
    setChartTitle(chart_p, {m_titles.value(1, chartPTitle)}, m_noDataText);
    drawNamedBars(chart_c->chart(), m_dayHasReadings ? m_detail.dayCosts : TChartSeries{},
                  QStringLiteral("Cost $"));
    setChartTitle(chart_c,
                  {m_titles.value(4, chartCTitle),
                   QStringLiteral("ex GST (add)  ex any concession or rebates (minus)")},
                  m_noDataText);
    applyMarks();
}

void TfrmGraphs::drawWeather() {
    QString note = m_weatherProblem;
    if (note.isEmpty() && m_selectedDate.isValid() && ch_Weather->isChecked() && !m_weather.found)
        note = QStringLiteral("No weather for %1")
                   .arg(QLocale().toString(m_selectedDate, QStringLiteral("d MMMM yyyy")));
    const TChartSeries points = m_weather.found ? WeatherPoints(m_weather) : TChartSeries{};
    std::vector<std::pair<QString, double>> places;
    for (size_t i = 0; i < points.size(); ++i)
        if (!points[i].label.isEmpty())
            places.emplace_back(points[i].label, double(i));
    drawPlacedBars(chart_w->chart(), points, places, QCategoryAxis::AxisLabelsPositionOnValue,
                   QStringLiteral(" Temp (C)  (Rainfall (mm))"), 2.5);
    setChartTitle(chart_w, {m_titles.value(2, chartWTitle), QStringLiteral(" (Actual) for selected day.")},
                  note);
    applyMarks();
}

void TfrmGraphs::drawMonthly() {
    // The month's name under the bars of its bands.
    std::vector<std::pair<QString, double>> months;
    const TChartSeries& bars = m_cycle.monthlyBars;
    for (size_t i = 0; i < bars.size(); ++i) {
        const QString month = bars[i].label.section(QLatin1Char(' '), -1);
        const bool last = i + 1 == bars.size() || bars[i + 1].label.section(QLatin1Char(' '), -1) != month;
        if (last)
            months.emplace_back(month, double(i) + 0.5);
    }
    drawPlacedBars(chart_m->chart(), bars, months, QCategoryAxis::AxisLabelsPositionCenter,
                   QStringLiteral("Kwh"), 0.8);
    setChartTitle(chart_m, {m_titles.value(3, chartMTitle)}, QString());
    applyMarks();
}

void TfrmGraphs::applyMarks() {
    const auto mark = [](QChartView* view, bool on) {
        for (QAbstractSeries* s : view->chart()->series()) {
            if (auto* bars = qobject_cast<QAbstractBarSeries*>(s))
                bars->setLabelsVisible(on);
            else if (auto* line = qobject_cast<QLineSeries*>(s))
                line->setPointLabelsVisible(on);
        }
    };
    mark(chart_d, ch_A->isChecked());
    mark(chart_p, ch_B->isChecked());
    mark(chart_m, ch_C->isChecked());
    mark(chart_w, ch_D->isChecked());
    mark(chart_c, ch_E->isChecked());
}

void TfrmGraphs::pollPointClicked(int k) {
    if (!m_dayHasReadings || k < 0 || size_t(k) >= m_detail.pollTime[pollCombined].size())
        return;
    PrepareNote(k, m_detail.pollTime[pollCombined][size_t(k)].value.value_or(0), m_pressPos);
}

void TfrmGraphs::PrepareNote(int k, double value, const QPoint& pos) {
    m_noteIndex = k;
    m_noteDate = m_selectedDate;
    QPoint at = pos + QPoint(10, 85);
    at.setX(std::clamp(at.x(), 0, std::max(0, chartArea->width() - pNotes->width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, chartArea->height() - pNotes->height())));
    pNotes->move(at);
    pNotes->show();
    pNotes->raise();
    QString note;
    if (m_session) {
        const TResult read = DayNotes::Load(*m_session, m_noteDate, m_cycle.cycleId, k, note);
        if (read.failed())
            ShowResult(read);
    }
    m_Note->setPlainText(note);
    if (note.isEmpty()) {
        tmNotes->start();
        m_Note->setPlainText(DayNotes::ProposedText(m_noteDate, value, k));
    }
}

void TfrmGraphs::bnNotesOkClick() {
    tmNotes->stop();
    if (m_session && m_noteIndex >= 0) {
        const TResult saved =
            DayNotes::Save(*m_session, m_noteDate, m_cycle.cycleId, m_noteIndex, m_Note->toPlainText());
        if (saved.failed()) {
            ShowResult(saved);
            return; // the panel stays open with the text
        }
    }
    pNotes->hide();
}

void TfrmGraphs::bnCloseClick() {
    tmNotes->stop();
    pNotes->hide();
}

QChartView* TfrmGraphs::chartOfPrintItem(int number) const {
    switch (number) {
    case 1:
        return chart_d;
    case 2:
        return chart_c;
    case 3:
        return chart_m;
    case 4:
        return chart_p;
    case 5:
        return chart_w;
    default:
        return nullptr;
    }
}

void TfrmGraphs::PrintChart(int number, QPrinter& printer) {
    QChartView* view = chartOfPrintItem(number);
    if (!view)
        return;
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(printItems[number - 1]->text());
    // Drawn at a screen-like size, then scaled to the page, so fonts keep their proportions.
    const QSize drawn(1200, 800);
    view->chart()->resize(drawn);
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    QSize target = drawn.scaled(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(page.x(), page.y(), target.width(), target.height());
    painter.setWindow(0, 0, drawn.width(), drawn.height());
    view->chart()->scene()->render(&painter, QRectF(0, 0, drawn.width(), drawn.height()),
                                   QRectF(QPointF(0, 0), QSizeF(drawn)));
    painter.end();
    view->chart()->resize(view->viewport()->size());
}

void TfrmGraphs::ShowYearPage() {
    pages->setCurrentIndex(1);
    if (m_yearLoaded || !m_session)
        return;
    m_yearLoaded = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TYearMap map;
    const TResult loaded = LoadYearMap(*m_session, m_cycle.meterId, map);
    QApplication::restoreOverrideCursor();
    if (loaded.failed()) {
        ShowResult(loaded);
        return;
    }
    yearMap->setMap(std::move(map));
    // Start at the cycle on show.
    if (yearMap->map().dayCount > 0 && m_cycle.stats.firstDate.isValid())
        yearMap->verticalScrollBar()->setValue(int(yearMap->map().firstDay.daysTo(m_cycle.stats.firstDate)) *
                                               TYearMapView::rowHeight);
}

TfrmGraphs* TfrmGraphs::ShowForCycle(TKorvelFormsAgent& forms, TKorvelODBConnect& source, int cycleId,
                                     QWidget* owner) {
    QString title;
    {
        TOdbcSession session;
        TResult found =
            session.open(source)
                ? GraphsTitleOfCycle(session, cycleId, title)
                : TResult::Error(QStringLiteral("The database cannot be opened: %1").arg(session.lastError()),
                                 QStringLiteral("Data Analysis"));
        if (found.failed()) {
            ShowResult(found);
            return nullptr;
        }
    }
    const int open = forms.IndexOf(title);
    if (open != -1) {
        forms.ShowForm(open);
        return qobject_cast<TfrmGraphs*>(forms.Get_Form(open));
    }
    auto* window = new TfrmGraphs(owner);
    source.DuplicateConnection(window->db, true);
    if (!source.DatasourceName().isEmpty())
        window->db.setDatasourceName(source.DatasourceName());
    window->db.setConnected(source.Connected());
    forms.setForm(window);
    if (QMdiSubWindow* frame = forms.SubWindowOf(window)) {
        const QSize room = forms.Area() ? forms.Area()->viewport()->size() : QSize(1100, 760);
        frame->resize(QSize(1100, 760).boundedTo(room.expandedTo(QSize(640, 480))));
    }
    window->agent->setTitle(title);
    window->agent->IsActive();
    forms.setFormAgent(window->agent);
    window->agent->SetFormTitle(title);
    const TResult loaded = window->Load(cycleId);
    if (loaded.failed()) {
        ShowResult(loaded);
        if (QMdiSubWindow* frame = forms.SubWindowOf(window))
            frame->deleteLater();
        delete window;
        return nullptr;
    }
    forms.Show(forms.IndexOf(title));
    return window;
}
