#include "framework/TKorvelAgent.h"

#include "framework/KorvelLoaders.h"
#include "framework/KorvelMessages.h"
#include "framework/TKorvelCheckBox.h"
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelDateTimePicker.h"
#include "framework/TKorvelEdit.h"
#include "framework/TKorvelFormsAgent.h"
#include "framework/TKorvelListBox.h"
#include "framework/TKorvelMemo.h"
#include "framework/TKorvelODBConnect.h"

#include <QDateTime>
#include <QLabel>
#include <QRegularExpression>
#include <QTreeWidgetItem>
#include <QWidget>

namespace {

QList<QWidget*> childControls(QWidget* container) {
    QList<QWidget*> out;
    if (!container)
        return out;
    for (QObject* o : container->children()) {
        if (o->isWidgetType())
            out << static_cast<QWidget*>(o);
    }
    return out;
}

QString fieldNameOf(const QObject* control) {
    const QVariant v = control->property("FieldName");
    return v.isValid() ? v.toString() : QString();
}

// The control's Order, when it has one.
bool orderOf(const QObject* control, int& order) {
    const QVariant v = control->property("Order");
    if (!v.isValid())
        return false;
    order = v.toInt();
    return true;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isDataBound(const QObject* o) {
    return qobject_cast<const TKorvelEdit*>(o) || qobject_cast<const TKorvelMemo*>(o) ||
           qobject_cast<const TKorvelCheckBox*>(o) || qobject_cast<const TKorvelComboBox*>(o) ||
           qobject_cast<const TKorvelListBox*>(o) || qobject_cast<const TKorvelDateTimePicker*>(o);
}

// The kinds that carry hint memos.
bool hasHints(const QObject* o) {
    return qobject_cast<const TKorvelEdit*>(o) || qobject_cast<const TKorvelComboBox*>(o) ||
           qobject_cast<const TKorvelDateTimePicker*>(o) || qobject_cast<const TKorvelCheckBox*>(o);
}

TKorvelControlInterface* controlInterface(QWidget* w) {
    return dynamic_cast<TKorvelControlInterface*>(w);
}

// A truth value text as the column catalogue gives it ("1", "0", "True", "'False'").
bool truthValue(const QString& text, bool& value) {
    QString t = text.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\'')))
        t = t.mid(1, t.size() - 2);
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok)
        value = d != 0;
    return ok;
}

// The value of a where part "id = 3" or "name = 'x'": where it stands in the text, so that it can be
// bound in its place.
bool simpleWhereValue(const QString& where, qsizetype& start, qsizetype& length) {
    static const QRegularExpression simple(
        QStringLiteral("^\\s*[A-Za-z_][A-Za-z0-9_]*\\s*=\\s*(-?\\d+(?:\\.\\d+)?|'(?:[^']|'')*')\\s*$"));
    const auto m = simple.match(where);
    if (!m.hasMatch())
        return false;
    start = m.capturedStart(1);
    length = m.capturedLength(1);
    return true;
}

} // namespace

TKorvelAgent::TKorvelAgent(QObject* owner)
    : QObject(owner), LabelEnabled(Qt::black), LabelDisabled(KorvelColors::DarkShadow3D()),
      FieldEnabled(Qt::white), FieldDisabled(KorvelColors::InfoBackground()),
      HintBackgroundColor(KorvelColors::InfoBackground()), HintForeGroundColor(Qt::black) {
    if (owner)
        ClassName = QString::fromLatin1(owner->metaObject()->className());
}

TKorvelAgent::~TKorvelAgent() {
    if (FormsAgent) {
        FormsAgent->setFormAgent(this);
        FormsAgent->RemoveForm();
    }
}

QString TKorvelAgent::FloatFormat() {
    if (m_floatFormat.isEmpty())
        m_floatFormat = QStringLiteral("##,###,##0.00");
    return m_floatFormat;
}

void TKorvelAgent::setTitle(const QString& title) {
    m_title = title;
    if (CaptionIsTitle) {
        if (auto* window = qobject_cast<QWidget*>(parent()))
            window->setWindowTitle(title);
    }
}

// ---------------------------------------------------------------------------------------------
// The field list

bool TKorvelAgent::GetColDef(TKorvelODBConnect& db, const QString& table, QWidget* container,
                             const QString& columnPattern) {
    if (!db.Connected()) {
        ShowResult(
            TResult::Refused(QStringLiteral("Cannot get column defs.."), QStringLiteral("Connect is false")));
        return false;
    }
    FocusFields.clear(); // the descriptors they refer to are about to be replaced
    if (!db.GetColDefProperties(Fields, table, columnPattern))
        return false;
    FirstOrder = GetFirstOrder(container);
    if (!Fields.empty()) {
        SetEditOrdinals(container);
        GetEditControlsOrder(container);
        SortVector(Fields);
    }
    return true;
}

int TKorvelAgent::SetEditOrdinals(QWidget* container) {
    FieldCount = 0;
    for (QWidget* child : childControls(container)) {
        const QString name = fieldNameOf(child);
        if (name.isEmpty())
            continue;
        TKorvelField* f = FieldByName(name);
        if (!f)
            continue;
        f->Binding->Control = child;
        ++FieldCount;
        if (child->property("DbOrdinal").isValid())
            child->setProperty("DbOrdinal", f->OrdinalPosition);
        if (auto* combo = qobject_cast<TKorvelComboBox*>(child)) {
            f->Lookup = combo->Lookup();
            f->LookUpTable = combo->LookupTable();
            f->LookUpIdentName = combo->LookUpIdentName();
        }
    }
    return FieldCount;
}

void TKorvelAgent::GetEditControlsOrder(QWidget* container) {
    for (QWidget* child : childControls(container)) {
        int order = 0;
        if (!orderOf(child, order) || order == -1)
            continue;
        const QString name = fieldNameOf(child);
        for (auto& f : Fields) {
            if (!sameName(f->FieldName, name))
                continue;
            f->Binding->EntryOrder = order;
            f->Binding->IsProtectedField = IsProtected(child);
            bool included = FieldsFilter.empty();
            for (const TFieldsFilter& entry : FieldsFilter) {
                if (entry.Ordinal == f->OrdinalPosition)
                    included = true;
            }
            f->Binding->Included = included;
        }
    }
}

int TKorvelAgent::GetFirstOrder(QWidget* container) const {
    const QList<QWidget*> children = childControls(container);
    int first = int(children.size());
    for (QWidget* child : children) {
        int order = 0;
        if (orderOf(child, order) && order != -1 && order < first)
            first = order;
    }
    return first;
}

int TKorvelAgent::GetControlOrder(const QObject* control) {
    int order = -1;
    if (!control || !orderOf(control, order))
        return -1;
    return order;
}

void TKorvelAgent::SortVector(const std::vector<std::unique_ptr<TKorvelField>>& list) {
    FocusFields.clear();
    for (int n = FirstOrder;; ++n) {
        const int index = ExistsControlOrder(list, n);
        if (index < 0)
            break;
        TKorvelField* f = list[size_t(index)].get();
        if (f->Binding->Included && !f->Binding->IsProtectedField &&
            (FieldsFilter.empty() || IncludeField(f->OrdinalPosition)))
            FocusFields.push_back(f);
    }
}

void TKorvelAgent::AddToFieldsVector(QWidget* container) {
    for (QWidget* child : childControls(container)) {
        int order = 0;
        if (!orderOf(child, order) || order == -1)
            continue;
        auto f = std::make_unique<TKorvelField>();
        f->FieldName = fieldNameOf(child);
        f->Binding->Control = nullptr;
        f->Binding->EntryOrder = order;
        f->Binding->IsProtectedField = false;
        f->Binding->Included = true;
        Fields.push_back(std::move(f));
    }
    FirstOrder = GetFirstOrder(container);
}

void TKorvelAgent::AssignEntryOrder(QWidget* container) {
    FocusFields.clear();
    Fields.clear();
    GetControlsEntryOrder(container);
    SortVector(Fields);
}

void TKorvelAgent::GetControlsEntryOrder(QWidget* container) {
    for (QWidget* child : childControls(container)) {
        int order = 0;
        if (!orderOf(child, order) || order == -1)
            continue;
        auto f = std::make_unique<TKorvelField>();
        f->Binding->Control = child;
        f->Binding->EntryOrder = order;
        f->Binding->IsProtectedField = IsProtected(child);
        f->Binding->Included = true;
        child->setEnabled(!f->Binding->IsProtectedField);
        Fields.push_back(std::move(f));
    }
}

void TKorvelAgent::IncludeFields(const QString& ordinals, QWidget* container) {
    FieldsFilter.clear();
    for (const QString& piece : split(ordinals, QStringLiteral(",")))
        FieldsFilter.push_back(TFieldsFilter{true, piece.trimmed().toInt()});
    GetEditControlsOrder(container);
    DisableFields(container);
    SortVector(Fields);
}

void TKorvelAgent::ExcludeFields(const QString& ordinals, QWidget* /*container*/) {
    FieldsFilter.clear();
    QList<int> listed;
    for (const QString& piece : split(ordinals, QStringLiteral(",")))
        listed << piece.trimmed().toInt();
    for (auto& f : Fields) {
        TFieldsFilter entry{f->Binding->Included, f->OrdinalPosition};
        if (listed.removeOne(f->OrdinalPosition)) {
            f->Binding->Included = false;
            entry.Include = false;
        }
        FieldsFilter.push_back(entry);
        if (f->Binding->Control)
            SetFieldOrdinals(f->Binding->Control, entry.Include);
    }
    SortVector(Fields);
}

bool TKorvelAgent::IsProtected(const QObject* control) {
    if (!control || !isDataBound(control))
        return true;
    return control->property("Protected").toBool();
}

bool TKorvelAgent::IncludeField(int ordinal) const {
    for (const TFieldsFilter& entry : FieldsFilter) {
        if (entry.Ordinal == ordinal)
            return entry.Include;
    }
    return false;
}

int TKorvelAgent::GetEnabledFromVector(int ordinal) const {
    bool listed = false;
    for (const TFieldsFilter& entry : FieldsFilter) {
        if (entry.Ordinal == ordinal)
            listed = true;
    }
    if (!listed)
        return -1;
    for (size_t i = 0; i < Fields.size(); ++i) {
        if (Fields[i]->OrdinalPosition == ordinal)
            return int(i);
    }
    return -1;
}

int TKorvelAgent::GetOrdinalByFieldOrder(int order) const {
    for (const auto& f : Fields) {
        if (f->Binding->EntryOrder == order)
            return f->OrdinalPosition;
    }
    return 0;
}

int TKorvelAgent::ExistsControlOrder(const std::vector<std::unique_ptr<TKorvelField>>& list, int order) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->Binding->EntryOrder == order)
            return int(i);
    }
    return -1;
}

QStringList TKorvelAgent::GetFocusFields() const {
    QStringList lines;
    for (const TKorvelField* f : FocusFields)
        lines << f->FieldName + QStringLiteral("   ------ ") + QString::number(f->Binding->EntryOrder);
    return lines;
}

void TKorvelAgent::ClearVectors() {
    FocusFields.clear();
    Fields.clear();
    FieldsFilter.clear();
}

QStringList TKorvelAgent::split(const QString& text, const QString& separator) {
    return KorvelSql::split(text, separator);
}

// ---------------------------------------------------------------------------------------------
// Values of the descriptors

QString TKorvelAgent::GetValueByFieldName(const QString& name) const {
    for (const auto& f : Fields) {
        if (f->FieldName == name)
            return f->Value;
    }
    return QString();
}

void TKorvelAgent::SetFieldValueByName(const QString& name, const QString& value) {
    for (auto& f : Fields) {
        if (f->FieldName == name) {
            f->Value = value;
            return;
        }
    }
}

int TKorvelAgent::GetIndexByFieldName(const QString& name) const {
    for (size_t i = 0; i < Fields.size(); ++i) {
        if (Fields[i]->FieldName == name)
            return int(i);
    }
    return int(Fields.size());
}

void TKorvelAgent::ClearValues() {
    for (auto& f : Fields)
        f->Value.clear();
}

QString TKorvelAgent::GetDefaultFieldValue(const QString& name) const {
    for (const TKorvelField* f : FocusFields) {
        if (sameName(f->FieldName, name))
            return f->ColumnDefault;
    }
    return QString();
}

QString TKorvelAgent::GetFieldValue(TKorvelODBConnect& db, const QString& sql) {
    return db.GetFieldValue(sql);
}

TKorvelField* TKorvelAgent::FieldByName(const QString& name) const {
    for (const auto& f : Fields) {
        if (sameName(f->FieldName, name))
            return f.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Statements

void TKorvelAgent::MakeSql(QWidget* container, const QString& table, TKorvelStatement& sql, bool insert,
                           const QString& where) {
    buildSql(FocusFields, container, table, sql, insert, where);
}

void TKorvelAgent::MakeSqlAllFields(QWidget* container, const QString& table, TKorvelStatement& sql,
                                    bool insert, const QString& where) {
    std::vector<TKorvelField*> all;
    for (auto& f : Fields)
        all.push_back(f.get());
    buildSql(all, container, table, sql, insert, where);
}

void TKorvelAgent::buildSql(const std::vector<TKorvelField*>& list, QWidget* container, const QString& table,
                            TKorvelStatement& sql, bool insert, const QString& where) {
    sql = TKorvelStatement();
    if (!insert && where.isEmpty()) {
        ShowResult(TResult::Refused(
            QStringLiteral("Updates MUST have a WHERE part with at least the id of the record to UPDATE."),
            QStringLiteral("No WHERE part...")));
        return;
    }
    TKorvelStatement st;
    QString values;
    if (insert) {
        st.sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral("(");
        values = QStringLiteral("VALUES(");
    } else {
        st.sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ");
    }
    const TKorvelField* faulty = nullptr;
    QWidget* faultyControl = nullptr;
    for (QWidget* child : childControls(container)) {
        const QString name = fieldNameOf(child);
        if (name.isEmpty())
            continue;
        const TKorvelField* f = nullptr;
        for (const TKorvelField* candidate : list) {
            if (sameName(candidate->FieldName, name)) {
                f = candidate;
                break;
            }
        }
        if (!f)
            continue;
        bool ok = true;
        st.params << KorvelSql::BoundValueByDataType(f->Value, f->DataType, &ok);
        if (!ok && !faulty) {
            faulty = f;
            faultyControl = child;
        }
        const QString c = f->FieldName.toLower();
        if (insert) {
            st.sql += c + QStringLiteral(",");
            values += QStringLiteral("?,");
        } else {
            st.sql += c + QStringLiteral(" = ?,");
        }
    }
    if (insert) {
        for (QString* s : {&st.sql, &values}) {
            if (s->endsWith(QLatin1Char(',')))
                (*s)[s->size() - 1] = QLatin1Char(')');
        }
        st.sql += values;
    } else if (st.sql.endsWith(QLatin1Char(','))) {
        st.sql.chop(1);
        qsizetype start = 0, length = 0;
        if (simpleWhereValue(where, start, length)) {
            st.sql +=
                QStringLiteral(" WHERE ") + where.left(start) + QLatin1Char('?') + where.mid(start + length);
            st.params << KorvelSql::BoundValueOfLiteral(where.mid(start, length));
        } else {
            st.sql += QStringLiteral(" WHERE ") + where;
        }
    }
    if (faulty) {
        // Never let a value into a column that cannot hold it.
        unreadableValue(faultyControl, faulty->FieldName, faulty->Value,
                        KindOfDataType(faulty->DataType) == ColumnKind::Date);
        return;
    }
    sql = st;
}

void TKorvelAgent::InjectSqlValues(const TKorvelStatement& sql, const QString& column, TKorvelStatement& sql2,
                                   bool insert, const QString& value) {
    TKorvelStatement injected(KorvelSql::InjectSqlValues(sql.sql, column, insert, QStringLiteral("?")),
                              sql.params);
    if (injected.sql != sql.sql)
        injected.params.prepend(KorvelSql::BoundValueOfLiteral(value));
    sql2 = injected; // sql2 may be sql itself
}

QString TKorvelAgent::FormatValue(const QString& value, int dataType) {
    return KorvelSql::FormatValue(value, dataType, FloatFormat());
}

QString TKorvelAgent::PrettyText(const QString& text, const TKorvelEdit* edit) {
    return edit ? edit->PrettyText(text) : text;
}

bool TKorvelAgent::CheckComboItemInDatabase(TKorvelODBConnect& db, TKorvelComboBox* combo) {
    if (!combo)
        return false;
    const QString text = combo->currentText();
    SqlInsert = TKorvelStatement(QStringLiteral("INSERT INTO ") + combo->LookupTable() + QStringLiteral("(") +
                                     combo->LookUpFieldName() + QStringLiteral(") VALUES(?)"),
                                 {text});
    const bool exists = SqlSelect.params.isEmpty()
                            ? db.Exists(SqlSelect.sql)
                            : db.ValueParams(SqlSelect.sql, SqlSelect.params).toLongLong() > 0;
    if (exists)
        return true;
    if (!ShowResult(TResult::Question(
            text + QStringLiteral(" is not in the database, do you wishj to add it now? Y/N"),
            QStringLiteral("Record not found"))))
        return false;
    if (!db.ExecParams(SqlInsert.sql, SqlInsert.params)) {
        ShowResult(
            TResult::Error(QStringLiteral("\"%1\" could not be added.\r\n\r\n%2").arg(text, db.LastError()),
                           QStringLiteral("Record not added")));
        return false;
    }
    combo->ClearAll();
    LoadCombo(db, SqlLoad, combo);
    combo->setCurrentIndex(combo->GetIndexByValue(text));
    return true;
}

bool TKorvelAgent::ExecuteSql(TKorvelODBConnect& db, const TKorvelStatement& sql, bool transaction) {
    if (sql.isEmpty())
        return false;
    const bool ok =
        sql.params.isEmpty() ? db.ExecDirect(sql.sql, transaction) : db.ExecParams(sql.sql, sql.params);
    if (!ok && !db.LastError().isEmpty())
        ShowResult(
            TResult::Error(QStringLiteral("The database did not accept the change.\r\n\r\n") + db.LastError(),
                           QStringLiteral("Not saved")));
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Records

void TKorvelAgent::FillRecord(TKorvelODBConnect& db, QWidget* container, const QString& select) {
    m_lastConnection = &db;
    m_lastContainer = container;
    m_lastSelect = select;
    db.FillRecord(Fields, container, select);
    ShowRecord(db, container);
}

void TKorvelAgent::ReloadCurrent() {
    if (m_lastConnection)
        FillRecord(*m_lastConnection, m_lastContainer, m_lastSelect);
}

void TKorvelAgent::ShowRecord(TKorvelODBConnect& db, QWidget* container) {
    for (QWidget* child : childControls(container)) {
        const QString name = fieldNameOf(child);
        if (name.isEmpty())
            continue;
        const TKorvelField* f = nullptr;
        for (const auto& candidate : Fields) {
            if (sameName(candidate->FieldName, name) && !candidate->Value.isEmpty()) {
                f = candidate.get();
                break;
            }
        }
        if (!f)
            continue; // the control keeps what it shows
        const QString v = f->Value;
        if (auto* combo = qobject_cast<TKorvelComboBox*>(child)) {
            if (combo->Lookup()) {
                bool ok = false;
                const qlonglong id = v.trimmed().toLongLong(&ok);
                if (!ok)
                    continue;
                const QString text = VariantText(db.ValueParams(
                    QStringLiteral("SELECT ") + combo->LookUpFieldName() + QStringLiteral(" FROM ") +
                        combo->LookupTable() + QStringLiteral(" WHERE ") + combo->LookUpIdentName() +
                        QStringLiteral(" = ?"),
                    {id}));
                const int index = combo->GetIndexByValue(text);
                combo->setCurrentIndex(index);
                if (index < 0)
                    combo->setEditText(text);
            } else if (combo->WantAsIndex()) {
                for (int i = 0; i < combo->count(); ++i) {
                    if (combo->itemText(i).section(QLatin1Char('='), 0, 0) == v) {
                        combo->setCurrentIndex(i);
                        break;
                    }
                }
            } else {
                combo->addItem(v);
                combo->setCurrentIndex(combo->count() - 1);
            }
        } else if (auto* edit = qobject_cast<TKorvelEdit*>(child)) {
            edit->setText(FormatValue(v, f->DataType));
        } else if (auto* memo = qobject_cast<TKorvelMemo*>(child)) {
            memo->setText(FormatValue(v, f->DataType));
        } else if (auto* picker = qobject_cast<TKorvelDateTimePicker*>(child)) {
            if (v.size() < 10)
                continue;
            if (!picker->SetDate(v.left(10)).isValid()) {
                unreadableValue(nullptr, f->FieldName, v, true);
                continue;
            }
            picker->setSqlFormat(v.left(10));
            if (picker->EditBox() && picker->HasDate())
                picker->EditBox()->setText(KorvelSql::ShortDateText(picker->date()));
        } else if (auto* check = qobject_cast<TKorvelCheckBox*>(child)) {
            check->setChecked(v == QLatin1String("1"));
        }
    }
}

bool TKorvelAgent::SetRecordValues(TKorvelODBConnect& db, QWidget* container) {
    for (QWidget* child : childControls(container)) {
        int order = 0;
        const QString name = fieldNameOf(child);
        if (!orderOf(child, order) || order == -1 || name.isEmpty())
            continue;
        if (child->property("DecimalNumbersOnly").toBool() && !ValidDecimalValue(child)) {
            child->setFocus();
            return false;
        }
        TKorvelField* f = FieldByName(name);
        if (!f)
            continue;
        const QString old = f->Value;
        QString value;
        bool alwaysStore = false;
        bool typed = false; // typed by the person: checked against the column's kind
        if (auto* combo = qobject_cast<TKorvelComboBox*>(child)) {
            if (combo->Lookup()) {
                const QVariant id = db.ValueParams(QStringLiteral("SELECT id FROM ") + combo->LookupTable() +
                                                       QStringLiteral(" WHERE ") + combo->LookUpFieldName() +
                                                       QStringLiteral(" = ?"),
                                                   {combo->currentText()});
                value = id.isNull() ? QStringLiteral("-1") : VariantText(id);
            } else if (combo->WantAsIndex()) {
                value = QString::number(combo->currentIndex());
                alwaysStore = true;
            } else {
                value = combo->currentText();
                typed = true;
            }
        } else if (auto* picker = qobject_cast<TKorvelDateTimePicker*>(child)) {
            if (picker->EditBox())
                value = picker->EditBox()->text().isEmpty() ? QString() : picker->getSqlFormat();
            else
                value = picker->getSqlFormat();
            alwaysStore = true;
        } else if (auto* check = qobject_cast<TKorvelCheckBox*>(child)) {
            value = check->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
        } else if (auto* edit = qobject_cast<TKorvelEdit*>(child)) {
            value = edit->text();
            typed = true;
        } else if (auto* memo = qobject_cast<TKorvelMemo*>(child)) {
            value = memo->text();
            typed = true;
        } else {
            continue; // list boxes are not read
        }
        if (typed && !value.trimmed().isEmpty()) {
            const ColumnKind kind = KindOfDataType(f->DataType);
            if (IsNumericKind(kind) && !KorvelSql::NormaliseNumber(value)) {
                unreadableValue(child, f->FieldName, value, false);
                return false;
            }
            if (kind == ColumnKind::Date && !KorvelSql::ParseDateText(value, false).ok) {
                unreadableValue(child, f->FieldName, value, true);
                return false;
            }
        }
        if (alwaysStore || value != old)
            f->Value = value;
    }
    return true;
}

bool TKorvelAgent::ValidDecimalValue(QWidget* control) {
    if (!control)
        return true;
    const QVariant t = control->property("Text");
    const QString text = t.isValid() ? t.toString() : QString();
    const KorvelSql::DecimalCheck check = KorvelSql::CheckDecimalText(text);
    if (check.valid)
        return true;
    QString message = QStringLiteral("Sorry, the value for [ ") + fieldLabel(control, fieldNameOf(control)) +
                      QStringLiteral(" ] can only be [ 0 - 9 ], and or contain [ . - ]");
    if (check.misplacedMinus)
        message += QStringLiteral(" and [ - ] must be before any other digit.");
    ShowResult(TResult::Refused(message, QStringLiteral("Invalid characters in Field.")));
    return false;
}

QString TKorvelAgent::fieldLabel(const QWidget* control, const QString& fieldName) const {
    for (const TKorvelField* f : FocusFields) {
        const QWidget* bound = f->Binding->Control;
        if (bound && control && bound->objectName() == control->objectName())
            return KorvelSql::PrettyText(f->FieldName);
    }
    return KorvelSql::PrettyText(fieldName);
}

void TKorvelAgent::fieldMessage(QWidget* control, const QString& fieldName, const QString& text,
                                const QString& caption) {
    ShowResult(TResult::Refused(QStringLiteral("Sorry, the value for [ ") + fieldLabel(control, fieldName) +
                                    QStringLiteral(" ] ") + text,
                                caption));
    if (control)
        control->setFocus();
}

void TKorvelAgent::unreadableValue(QWidget* control, const QString& fieldName, const QString& value,
                                   bool date) {
    if (date)
        fieldMessage(control, fieldName, QStringLiteral("is not a date that can be read: \"%1\"").arg(value),
                     QStringLiteral("Invalid date in Field."));
    else
        fieldMessage(control, fieldName, QStringLiteral("must be a number: \"%1\"").arg(value),
                     QStringLiteral("Invalid number in Field."));
}

void TKorvelAgent::ClearEdits(QWidget* container) {
    for (QWidget* child : childControls(container)) {
        if (auto* combo = qobject_cast<TKorvelComboBox*>(child)) {
            combo->setCurrentIndex(-1);
            combo->setEditText(QString());
        } else if (auto* picker = qobject_cast<TKorvelDateTimePicker*>(child)) {
            picker->setDateTime(QDateTime::currentDateTime());
            if (picker->EditBox() && picker->HasDate())
                picker->EditBox()->clear();
        } else if (auto* edit = qobject_cast<TKorvelEdit*>(child)) {
            edit->clear();
        } else if (auto* memo = qobject_cast<TKorvelMemo*>(child)) {
            memo->clear();
        } else if (auto* check = qobject_cast<TKorvelCheckBox*>(child)) {
            check->setChecked(false);
        }
    }
}

void TKorvelAgent::ClearEdits(QWidget* container, const QString& text) {
    for (QWidget* child : childControls(container)) {
        if (auto* combo = qobject_cast<TKorvelComboBox*>(child))
            combo->setEditText(text);
        else if (auto* edit = qobject_cast<TKorvelEdit*>(child))
            edit->setText(text);
    }
}

void TKorvelAgent::ShowDatabaseDefaults(QWidget* container) {
    for (QWidget* child : childControls(container)) {
        const QString name = fieldNameOf(child);
        if (auto* combo = qobject_cast<TKorvelComboBox*>(child)) {
            if (combo->Protected())
                continue;
            QString text = GetDefaultFieldValue(name);
            if (text == QLatin1String("-1") || text == QLatin1String("NULL")) {
                text.clear();
                if (combo->lineEdit())
                    combo->lineEdit()->setPlaceholderText(QStringLiteral("Select or enter new"));
            }
            combo->setEditText(text);
        } else if (auto* picker = qobject_cast<TKorvelDateTimePicker*>(child)) {
            picker->setDateTime(QDateTime::currentDateTime());
        } else if (auto* edit = qobject_cast<TKorvelEdit*>(child)) {
            if (!edit->Protected())
                edit->setText(GetDefaultFieldValue(name));
        } else if (auto* memo = qobject_cast<TKorvelMemo*>(child)) {
            if (memo->Protected())
                continue;
            memo->setText(GetDefaultFieldValue(name));
            if (memo->text().isEmpty() || memo->text() == QLatin1String("NULL"))
                memo->setPlaceholderText(GetDefaultFieldValue(name));
        } else if (auto* check = qobject_cast<TKorvelCheckBox*>(child)) {
            // A default that is no truth value leaves the box unchecked.
            bool checked = false;
            if (!check->Protected() && !truthValue(GetDefaultFieldValue(name), checked))
                checked = false;
            check->setChecked(checked);
        }
    }
}

bool TKorvelAgent::SaveRecord(TKorvelODBConnect& db, QWidget* container, const QString& table,
                              const QString& where, bool allFields) {
    if (!SetRecordValues(db, container))
        return false;
    const bool insert = EditMode == 0;
    TKorvelStatement sql;
    if (allFields)
        MakeSqlAllFields(container, table, sql, insert, insert ? QString() : where);
    else
        MakeSql(container, table, sql, insert, insert ? QString() : where);
    if (sql.isEmpty() || !ExecuteSql(db, sql, true))
        return false;
    RecordSaved = true;
    ButtonState(true);
    if (container)
        container->setEnabled(false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Editing states

void TKorvelAgent::PrepairAdd(QWidget* container, QWidget* focus) {
    if (container && !container->isEnabled())
        container->setEnabled(true);
    RecordSaved = false;
    NewRecord = true;
    EditMode = 0;
    ButtonState(false);
    ClearEdits(container);
    ClearValues();
    if (focus)
        focus->setFocus();
}

void TKorvelAgent::PrepairEdit(QWidget* container, QWidget* focus) {
    if (container && !container->isEnabled())
        container->setEnabled(true);
    RecordSaved = false;
    NewRecord = false;
    EditMode = 1;
    ButtonState(false);
    if (focus)
        focus->setFocus();
}

void TKorvelAgent::ButtonState(bool browse) {
    for (QAbstractButton* b : {AddButton.data(), EditButton.data(), DeleteButton.data()}) {
        if (b)
            b->setEnabled(browse);
    }
    for (QAbstractButton* b : {CancelButton.data(), SaveButton.data()}) {
        if (b)
            b->setEnabled(!browse);
    }
}

// ---------------------------------------------------------------------------------------------
// Focus

void TKorvelAgent::SetFocus(QWidget* sender, QWidget* /*container*/, QWidget* nextButton) {
    if (auto* edit = qobject_cast<TKorvelEdit*>(sender)) {
        if (edit->FirstUpper())
            edit->setText(edit->PrettyText(edit->text()));
        if (!edit->AllowNull() && edit->text().isEmpty()) {
            ShowResult(TResult::Refused(QStringLiteral("This field cannot be empty."),
                                        QStringLiteral("Field is empty Error!")));
            return;
        }
    }
    const int k = GetNextFocus(sender);
    if (size_t(k) >= FocusFields.size()) {
        if (nextButton)
            nextButton->setFocus(Qt::TabFocusReason);
        return;
    }
    if (QWidget* next = FocusFields[size_t(k)]->Binding->Control)
        next->setFocus(Qt::TabFocusReason);
}

int TKorvelAgent::GetNextFocus(const QWidget* control) const {
    for (size_t i = 0; i < FocusFields.size(); ++i) {
        if (FocusFields[i]->Binding->Control == control)
            return int(i) + 1;
    }
    return 0;
}

void TKorvelAgent::SetFocusPrevious(QWidget* sender, QWidget* /*container*/, QWidget* button) {
    const int k = GetPreviousFocus(sender);
    if (k < 0) {
        if (button)
            button->setFocus(Qt::BacktabFocusReason);
        return;
    }
    if (QWidget* previous = FocusFields[size_t(k)]->Binding->Control)
        previous->setFocus(Qt::BacktabFocusReason);
}

int TKorvelAgent::GetPreviousFocus(const QWidget* control) const {
    for (size_t i = 0; i < FocusFields.size(); ++i) {
        if (FocusFields[i]->Binding->Control == control)
            return i == 0 ? -2 : int(i) - 1;
    }
    return -2;
}

void TKorvelAgent::SetFocusFirst() {
    SetFocusFirst(0);
}

void TKorvelAgent::SetFocusFirst(int index) {
    if (index < 0 || size_t(index) >= FocusFields.size())
        return;
    if (QWidget* w = FocusFields[size_t(index)]->Binding->Control)
        w->setFocus(Qt::TabFocusReason);
}

// ---------------------------------------------------------------------------------------------
// Hints and labels

void TKorvelAgent::ShowHints(bool show, bool toolTips) {
    for (auto& f : Fields) {
        QWidget* w = f->Binding->Control;
        if (!w || !hasHints(w))
            continue;
        if (TKorvelControlInterface* c = controlInterface(w))
            c->setShowHints(show);
        SetHintsColors(w);
    }
    DisableHints(toolTips);
}

void TKorvelAgent::DisableHints(bool value) {
    for (auto& f : Fields) {
        QWidget* w = f->Binding->Control;
        if (!w || !hasHints(w))
            continue;
        if (TKorvelControlInterface* c = controlInterface(w))
            c->setShowHint(value);
    }
}

void TKorvelAgent::SetHintsColors(QWidget* control) {
    if (!control || !hasHints(control))
        return;
    TKorvelControlInterface* c = controlInterface(control);
    if (!c)
        return;
    if (!c->HintMemo() && control->parentWidget())
        c->setHintMemo(CreateHintMemo(control, HintBackgroundColor, HintForeGroundColor));
    c->setHintColors(HintBackgroundColor, HintForeGroundColor);
}

void TKorvelAgent::DisableFields(QWidget* container) {
    for (QWidget* child : childControls(container)) {
        if (!isDataBound(child))
            continue;
        const int a = GetEnabledFromVector(child->property("DbOrdinal").toInt());
        const bool enabled = a != -1;
        SetFieldOrdinals(child, enabled);
        if (a != -1)
            Fields[size_t(a)]->Binding->Included = enabled;
    }
}

void TKorvelAgent::SetFieldOrdinals(QWidget* control, bool enabled) {
    if (!control)
        return;
    control->setEnabled(enabled);
    if (auto* picker = qobject_cast<TKorvelDateTimePicker*>(control);
        picker && picker->HasDate() && picker->EditBox())
        picker->EditBox()->setEnabled(enabled);
    colourLabel(control, enabled);
}

void TKorvelAgent::colourLabel(QWidget* control, bool enabled) {
    TKorvelControlInterface* c = controlInterface(control);
    QLabel* label = c ? c->Label() : nullptr;
    if (!label)
        return;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, enabled ? LabelEnabled : LabelDisabled);
    label->setPalette(p);
    SetFontStyle(label, enabled);
}

void TKorvelAgent::SetFontStyle(QLabel* label, bool enabled) {
    if (!label)
        return;
    QFont f = label->font();
    f.setStrikeOut(!enabled);
    label->setFont(f);
}

QTreeWidgetItem* TKorvelAgent::ParentNodeFromLevel(QTreeWidgetItem* node, int level) {
    if (!node)
        return nullptr;
    int depth = 0;
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        ++depth;
    if (level > depth || level < 0)
        return nullptr;
    while (depth > level) {
        node = node->parent();
        --depth;
    }
    return node;
}

// ---------------------------------------------------------------------------------------------
// Window title and registration

void TKorvelAgent::SetFormTitle(const QString& title) {
    if (FormsAgent)
        FormsAgent->SetFormTitle(title);
}

void TKorvelAgent::IsActive() {
    if (FormsAgent)
        FormsAgent->setFormAgent(this);
}
