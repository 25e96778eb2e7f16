#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The about box: program icon, the version label and an OK button.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* owner = nullptr);

    QLabel* lbOhmix = nullptr;
    QPushButton* bnOk = nullptr;
};
