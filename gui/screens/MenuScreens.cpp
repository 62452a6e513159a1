/*
 * Draws the program's menus while they are open. All but the tray menu are shown over the main
 * window, which showMain puts in a fixed place with a day's calls listed; saveWithMenu then takes
 * the picture from the screen, since an open menu is a window of its own and a grab of the main
 * window would leave it out. The menus are opened without waiting for a choice, so the code goes
 * on to take the picture.
 */
#include "MenuScreens.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "FolderTreeModel.h"
#include "Fixture.h"
#include "Forms.h"
#include "cPopupMenu.h"
#include "frmMain.h"

using namespace Qt::StringLiterals;

namespace {

// The main window on the shown day, with its second call current.
gui::frmMain& showMain(gui::Forms& forms) {
    gui::frmMain& main = forms.Main();
    // A fixed place and size keep the pictures alike from run to run and leave the window at the
    // screen's corner.
    main.move(0, 0);
    main.resize(960, 520);
    auto* tree = main.findChild<QTreeView*>(u"vbalTreeView1"_s);
    if (QStandardItem* day = static_cast<gui::FolderTreeModel*>(tree->model())->NodeOfKey(Fixture::ShownDay))
        main.vbalTreeView1_NodeClick(day);
    auto* grid = main.findChild<QTableView*>(u"vbalGrid1"_s);
    // Rows count from 0, so row 1 is the second call. saveCallsListMenu later opens its menu over
    // this same cell.
    grid->setCurrentIndex(grid->model()->index(1, 4));
    main.show();
    main.activateWindow();
    QApplication::processEvents();
    return main;
}

// The screen where the window and the open menu are, as one picture.
bool saveWithMenu(gui::frmMain& main, QMenu& menu, const QString& file) {
    QApplication::processEvents();
    // The smallest rectangle around both. A window of 960 by 520 at (0, 0) and a menu of 200 by
    // 500 at (900, 100) give an area of 1100 by 600.
    const QRect area = main.frameGeometry().united(menu.geometry());
    const QPixmap picture = main.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    menu.hide();
    // The screen grab gives a null picture where the platform does not allow it; that counts as a
    // failure.
    return !picture.isNull() && picture.save(file);
}

} // namespace

bool saveMenuBarMenu(const QString& file, int menu) {
    gui::Forms forms(gui::Forms::Parts{});
    gui::frmMain& main = showMain(forms);
    auto* bar = main.findChild<QMenuBar*>(u"tbrMenu"_s);
    // value() gives null for a number outside the bar, so a wrong menu number ends in false and
    // not in a crash.
    QAction* top = bar->actions().value(menu);
    if (!top || !top->menu())
        return false;
    bar->setActiveAction(top);
    QApplication::processEvents();
    return saveWithMenu(main, *top->menu(), file);
}

bool saveLineMenu(const QString& file) {
    gui::Forms forms(gui::Forms::Parts{});
    gui::frmMain& main = showMain(forms);
    auto* toolbar = main.findChild<QToolBar*>(u"cToolbar1"_s);
    auto* line = qobject_cast<QToolButton*>(toolbar->widgetForAction(toolbar->actions().value(0)));
    if (!line || !line->menu())
        return false;
    // Where the arrow drops it: under the button, at its leading edge.
    const QPoint below = line->mapToGlobal(
        line->isRightToLeft() ? QPoint(line->width() - line->menu()->sizeHint().width(), line->height())
                              : QPoint(0, line->height()));
    // popup() returns at once, unlike exec(). In a right-to-left layout the right edges meet: a
    // button 80 wide with a menu 200 wide starts the menu at x = -120 from the button.
    line->menu()->popup(below);
    return saveWithMenu(main, *line->menu(), file);
}

bool saveCallsListMenu(const QString& file) {
    gui::Forms forms(gui::Forms::Parts{});
    gui::frmMain& main = showMain(forms);
    auto* grid = main.findChild<QTableView*>(u"vbalGrid1"_s);
    const QRect cell = grid->visualRect(grid->currentIndex());
    gui::cPopupMenu& menus = main.Menu();
    const int item = menus.IndexForKey(u"RCC_CallProp");
    menus.ShowPopupMenu(item, grid->viewport()->mapToGlobal(cell.center()));
    // The item is found by its key, and the menu that holds it is the one just opened.
    return saveWithMenu(main, *menus.MenuHolding(item), file);
}

// A right click on a user folder of the tree.
bool saveFolderMenu(const QString& file) {
    gui::Forms forms(gui::Forms::Parts{});
    gui::frmMain& main = showMain(forms);
    auto* tree = main.findChild<QTreeView*>(u"vbalTreeView1"_s);
    QStandardItem* work =
        static_cast<gui::FolderTreeModel*>(tree->model())->NodeOfKey(u"\\Data\\Saved\\Work\\"_s);
    if (!work)
        return false;
    // A row inside a closed folder has no rectangle, so the tree is opened before the place of the
    // click is worked out.
    tree->expandAll();
    QApplication::processEvents();
    const QRect row = tree->visualRect(work->index());
    main.vbalTreeView1_NodeRightClick(work, tree->viewport()->mapToGlobal(row.center()));
    gui::cPopupMenu& menus = main.Menu();
    return saveWithMenu(main, *menus.MenuHolding(menus.IndexForKey(u"SEARCH")), file);
}

bool saveTrayMenu(const QString& file) {
    gui::Forms forms(gui::Forms::Parts{});
    gui::frmMain& main = forms.Main();
    gui::cPopupMenu& menus = main.Menu();
    QMenu* tray = menus.MenuHolding(menus.IndexForKey(u"stShow"));
    // The main window stays hidden here, so the menu is grabbed on its own and not from the
    // screen.
    tray->popup(QPoint(40, 40));
    QApplication::processEvents();
    const bool saved = tray->grab().save(file);
    tray->hide();
    return saved;
}
