#include "framework/TKorvelFormsAgent.h"

#include "framework/TKorvelAgent.h"

#include <QAbstractButton>
#include <QMdiArea>
#include <QMdiSubWindow>

TKorvelFormsAgent::TKorvelFormsAgent(QMdiArea* area, QObject* owner) : QObject(owner), m_area(area) {
    Parent = qobject_cast<QWidget*>(owner);
    m_entries.reserve(20);
}

TKorvelAgent* TKorvelFormsAgent::agentOf(QWidget* window) {
    if (!window)
        return nullptr;
    if (auto* direct = window->findChild<TKorvelAgent*>(QString(), Qt::FindDirectChildrenOnly))
        return direct;
    return window->findChild<TKorvelAgent*>();
}

void TKorvelFormsAgent::setForm(QWidget* window) {
    if (!window)
        return;
    TFrmClass entry;
    entry.Form = window;
    if (TKorvelAgent* agent = agentOf(window)) {
        agent->FormsAgent = this;
        entry.Agent = agent;
        entry.Title = agent->Title();
        agent->FormCreated = true;
    }
    entry.Registered = true;
    m_entries.push_back(entry);
    m_lastForm = window;
    // A window without a record agent leaves the register when it is destroyed, too.
    connect(window, &QObject::destroyed, this, [this](QObject* gone) {
        std::erase_if(m_entries,
                      [gone](const TFrmClass& e) { return e.Form.isNull() || e.Form.data() == gone; });
    });
    if (m_area && !SubWindowOf(window))
        m_area->addSubWindow(window);
}

int TKorvelFormsAgent::FormIndexOf(const TKorvelAgent* agent) const {
    if (!agent)
        return -1;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].Agent == agent)
            return int(i);
    }
    return -1;
}

int TKorvelFormsAgent::IndexOf(const QString& title) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].Title == title)
            return int(i);
    }
    return -1;
}

QWidget* TKorvelFormsAgent::Get_Form(int index) const {
    return valid(index) ? m_entries[size_t(index)].Form : nullptr;
}

QWidget* TKorvelFormsAgent::LastIndexOfForm() const {
    return m_entries.empty() ? nullptr : m_entries.back().Form;
}

QString TKorvelFormsAgent::GetTitle(int index) const {
    return valid(index) ? m_entries[size_t(index)].Title : QString();
}

const TFrmClass* TKorvelFormsAgent::Entry(int index) const {
    return valid(index) ? &m_entries[size_t(index)] : nullptr;
}

void TKorvelFormsAgent::SetFormTitle(const QString& title) {
    const int index = FormIndexOf(m_formAgent);
    if (index < 0)
        return;
    m_entries[size_t(index)].Title = title;
    m_formAgent->setTitle(title);
}

QMdiSubWindow* TKorvelFormsAgent::SubWindowOf(QWidget* window) const {
    if (!m_area || !window)
        return nullptr;
    for (QMdiSubWindow* sub : m_area->subWindowList()) {
        if (sub->widget() == window)
            return sub;
    }
    return nullptr;
}

bool TKorvelFormsAgent::IsShowingAndActive(QWidget* window) const {
    if (!window)
        return false;
    if (QMdiSubWindow* sub = SubWindowOf(window))
        return sub->isVisible() && m_area->activeSubWindow() == sub;
    return window->isVisible() && window->isActiveWindow();
}

void TKorvelFormsAgent::ShowForm(int index) {
    QWidget* window = Get_Form(index);
    if (window && !IsShowingAndActive(window))
        Show(index);
}

void TKorvelFormsAgent::Show(int index) {
    QWidget* window = Get_Form(index);
    if (!window)
        return;
    if (QMdiSubWindow* sub = SubWindowOf(window)) {
        window->show();
        sub->show();
        if (sub->isMinimized())
            sub->showNormal();
        m_area->setActiveSubWindow(sub);
        sub->raise();
    } else {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

int TKorvelFormsAgent::GetRecordId(int index) const {
    const TKorvelAgent* agent = agentOf(Get_Form(index));
    return agent ? agent->RecordId : -1;
}

void TKorvelFormsAgent::SetRecordId(int index, int id) {
    if (TKorvelAgent* agent = agentOf(Get_Form(index)))
        agent->RecordId = id;
}

void TKorvelFormsAgent::PressButton(int index, const QString& name) {
    QWidget* window = Get_Form(index);
    if (index == -1 || !window || !agentOf(window))
        return;
    if (auto* button = window->findChild<QAbstractButton*>(name))
        button->click();
}

void TKorvelFormsAgent::RemoveForm() {
    RemoveForm(FormIndexOf(m_formAgent));
}

void TKorvelFormsAgent::RemoveForm(int index) {
    if (valid(index))
        m_entries.erase(m_entries.begin() + index);
}
