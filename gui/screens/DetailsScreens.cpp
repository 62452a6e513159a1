/*
 * Draws the Call Details window by driving the main window as a user would: a click on the day in
 * the folder tree, a selected row, then the toolbar button. The details window is modal, so a
 * timer started beforehand takes the picture from within its event loop and closes it.
 */
#include "DetailsScreens.h"

#include <QApplication>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

#include "CallsGridModel.h"
#include "Fixture.h"
#include "FolderTreeModel.h"
#include "Forms.h"
#include "frmCallDetails.h"
#include "frmMain.h"

using namespace Qt::StringLiterals;

bool saveCallDetails(const QString& file, const QString& caller) {
    gui::Forms forms(gui::Forms::Parts{});
    gui::frmMain& main = forms.Main();
    auto* tree = main.findChild<QTreeView*>(u"vbalTreeView1"_s);
    QStandardItem* day = static_cast<gui::FolderTreeModel*>(tree->model())->NodeOfKey(Fixture::ShownDay);
    if (!day)
        return false;
    main.vbalTreeView1_NodeClick(day);
    auto* grid = main.findChild<QTableView*>(u"vbalGrid1"_s);
    const auto& rows = *static_cast<gui::CallsGridModel*>(grid->model());
    int row = 0;
    // Stops at the first row whose caller cell begins with the given text; reaching rowCount()
    // means there is none.
    while (row < rows.rowCount() && !rows.cellText(row, gui::CallsGridModel::CallerColumn).startsWith(caller))
        ++row;
    if (row == rows.rowCount())
        return false;
    grid->selectRow(row);
    bool saved = false;
    // Drawn once the modal window has shown and laid itself out.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* window = qobject_cast<gui::frmCallDetails*>(QApplication::activeModalWidget());
        // Until the details window is the active modal one, the timer simply tries again 20 ms
        // later.
        if (!window)
            return;
        poll.stop();
        QApplication::processEvents();
        saved = window->grab().save(file);
        // Closing ends the modal loop, so that the toolbar call below can return with saved
        // already set.
        window->close();
    });
    poll.start();
    main.show();
    main.tlbrCallsList_ButtonClick(3);
    return saved;
}
