#include "plans/TfrmPlanComparison.h"

#include "core/MessageBoxes.h"
#include "framework/TKorvelAgent.h"
#include "framework/TKorvelFormsAgent.h"
#include "framework/TKorvelStatement.h"
#include "plans/BillCheckAdapter.h"
#include "plans/MeterPlanSettings.h"
#include "plans/PlanDescription.h"
#include "plans/PlanWindows.h"
#include "plans/TPlanDayView.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPen>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

const QString kCaption = QStringLiteral("Plan Comparison");
const QStringList kColumns = {
    QStringLiteral("Rank"),      QStringLiteral("Plan"),    QStringLiteral("Brand"),
    QStringLiteral("Name"),      QStringLiteral("Total $"), QStringLiteral("Per year $"),
    QStringLiteral("Supply"),    QStringLiteral("Usage"),   QStringLiteral("Controlled load"),
    QStringLiteral("Demand"),    QStringLiteral("Feed-in"), QStringLiteral("Discounts"),
    QStringLiteral("Fees"),      QStringLiteral("GST"),     QStringLiteral("vs current $"),
    QStringLiteral("Not priced")};

QTableWidgetItem* cell(const QString& text, bool number) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

TfrmPlanComparison::TfrmPlanComparison(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("frmPlanComparison"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(WindowTitle());
    db.setObjectName(QStringLiteral("db"));
    ShowConnectionReports(db, this);
    agent = new TKorvelAgent(this);
    agent->setObjectName(QStringLiteral("agent"));
    agent->CaptionIsTitle = true;
    buildControls();
}

TfrmPlanComparison::~TfrmPlanComparison() = default;

QWidget* TfrmPlanComparison::buildChoices() {
    auto* box = new QWidget(this);
    auto* g = new QGridLayout(box);
    g->setContentsMargins(6, 6, 6, 2);
    le_PlanFolder = new QLineEdit(box);
    le_PlanFolder->setObjectName(QStringLiteral("le_PlanFolder"));
    le_PlanFolder->setPlaceholderText(QStringLiteral("a folder of plan documents (*.json)"));
    bnFolder = new QPushButton(QStringLiteral("Browse..."), box);
    bnFolder->setObjectName(QStringLiteral("bnFolder"));
    cb_Meter = new QComboBox(box);
    cb_Meter->setObjectName(QStringLiteral("cb_Meter"));
    rb_Cycle = new QRadioButton(QStringLiteral("Read cycle"), box);
    rb_Cycle->setObjectName(QStringLiteral("rb_Cycle"));
    rb_Cycle->setChecked(true);
    cb_Cycle = new QComboBox(box);
    cb_Cycle->setObjectName(QStringLiteral("cb_Cycle"));
    rb_Dates = new QRadioButton(QStringLiteral("From"), box);
    rb_Dates->setObjectName(QStringLiteral("rb_Dates"));
    dte_From = new QDateEdit(box);
    dte_From->setObjectName(QStringLiteral("dte_From"));
    dte_To = new QDateEdit(box);
    dte_To->setObjectName(QStringLiteral("dte_To"));
    for (QDateEdit* d : {dte_From, dte_To}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    cb_State = new QComboBox(box);
    cb_State->setObjectName(QStringLiteral("cb_State"));
    cb_State->addItem(QStringLiteral("(not set)"));
    cb_State->addItems(StateCodes());
    lbState = new QLabel(box);
    lbState->setObjectName(QStringLiteral("lbState"));
    le_Current = new QLineEdit(box);
    le_Current->setObjectName(QStringLiteral("le_Current"));
    le_Current->setPlaceholderText(
        QStringLiteral("my bill (the read cycle's, as the bill check recomputes it)"));
    bnCurrent = new QPushButton(QStringLiteral("Browse..."), box);
    bnCurrent->setObjectName(QStringLiteral("bnCurrent"));
    ch_MeetConditions = new QCheckBox(QStringLiteral("I meet the conditions"), box);
    ch_MeetConditions->setObjectName(QStringLiteral("ch_MeetConditions"));
    ch_MeetConditions->setToolTip(
        QStringLiteral("Apply the discounts for paying on time, by direct debit and the like"));
    bnCompare = new QPushButton(QStringLiteral("Compare"), box);
    bnCompare->setObjectName(QStringLiteral("bnCompare"));
    bnExportCsv = new QPushButton(QStringLiteral("Export CSV"), box);
    bnExportCsv->setObjectName(QStringLiteral("bnExportCsv"));
    bnExportCsv->setEnabled(false);

    g->addWidget(new QLabel(QStringLiteral("Plan folder:"), box), 0, 0);
    g->addWidget(le_PlanFolder, 0, 1, 1, 4);
    g->addWidget(bnFolder, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("Meter:"), box), 1, 0);
    g->addWidget(cb_Meter, 1, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("State:"), box), 1, 3);
    g->addWidget(cb_State, 1, 4);
    g->addWidget(lbState, 1, 5);
    g->addWidget(rb_Cycle, 2, 0);
    g->addWidget(cb_Cycle, 2, 1, 1, 2);
    g->addWidget(rb_Dates, 2, 3);
    auto* dates = new QHBoxLayout;
    dates->addWidget(dte_From);
    dates->addWidget(new QLabel(QStringLiteral("to"), box));
    dates->addWidget(dte_To);
    g->addLayout(dates, 2, 4, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Current plan:"), box), 3, 0);
    g->addWidget(le_Current, 3, 1, 1, 4);
    g->addWidget(bnCurrent, 3, 5);
    auto* actions = new QHBoxLayout;
    actions->addWidget(ch_MeetConditions);
    actions->addStretch();
    actions->addWidget(bnCompare);
    actions->addWidget(bnExportCsv);
    g->addLayout(actions, 4, 0, 1, 6);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(4, 1);
    return box;
}

QWidget* TfrmPlanComparison::buildResults() {
    auto* split = new QSplitter(Qt::Vertical, this);
    auto* top = new QSplitter(Qt::Horizontal, split);
    grid = new QTableWidget(0, int(kColumns.size()), top);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels(kColumns);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setVisible(false);
    chart = new QChartView(new QChart, top);
    chart->setObjectName(QStringLiteral("chart"));
    chart->setRenderHint(QPainter::Antialiasing);
    chart->chart()->setTitle(QStringLiteral("Total over the span ($ incl. GST)"));
    chart->setMinimumWidth(300);
    top->setStretchFactor(0, 3);
    top->setStretchFactor(1, 2);

    auto* bottom = new QWidget(split);
    auto* b = new QHBoxLayout(bottom);
    b->setContentsMargins(4, 2, 4, 2);
    auto* left = new QVBoxLayout;
    cb_Season = new QComboBox(bottom);
    cb_Season->setObjectName(QStringLiteral("cb_Season"));
    dayView = new TPlanDayView(bottom);
    left->addWidget(cb_Season);
    left->addWidget(dayView, 1);
    b->addLayout(left, 3);
    m_Detail = new QPlainTextEdit(bottom);
    m_Detail->setObjectName(QStringLiteral("m_Detail"));
    m_Detail->setReadOnly(true);
    m_Detail->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    b->addWidget(m_Detail, 2);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    return split;
}

void TfrmPlanComparison::buildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildChoices());
    lbSpan = new QLabel(this);
    lbSpan->setObjectName(QStringLiteral("lbSpan"));
    lbSpan->setWordWrap(true);
    lbSpan->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(lbSpan);
    layout->addWidget(buildResults(), 1);

    connect(bnFolder, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(
            this, QStringLiteral("Folder of plan documents"), le_PlanFolder->text());
        if (!folder.isEmpty())
            le_PlanFolder->setText(folder);
    });
    connect(bnCurrent, &QPushButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getOpenFileName(this, QStringLiteral("The current plan"), le_PlanFolder->text(),
                                         QStringLiteral("Plan documents (*.json)"));
        if (!file.isEmpty())
            le_Current->setText(file);
    });
    connect(cb_Meter, &QComboBox::currentIndexChanged, this, [this] { meterChanged(); });
    connect(dte_From, &QDateEdit::dateChanged, this, [this] { rb_Dates->setChecked(true); });
    connect(dte_To, &QDateEdit::dateChanged, this, [this] { rb_Dates->setChecked(true); });
    connect(cb_Cycle, &QComboBox::activated, this, [this] { rb_Cycle->setChecked(true); });
    connect(cb_Cycle, &QComboBox::currentIndexChanged, this, [this] { cycleChanged(); });
    connect(bnCompare, &QPushButton::clicked, this, [this] { bnCompareClick(); });
    connect(bnExportCsv, &QPushButton::clicked, this, [this] { bnExportCsvClick(); });
    connect(grid, &QTableWidget::currentCellChanged, this, [this](int row) { ShowPlan(row); });
    connect(cb_Season, &QComboBox::currentIndexChanged, this, [this] { seasonChanged(); });
}

TResult TfrmPlanComparison::Load(TKorvelODBConnect& source, int meterId, int cycleId) {
    source.DuplicateConnection(db, true);
    if (!source.DatasourceName().isEmpty())
        db.setDatasourceName(source.DatasourceName());
    db.setConnected(source.Connected());
    TOdbcSession session;
    if (!session.open(db))
        return TResult::Error(QStringLiteral("The database cannot be opened: %1").arg(session.lastError()),
                              kCaption);
    if (const TResult listed = ListMetersAndCycles(session, m_meters); listed.failed())
        return listed;
    const QSignalBlocker block(cb_Meter);
    cb_Meter->clear();
    for (const TMeterListEntry& m : m_meters)
        cb_Meter->addItem(m.address.isEmpty() ? m.nmi : QStringLiteral("%1  %2").arg(m.nmi, m.address), m.id);
    const int index = cb_Meter->findData(meterId);
    cb_Meter->setCurrentIndex(index >= 0 ? index : 0);
    meterChanged();
    const int cycle = cb_Cycle->findData(cycleId);
    if (cycle >= 0)
        cb_Cycle->setCurrentIndex(cycle);
    rb_Cycle->setChecked(cb_Cycle->count() > 0);
    rb_Dates->setChecked(cb_Cycle->count() == 0);
    return TResult::Done();
}

TfrmPlanComparison* TfrmPlanComparison::ShowFor(TKorvelFormsAgent& forms, TKorvelODBConnect& source,
                                                int meterId, int cycleId, QWidget* owner) {
    const int open = forms.IndexOf(WindowTitle());
    if (open != -1) {
        forms.ShowForm(open);
        return qobject_cast<TfrmPlanComparison*>(forms.Get_Form(open));
    }
    auto* window = new TfrmPlanComparison(owner);
    forms.setForm(window);
    if (QMdiSubWindow* frame = forms.SubWindowOf(window)) {
        const QSize room = forms.Area() ? forms.Area()->viewport()->size() : QSize(1200, 800);
        frame->resize(QSize(1200, 800).boundedTo(room.expandedTo(QSize(640, 480))));
    }
    window->agent->setTitle(WindowTitle());
    window->agent->IsActive();
    forms.setFormAgent(window->agent);
    window->agent->SetFormTitle(WindowTitle());
    if (const TResult loaded = window->Load(source, meterId, cycleId); loaded.failed()) {
        ShowResult(loaded);
        if (QMdiSubWindow* frame = forms.SubWindowOf(window))
            frame->deleteLater();
        delete window;
        return nullptr;
    }
    forms.Show(forms.IndexOf(WindowTitle()));
    return window;
}

void TfrmPlanComparison::meterChanged() {
    const int meterId = cb_Meter->currentData().toInt();
    cb_Cycle->clear();
    for (const TMeterListEntry& m : m_meters) {
        if (m.id != meterId)
            continue;
        for (const TCycleListEntry& c : m.cycles)
            cb_Cycle->addItem(QStringLiteral("%1 to %2%3")
                                  .arg(c.dateFrom, c.dateTo,
                                       c.billTotal.isEmpty() ? QStringLiteral(" (no bill)") : QString()),
                              c.id);
    }
    cycleChanged();
    TOdbcSession session;
    TMeterPlanSettings settings;
    if (session.open(db) && !ReadMeterPlanSettings(session, meterId, settings).failed()) {
        const QString code = StateCode(settings.state());
        cb_State->setCurrentIndex(code.isEmpty() ? 0 : cb_State->findText(code));
        lbState->setText(settings.storedState != TState::unknown      ? QStringLiteral("the meter's")
                         : settings.offeredState() != TState::unknown ? QStringLiteral("offered from the NMI")
                                                                      : QStringLiteral("choose it"));
    }
}

// The dates offered for a span of dates: those of the chosen read cycle.
void TfrmPlanComparison::cycleChanged() {
    const int cycleId = cb_Cycle->currentData().toInt();
    for (const TMeterListEntry& m : m_meters)
        for (const TCycleListEntry& c : m.cycles)
            if (c.id == cycleId) {
                const QSignalBlocker a(dte_From), b(dte_To);
                dte_From->setDate(KorvelSql::DateFromSqlString(c.dateFrom));
                dte_To->setDate(KorvelSql::DateFromSqlString(c.dateTo));
            }
}

TResult TfrmPlanComparison::Compare() {
    const QString folder = le_PlanFolder->text().trimmed();
    if (folder.isEmpty())
        return TResult::Refused(
            QStringLiteral("Choose the folder of plan documents (JSON files) to compare."), kCaption);
    const int meterId = cb_Meter->currentData().toInt();
    const int cycleId = rb_Cycle->isChecked() ? cb_Cycle->currentData().toInt() : 0;
    if (rb_Cycle->isChecked() && cycleId <= 0)
        return TResult::Refused(QStringLiteral("The meter has no read cycle: choose the span by its dates."),
                                kCaption);
    TPlanSet set = ReadPlanSet({folder});
    TOdbcSession session;
    if (!session.open(db))
        return TResult::Error(QStringLiteral("The database cannot be opened: %1").arg(session.lastError()),
                              kCaption);
    THalfHours halfHours;
    const TResult loaded =
        cycleId > 0 ? LoadCycleHalfHours(session, cycleId, halfHours)
                    : LoadMeterHalfHours(session, meterId, dte_From->date(), dte_To->date(), halfHours);
    if (loaded.failed())
        return loaded;
    TMeterPlanSettings settings;
    if (const TResult read = ReadMeterPlanSettings(session, meterId, settings); read.failed())
        return read;
    TPricingOptions options;
    options.state = StateOfCode(cb_State->currentText());
    options.meetConditions = ch_MeetConditions->isChecked();
    options.premiumFeedIn = settings.premiumFeedIn;

    std::optional<TCurrentCost> current;
    QString currentNote;
    if (const QString file = le_Current->text().trimmed(); !file.isEmpty()) {
        const TPlanRead read = ReadPlanFile(file);
        if (read.result.failed())
            return read.result;
        current = CurrentCostOfPlan(PricePlan(read.plan, halfHours, options));
    } else if (cycleId > 0) {
        const TRecomputedBill bill = RecomputeBill(session, cycleId);
        if (bill.result.failed())
            currentNote = bill.result.text;
        else
            current = TCurrentCost{QStringLiteral("my bill"), bill.total, true};
    } else {
        currentNote = QStringLiteral(
            "No current plan: name one, or compare a read cycle to set the plans against its bill.");
    }
    m_comparison = ComparePlans(set.plans, halfHours, options, current);
    m_plans = std::move(set.plans);
    QString span = m_comparison.spanText();
    if (current)
        span += QStringLiteral(" Current: %1, $%2.").arg(current->label, MoneyText(current->total));
    else
        span += QLatin1Char(' ') + currentNote;
    lbSpan->setText(span);
    fillTable();
    fillChart();
    bnExportCsv->setEnabled(!m_comparison.rows.empty());
    ShowPlan(m_comparison.rows.empty() ? -1 : 0);

    if (set.refused.empty())
        return TResult::Done();
    QStringList texts;
    for (const TResult& r : set.refused)
        texts << r.text;
    return TResult::Warning(QStringLiteral("%1 of the folder's documents could not be compared:\r\n%2")
                                .arg(set.refused.size())
                                .arg(texts.join(QStringLiteral("\r\n"))),
                            PlanDocumentCaption());
}

void TfrmPlanComparison::bnCompareClick() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TResult r = Compare();
    QApplication::restoreOverrideCursor();
    ShowResult(r);
}

TResult TfrmPlanComparison::ExportCsv(const QString& path) {
    return WriteComparisonCsv(m_comparison, path);
}

void TfrmPlanComparison::bnExportCsvClick() {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"),
                                     QStringLiteral("plan-comparison.csv"), QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty())
        ShowResult(ExportCsv(path));
}

void TfrmPlanComparison::fillTable() {
    const QSignalBlocker block(grid);
    grid->setRowCount(int(m_comparison.rows.size()));
    for (int r = 0; r < grid->rowCount(); ++r) {
        const TComparisonRow& row = m_comparison.rows[size_t(r)];
        const TPlanCost& c = row.cost;
        QStringList unpriced = c.unpriced;
        for (const TConditionalDiscount& d : c.conditional)
            if (!d.applied)
                unpriced << QStringLiteral("%1: %2").arg(d.condition, MoneyText(d.amount));
        const QStringList texts = {QString::number(row.rank),
                                   c.planId,
                                   c.brand,
                                   c.name,
                                   MoneyText(c.total),
                                   MoneyText(row.perYear),
                                   MoneyText(c.supply),
                                   MoneyText(c.usage),
                                   MoneyText(c.controlledLoad),
                                   MoneyText(c.demand),
                                   MoneyText(c.feedIn),
                                   MoneyText(c.discounts),
                                   MoneyText(c.fees),
                                   MoneyText(c.gst),
                                   row.vsCurrent ? MoneyText(*row.vsCurrent) : QString(),
                                   unpriced.join(QStringLiteral("; "))};
        for (int col = 0; col < texts.size(); ++col)
            grid->setItem(r, col, cell(texts[col], col == 0 || (col >= 4 && col <= 14)));
        grid->item(r, 15)->setToolTip(unpriced.join(QLatin1Char('\n')));
    }
    grid->resizeColumnsToContents();
    grid->setColumnWidth(15, std::min(grid->columnWidth(15), 320));
}

void TfrmPlanComparison::fillChart() {
    QChart* c = chart->chart();
    c->removeAllSeries();
    for (QAbstractAxis* axis : c->axes())
        c->removeAxis(axis);
    auto* totals = new QBarSet(QStringLiteral("Total $"));
    totals->setColor(QColor(31, 119, 180));
    totals->setSelectedColor(QColor(214, 39, 40));
    QStringList categories;
    // The cheapest at the top: horizontal bars are drawn from the bottom up.
    for (auto it = m_comparison.rows.rbegin(); it != m_comparison.rows.rend(); ++it) {
        *totals << it->cost.total;
        categories << QStringLiteral("%1. %2").arg(it->rank).arg(it->cost.planId);
        const bool isCurrent =
            m_comparison.current && !m_comparison.current->isBill &&
            m_comparison.current->label.startsWith(QStringLiteral("plan %1 (").arg(it->cost.planId));
        if (isCurrent)
            totals->selectBar(int(categories.size()) - 1);
    }
    auto* bars = new QHorizontalBarSeries;
    bars->setObjectName(QStringLiteral("totals"));
    bars->append(totals);
    c->addSeries(bars);
    auto* plansAxis = new QBarCategoryAxis;
    plansAxis->append(categories);
    auto* dollars = new QValueAxis;
    dollars->setLabelFormat(QStringLiteral("%.0f"));
    c->addAxis(plansAxis, Qt::AlignLeft);
    c->addAxis(dollars, Qt::AlignBottom);
    bars->attachAxis(plansAxis);
    bars->attachAxis(dollars);
    double top = 0;
    for (const TComparisonRow& r : m_comparison.rows)
        top = std::max(top, r.cost.total);
    if (m_comparison.current) {
        // The current plan as a line across the bars.
        auto* line = new QLineSeries;
        line->setObjectName(QStringLiteral("current"));
        line->setName(QStringLiteral("Current: %1 $%2")
                          .arg(m_comparison.current->label, MoneyText(m_comparison.current->total)));
        line->setPen(QPen(QColor(214, 39, 40), 2, Qt::DashLine));
        const double n = double(categories.size());
        line->append(m_comparison.current->total, -0.5);
        line->append(m_comparison.current->total, n - 0.5);
        c->addSeries(line);
        line->attachAxis(dollars);
        auto* position = new QValueAxis;
        position->setRange(-0.5, n - 0.5);
        position->setVisible(false);
        c->addAxis(position, Qt::AlignRight);
        line->attachAxis(position);
        top = std::max(top, m_comparison.current->total);
    }
    dollars->setRange(0, top * 1.05 + 1);
    dollars->setTickCount(4);
    dollars->applyNiceNumbers();
    c->legend()->setVisible(true);
    c->legend()->setAlignment(Qt::AlignBottom);
}

const TPlan* TfrmPlanComparison::planOfRow(int row) const {
    if (row < 0 || row >= int(m_comparison.rows.size()))
        return nullptr;
    const TPlanCost& c = m_comparison.rows[size_t(row)].cost;
    for (const TPlan& p : m_plans)
        if (p.planId == c.planId && p.file == c.file)
            return &p;
    return nullptr;
}

QString TfrmPlanComparison::detailText(const TComparisonRow& row, const TPlan& plan) const {
    const TPlanCost& c = row.cost;
    QStringList lines;
    lines << QStringLiteral("%1. %2, %3 \"%4\"").arg(row.rank).arg(c.planId, c.brand, c.name)
          << QDir::toNativeSeparators(c.file)
          << QStringLiteral("Total $%1 over %2 days; $%3 a year%4.")
                 .arg(MoneyText(c.total))
                 .arg(c.days)
                 .arg(MoneyText(row.perYear))
                 .arg(m_comparison.scaled ? QStringLiteral(" (scaled to a year)") : QString());
    if (const QString saving = m_comparison.savingText(row); !saving.isEmpty())
        lines << QStringLiteral("It %1.").arg(saving);
    lines << QString() << QStringLiteral("Usage by window:");
    for (const TUsageLine& u : c.usageByWindow)
        lines << QStringLiteral("  %1: %2 kWh, $%3")
                     .arg(u.type, QString::number(u.kwh, 'f', 3), MoneyText(u.cost));
    if (!c.conditional.empty())
        lines << QString() << QStringLiteral("Discounts on conditions:");
    for (const TConditionalDiscount& d : c.conditional)
        lines << QStringLiteral("  %1: -$%2 (%3)%4")
                     .arg(d.condition, MoneyText(-d.amount), d.name,
                          d.applied ? QStringLiteral(", applied") : QStringLiteral(", not applied"));
    lines << QString() << QStringLiteral("Rates:");
    for (const QString& l : DescribePlan(plan))
        lines << QStringLiteral("  ") + l;
    lines << QString() << QStringLiteral("Could not be priced:");
    if (c.unpriced.isEmpty())
        lines << QStringLiteral("  nothing");
    for (const QString& u : c.unpriced)
        lines << QStringLiteral("  - ") + u;
    if (!c.notes.isEmpty()) {
        lines << QString() << QStringLiteral("How it was priced:");
        for (const QString& n : c.notes)
            lines << QStringLiteral("  - ") + n;
    }
    return lines.join(QLatin1Char('\n'));
}

void TfrmPlanComparison::ShowPlan(int row) {
    const TPlan* plan = planOfRow(row);
    const QSignalBlocker block(cb_Season);
    cb_Season->clear();
    if (!plan) {
        m_Detail->clear();
        dayView->clear();
        return;
    }
    if (grid->currentRow() != row) {
        const QSignalBlocker quiet(grid);
        grid->selectRow(row);
    }
    m_Detail->setPlainText(detailText(m_comparison.rows[size_t(row)], *plan));
    for (size_t i = 0; i < plan->tariffPeriods.size(); ++i)
        if (plan->tariffPeriods[i].hasUsageRates)
            cb_Season->addItem(QStringLiteral("Season \"%1\"").arg(plan->tariffPeriods[i].name), int(i));
    for (size_t i = 0; i < plan->controlledLoads.size(); ++i)
        cb_Season->addItem(QStringLiteral("Controlled load \"%1\"").arg(plan->controlledLoads[i].name),
                           1000 + int(i));
    for (size_t i = 0; i < plan->feedIns.size(); ++i)
        if (plan->feedIns[i].timeVarying)
            cb_Season->addItem(QStringLiteral("Feed-in \"%1\"").arg(plan->feedIns[i].name), 2000 + int(i));
    seasonChanged();
}

void TfrmPlanComparison::seasonChanged() {
    const TPlan* plan = planOfRow(grid->currentRow());
    const int which = cb_Season->currentData().toInt();
    if (!plan || cb_Season->currentIndex() < 0) {
        dayView->clear();
        return;
    }
    const QString legend = QStringLiteral(" (white: in no window, black: in more than one)");
    if (which >= 2000)
        dayView->setBlocks(plan->feedIns[size_t(which - 2000)].blocks, cb_Season->currentText() + legend);
    else if (which >= 1000)
        dayView->setBlocks(plan->controlledLoads[size_t(which - 1000)].blocks,
                           cb_Season->currentText() + legend);
    else
        dayView->setBlocks(plan->tariffPeriods[size_t(which)].blocks,
                           cb_Season->currentText() +
                               (plan->localTime ? QStringLiteral(", local time") : QStringLiteral(", AEST")) +
                               legend);
}
