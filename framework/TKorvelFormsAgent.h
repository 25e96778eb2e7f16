#pragma once

#include <QMdiArea>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QMdiSubWindow;
class TKorvelAgent;

// One open child window in the register.
struct TFrmClass {
    QString Title; // the key by which the main window finds the window again
    QPointer<QWidget> Form;
    bool Registered = false;
    QPointer<TKorvelAgent> Agent; // the window's first record agent; none when it has none
};

// The register of the main window's open child windows, kept by title so that a second command
// brings the open window to the front instead of opening another. Windows are shown in the
// multiple-document area given to it.
class TKorvelFormsAgent : public QObject {
    Q_OBJECT
public:
    explicit TKorvelFormsAgent(QMdiArea* area, QObject* owner = nullptr);

    QMdiArea* Area() const { return m_area; }

    // Registers window (and puts it into the document area when it is not there yet).
    void setForm(QWidget* window);
    QWidget* Form() const { return m_lastForm; }
    QWidget* Parent = nullptr;    // the main window
    QObject* Menu = nullptr;      // stored only
    QObject* StatusBar = nullptr; // stored only

    int FormIndexOf(const TKorvelAgent* agent) const;
    int IndexOf(const QString& title) const;
    int FormsCount() const { return int(m_entries.size()); }
    QWidget* Get_Form(int index) const;
    QWidget* LastIndexOfForm() const;
    QString GetTitle(int index) const;
    const TFrmClass* Entry(int index) const;
    void SetFormTitle(const QString& title);
    void ShowForm(int index); // to the front unless it is showing and active already
    void Show(int index);
    int GetRecordId(int index) const;
    void SetRecordId(int index, int id);
    void PressButton(int index, const QString& name);
    void RemoveForm();
    void RemoveForm(int index);
    TKorvelAgent* getFormAgent() const { return m_formAgent; }
    void setFormAgent(TKorvelAgent* agent) { m_formAgent = agent; }
    void Broadcast(int, bool) {}

    // The document-area frame of a registered window; none when it is not in the area.
    QMdiSubWindow* SubWindowOf(QWidget* window) const;
    // Whether the window is showing and is the active one.
    bool IsShowingAndActive(QWidget* window) const;

private:
    static TKorvelAgent* agentOf(QWidget* window);
    bool valid(int index) const { return index >= 0 && size_t(index) < m_entries.size(); }

    QPointer<QMdiArea> m_area;
    std::vector<TFrmClass> m_entries;
    QPointer<QWidget> m_lastForm;
    QPointer<TKorvelAgent> m_formAgent;
};
