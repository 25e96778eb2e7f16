#pragma once

#include "framework/TKorvelControl.h"

#include <QPlainTextEdit>

// A multi-line memo bound to one column.
class TKorvelMemo : public TKorvelControl<QPlainTextEdit> {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE setFieldName)
    Q_PROPERTY(QString NamePrefix READ NamePrefix WRITE setNamePrefix)
    Q_PROPERTY(int Order READ Order WRITE setOrder)
    Q_PROPERTY(int DbOrdinal READ DbOrdinal WRITE setDbOrdinal)
    Q_PROPERTY(bool AllowNull READ AllowNull WRITE setAllowNull)
    Q_PROPERTY(bool Protected READ Protected WRITE setProtected)
    Q_PROPERTY(QColor ProtectedBGColor READ ProtectedBGColor WRITE setProtectedBGColor)
    Q_PROPERTY(QColor ProtectedFGColor READ ProtectedFGColor WRITE setProtectedFGColor)
    Q_PROPERTY(QLabel* Label READ Label WRITE setLabel)
    Q_PROPERTY(QString ParamName READ ParamName WRITE setParamName)
    Q_PROPERTY(QString GroupName READ GroupName WRITE setGroupName)
    Q_PROPERTY(QString Hint READ Hint WRITE setHint)
    Q_PROPERTY(QString Text READ text WRITE setText)
public:
    explicit TKorvelMemo(QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString& text) { setPlainText(text); }
    void clear() { QPlainTextEdit::clear(); }

signals:
    void KeyDown(QWidget* sender, int key, Qt::KeyboardModifiers modifiers);

protected:
    void emitKeyDown(int key, Qt::KeyboardModifiers modifiers) override {
        emit KeyDown(this, key, modifiers);
    }
    bool keepsEnter() const override { return false; } // Enter starts a new line
    void DoEnter() override { setEntered(true); }
    void DoExit() override { setEntered(false); }
};
