#include "shell/TfrmRestore.h"

#include "core/Backups.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmRestore::TfrmRestore(const AppFolders& folders, QWidget* owner) : QDialog(owner), m_folders(folders) {
    setObjectName(QStringLiteral("frmRestore"));
    setWindowTitle(QStringLiteral("Restore from Backup"));

    lbCopies = new QLabel(this);
    lbCopies->setObjectName(QStringLiteral("lbCopies"));
    lbCopies->setWordWrap(true);
    lvCopies = new QTreeWidget(this);
    lvCopies->setObjectName(QStringLiteral("lvCopies"));
    lvCopies->setRootIsDecorated(false);
    lvCopies->setHeaderLabels(
        {QStringLiteral("Copy"), QStringLiteral("What"), QStringLiteral("Taken"), QStringLiteral("Folder")});
    bnRestore = new QPushButton(QStringLiteral("&Restore"), this);
    bnRestore->setObjectName(QStringLiteral("bnRestore"));
    bnRestore->setDefault(true);
    bnBrowse = new QPushButton(QStringLiteral("&Other file..."), this);
    bnBrowse->setObjectName(QStringLiteral("bnBrowse"));
    bnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));

    connect(bnRestore, &QPushButton::clicked, this, &TfrmRestore::bnRestoreClick);
    connect(bnBrowse, &QPushButton::clicked, this, &TfrmRestore::bnBrowseClick);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvCopies, &QTreeWidget::itemDoubleClicked, this, &TfrmRestore::bnRestoreClick);
    connect(lvCopies, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { bnRestore->setEnabled(current != nullptr); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bnBrowse);
    buttons->addStretch(1);
    buttons->addWidget(bnRestore);
    buttons->addWidget(bnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbCopies);
    layout->addWidget(lvCopies, 1);
    layout->addLayout(buttons);
    resize(720, 360);

    LoadCopies();
}

void TfrmRestore::LoadCopies() {
    lvCopies->clear();
    for (const Backups::Copy& copy : Backups::List(m_folders)) {
        const QFileInfo file(copy.path);
        auto* item =
            new QTreeWidgetItem(lvCopies, {file.fileName(), Backups::KindText(copy.kind),
                                           copy.modified.toString(QStringLiteral("yyyy/MM/dd HH:mm")),
                                           QDir::toNativeSeparators(file.absolutePath())});
        item->setData(0, Qt::UserRole, copy.path);
        item->setToolTip(0, QDir::toNativeSeparators(copy.path));
    }
    const bool any = lvCopies->topLevelItemCount() > 0;
    lbCopies->setText(
        any ? QStringLiteral("Choose the copy to restore as the working database:")
            : QStringLiteral("There are no backups in %1. Choose \"Other file...\" to restore a "
                             "copy kept elsewhere.")
                  .arg(QDir::toNativeSeparators(m_folders.backupsFolder)));
    if (any)
        lvCopies->setCurrentItem(lvCopies->topLevelItem(0));
    bnRestore->setEnabled(any);
    for (int column = 0; column < lvCopies->columnCount(); ++column)
        lvCopies->resizeColumnToContents(column);
}

void TfrmRestore::bnRestoreClick() {
    const QTreeWidgetItem* item = lvCopies->currentItem();
    if (!item)
        return;
    m_chosen = item->data(0, Qt::UserRole).toString();
    accept();
}

void TfrmRestore::bnBrowseClick() {
    QFileDialog dlg(this, QStringLiteral("Restore from Backup"), m_folders.backupsFolder);
    dlg.setObjectName(QStringLiteral("dlgRestore"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters({QStringLiteral("Backups (*.bak* *.mrdb)"), QStringLiteral("All files (*)")});
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    m_chosen = dlg.selectedFiles().first();
    accept();
}
