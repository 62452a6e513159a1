/*
 * Draws the search window after a finished search, and its folder picker with a folder selected.
 * Each function brings its window into the state wanted and hands it to showAndGrab, whose result
 * tells whether the image was written.
 */
#include "SearchScreens.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QTreeView>

#include "Forms.h"
#include "frmMain.h"
#include "frmSearch.h"
#include "frmSearchTo.h"

using namespace Qt::StringLiterals;

namespace {

bool showAndGrab(QWidget& window, const QString& file) {
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    return window.grab().save(file);
}

} // namespace

bool saveSearch(const QString& file) {
    gui::Forms forms(gui::Forms::Parts{});
    gui::frmSearch::Parts parts;
    parts.main = &forms.Main().CallsList();
    // Holds pointers into forms, so it is declared after it and destroyed before it.
    gui::frmSearch window(std::move(parts), &forms.Main());
    window.findChild<QLineEdit*>(u"txtCallerName"_s)->setText(u"Smith"_s);
    window.show();
    window.cmdSearch_Click();
    const QDeadlineTimer deadline(10000);
    // Handles events for up to 50 ms a pass; a search still running after 10 seconds gives false
    // and no image.
    while (window.IsSearching() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return !window.IsSearching() && showAndGrab(window, file);
}

bool saveSearchPicker(const QString& file) {
    gui::frmSearchTo picker(nullptr);
    auto* tree = picker.findChild<QTreeView*>(u"vbalTreeView1"_s);
    tree->expandAll();
    // A saved folder picked.
    const QModelIndex saved = tree->model()->index(1, 0, tree->model()->index(0, 0));
    tree->setCurrentIndex(tree->model()->index(0, 0, saved));
    return showAndGrab(picker, file);
}
