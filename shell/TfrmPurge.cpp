#include "shell/TfrmPurge.h"

#include "core/Maintenance.h"
#include "core/MessageBoxes.h"
#include "core/MeterLists.h"
#include "framework/KorvelLoaders.h"
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelEdit.h"
#include "framework/TKorvelListBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPurge::TfrmPurge(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmPurge"));
    setWindowTitle(QStringLiteral("Ohmix Purge Read Cycle Records"));
    db.setObjectName(QStringLiteral("db"));
    db.setDatabaseType(dbTypes::sqlite);
    db.setDatasourceName(QStringLiteral("ohmix"));
    ShowConnectionReports(db, this);
    agent = new TKorvelAgent(this);
    agent->setObjectName(QStringLiteral("agent"));

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    lbNmi = new QLabel(QStringLiteral("NMI"), pnlTop);
    lbNmi->setObjectName(QStringLiteral("lbNmi"));
    cb_Nmi = new TKorvelComboBox(pnlTop);
    cb_Nmi->setNamePrefix(QStringLiteral("cb_"));
    cb_Nmi->setFieldName(QStringLiteral("nmi"));
    cb_Nmi->setEditable(false); // meters are chosen, never typed
    cb_Nmi->setLabel(lbNmi);
    lbNmi->setBuddy(cb_Nmi);
    lbAddress = new QLabel(QStringLiteral("Location"), pnlTop);
    lbAddress->setObjectName(QStringLiteral("lbAddress"));
    te_Address = new TKorvelEdit(pnlTop);
    te_Address->setNamePrefix(QStringLiteral("te_"));
    te_Address->setFieldName(QStringLiteral("address"));
    te_Address->setProtected(true);
    te_Address->setReadOnly(true);
    te_Address->setLabel(lbAddress);
    auto* top = new QGridLayout(pnlTop);
    top->addWidget(lbNmi, 0, 0);
    top->addWidget(cb_Nmi, 0, 1);
    top->addWidget(lbAddress, 1, 0);
    top->addWidget(te_Address, 1, 1);
    top->setColumnStretch(1, 1);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    lbCycle = new QLabel(QStringLiteral("Read Cycles"), pnlBottom);
    lbCycle->setObjectName(QStringLiteral("lbCycle"));
    lb_Cycle = new TKorvelListBox(pnlBottom);
    lb_Cycle->setNamePrefix(QStringLiteral("lb_"));
    lb_Cycle->setFieldName(QStringLiteral("cycle"));
    lb_Cycle->setLabel(lbCycle);
    lbCycle->setBuddy(lb_Cycle);
    bnPurge = new QPushButton(QStringLiteral("Purge"), pnlBottom);
    bnPurge->setObjectName(QStringLiteral("bnPurge"));
    bnPurge->setAutoDefault(false);
    Button1 = new QPushButton(QStringLiteral("Close"), pnlBottom);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnPurge);
    buttons->addWidget(Button1);
    auto* bottom = new QVBoxLayout(pnlBottom);
    bottom->addWidget(lbCycle);
    bottom->addWidget(lb_Cycle, 1);
    bottom->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(pnlTop);
    layout->addWidget(pnlBottom, 1);
    resize(380, 320);

    connect(cb_Nmi, &QComboBox::activated, this, &TfrmPurge::cb_NmiClick);
    connect(bnPurge, &QPushButton::clicked, this, &TfrmPurge::bnPurgeClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmPurge::Button1Click);
}

void TfrmPurge::Load() {
    LoadCombo(MeterLists::Meters(db, MeterLists::MeterOrder::ByNmi), cb_Nmi);
    if (cb_Nmi->count() > 0) {
        cb_Nmi->setCurrentIndex(0);
        cb_NmiClick();
    } else {
        te_Address->clear();
        lb_Cycle->ClearAll();
    }
}

void TfrmPurge::cb_NmiClick() {
    const int id = cb_Nmi->getId();
    agent->RecordId = id;
    te_Address->setText(MeterLists::MeterAddress(db, id));
    LoadList(MeterLists::ReadCycles(db, id), lb_Cycle);
}

void TfrmPurge::bnPurgeClick() {
    const int cycleId = lb_Cycle->getId();
    if (cycleId == -1 || !lb_Cycle->currentItem())
        return;
    if (!ShowResult(TResult::Question(
            QStringLiteral("Are you sure you want to purge all readings for period ") +
                lb_Cycle->currentItem()->text() +
                QStringLiteral("\r\n\r\nIf you do purge these records, you can re import "
                               "them at a later stage if you have the import data file(s)") +
                QStringLiteral("\r\n\rDo you wish to continue Y/N"),
            Maintenance::kPurgeCaption)))
        return;
    // Both changes in one transaction: the readings go and the cycle is marked as not imported,
    // or nothing changes.
    ShowResult(Maintenance::PurgeReadCycle(db, cycleId));
}

void TfrmPurge::Button1Click() {
    close();
}
