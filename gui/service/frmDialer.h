#pragma once

#include <memory>
#include <optional>

#include <QDialog>
#include <QTimer>

class QComboBox;
class QLabel;

namespace Ui {
class frmDialer;
}

namespace gui {

class frmProc;

// The dialer: a telephone keypad from which the user places an outgoing call through the line service,
// plain or recorded, and hangs up. It offers the numbers dialled last (the file \Data\DialCalls, newest
// first); the call's progress comes back through the service manager's report handling.
class frmDialer final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmDialer)

public:
    // The most numbers the file keeps.
    static constexpr int MaxDialledNumbers = 30;

    // The window's load: its texts and the dialled numbers.
    frmDialer(frmProc& proc, QWidget* owner);
    ~frmDialer() override;

    // Tells the user that the dialled call is connected.
    void CallReady();
    // Loads the dialled numbers into the combo box and selects the first; a missing file is made empty.
    static void FillCombInLastCalls(QComboBox& combo);
    // Puts the combo box's text at the head of the dialled numbers: the others keep their order, each
    // number stands once, the oldest go past the most kept. False when the file could not be replaced.
    static bool RangeComboLastCalls(const QComboBox& combo);

    // Panel 1 of the status bar.
    void SetStatusText(const QString& text);
    QString StatusText() const;
    // The two call buttons ("Make Standard Call", "Make Recorded Call").
    void SetCallButtons(bool bEnabled);

    // The number to dial, which other windows fill in.
    QComboBox* cmbCallNumber = nullptr;
    // Counts a recorded call's seconds once it is connected.
    QTimer Timer1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    // The steps both calls begin with: the number is put first in the list and the seconds start
    // again. The number to dial; nothing when there is none or the line service cannot be reached.
    std::optional<QString> PrepareCall();
    // Says so when the dialled numbers could not be saved; the call goes on all the same.
    void ReportUnsavedNumbers();
    void cndSend_Click();
    void cmdRecCall_Click();
    void cmdEnd_Click();
    void Timer1_Timer();

    std::unique_ptr<Ui::frmDialer> m_ui;
    frmProc& m_proc;
    QLabel* m_panel = nullptr;
    bool m_numbersSaved = true;
};

} // namespace gui
