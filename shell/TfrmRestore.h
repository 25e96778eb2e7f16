#pragma once

#include "core/AppFolders.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

// The restore chooser: every copy a restore takes (backups, copies taken before imports, also
// those earlier versions left in "Bakups", and copies kept before a restore), newest first, and
// "Other file..." for a copy elsewhere. It only chooses; the main window restores the chosen file.
class TfrmRestore : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRestore(const AppFolders& folders, QWidget* owner = nullptr);

    // The file chosen when the dialog was accepted.
    QString ChosenFile() const { return m_chosen; }

    QLabel* lbCopies = nullptr;
    QTreeWidget* lvCopies = nullptr; // columns: file, what it is, taken, folder; the path as data
    QPushButton* bnRestore = nullptr;
    QPushButton* bnBrowse = nullptr;
    QPushButton* bnCancel = nullptr;

public slots:
    void bnRestoreClick();
    void bnBrowseClick();

private:
    void LoadCopies();

    AppFolders m_folders;
    QString m_chosen;
};
