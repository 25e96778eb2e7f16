#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string_view>

// Raised by TextToFloat / TextToBool on a text that is not a number or boolean.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splitting texts and reading numbers and booleans from them.
namespace Texts {

// The pieces between the separators, empty pieces dropped.
QStringList SplitNonEmpty(const QString& text, QChar separator);
// The pieces between the separators, an empty piece becoming "0"; nothing after a final separator.
QStringList SplitZeroFilled(const QString& text, QChar separator);

// The number of a text written with the locale's decimal separator; an empty text is 0.
// Throws ConversionError for any other text.
double TextToFloat(const QString& text);
// False for an empty text; "True"/"False" in any letter case; a number, non-zero meaning true.
// Throws ConversionError for any other text.
bool TextToBool(const QString& text);

// A piece of outside input as a message may show it: control characters made visible ("\x1b",
// "\t", "\0"), and anything beyond `limit` characters cut with "..." (a 4 MB line is not repeated).
QString ShownField(QStringView text, qsizetype limit = 80);
// The same for bytes read from a file: valid UTF-8 as its characters, any other byte as "\xHH".
QString ShownField(std::string_view bytes, qsizetype limit = 80);
// A whole text for a terminal: each piece between its line ends and tabs through ShownField, whole
// (nothing cut), so that no control character of a field within it reaches the terminal.
QString ShownText(QStringView text);

} // namespace Texts
