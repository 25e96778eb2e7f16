#pragma once

#include "framework/TKorvelControl.h"

#include <QComboBox>

#include <vector>

class TKorvelHintPanel;

// The from-date and to-date texts of one combo box item.
struct TDateFromTo {
    QString from;
    QString to;
};

// An editable combo box bound to one column. Every item can carry the id of the record it stands
// for; a lookup box stores the id of another table's row and shows that row's text.
class TKorvelComboBox : public TKorvelControl<QComboBox> {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE setFieldName)
    Q_PROPERTY(QString NamePrefix READ NamePrefix WRITE setNamePrefix)
    Q_PROPERTY(int Order READ Order WRITE setOrder)
    Q_PROPERTY(int DbOrdinal READ DbOrdinal WRITE setDbOrdinal)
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
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(bool Lookup READ Lookup WRITE setLookup)
    Q_PROPERTY(QString LookupTable READ LookupTable WRITE setLookupTable)
    Q_PROPERTY(QString LookUpIdentName READ LookUpIdentName WRITE setLookUpIdentName)
    Q_PROPERTY(QString LookUpFieldName READ LookUpFieldName WRITE setLookUpFieldName)
    Q_PROPERTY(bool AllowValueChange READ AllowValueChange WRITE setAllowValueChange)
    Q_PROPERTY(int DefaultIndex READ DefaultIndex WRITE setDefaultIndex)
    Q_PROPERTY(bool ShowItemTextOvererflow READ ShowItemTextOvererflow WRITE setShowItemTextOvererflow)
    Q_PROPERTY(bool CountryList READ CountryList WRITE setCountryList)
    Q_PROPERTY(bool WantAsIndex READ WantAsIndex WRITE setWantAsIndex)
    Q_PROPERTY(int RecordId READ getId)
public:
    explicit TKorvelComboBox(QWidget* parent = nullptr);
    ~TKorvelComboBox() override;

    QString Text() const { return currentText(); }
    void setText(const QString& text) { setEditText(text); }

    bool Lookup() const { return m_lookup; }
    void setLookup(bool on) { m_lookup = on; }
    QString LookupTable() const { return m_lookupTable; }
    void setLookupTable(const QString& s) { m_lookupTable = s; }
    QString LookUpIdentName() const { return m_lookUpIdentName; }
    void setLookUpIdentName(const QString& s) { m_lookUpIdentName = s; }
    QString LookUpFieldName() const { return m_lookUpFieldName; }
    void setLookUpFieldName(const QString& s) { m_lookUpFieldName = s; }
    bool AllowValueChange() const { return m_allowValueChange; }
    void setAllowValueChange(bool on) { m_allowValueChange = on; }
    int DefaultIndex() const { return m_defaultIndex; }
    void setDefaultIndex(int index); // selects that item at once when the box has it
    bool ShowItemTextOvererflow() const { return m_showOverflow; }
    void setShowItemTextOvererflow(bool on) { m_showOverflow = on; }
    cbHint ShowPanelPosition() const { return m_panelPosition; }
    void setShowPanelPosition(cbHint position) { m_panelPosition = position; }
    bool CountryList() const { return m_countryList; }
    void setCountryList(bool on); // clears the items; true loads the country list
    bool WantAsIndex() const { return m_wantAsIndex; }
    void setWantAsIndex(bool on) { m_wantAsIndex = on; }
    QWidget* Memo() const { return m_memo; }
    void setMemo(QWidget* memo) { m_memo = memo; }

    // The id of the selected item; -1 without items, ids or a selection (typed text that is not
    // the selected item's text counts as no selection).
    int getId() const;
    int RecordId() const { return getId(); }
    void SetRecordId(int id);
    int GetIndexById(int id);
    int GetIndexByValue(const QString& text); // the last item equal to text, or -1
    QString GetLike(const QString& text);     // the first item containing text
    QString FromDate() const;
    QString ToDate() const;
    void LoadCountries();
    void ClearAll(); // ids and items; the date list stays
    void DoClear() { ClearAll(); }
    void ShowPanel();

    std::vector<int>& RecordIds() { return m_recordIds; }
    const std::vector<int>& RecordIds() const { return m_recordIds; }
    std::vector<TDateFromTo>& ItemDates() { return m_itemDates; }
    int LastFoundIndex() const { return m_lastFoundIndex; }
    QString LastFoundText() const { return m_lastFoundText; }
    TKorvelHintPanel* DescriptionPanel() const;

    static const QStringList& Countries();

signals:
    void KeyDown(QWidget* sender, int key, Qt::KeyboardModifiers modifiers);

protected:
    void emitKeyDown(int key, Qt::KeyboardModifiers modifiers) override {
        emit KeyDown(this, key, modifiers);
    }
    void DoEnter() override;
    void DoExit() override;

private:
    bool m_lookup = false;
    QString m_lookupTable;
    QString m_lookUpIdentName;
    QString m_lookUpFieldName;
    bool m_allowValueChange = false;
    int m_defaultIndex = 0;
    bool m_showOverflow = false;
    cbHint m_panelPosition = cbHint::cTop;
    bool m_countryList = false;
    bool m_wantAsIndex = false;
    QPointer<QWidget> m_memo;
    std::vector<int> m_recordIds;
    std::vector<TDateFromTo> m_itemDates;
    int m_lastFoundIndex = -1;
    QString m_lastFoundText;
    QPointer<TKorvelHintPanel> m_panel;
};
