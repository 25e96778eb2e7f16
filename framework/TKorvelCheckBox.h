#pragma once

#include "framework/TKorvelControl.h"

#include <QCheckBox>

#include <vector>

// A check box bound to one column; it reads back as "True" or "False". It also keeps a list of
// record ids for whatever items a window pairs with it.
class TKorvelCheckBox : public TKorvelControl<QCheckBox> {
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
    Q_PROPERTY(bool ShowHints READ ShowHints WRITE setShowHints)
    Q_PROPERTY(QString Hint READ Hint WRITE setHint)
public:
    explicit TKorvelCheckBox(QWidget* parent = nullptr);

    // Appends a slot; it holds id unless id is already in the list, then 0.
    void SetRecordId(int id);
    int GetId(int index) const; // -1 for a slot that does not exist
    void ClearVector() { m_recordIds.clear(); }
    const std::vector<int>& RecordIds() const { return m_recordIds; }

signals:
    void KeyDown(QWidget* sender, int key, Qt::KeyboardModifiers modifiers);

protected:
    void emitKeyDown(int key, Qt::KeyboardModifiers modifiers) override {
        emit KeyDown(this, key, modifiers);
    }
    bool hasProtectedColors() const override { return false; }

private:
    std::vector<int> m_recordIds;
};

// Appends id to a record id list, or 0 when the list already holds it.
void AppendRecordId(std::vector<int>& ids, int id);
