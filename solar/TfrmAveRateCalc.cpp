#include "solar/TfrmAveRateCalc.h"

#include "core/MessageBoxes.h"
#include "framework/TKorvelEdit.h"
#include "solar/SolarFigures.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace RateCalculator;

const QString TfrmAveRateCalc::kRateChangeFields =
    QStringLiteral("7,8,9,10,17,18,19,25, 26,27,28,29,35,36,37");
const QString TfrmAveRateCalc::kBaseFields =
    QStringLiteral("3,4,5,6,11,12,13,14,15,16,21,22,23,24,26,30,31,32,33,34,38,39,40");

namespace {

const char* const kBandCaptions[kBands] = {"Peak Use", "Off Peak Use", "Shoulder Use", "Controlled Load Use"};
const QColor kBandColours[kBands] = {QColor(Qt::red), QColor(Qt::blue), QColor(0x80, 0x00, 0x00),
                                     QColor(Qt::yellow)};

} // namespace

TfrmAveRateCalc::TfrmAveRateCalc(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName(QStringLiteral("frmAveRateCalc"));
    setWindowTitle(QStringLiteral("Ohmix - Average Rate Calculator"));
    setModal(true);

    db.setObjectName(QStringLiteral("db"));
    db.setDatabaseType(dbTypes::sqlite);
    ShowConnectionReports(db, this);

    agent = new TKorvelAgent(this);
    agent->setObjectName(QStringLiteral("agent"));

    buildPanel();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnl);
}

TfrmAveRateCalc::~TfrmAveRateCalc() = default;

TKorvelEdit* TfrmAveRateCalc::Edit(const QString& fieldName) const {
    return m_edits.value(fieldName.toLower(), nullptr);
}

void TfrmAveRateCalc::buildPanel() {
    pnl = new QWidget(this);
    pnl->setObjectName(QStringLiteral("pnl"));

    // Every bound edit is a direct child of the panel, created in field order: the agent walks
    // the panel's children in this order.
    int order = 0;
    const auto edit = [this, &order](const QString& field, bool computed, const QString& caption) {
        auto* e = new TKorvelEdit(pnl);
        e->setNamePrefix(QStringLiteral("te_"));
        e->setFieldName(field);
        e->setOrder(++order);
        e->setAlignment(Qt::AlignRight);
        e->setDecimalNumbersOnly(true);
        e->setMaximumWidth(110);
        if (computed) {
            // Computed figures on the window's own colour: plainly not for typing into.
            e->setProtectedBGColor(QApplication::palette().color(QPalette::Active, QPalette::Window));
            e->setProtectedFGColor(Qt::black);
            e->setProtected(true);
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        }
        connect(e, &TKorvelEdit::KeyDown, this,
                [this](QWidget* sender, int key, Qt::KeyboardModifiers) { FieldKeyDown(sender, key); });
        m_edits.insert(field.toLower(), e);
        m_captions.insert(field.toLower(), caption);
        return e;
    };
    const auto rowCaption = [](int band, bool afterChange) {
        return QString::fromLatin1(kBandCaptions[band]) +
               (afterChange ? QStringLiteral(" Rate Change") : QString());
    };
    for (int i = 0; i < kBands; ++i)
        for (bool after : {false, true})
            edit(RateCalculator::BandField("p", i, after), false,
                 rowCaption(i, after) + QStringLiteral(" kWh's"));
    te_P5 = edit(QStringLiteral("p5"), true, QStringLiteral("Totals kWh's"));
    for (int i = 0; i < kBands; ++i)
        for (bool after : {false, true})
            edit(RateCalculator::BandField("ap", i, after), true,
                 rowCaption(i, after) + QStringLiteral(" %"));
    for (int i = 0; i < kBands; ++i)
        for (bool after : {false, true})
            edit(RateCalculator::BandField("k", i, after), false,
                 rowCaption(i, after) + QStringLiteral(" kWh Rate"));
    edit(QStringLiteral("k5"), true, QStringLiteral("Totals kWh Rate"))->hide();
    for (int i = 0; i < kBands; ++i)
        for (bool after : {false, true})
            edit(RateCalculator::BandField("ak", i, after), true,
                 rowCaption(i, after) + QStringLiteral(" rate %"))
                ->hide();
    te_AvRate = edit(QStringLiteral("avRate"), true, QStringLiteral("Average kWh Rate"));
    te_Days = edit(QStringLiteral("days"), false, QStringLiteral("Days in Bill Cycle"));
    te_Days->setDecimalNumbersOnly(false);
    te_Days->setValidator(new QIntValidator(0, 99999, te_Days));

    lbTransfer = new QLabel(QStringLiteral("Transfer total from your bill."), pnl);
    lbTransfer->setObjectName(QStringLiteral("lbTransfer"));
    ch_RateChange = new QCheckBox(QStringLiteral("Has Rate Change"), pnl);
    ch_RateChange->setObjectName(QStringLiteral("ch_RateChange"));
    connect(ch_RateChange, &QCheckBox::clicked, this, &TfrmAveRateCalc::ch_RateChangeClick);
    bnDone = new QPushButton(QStringLiteral("Done"), pnl);
    bnDone->setObjectName(QStringLiteral("bnDone"));
    bnDone->setAutoDefault(true); // the entry order ends on Done, and Enter there presses it
    connect(bnDone, &QPushButton::clicked, this, &TfrmAveRateCalc::bnDoneClick);

    // Layouts only place the controls; they stay children of the panel.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    const auto label = [this](const QString& text, const QString& name) {
        auto* l = new QLabel(text, pnl);
        l->setObjectName(name);
        return l;
    };
    grid->addWidget(label(QStringLiteral("kWh's"), QStringLiteral("lbKwhs")), 0, 2, Qt::AlignRight);
    grid->addWidget(label(QStringLiteral(" %"), QStringLiteral("lbPercent")), 0, 3, Qt::AlignRight);
    grid->addWidget(label(QStringLiteral("kWh Rate"), QStringLiteral("lbKwhRate")), 0, 4, Qt::AlignRight);
    int row = 1;
    for (int i = 0; i < kBands; ++i) {
        for (bool after : {false, true}) {
            if (!after) {
                auto* marker = new QFrame(pnl);
                marker->setObjectName(QStringLiteral("shBand%1").arg(i + 1));
                marker->setFixedSize(12, 12);
                marker->setFrameShape(QFrame::Box);
                marker->setAutoFillBackground(true);
                QPalette p = marker->palette();
                p.setColor(QPalette::Window, kBandColours[i]);
                marker->setPalette(p);
                grid->addWidget(marker, row, 0, Qt::AlignCenter);
            }
            QLabel* caption =
                label(after ? QStringLiteral("Rate Change") : QString::fromLatin1(kBandCaptions[i]),
                      QStringLiteral("lb%1").arg(RateCalculator::BandField("P", i, after)));
            if (after)
                caption->setIndent(16);
            grid->addWidget(caption, row, 1);
            TKorvelEdit* kwh = Edit(RateCalculator::BandField("p", i, after));
            kwh->setLabel(caption);
            grid->addWidget(kwh, row, 2);
            grid->addWidget(Edit(RateCalculator::BandField("ap", i, after)), row, 3);
            grid->addWidget(Edit(RateCalculator::BandField("k", i, after)), row, 4);
            grid->addWidget(Edit(RateCalculator::BandField("ak", i, after)), row, 5);
            ++row;
        }
    }
    QLabel* totals = label(QStringLiteral("Totals"), QStringLiteral("lbTotals"));
    te_P5->setLabel(totals);
    grid->addWidget(totals, row, 1);
    grid->addWidget(te_P5, row, 2);
    grid->addWidget(Edit(QStringLiteral("k5")), row, 4);
    ++row;
    QLabel* average = label(QStringLiteral("Average kWh Rate"), QStringLiteral("lbAvRate"));
    te_AvRate->setLabel(average);
    grid->addWidget(average, row, 1, 1, 3, Qt::AlignRight);
    grid->addWidget(te_AvRate, row, 4);
    ++row;
    QLabel* days = label(QStringLiteral("Days in Bill Cycle"), QStringLiteral("lbDays"));
    te_Days->setLabel(days);
    grid->addWidget(days, row, 1);
    grid->addWidget(te_Days, row, 2);
    grid->setColumnStretch(1, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(lbTransfer);
    top->addStretch(1);
    top->addWidget(ch_RateChange);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(bnDone);

    auto* layout = new QVBoxLayout(pnl);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(bottom);
}

void TfrmAveRateCalc::Open(TKorvelAgent* callingAgent) {
    m_callingAgent = callingAgent;
    m_doneRates.reset();
    bool ok = false;
    const qint64 id = agent->Data.trimmed().toLongLong(&ok);
    m_pvId = ok ? id : -1;

    agent->GetColDef(db, QStringLiteral("rates"), pnl, QString());
    std::optional<RateSet> stored;
    if (m_pvId != -1) {
        const StoredRateSet loaded = LoadRateSet(db, m_pvId);
        stored = loaded.set;
        if (loaded.result.failed())
            ShowResult(loaded.result);
    }
    ch_RateChange->setChecked(stored && stored->hasRateChange);
    ApplyRateChangeFilter();
    if (stored) {
        agent->EditMode = 1;
        ShowTexts(EntryTexts(*stored));
        const RateFigures figures = Compute(*stored);
        ShowTexts(FigureTexts(figures, ComputeStep::KwhFigures));
        ShowTexts(FigureTexts(figures, ComputeStep::RateFigures));
    } else {
        agent->EditMode = 0;
        agent->ClearEdits(pnl, QStringLiteral("0"));
    }
}

void TfrmAveRateCalc::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QTimer::singleShot(0, this, [this] { agent->SetFocusFirst(); });
}

void TfrmAveRateCalc::ApplyRateChangeFilter() {
    if (ch_RateChange->isChecked())
        agent->IncludeFields(kBaseFields + QStringLiteral(",") + kRateChangeFields, pnl);
    else
        agent->ExcludeFields(kRateChangeFields, pnl);
}

void TfrmAveRateCalc::ch_RateChangeClick() {
    ApplyRateChangeFilter();
    agent->SetFocusFirst();
}

void TfrmAveRateCalc::ShowTexts(const QList<FieldText>& texts) {
    for (const FieldText& t : texts)
        if (TKorvelEdit* e = Edit(t.fieldName))
            e->setText(t.text);
}

std::optional<RateSet> TfrmAveRateCalc::ReadShownSet() {
    const ShownRateSet shown = ReadRateSet(
        [this](const QString& field) {
            TKorvelEdit* e = Edit(field);
            return e ? e->text() : QString();
        },
        ch_RateChange->isChecked());
    if (shown.badField.isEmpty())
        return shown.set;
    ShowResult(SolarFigures::NotANumber(m_captions.value(shown.badField.toLower()), shown.badText));
    if (TKorvelEdit* e = Edit(shown.badField))
        e->setFocus();
    return std::nullopt;
}

bool TfrmAveRateCalc::ComputeAndShow(ComputeStep step) {
    const std::optional<RateSet> set = ReadShownSet();
    if (!set)
        return false;
    ShowTexts(FigureTexts(Compute(*set), step));
    return true;
}

void TfrmAveRateCalc::FieldKeyDown(QWidget* sender, int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Tab)
        return;
    const QString field = sender->property("FieldName").toString();
    const ComputeStep step = StepOnLeaving(field, ch_RateChange->isChecked());
    if (step != ComputeStep::None && !ComputeAndShow(step))
        return;
    agent->SetFocus(sender, pnl, bnDone);
}

void TfrmAveRateCalc::bnDoneClick() {
    // The figures handed on are those of what the edits show now, also when the last kWh or rate
    // field was never left.
    const std::optional<RateSet> set = ReadShownSet();
    if (!set)
        return;
    const RateFigures figures = Compute(*set);
    ShowTexts(FigureTexts(figures, ComputeStep::KwhFigures));
    ShowTexts(FigureTexts(figures, ComputeStep::RateFigures));
    const Handover handover = HandOver(*set, figures);
    if (m_callingAgent) {
        const auto give = [this](const char* field, const QString& text) {
            const TKorvelField* f = m_callingAgent->FieldByName(QLatin1String(field));
            if (auto* e = f ? qobject_cast<TKorvelEdit*>(f->Binding->Control) : nullptr)
                e->setText(text);
        };
        give("standardRateKwh", handover.standardRateKwh);
        give("estDailyImport", handover.estDailyImport);
        give("yearlyImportHrs", handover.yearlyImportHrs);
    }
    m_doneRates = *set;
    accept();
}
