#pragma once

#include "framework/KorvelSqlText.h"
#include "framework/TKorvelField.h"
#include "framework/TKorvelODBConnect.h"

#include <QAbstractButton>
#include <QColor>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

class QLabel;
class QTreeWidgetItem;
class QWidget;
class TKorvelComboBox;
class TKorvelEdit;
class TKorvelFormsAgent;

// One entry of the column filter.
struct TFieldsFilter {
    bool Include = false;
    int Ordinal = 0;
};

// The record agent of one panel and table. It binds the panel's data-bound controls to the
// table's columns by name, keeps the keyboard entry order, moves values between the controls and
// the field descriptors, builds the INSERT and UPDATE statements, and keeps the window's tool
// buttons in step with browsing, adding and editing.
//
// Its statements (MakeSql, InjectSqlValues, the lookup insert) are TKorvelStatements: built once
// with every value bound, which is what ExecuteSql runs; their literal() is the text they show.
class TKorvelAgent : public QObject {
    Q_OBJECT
public:
    explicit TKorvelAgent(QObject* owner = nullptr);
    ~TKorvelAgent() override;

    // --- statement slots and stored values ---
    TKorvelStatement SqlSelect; // CheckComboItemInDatabase: finds the combo box's entry
    TKorvelStatement SqlInsert; // written by CheckComboItemInDatabase
    QString SqlLoad;
    QString SqlUpdate;
    QString SqlDelete;
    int RecordId = -1;
    QString ClassName;
    bool CaptionIsTitle = false;
    bool FormCreated = false;
    bool RecordSaved = false;
    bool NewRecord = false;
    bool Closing = false;
    QPointer<QAbstractButton> AddButton;
    QPointer<QAbstractButton> EditButton;
    QPointer<QAbstractButton> DeleteButton;
    QPointer<QAbstractButton> SaveButton;
    QPointer<QAbstractButton> CancelButton;
    QPointer<QAbstractButton> ExitButton;
    QColor LabelEnabled;
    QColor LabelDisabled;
    QColor FieldEnabled;
    QColor FieldDisabled;
    QColor HintBackgroundColor;
    QColor HintForeGroundColor;
    QString Data;
    QPointer<QObject> Object;
    int FieldCount = 0;
    QPointer<TKorvelAgent> LinkToAgent;
    QString GroupName;
    QString ExpandNode;
    QTreeWidgetItem* ParentNode = nullptr;
    QTreeWidgetItem* NodeToExpand = nullptr;
    QTreeWidgetItem* NodeSelected = nullptr;
    int ParentNodeId = 0;

    QPointer<TKorvelFormsAgent> FormsAgent;
    int EditMode = 3; // 0 adding, 1 editing, 3 browsing
    std::vector<std::unique_ptr<TKorvelField>> Fields;
    std::vector<TKorvelField*> FocusFields; // entry order; also what MakeSql writes
    std::vector<TFieldsFilter> FieldsFilter;
    int FirstOrder = 0;

    QString FloatFormat(); // "##,###,##0.00" while none is set
    void setFloatFormat(const QString& format) { m_floatFormat = format; }
    QString Title() const { return m_title; }
    void setTitle(const QString& title);

    // --- building the field list ---
    bool GetColDef(TKorvelODBConnect& db, const QString& table, QWidget* container,
                   const QString& columnPattern);
    int SetEditOrdinals(QWidget* container);
    void GetEditControlsOrder(QWidget* container);
    int GetFirstOrder(QWidget* container) const;
    static int GetControlOrder(const QObject* control);
    void SortVector(const std::vector<std::unique_ptr<TKorvelField>>& list);
    void AddToFieldsVector(QWidget* container);
    void AssignEntryOrder(QWidget* container);
    void GetControlsEntryOrder(QWidget* container);
    void IncludeFields(const QString& ordinals, QWidget* container);
    void ExcludeFields(const QString& ordinals, QWidget* container);
    static bool IsProtected(const QObject* control);
    bool IncludeField(int ordinal) const;
    int GetEnabledFromVector(int ordinal) const;
    int GetOrdinalByFieldOrder(int order) const;
    static int ExistsControlOrder(const std::vector<std::unique_ptr<TKorvelField>>& list, int order);
    QStringList GetFocusFields() const;
    void ClearVectors();
    static QStringList split(const QString& text, const QString& separator);

    // --- values of the descriptors ---
    QString GetValueByFieldName(const QString& name) const;
    void SetFieldValueByName(const QString& name, const QString& value);
    int GetIndexByFieldName(const QString& name) const;
    void ClearValues();
    QString GetDefaultFieldValue(const QString& name) const;
    QString GetFieldValue(TKorvelODBConnect& db, const QString& sql);
    TKorvelField* FieldByName(const QString& name) const; // ignoring case; none when missing

    // --- SQL and value text ---
    // The INSERT or UPDATE of the fields (an empty statement when it cannot be built). where is the
    // program's own text; its value is bound too when it is "column = literal".
    void MakeSql(QWidget* container, const QString& table, TKorvelStatement& sql, bool insert,
                 const QString& where);
    void MakeSqlAllFields(QWidget* container, const QString& table, TKorvelStatement& sql, bool insert,
                          const QString& where);
    // sql with column = value added in front; value is written as a literal ("7", "'x'").
    void InjectSqlValues(const TKorvelStatement& sql, const QString& column, TKorvelStatement& sql2,
                         bool insert, const QString& value);
    static QString FieldValueByDataType(const QString& value, int dataType) {
        return KorvelSql::FieldValueByDataType(value, dataType);
    }
    static QString SqlValue(const QString& text) { return KorvelSql::SqlValue(text); }
    static QString RemoveChar(const QString& text, QChar c) { return KorvelSql::RemoveChar(text, c); }
    static QString DateToSqlString(const QDate& date) { return KorvelSql::DateToSqlString(date); }
    // The date of a date text; an invalid QDate when it cannot be read.
    static QDate SetDate(const QString& text) { return KorvelSql::ParseDateText(text, false).date; }
    QString FormatValue(const QString& value, int dataType);
    static QString PrettyText(const QString& text) { return KorvelSql::PrettyText(text); }
    static QString PrettyText(const QString& text, const TKorvelEdit* edit);
    bool CheckComboItemInDatabase(TKorvelODBConnect& db, TKorvelComboBox* combo);
    // Runs a statement with its bound values. A statement the database refuses is reported and
    // gives false.
    bool ExecuteSql(TKorvelODBConnect& db, const TKorvelStatement& sql, bool transaction);

    // --- records ---
    // select must return the table's columns in catalogue order ("SELECT * FROM ..."); values
    // arrive as the texts the database holds.
    void FillRecord(TKorvelODBConnect& db, QWidget* container, const QString& select);
    void ReloadCurrent();
    void ShowRecord(TKorvelODBConnect& db, QWidget* container);
    bool SetRecordValues(TKorvelODBConnect& db, QWidget* container);
    bool ValidDecimalValue(QWidget* control);
    void ClearEdits(QWidget* container);
    void ClearEdits(QWidget* container, const QString& text);
    void ShowDatabaseDefaults(QWidget* container);
    // The save of a record window: reads the controls, builds the INSERT (EditMode 0) or the
    // UPDATE with where, runs it, and returns to browsing (buttons, disabled container). Any
    // failure keeps the editing state and the focus on the faulty field, and gives false.
    bool SaveRecord(TKorvelODBConnect& db, QWidget* container, const QString& table, const QString& where,
                    bool allFields = false);
    TKorvelODBConnect* LastConnection() const { return m_lastConnection; }
    QWidget* LastContainer() const { return m_lastContainer; }
    QString LastSelect() const { return m_lastSelect; }

    // --- editing states ---
    void PrepairAdd(QWidget* container, QWidget* focus = nullptr);
    void PrepairEdit(QWidget* container, QWidget* focus = nullptr);
    void ButtonState(bool browse);

    // --- focus ---
    void SetFocus(QWidget* sender, QWidget* container, QWidget* nextButton);
    int GetNextFocus(const QWidget* control) const;
    void SetFocusPrevious(QWidget* sender, QWidget* container, QWidget* button);
    int GetPreviousFocus(const QWidget* control) const;
    void SetFocusFirst();
    void SetFocusFirst(int index);

    // --- hints and labels ---
    void ShowHints(bool show, bool toolTips);
    void DisableHints(bool value);
    void SetHintsColors(QWidget* control);
    void DisableFields(QWidget* container);
    void SetFieldOrdinals(QWidget* control, bool enabled);
    static void SetFontStyle(QLabel* label, bool enabled);
    static QTreeWidgetItem* ParentNodeFromLevel(QTreeWidgetItem* node, int level);

    // --- window title and registration ---
    void SetFormTitle(const QString& title);
    void IsActive();

private:
    void buildSql(const std::vector<TKorvelField*>& list, QWidget* container, const QString& table,
                  TKorvelStatement& sql, bool insert, const QString& where);
    void colourLabel(QWidget* control, bool enabled);
    void fieldMessage(QWidget* control, const QString& fieldName, const QString& text,
                      const QString& caption);
    // Names a value its column cannot take: not a date (date true) or not a number.
    void unreadableValue(QWidget* control, const QString& fieldName, const QString& value, bool date);
    QString fieldLabel(const QWidget* control, const QString& fieldName) const;

    QString m_floatFormat;
    QString m_title;
    QPointer<TKorvelODBConnect> m_lastConnection;
    QPointer<QWidget> m_lastContainer;
    QString m_lastSelect;
};
