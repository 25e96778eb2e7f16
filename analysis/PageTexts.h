#pragma once

#include <QString>

#include <utility>
#include <vector>

// Texts for the controls of a page, by control or field name, in the order they were first set.
// The window puts each text into the control of that name; the command line prints them.
class TPageTexts {
public:
    void set(const QString& name, const QString& text) {
        for (auto& entry : m_entries)
            if (entry.first == name) {
                entry.second = text;
                return;
            }
        m_entries.emplace_back(name, text);
    }
    bool contains(const QString& name) const {
        for (const auto& entry : m_entries)
            if (entry.first == name)
                return true;
        return false;
    }
    QString value(const QString& name) const {
        for (const auto& entry : m_entries)
            if (entry.first == name)
                return entry.second;
        return QString();
    }
    void clear() { m_entries.clear(); }
    bool isEmpty() const { return m_entries.empty(); }
    const std::vector<std::pair<QString, QString>>& entries() const { return m_entries; }

private:
    std::vector<std::pair<QString, QString>> m_entries;
};
