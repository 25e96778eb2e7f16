#include "framework/TKorvelComboBox.h"

#include "framework/TKorvelCheckBox.h" // AppendRecordId
#include "framework/TKorvelHintPanel.h"

#include <QLineEdit>

TKorvelComboBox::TKorvelComboBox(QWidget* parent) : TKorvelControl<QComboBox>(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::currentTextChanged, this, [this] { ShowPanel(); });
}

TKorvelComboBox::~TKorvelComboBox() {
    delete m_panel.data();
}

void TKorvelComboBox::setDefaultIndex(int index) {
    m_defaultIndex = index;
    if (count() > 0 && index >= 0 && index < count())
        setCurrentIndex(index);
}

void TKorvelComboBox::setCountryList(bool on) {
    m_countryList = on;
    clear();
    if (on) {
        LoadCountries();
        setCurrentIndex(0);
    }
}

int TKorvelComboBox::getId() const {
    if (count() == 0 || m_recordIds.empty())
        return -1;
    const int index = currentIndex();
    if (index < 0 || size_t(index) >= m_recordIds.size())
        return -1;
    if (isEditable() && currentText() != itemText(index))
        return -1;
    return m_recordIds[size_t(index)];
}

void TKorvelComboBox::SetRecordId(int id) {
    AppendRecordId(m_recordIds, id);
}

int TKorvelComboBox::GetIndexById(int id) {
    m_lastFoundIndex = -1;
    for (size_t i = 0; i < m_recordIds.size(); ++i) {
        if (m_recordIds[i] == id) {
            m_lastFoundIndex = int(i);
            break;
        }
    }
    return m_lastFoundIndex;
}

int TKorvelComboBox::GetIndexByValue(const QString& text) {
    m_lastFoundIndex = -1;
    for (int i = count() - 1; i >= 0; --i) {
        if (itemText(i) == text) {
            m_lastFoundIndex = i;
            m_lastFoundText = itemText(i);
            break;
        }
    }
    return m_lastFoundIndex;
}

QString TKorvelComboBox::GetLike(const QString& text) {
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).contains(text)) {
            m_lastFoundText = itemText(i);
            break;
        }
    }
    return m_lastFoundText;
}

QString TKorvelComboBox::FromDate() const {
    const int index = currentIndex();
    if (count() == 0 || m_itemDates.empty() || index < 0 || size_t(index) >= m_itemDates.size())
        return QString();
    return m_itemDates[size_t(index)].from;
}

QString TKorvelComboBox::ToDate() const {
    const int index = currentIndex();
    if (count() == 0 || m_itemDates.empty() || index < 0 || size_t(index) >= m_itemDates.size())
        return QString();
    return m_itemDates[size_t(index)].to;
}

const QStringList& TKorvelComboBox::Countries() {
    static const QStringList countries{QStringLiteral("American Samoa"),
                                       QStringLiteral("Argentina"),
                                       QStringLiteral("Australia"),
                                       QStringLiteral("Austria"),
                                       QStringLiteral("Belgium"),
                                       QStringLiteral("Brazil"),
                                       QStringLiteral("Brunei"),
                                       QStringLiteral("Canada"),
                                       QStringLiteral("Chile"),
                                       QStringLiteral("Cook Islands"),
                                       QStringLiteral("Cyprus"),
                                       QStringLiteral("Czech Republic"),
                                       QStringLiteral("Denmark"),
                                       QStringLiteral("Ecuador"),
                                       QStringLiteral("Fiji"),
                                       QStringLiteral("Finland"),
                                       QStringLiteral("France"),
                                       QStringLiteral("French Polynesia"),
                                       QStringLiteral("Germany"),
                                       QStringLiteral("Greece"),
                                       QStringLiteral("Guam"),
                                       QStringLiteral("Hong Kong"),
                                       QStringLiteral("Hungary"),
                                       QStringLiteral("Iceland"),
                                       QStringLiteral("India"),
                                       QStringLiteral("Ireland"),
                                       QStringLiteral("Israel"),
                                       QStringLiteral("Italy"),
                                       QStringLiteral("Japan"),
                                       QStringLiteral("Korea, South"),
                                       QStringLiteral("Luxembourg"),
                                       QStringLiteral("Malta"),
                                       QStringLiteral("Mexico"),
                                       QStringLiteral("Netherlands"),
                                       QStringLiteral("New Caledonia"),
                                       QStringLiteral("New Zealand"),
                                       QStringLiteral("Norfolk Island"),
                                       QStringLiteral("Norway"),
                                       QStringLiteral("Papua New Guinea"),
                                       QStringLiteral("Peru"),
                                       QStringLiteral("Poland"),
                                       QStringLiteral("Portugal"),
                                       QStringLiteral("Puerto Rico"),
                                       QStringLiteral("Romania"),
                                       QStringLiteral("Saipan"),
                                       QStringLiteral("Singapore"),
                                       QStringLiteral("Slovakia"),
                                       QStringLiteral("South Africa"),
                                       QStringLiteral("Spain"),
                                       QStringLiteral("Sweden"),
                                       QStringLiteral("Switzerland"),
                                       QStringLiteral("Taiwan"),
                                       QStringLiteral("Thailand"),
                                       QStringLiteral("Turkey"),
                                       QStringLiteral("United Arab Emirates"),
                                       QStringLiteral("United Kingdom"),
                                       QStringLiteral("United States of America"),
                                       QStringLiteral("Uruguay"),
                                       QStringLiteral("Vanuatu"),
                                       QStringLiteral("Virgin Islands")};
    return countries;
}

void TKorvelComboBox::LoadCountries() {
    addItems(Countries());
}

void TKorvelComboBox::ClearAll() {
    m_recordIds.clear();
    clear();
}

TKorvelHintPanel* TKorvelComboBox::DescriptionPanel() const {
    return m_panel;
}

void TKorvelComboBox::ShowPanel() {
    if (!m_showOverflow)
        return;
    const int index = currentIndex();
    const QString text = index >= 0 ? itemText(index) : currentText();
    const int textWidth = fontMetrics().horizontalAdvance(text);
    if (width() < textWidth) {
        if (!m_panel)
            m_panel = new TKorvelHintPanel(this);
        m_panel->ShowAt(this, text, m_panelPosition);
    } else if (m_panel && m_panel->isVisible()) {
        m_panel->hide();
    }
}

void TKorvelComboBox::DoEnter() {
    ShowPanel();
    if (!Entered()) {
        setEntered(true);
        if (lineEdit())
            lineEdit()->selectAll();
    }
    if (ShowHints() && !m_showOverflow)
        setHintPos();
}

void TKorvelComboBox::DoExit() {
    if (m_panel && m_showOverflow && m_panel->isVisible()) {
        delete m_panel.data();
    } else {
        hideHintMemo();
    }
    setEntered(false);
}
