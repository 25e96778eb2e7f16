#include "charts/TYearMapView.h"

#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <cmath>

namespace {
constexpr int headerHeight = 58;
constexpr int dateMargin = 78;
constexpr int mapGap = 40;
constexpr int mapWidth = TYearMap::columns * TYearMapView::cellWidth;

// Dark blue through green and yellow to red as the kWh grow.
QRgb usedColour(float value, float top) {
    if (std::isnan(value))
        return qRgb(225, 225, 225);
    const double t = std::clamp(double(value) / double(top), 0.0, 1.0);
    static const QColor stops[] = {QColor(20, 24, 82), QColor(30, 110, 190), QColor(40, 170, 110),
                                   QColor(245, 215, 50), QColor(215, 40, 30)};
    const double scaled = t * 4;
    const int i = std::min(3, int(scaled));
    const double f = scaled - i;
    const QColor& a = stops[i];
    const QColor& b = stops[i + 1];
    return qRgb(int(a.red() + (b.red() - a.red()) * f), int(a.green() + (b.green() - a.green()) * f),
                int(a.blue() + (b.blue() - a.blue()) * f));
}

// Black through orange to pale yellow as the export grows.
QRgb exportedColour(float value, float top) {
    if (std::isnan(value))
        return qRgb(225, 225, 225);
    const double t = top > 0 ? std::clamp(double(value) / double(top), 0.0, 1.0) : 0.0;
    if (t < 0.5)
        return qRgb(int(20 + 450 * t), int(20 + 160 * t), 20);
    return qRgb(245, int(100 + 300 * (t - 0.5)), int(20 + 360 * (t - 0.5)));
}

QImage makeImage(const TYearMap& map, bool exported) {
    QImage image(TYearMap::columns, std::max(1, map.dayCount), QImage::Format_RGB32);
    for (int row = 0; row < map.dayCount; ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int column = 0; column < TYearMap::columns; ++column) {
            const size_t at = map.index(row, column);
            line[column] = exported ? exportedColour(map.exported[at], map.exportedTop)
                                    : usedColour(map.used[at], map.usedTop);
        }
    }
    return image;
}
} // namespace

TYearMapView::TYearMapView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("yearMap"));
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(rowHeight * 7);
}

void TYearMapView::setMap(TYearMap map) {
    m_map = std::move(map);
    m_usedImage = makeImage(m_map, false);
    m_exportedImage = m_map.hasExport ? makeImage(m_map, true) : QImage();
    updateScrollRange();
    viewport()->update();
}

int TYearMapView::mapLeft(bool exported) const {
    return dateMargin + (exported ? mapWidth + mapGap : 0);
}

int TYearMapView::firstVisibleRow() const {
    return verticalScrollBar()->value() / rowHeight;
}

void TYearMapView::updateScrollRange() {
    const int content = m_map.dayCount * rowHeight;
    const int visible = std::max(0, viewport()->height() - headerHeight);
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setRange(0, std::max(0, content - visible));
    const int width = mapLeft(m_map.hasExport) + mapWidth + 20;
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
}

void TYearMapView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

QPoint TYearMapView::pointOf(int row, int column, bool exported) const {
    return QPoint(mapLeft(exported) + column * cellWidth + cellWidth / 2 - horizontalScrollBar()->value(),
                  headerHeight + row * rowHeight + rowHeight / 2 - verticalScrollBar()->value());
}

QString TYearMapView::textAt(const QPoint& point) const {
    if (point.y() < headerHeight)
        return QString();
    const int x = point.x() + horizontalScrollBar()->value();
    const int row = (point.y() - headerHeight + verticalScrollBar()->value()) / rowHeight;
    for (const bool exported : {false, true}) {
        if (exported && !m_map.hasExport)
            break;
        const int left = mapLeft(exported);
        if (x >= left && x < left + mapWidth)
            return YearMapCellText(m_map, row, (x - left) / cellWidth, exported);
    }
    return QString();
}

bool TYearMapView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = textAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TYearMapView::drawMap(QPainter& p, bool exported, int firstRow, int rowCount) {
    const int left = mapLeft(exported);
    const int top = headerHeight + firstRow * rowHeight - verticalScrollBar()->value();
    p.drawImage(QRect(left, top, mapWidth, rowCount * rowHeight), exported ? m_exportedImage : m_usedImage,
                QRect(0, firstRow, TYearMap::columns, rowCount));
    // Band boundaries: a dark line between two readings of different bands, joined over the days
    // on which the boundary stays in the same place.
    p.setPen(QPen(QColor(0, 0, 0, 200), 1));
    for (int column = 1; column < TYearMap::columns; ++column) {
        int runStart = -1;
        const int x = left + column * cellWidth;
        for (int row = firstRow; row <= firstRow + rowCount; ++row) {
            bool boundary = false;
            if (row < firstRow + rowCount) {
                const std::uint8_t a = m_map.bands[m_map.index(row, column - 1)];
                const std::uint8_t b = m_map.bands[m_map.index(row, column)];
                boundary = a != b && a != TYearMap::noReading && b != TYearMap::noReading;
            }
            if (boundary && runStart < 0)
                runStart = row;
            if (!boundary && runStart >= 0) {
                p.drawLine(x, top + (runStart - firstRow) * rowHeight, x,
                           top + (row - firstRow) * rowHeight - 1);
                runStart = -1;
            }
        }
    }
}

void TYearMapView::drawHeader(QPainter& p) {
    p.fillRect(horizontalScrollBar()->value(), 0, viewport()->width(), headerHeight, palette().window());
    p.setPen(palette().windowText().color());
    QFont bold = font();
    bold.setBold(true);
    for (const bool exported : {false, true}) {
        if (exported && !m_map.hasExport)
            break;
        const int left = mapLeft(exported);
        p.setFont(bold);
        const float topValue = exported ? m_map.exportedTop : m_map.usedTop;
        p.drawText(left, 14,
                   exported ? QStringLiteral("Solar export (kWh a half hour)")
                            : QStringLiteral("Power used (kWh a half hour)"));
        p.setFont(font());
        // Colour key from 0 to the strongest colour.
        const int keyWidth = mapWidth - 90;
        for (int i = 0; i < keyWidth; ++i) {
            const float v = topValue * float(i) / float(keyWidth);
            p.setPen(QColor(exported ? exportedColour(v, topValue) : usedColour(v, topValue)));
            p.drawLine(left + i, 20, left + i, 30);
        }
        p.setPen(palette().windowText().color());
        p.drawText(left + keyWidth + 4, 30, QStringLiteral("%1+").arg(double(topValue), 0, 'f', 2));
        for (int hour = 0; hour <= 24; hour += 3) {
            const int x = left + hour * 2 * cellWidth;
            p.drawLine(x, headerHeight - 6, x, headerHeight - 1);
            const QString label = hour == 0 || hour == 24 ? QStringLiteral("12am")
                                  : hour == 12            ? QStringLiteral("12pm")
                                  : hour < 12             ? QStringLiteral("%1am").arg(hour)
                                                          : QStringLiteral("%1pm").arg(hour - 12);
            p.drawText(QRect(x - 20, headerHeight - 24, 40, 16), Qt::AlignCenter, label);
        }
    }
    p.drawText(4, 14, m_map.dayCount > 0 ? QStringLiteral("%1 days").arg(m_map.dayCount) : QString());
}

void TYearMapView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().base());
    p.translate(-horizontalScrollBar()->value(), 0);
    if (m_map.dayCount == 0) {
        p.drawText(QRect(0, 0, viewport()->width() + horizontalScrollBar()->value(), viewport()->height()),
                   Qt::AlignCenter, QStringLiteral("This meter has no readings yet."));
        return;
    }
    const int firstRow = firstVisibleRow();
    const int rowCount =
        std::min(m_map.dayCount - firstRow, (viewport()->height() - headerHeight) / rowHeight + 2);
    if (rowCount > 0) {
        p.setClipRect(QRect(0, headerHeight, viewport()->width() + horizontalScrollBar()->value(),
                            viewport()->height() - headerHeight));
        drawMap(p, false, firstRow, rowCount);
        if (m_map.hasExport)
            drawMap(p, true, firstRow, rowCount);
        // Month marks beside the rows: the first of each month, the year with January.
        p.setPen(palette().windowText().color());
        const QLocale c = QLocale::c();
        for (int row = firstRow; row < firstRow + rowCount; ++row) {
            const QDate day = m_map.dayOf(row);
            if (day.day() != 1)
                continue;
            const int y = headerHeight + row * rowHeight - verticalScrollBar()->value();
            p.drawLine(dateMargin - 6, y, dateMargin - 1, y);
            p.drawText(QRect(0, std::max(y, headerHeight + 8) - 8, dateMargin - 8, 16),
                       Qt::AlignRight | Qt::AlignVCenter,
                       c.toString(day, day.month() == 1 || row == firstRow ? QStringLiteral("MMM yyyy")
                                                                           : QStringLiteral("MMM")));
        }
        p.setClipping(false);
    }
    drawHeader(p);
}
