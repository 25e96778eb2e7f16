#pragma once

#include "charts/YearMap.h"

#include <QAbstractScrollArea>
#include <QImage>

// The heat map of a meter's history: one row per day, one column per half hour, coloured by kWh;
// the band boundaries are drawn as dark lines and solar export is a second map beside the first.
// Days scroll vertically; the pictures are made once, so scrolling only copies what shows.
class TYearMapView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TYearMapView(QWidget* parent = nullptr);

    void setMap(TYearMap map);
    const TYearMap& map() const { return m_map; }

    // The tooltip text of a point of the view; empty outside the maps.
    QString textAt(const QPoint& viewportPoint) const;
    // The viewport point of a cell's centre (for tests and tools).
    QPoint pointOf(int row, int column, bool exported) const;
    // The row drawn at the top of the viewport.
    int firstVisibleRow() const;

    static constexpr int rowHeight = 3;
    static constexpr int cellWidth = 9;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    int mapLeft(bool exported) const;
    void updateScrollRange();
    void drawMap(QPainter& p, bool exported, int firstRow, int rowCount);
    void drawHeader(QPainter& p);

    TYearMap m_map;
    QImage m_usedImage;
    QImage m_exportedImage;
};
