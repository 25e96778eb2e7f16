#include "framework/TKorvelCheckBox.h"

#include <algorithm>

void AppendRecordId(std::vector<int>& ids, int id) {
    const bool known = std::find(ids.begin(), ids.end(), id) != ids.end();
    ids.push_back(known ? 0 : id);
}

TKorvelCheckBox::TKorvelCheckBox(QWidget* parent) : TKorvelControl<QCheckBox>(parent) {}

void TKorvelCheckBox::SetRecordId(int id) {
    AppendRecordId(m_recordIds, id);
}

int TKorvelCheckBox::GetId(int index) const {
    if (index < 0 || size_t(index) >= m_recordIds.size())
        return -1;
    return m_recordIds[size_t(index)];
}
