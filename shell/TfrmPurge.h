#pragma once

#include "framework/TKorvelAgent.h"
#include "framework/TKorvelODBConnect.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;
class TKorvelComboBox;
class TKorvelEdit;
class TKorvelListBox;

// The purge dialog: choose a meter and one of its read cycles, and delete that cycle's interval
// readings so that it can be imported again. The cycle and its bill details stay.
class TfrmPurge : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPurge(QWidget* owner = nullptr);

    // Fills the meter list and shows the first meter with its read cycles.
    void Load();

    TKorvelODBConnect db; // data source "ohmix"
    TKorvelAgent* agent = nullptr;

    QWidget* pnlTop = nullptr;
    QLabel* lbNmi = nullptr;
    TKorvelComboBox* cb_Nmi = nullptr;
    QLabel* lbAddress = nullptr;
    TKorvelEdit* te_Address = nullptr;
    QWidget* pnlBottom = nullptr;
    QLabel* lbCycle = nullptr;
    TKorvelListBox* lb_Cycle = nullptr;
    QPushButton* bnPurge = nullptr;
    QPushButton* Button1 = nullptr;

public slots:
    void cb_NmiClick();
    void bnPurgeClick();
    void Button1Click();
};
