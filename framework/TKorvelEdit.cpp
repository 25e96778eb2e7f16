#include "framework/TKorvelEdit.h"

TKorvelEdit::TKorvelEdit(QWidget* parent) : TKorvelControl<QLineEdit>(parent) {}

bool TKorvelEdit::filterKey(QKeyEvent* e) {
    if (!DecimalNumbersOnly())
        return false;
    const QString typed = e->text();
    if (typed.isEmpty())
        return false;
    // The text that stays once the typed character replaces the selection.
    QString remaining = text();
    int caret = cursorPosition();
    if (hasSelectedText()) {
        caret = selectionStart();
        remaining.remove(caret, selectedText().size());
    }
    for (QChar c : typed) {
        if (c.unicode() < 32 && c.unicode() != 8)
            continue; // control keys (Enter, Escape, ...) are not characters of the text
        if (!KorvelSql::DecimalKeyAccepted(c, remaining, caret))
            return true;
    }
    return false;
}

void TKorvelEdit::DoEnter() {
    if (!Entered()) {
        setEntered(true);
        selectAll();
    }
    if (ShowHints())
        setHintPos();
}
