#pragma once

#include "framework/TKorvelControl.h"

#include <QLineEdit>

// A single-line edit bound to one column. With DecimalNumbersOnly it takes only the keys of a
// decimal number; with FirstUpper it can tidy its text into capitalised words.
class TKorvelEdit : public TKorvelControl<QLineEdit> {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE setFieldName)
    Q_PROPERTY(QString NamePrefix READ NamePrefix WRITE setNamePrefix)
    Q_PROPERTY(int Order READ Order WRITE setOrder)
    Q_PROPERTY(int DbOrdinal READ DbOrdinal WRITE setDbOrdinal)
    Q_PROPERTY(bool AllowNull READ AllowNull WRITE setAllowNull)
    Q_PROPERTY(bool FirstUpper READ FirstUpper WRITE setFirstUpper)
    Q_PROPERTY(bool DecimalNumbersOnly READ DecimalNumbersOnly WRITE setDecimalNumbersOnly)
    Q_PROPERTY(bool Protected READ Protected WRITE setProtected)
    Q_PROPERTY(QColor ProtectedBGColor READ ProtectedBGColor WRITE setProtectedBGColor)
    Q_PROPERTY(QColor ProtectedFGColor READ ProtectedFGColor WRITE setProtectedFGColor)
    Q_PROPERTY(QLabel* Label READ Label WRITE setLabel)
    Q_PROPERTY(bool ShowHints READ ShowHints WRITE setShowHints)
    Q_PROPERTY(QString ParamName READ ParamName WRITE setParamName)
    Q_PROPERTY(QString GroupName READ GroupName WRITE setGroupName)
    Q_PROPERTY(QString Hint READ Hint WRITE setHint)
    Q_PROPERTY(QString Text READ text WRITE setText)
public:
    explicit TKorvelEdit(QWidget* parent = nullptr);

signals:
    void KeyDown(QWidget* sender, int key, Qt::KeyboardModifiers modifiers);

protected:
    void emitKeyDown(int key, Qt::KeyboardModifiers modifiers) override {
        emit KeyDown(this, key, modifiers);
    }
    bool filterKey(QKeyEvent* e) override;
    void DoEnter() override;
};
