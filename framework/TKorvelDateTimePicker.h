#pragma once

#include "framework/TKorvelControl.h"

#include <QDateEdit>

class TKorvelEdit;

// A date picker bound to a date column. SqlFormat reads and writes the database's date text
// ("2011/07/03"); an edit can mirror the date in the locale's short date form.
class TKorvelDateTimePicker : public TKorvelControl<QDateEdit> {
    Q_OBJECT
    Q_PROPERTY(QString GroupName READ GroupName WRITE setGroupName)
    Q_PROPERTY(QString NamePrefix READ NamePrefix WRITE setNamePrefix)
    Q_PROPERTY(QString FieldName READ FieldName WRITE setFieldName)
    Q_PROPERTY(int DbOrdinal READ DbOrdinal WRITE setDbOrdinal)
    Q_PROPERTY(int Order READ Order WRITE setOrder)
    Q_PROPERTY(QLabel* Label READ Label WRITE setLabel)
    Q_PROPERTY(bool Protected READ Protected WRITE setProtected)
    Q_PROPERTY(QColor ProtectedBGColor READ ProtectedBGColor WRITE setProtectedBGColor)
    Q_PROPERTY(QColor ProtectedFGColor READ ProtectedFGColor WRITE setProtectedFGColor)
    Q_PROPERTY(bool ShowHints READ ShowHints WRITE setShowHints)
    Q_PROPERTY(QString Hint READ Hint WRITE setHint)
    Q_PROPERTY(QString SqlFormat READ getSqlFormat WRITE setSqlFormat)
    Q_PROPERTY(bool HasDate READ HasDate)
public:
    explicit TKorvelDateTimePicker(QWidget* parent = nullptr);

    QString getSqlFormat() const;
    // Sets the date from a database date text; an unreadable text leaves the date as it was.
    void setSqlFormat(const QString& text);
    // Parses a database date text: the date, or an invalid QDate when the text cannot be read.
    // A year of 0 ("0000/00/00") gives today's date with HasDate false.
    QDate SetDate(const QString& text);
    bool HasDate() const { return m_hasDate; }

    TKorvelEdit* EditBox() const;
    void setEditBox(TKorvelEdit* edit);
    QWidget* Memo() const { return m_memo; }
    void setMemo(QWidget* memo) { m_memo = memo; }
    QColor SavedLabelColor() const { return m_savedLabelColor; }

signals:
    void KeyDown(QWidget* sender, int key, Qt::KeyboardModifiers modifiers);

protected:
    void emitKeyDown(int key, Qt::KeyboardModifiers modifiers) override {
        emit KeyDown(this, key, modifiers);
    }
    void DoEnter() override;
    void DoExit() override;

private:
    void Change();

    QString m_sqlFormat;
    bool m_hasDate = false;
    QPointer<TKorvelEdit> m_editBox;
    QPointer<QWidget> m_memo;
    QColor m_savedLabelColor;
};
