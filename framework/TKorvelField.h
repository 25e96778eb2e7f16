#pragma once

#include <QString>

#include <memory>

class QWidget;

// The binding of one field descriptor to the control that shows it.
struct TKorvelEdits {
    QWidget* Control = nullptr; // the data-bound control, none until the agent binds one
    int EntryOrder = -1;        // the control's Order; -1 while unknown
    bool IsProtectedField = false;
    bool Included = false; // takes part in the entry order and in SQL built from it
};

// One column of a table and, once matched, the control bound to it.
class TKorvelField {
public:
    TKorvelField() : Binding(std::make_unique<TKorvelEdits>()) {}

    bool Lookup = false;
    QString FieldName;
    QString LookUpTable;
    QString LookUpIdentName;
    QString Value;
    QString ColumnDefault;
    QString TypeName;
    int DataType = 0;
    int ColumnSize = 0;
    int Nullable = 0;
    int OrdinalPosition = 0;
    std::unique_ptr<TKorvelEdits> Binding;
};
