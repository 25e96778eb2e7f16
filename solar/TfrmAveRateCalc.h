#pragma once

#include "framework/TKorvelAgent.h"
#include "framework/TKorvelODBConnect.h"
#include "solar/RateCalculator.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class TKorvelEdit;

// The average rate calculator: the kWh and rate of each band of a bill, and again after a rate
// change, turned into each band's share and the average rate. "Done" hands the average rate and
// the daily and yearly import to the PV details window that opened it, and the rate set, which
// that window stores with the installation when it saves. RateCalculator computes everything;
// this window shows the figures and moves the focus along the entry order.
class TfrmAveRateCalc : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAveRateCalc(QWidget* owner = nullptr);
    ~TfrmAveRateCalc() override;

    // Shows the rate set of the installation whose id the caller put into this window's
    // agent->Data (none for "-1", an installation not saved yet) and remembers the calling
    // window's agent, whose edits Done fills. db must name the solar exposure database before.
    void Open(TKorvelAgent* callingAgent);
    // The rate set Done handed on; empty while Done has not been pressed.
    std::optional<RateCalculator::RateSet> DoneRates() const { return m_doneRates; }
    // The edit of a column of table rates ("p1", "k4R1", "avRate", "days"); none for another name.
    TKorvelEdit* Edit(const QString& fieldName) const;

    TKorvelODBConnect db; // data source "solarexposure"
    TKorvelAgent* agent = nullptr;

    QWidget* pnl = nullptr;
    QLabel* lbTransfer = nullptr;
    QCheckBox* ch_RateChange = nullptr;
    QPushButton* bnDone = nullptr;
    TKorvelEdit* te_P5 = nullptr;
    TKorvelEdit* te_AvRate = nullptr;
    TKorvelEdit* te_Days = nullptr;

    // The column positions of the rows after a rate change and of the base rows, as the agent's
    // field filters take them.
    static const QString kRateChangeFields;
    static const QString kBaseFields;

public slots:
    void ch_RateChangeClick();
    void bnDoneClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildPanel();
    void FieldKeyDown(QWidget* sender, int key);
    void ApplyRateChangeFilter();
    // The figures of a step from what the edits show; false (after saying which field) when an
    // edit holds no number.
    bool ComputeAndShow(RateCalculator::ComputeStep step);
    std::optional<RateCalculator::RateSet> ReadShownSet();
    void ShowTexts(const QList<RateCalculator::FieldText>& texts);

    QPointer<TKorvelAgent> m_callingAgent;
    qint64 m_pvId = -1;                   // -1: opened for an installation not saved yet
    QHash<QString, TKorvelEdit*> m_edits; // by field name in lower case
    QHash<QString, QString> m_captions;   // a field's row and column, for messages
    std::optional<RateCalculator::RateSet> m_doneRates;
};
