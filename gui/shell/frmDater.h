#pragma once

#include <memory>

#include <QDate>
#include <QWidget>

namespace Ui {
class frmDater;
}

namespace gui {

class frmMain;

// The calendar the diary opens: a day picked shows that day's calls in the main window's grid. A small
// tool window of the main window that comes back where the user last put it.
class frmDater final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmDater)

public:
    // The window as its load places it, not shown; it goes when it is closed.
    explicit frmDater(frmMain& main);
    ~frmDater() override;

    // The day picked: its folder becomes the shown folder and fills the grid, unless it is shown.
    void MonthCal1_DateClick(QDate day);

protected:
    // Keeps the window's place for the next opening.
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();

    std::unique_ptr<Ui::frmDater> m_ui;
    frmMain& m_main;
};

} // namespace gui
