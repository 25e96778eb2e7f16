#pragma once

#include "plans/PlanModel.h"
#include "plans/PlanWindows.h"

#include <QColor>
#include <QWidget>

// The windows of a season drawn over a day: a row per kind of day (Monday to Sunday, and public
// holidays when the season names them), a cell per half-hour coloured by the window it falls in;
// white where no window is, black where windows overlap. A legend names each window with its rate.
class TPlanDayView : public QWidget {
    Q_OBJECT
public:
    explicit TPlanDayView(QWidget* parent = nullptr);

    // Shows the blocks (one season's usage rates, or a controlled-load or feed-in tariff's).
    void setBlocks(const std::vector<TRateBlock>& blocks, const QString& title);
    void clear();

    const TSlotTable& table() const { return m_table; }
    // The colour a half-hour of a kind of day is drawn in.
    QColor cellColour(int kind, int slot) const;
    static QColor TypeColour(const QString& type);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<TRateBlock> m_blocks;
    TSlotTable m_table;
    QString m_title;
};
