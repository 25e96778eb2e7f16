#pragma once

#include "framework/TKorvelAgent.h"
#include "framework/TKorvelODBConnect.h"
#include "solar/PvDetails.h"
#include "solar/RateCalculator.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolBar;
class QToolButton;
class TKorvelComboBox;
class TKorvelEdit;

// The PV details window: one installation of the pv table at a time with its estimated
// generation, export and return-on-investment period. The record agent does the binding, the
// statements and the button states; PvDetails computes the figures; the average rate calculator,
// opened from the feed-in tariff, gives the standard rate and the rate set that is stored with
// the installation when it is saved.
class TfrmPv : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPv(QWidget* owner = nullptr);
    ~TfrmPv() override;

    // Reads the pv table's columns, fills the installation list and shows its first installation.
    void Load();

    TKorvelODBConnect db; // data source "solarexposure"
    TKorvelAgent* agent = nullptr;

    // The state of the main window's "Show field hints." item; hints are off when unset.
    std::function<bool()> FieldHintsShown;
    // Runs the main window's solar exposure command.
    std::function<void()> ShowSolarExposure;

    // The rate set the calculator handed on, stored with the installation by the next save.
    const std::optional<RateCalculator::RateSet>& KeptRates() const { return m_keptRates; }

    QToolBar* ToolBar1 = nullptr;
    QLabel* lbIdentity = nullptr;
    TKorvelComboBox* cb_Identity = nullptr;
    QToolButton* bnAdd = nullptr;
    QToolButton* bnEdit = nullptr;
    QToolButton* bnSave = nullptr;
    QToolButton* bnDelete = nullptr;
    QToolButton* bnCancel = nullptr;
    QToolButton* bnExit = nullptr;
    QToolButton* bnSolarEx = nullptr;

    QWidget* p = nullptr;
    TKorvelEdit* te_Identity = nullptr;
    TKorvelEdit* te_Cost = nullptr;
    TKorvelEdit* te_NoPanels = nullptr;
    TKorvelEdit* te_PanelKwh = nullptr;
    TKorvelEdit* te_HoursPerDay = nullptr;
    TKorvelEdit* te_TotalKwhCapacity = nullptr;
    TKorvelEdit* te_DailyEstKwh = nullptr;
    TKorvelEdit* te_FitRateKwh = nullptr;
    TKorvelEdit* te_StandardRateKwh = nullptr;
    TKorvelEdit* te_MeterCharge = nullptr;
    TKorvelEdit* te_GstRate = nullptr;
    TKorvelEdit* te_EstDailyUse = nullptr;
    TKorvelEdit* te_AdjustedForExport = nullptr;
    TKorvelEdit* te_YearlyImportHrs = nullptr;
    TKorvelEdit* te_EstDailyImport = nullptr;
    TKorvelEdit* te_YearlyGeneratedHrs = nullptr;
    TKorvelEdit* te_RoiYears = nullptr;

public slots:
    void cb_IdentityClick();
    void bnAddClick();
    void bnEditClick();
    void bnSaveClick();
    void bnCancelClick();
    void bnDeleteClick();
    void bnExitClick();
    void bnSolarExClick();

private:
    void buildToolBar();
    void buildPanel();
    void LoadInstallations();
    void SelectInstallation(qint64 id);
    // Shows the installation with this id, or an empty panel for -1.
    void ShowInstallation(qint64 id);
    void BackToBrowsing();
    // Enter or Tab in an edit of the panel: its computation, then on along the entry order.
    void agentKeyDown(QWidget* sender, int key);
    // False (after saying which field) when a figure the computation reads is no number.
    bool Compute(PvDetails::PvEntered entered);
    void OpenRateCalculator();
    TKorvelEdit* EditOf(const QString& fieldName) const;

    std::optional<RateCalculator::RateSet> m_keptRates;
};
