#include "framework/TKorvelListBox.h"

#include "framework/TKorvelCheckBox.h" // AppendRecordId

TKorvelListBox::TKorvelListBox(QWidget* parent) : TKorvelControl<QListWidget>(parent) {}

int TKorvelListBox::getId() const {
    const int index = currentRow();
    if (count() == 0 || index < 0 || size_t(index) >= m_recordIds.size())
        return -1;
    return m_recordIds[size_t(index)];
}

void TKorvelListBox::SetRecordId(int id) {
    AppendRecordId(m_recordIds, id);
}

void TKorvelListBox::ClearAll() {
    m_recordIds.clear();
    clear();
}
