#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The small stay-on-top progress window that long operations show while they run. Create it
// with the calling window as owner, set the caption and lb's text, optionally set up pb, let
// pending events run while working, and close it when done (closing frees it).
class TfrmMsg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMsg(QWidget* owner = nullptr);

    QLabel* lb = nullptr;
    QProgressBar* pb = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* t = nullptr;

    // Marquee (a running bar without a known end) or a normal bar with the given range.
    void setMarquee(bool on);
    bool isMarquee() const { return m_marquee; }
    void setMarqueeInterval(int ms) { m_marqueeInterval = ms; }
    int marqueeInterval() const { return m_marqueeInterval; }
    void setRange(int minimum, int maximum);
    void setStep(int step) { m_step = step; }
    void setPosition(int position);
    void StepIt();
    // A Cancel button ("bnCancel") below the progress bar, for work that can be stopped; the window
    // grows to show both. The caller connects it to what stops the work.
    QPushButton* AddCancelButton();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Timer1Timer();
    bool m_marquee = true;
    int m_marqueeInterval = 250;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_step = 10;
};
