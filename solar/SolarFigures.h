#pragma once

#include "framework/KorvelMessages.h"

#include <QString>

#include <optional>

// The figures of the solar windows are shown as formatted texts, and later steps work with what
// is shown (the rounded value), as the windows always have. These helpers give both.
namespace SolarFigures {

// value formatted with a digit-placeholder pattern ("####0.00") in the system locale.
QString Text(double value, const QString& pattern);
// The value the pattern shows: rounded half away from zero to the pattern's decimals.
double AsShown(double value, const QString& pattern);
// A number as a plain decimal text: no grouping, as many digits as a 32-bit float holds
// ("0.19", "2027.7778"), in the system locale's decimal separator.
QString PlainText(float value);
// The same with the digits of a double (cell texts of stored readings: "12.5", "0").
QString PlainText(double value);

// The number a shown or typed text stands for, read in the system locale (grouping allowed); an
// empty text is 0. Empty when the text is no number.
std::optional<double> ValueOfText(const QString& text);
// The refusal told when a field used by a computation holds no number: it names the field by its
// caption and shows the text.
TResult NotANumber(const QString& fieldCaption, const QString& text);

// How a figure's edit is coloured. The windows map these to their colours.
enum class FigureColour {
    Unchanged,        // as designed
    Highlight,        // background: the highlight colour
    Red,              // background red; text as designed
    CreditMoneyGreen, // background money green (12639424), black text
    DebitRed,         // background red, white text
    CreditGreen,      // background green (32768)
};

// One figure as shown: its text, the number that text reads as (0 for an empty text) and its
// colour.
struct Figure {
    QString text;
    double value = 0;
    FigureColour colour = FigureColour::Unchanged;
};

// A figure formatted with the pattern; value is what the text shows.
Figure MakeFigure(double value, const QString& pattern, FigureColour colour = FigureColour::Unchanged);

} // namespace SolarFigures
