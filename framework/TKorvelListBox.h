#pragma once

#include "framework/TKorvelControl.h"

#include <QListWidget>

#include <vector>

// A list box bound to one column, with the id of the record each item stands for.
class TKorvelListBox : public TKorvelControl<QListWidget> {
    Q_OBJECT
    Q_PROPERTY(bool AllowNull READ AllowNull WRITE setAllowNull)
    Q_PROPERTY(QString FieldName READ FieldName WRITE setFieldName)
    Q_PROPERTY(int DbOrdinal READ DbOrdinal WRITE setDbOrdinal)
    Q_PROPERTY(QString ParamName READ ParamName WRITE setParamName)
    Q_PROPERTY(QString GroupName READ GroupName WRITE setGroupName)
    Q_PROPERTY(QString NamePrefix READ NamePrefix WRITE setNamePrefix)
    Q_PROPERTY(int Order READ Order WRITE setOrder)
    Q_PROPERTY(QLabel* Label READ Label WRITE setLabel)
    Q_PROPERTY(bool Protected READ Protected WRITE setProtected)
    Q_PROPERTY(QColor ProtectedBGColor READ ProtectedBGColor WRITE setProtectedBGColor)
    Q_PROPERTY(QColor ProtectedFGColor READ ProtectedFGColor WRITE setProtectedFGColor)
    Q_PROPERTY(int RecordId READ getId)
public:
    explicit TKorvelListBox(QWidget* parent = nullptr);

    int getId() const; // the selected item's id; -1 without items or selection
    int RecordId() const { return getId(); }
    void SetRecordId(int id);
    void ClearVector() { m_recordIds.clear(); }
    void ClearAll();
    void DoClear() { ClearAll(); }
    const std::vector<int>& RecordIds() const { return m_recordIds; }

signals:
    void KeyDown(QWidget* sender, int key, Qt::KeyboardModifiers modifiers);

protected:
    void emitKeyDown(int key, Qt::KeyboardModifiers modifiers) override {
        emit KeyDown(this, key, modifiers);
    }
    void DoEnter() override { setEntered(true); }
    void DoExit() override { setEntered(false); }

private:
    std::vector<int> m_recordIds;
};
