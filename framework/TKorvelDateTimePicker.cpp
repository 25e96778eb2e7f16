#include "framework/TKorvelDateTimePicker.h"

#include "framework/TKorvelEdit.h"

TKorvelDateTimePicker::TKorvelDateTimePicker(QWidget* parent) : TKorvelControl<QDateEdit>(parent) {
    setDisplayFormat(KorvelSql::ShortDateFormat());
    setCalendarPopup(true);
    setDate(QDate::currentDate());
    connect(this, &QDateEdit::dateChanged, this, [this] { Change(); });
}

QString TKorvelDateTimePicker::getSqlFormat() const {
    return KorvelSql::DateToSqlString(date());
}

void TKorvelDateTimePicker::setSqlFormat(const QString& text) {
    m_sqlFormat = text;
    const QDate d = SetDate(text);
    if (d.isValid())
        setDate(d);
}

QDate TKorvelDateTimePicker::SetDate(const QString& text) {
    const KorvelSql::ParsedDate parsed = KorvelSql::ParseDateText(text, true);
    if (!parsed.ok)
        return QDate();
    m_hasDate = parsed.hasDate;
    return parsed.date;
}

TKorvelEdit* TKorvelDateTimePicker::EditBox() const {
    return m_editBox;
}
void TKorvelDateTimePicker::setEditBox(TKorvelEdit* edit) {
    m_editBox = edit;
}

void TKorvelDateTimePicker::Change() {
    if (m_editBox)
        m_editBox->setText(KorvelSql::ShortDateText(date()));
}

void TKorvelDateTimePicker::DoEnter() {
    setEntered(true);
    if (ShowHints())
        setHintPos();
    if (QLabel* label = Label()) {
        m_savedLabelColor = label->palette().color(QPalette::WindowText);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(p);
    }
}

void TKorvelDateTimePicker::DoExit() {
    hideHintMemo();
    setEntered(false);
    if (QLabel* label = Label(); label && m_savedLabelColor.isValid()) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, m_savedLabelColor);
        label->setPalette(p);
    }
}
