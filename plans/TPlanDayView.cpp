#include "plans/TPlanDayView.h"

#include "plans/PlanDescription.h"

#include <QPainter>

namespace {
const char* const kDayNames[dayKinds] = {"", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Holiday"};
constexpr int kLeft = 64, kTop = 24, kRow = 18, kLegendRow = 18;
} // namespace

TPlanDayView::TPlanDayView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dayView"));
    setMinimumHeight(kTop + 7 * kRow + 40);
    clear();
}

void TPlanDayView::setBlocks(const std::vector<TRateBlock>& blocks, const QString& title) {
    m_blocks = blocks;
    m_table = BuildSlotTable(m_blocks);
    m_title = title;
    updateGeometry();
    update();
}

void TPlanDayView::clear() {
    m_blocks.clear();
    m_table = TSlotTable{};
    for (auto& row : m_table.block)
        row.fill(-1);
    m_title.clear();
    update();
}

QColor TPlanDayView::TypeColour(const QString& type) {
    if (type == QLatin1String("PEAK"))
        return QColor(214, 39, 40);
    if (type.startsWith(QLatin1String("SHOULDER")))
        return QColor(255, 152, 0);
    if (type == QLatin1String("OFF_PEAK"))
        return QColor(44, 160, 44);
    if (type == QLatin1String("SOLAR_SPONGE"))
        return QColor(255, 221, 51);
    return QColor(31, 119, 180);
}

QColor TPlanDayView::cellColour(int kind, int slot) const {
    const int count = m_table.count[size_t(kind)][size_t(slot)];
    if (count == 0)
        return Qt::white;
    if (count > 1)
        return Qt::black;
    const int b = m_table.block[size_t(kind)][size_t(slot)];
    QColor c = TypeColour(m_blocks[size_t(b)].type);
    // Blocks of the same type (two shoulders, say) told apart by shade.
    for (int i = 0; i < b; ++i)
        if (m_blocks[size_t(i)].type == m_blocks[size_t(b)].type)
            c = c.darker(130);
    return c;
}

QSize TPlanDayView::sizeHint() const {
    const int rows = m_table.usesHolidays ? 8 : 7;
    return QSize(kLeft + 48 * 12 + 10, kTop + rows * kRow + 24 + int(m_blocks.size()) * kLegendRow);
}

void TPlanDayView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setPen(palette().text().color());
    if (m_blocks.empty()) {
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Choose a plan to see its windows over a day."));
        return;
    }
    p.drawText(QRect(4, 2, width() - 8, kTop - 4), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    const int rows = m_table.usesHolidays ? 8 : 7;
    const double cell = std::max(4.0, (width() - kLeft - 10) / 48.0);
    for (int r = 0; r < rows; ++r) {
        const int kind = r + 1;
        const int y = kTop + r * kRow;
        p.setPen(palette().text().color());
        p.drawText(QRect(4, y, kLeft - 8, kRow), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(kDayNames[kind]));
        for (int s = 0; s < 48; ++s) {
            // Whole pixels, each cell reaching the next, so that no seam shows between them.
            const int x0 = kLeft + int(s * cell), x1 = kLeft + int((s + 1) * cell);
            p.fillRect(QRect(x0, y + 1, x1 - x0, kRow - 2), cellColour(kind, s));
        }
        p.setPen(QColor(160, 160, 160));
        p.drawRect(QRectF(kLeft, y + 1, 48 * cell, kRow - 2));
    }
    // Hours under the rows.
    const int axis = kTop + rows * kRow + 2;
    p.setPen(palette().text().color());
    for (int h = 0; h <= 24; h += 3) {
        const double x = kLeft + h * 2 * cell;
        p.drawLine(QPointF(x, axis), QPointF(x, axis + 4));
        p.drawText(QRectF(x - 20, axis + 4, 40, 14), Qt::AlignCenter, QStringLiteral("%1:00").arg(h));
    }
    // The legend: each window's colour, type, name and rate.
    int y = axis + 22;
    for (size_t i = 0; i < m_blocks.size(); ++i, y += kLegendRow) {
        QColor c = TypeColour(m_blocks[i].type);
        for (size_t k = 0; k < i; ++k)
            if (m_blocks[k].type == m_blocks[i].type)
                c = c.darker(130);
        p.fillRect(QRect(kLeft, y + 3, 14, kLegendRow - 6), c);
        p.drawText(
            QRect(kLeft + 20, y, width() - kLeft - 24, kLegendRow), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("%1 \"%2\": %3").arg(m_blocks[i].type, m_blocks[i].name, RatesText(m_blocks[i])));
    }
}
