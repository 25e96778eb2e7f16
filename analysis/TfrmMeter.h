#pragma once

#include "core/MeterLists.h"
#include "framework/TKorvelAgent.h"
#include "framework/TKorvelODBConnect.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QToolBar;
class QToolButton;
class TKorvelCheckBox;
class TKorvelComboBox;
class TKorvelEdit;

// The meter details window: one row of the meter table at a time, with the tariff settings the
// import and the bill analysis read. The record agent does the binding, the statements and the
// button states; this window lays out the controls and answers the tool buttons.
class TfrmMeter : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMeter(QWidget* owner = nullptr);
    ~TfrmMeter() override;

    // Reads the meter table's columns, fills the meter list and shows its first meter.
    void Initialise();
    // Reloads the meter list and shows its first meter (after the database was switched).
    void Reload();

    TKorvelODBConnect db; // data source "ohmix"
    TKorvelAgent* agent = nullptr;

    // The main window's agent, whose Data takes the NMI shown here.
    QPointer<TKorvelAgent> MainAgent;
    // The state of the main window's "Show field hints." item; hints are off when unset.
    std::function<bool()> FieldHintsShown;

    QToolBar* ToolBar1 = nullptr;
    QLabel* lbNmiNumbers = nullptr;
    TKorvelComboBox* cb_NmiNumbers = nullptr;
    QToolButton* bnAdd = nullptr;
    QToolButton* bnEdit = nullptr;
    QToolButton* bnSave = nullptr;
    QToolButton* bnDelete = nullptr;
    QToolButton* bnCancel = nullptr;
    QToolButton* bnExit = nullptr;
    QToolButton* bnGoogle = nullptr;

    QWidget* pnl = nullptr;
    TKorvelEdit* te_Nmi = nullptr;
    TKorvelEdit* te_Address = nullptr;
    TKorvelComboBox* cb_PeakStart = nullptr;
    TKorvelComboBox* cb_PeakEnd = nullptr;
    TKorvelEdit* te_Tarrif = nullptr;
    TKorvelCheckBox* ch_TariffIncGst = nullptr;
    TKorvelEdit* te_GstRate = nullptr;
    TKorvelCheckBox* ch_MeterIncGst = nullptr;
    TKorvelComboBox* cb_DecimalPlaces = nullptr;
    TKorvelComboBox* cb_BillDecimalPlaces = nullptr;
    TKorvelCheckBox* ch_DualRate = nullptr;
    TKorvelCheckBox* ch_IncPeak = nullptr;
    TKorvelCheckBox* ch_IncShoulder = nullptr;
    TKorvelCheckBox* ch_IncOffPeak = nullptr;
    TKorvelCheckBox* ch_IncControlledLoad = nullptr;
    TKorvelCheckBox* ch_PeakControlledLoadRate = nullptr;
    TKorvelCheckBox* ch_ExcludeLastDay = nullptr;
    TKorvelCheckBox* ch_SolarGeneration = nullptr;
    TKorvelCheckBox* ch_PremiumFeedIn = nullptr;

signals:
    // A meter was added, changed or deleted: the bill analysis window reloads its meters.
    void MetersChanged();

public slots:
    void cb_NmiNumbersClick();
    void bnAddClick();
    void bnEditClick();
    void bnSaveClick();
    void bnCancelClick();
    void bnDeleteClick();
    void bnExitClick();
    void bnGoogleClick();

private:
    void buildToolBar();
    void buildPanel();
    // The values a new meter starts with.
    void ShowDefaults();
    // Shows the meter with this id, or an empty panel when there is none.
    void ShowMeter(int id);
    void LoadMeterList(MeterLists::MeterOrder order);
    void SelectMeter(int id);
    void BackToBrowsing();
    // Enter or Tab in a field: on along the entry order, to Save after the last field.
    void FieldKeyDown(QWidget* sender, int key);
    // An edit that may not be empty and is: says so, focuses it and gives false.
    bool RequiredFieldsFilled();
};
