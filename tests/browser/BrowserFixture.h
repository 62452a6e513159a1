#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QLabel>
#include <QStandardItem>
#include <QTest>
#include <QTreeView>

#include "CallsGridModel.h"
#include "CallsGridView.h"
#include "FakeSysTray.h"
#include "FakeWavePlayer.h"
#include "FolderTreeModel.h"
#include "Forms.h"
#include "NTServiceControl.h"
#include "StoreFixture.h"
#include "frmMain.h"
#include "mdlFunctions.h"
#include "mdlLog.h"
#include "mdlMain.h"
#include "mdlTrans.h"
#include "mdlTree.h"

// The buffer both message players hand the wave component, by the file's format tag: a test table's
// columns "tag" and "buffer".
inline void playBufferRows() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("buffer");
    QTest::newRow("PCM") << 1 << 800;
    QTest::newRow("mu-law") << 7 << 800;
    QTest::newRow("GSM 6.10") << 0x31 << 130;
    QTest::newRow("TrueSpeech") << 0x22 << 160;
    QTest::newRow("IMA ADPCM") << 0x11 << 0;
}

// The main window loaded on the fixture calls store (tests/data/store) with a fake tray and wave
// component, on 12/16/2026, the store's later day: today's node is that day's folder.
class BrowserFixture {
public:
    static QDateTime today() { return {QDate(2026, 12, 16), QTime(22, 0)}; }

    // False when the store or the language could not be laid out.
    bool make() {
        folder = store::make();
        if (!folder || gui::mdlTrans::LoadTrans(folder->root() + QStringLiteral("\\Trans\\English.txt")) != 0)
            return false;
        // The grid sorted by date, oldest first: a folder's rows come in the order of its record file.
        if (!folder->setting(QString(), QStringLiteral("lCol"), QStringLiteral("5")) ||
            !folder->setting(QString(), QStringLiteral("g_sColOrder"), QStringLiteral("DESC")))
            return false;
        gui::mdlFunctions::bAppExiting = false;
        gui::mdlFunctions::bMarkAsReadInPlay = false;
        gui::mdlFunctions::bMoveNextMessageInPlay = false;
        gui::mdlFunctions::bDelFromDiaryWhenDelLast = false;
        gui::mdlFunctions::bPlayStopped = false;
        gui::NTServiceControl::bRunAsProc = false;
        gui::mdlLog::bLogSys = 1;
        gui::mdlMain::sCurFolderKey.clear();
        return true;
    }

    gui::frmMain& load() {
        gui::Forms::Parts parts;
        parts.makeSysTray = FakeSysTray::factory(trayLog);
        parts.now = [this] { return clock; };
        if (!realWave) {
            // The main window makes its player first; the kept windows' players come after.
            wave = nullptr;
            parts.makeWave = [this] {
                auto player = std::make_unique<FakeWavePlayer>();
                if (!wave)
                    wave = player.get();
                return player;
            };
        }
        forms = std::make_unique<gui::Forms>(std::move(parts));
        if (connectWindows)
            connectWindows(forms->Windows());
        return forms->Main();
    }

    // Loads the main window and shows it at a size that shows the whole tree, its folders opened.
    gui::frmMain& loadShown() {
        gui::frmMain& shown = load();
        shown.resize(900, 500);
        shown.show();
        if (!QTest::qWaitForWindowExposed(&shown))
            qWarning("the main window was not shown");
        treeView().expandAll();
        return shown;
    }

    gui::frmMain& main() const { return forms->Main(); }
    gui::CallsGridView& gridView() const {
        return *main().findChild<gui::CallsGridView*>(QStringLiteral("vbalGrid1"));
    }
    gui::CallsGridModel& grid() const { return *static_cast<gui::CallsGridModel*>(gridView().model()); }
    QTreeView& treeView() const { return *main().findChild<QTreeView*>(QStringLiteral("vbalTreeView1")); }
    gui::FolderTreeModel& tree() const { return *static_cast<gui::FolderTreeModel*>(treeView().model()); }
    QStandardItem* node(const QString& key) const { return tree().NodeOfKey(key); }
    QString label(const char* name) const { return main().findChild<QLabel*>(QLatin1String(name))->text(); }

    // Opens the folder as a click on its node does.
    void open(const QString& key) const { main().vbalTreeView1_NodeClick(node(key)); }

    // Calls being deleted, moved or copied off the window's thread are done, the grid brought up to
    // date; false when they are not within ten seconds.
    bool filed() const {
        return QTest::qWaitFor([this] { return !main().HandlingCalls(); }, 10000);
    }

    // The callers of the grid's rows, top down ("Ann Smith - 5551234").
    QStringList callers() const {
        QStringList list;
        for (int r = 0; r < grid().rowCount(); ++r)
            list << grid().cellText(r, gui::CallsGridModel::CallerColumn);
        return list;
    }
    bool bold(int row) const {
        return grid().index(row, gui::CallsGridModel::DateColumn).data(Qt::FontRole).value<QFont>().bold();
    }
    // The read mark byte of a record as the file holds it.
    QChar readMark(const QString& key, int record) const {
        const QList<gui::CallRow> rows = gui::folderRows(key);
        return record >= 1 && record <= rows.size() ? rows.at(record - 1).record.ReadMark.front() : QChar();
    }

    std::unique_ptr<e2e::ProgramFolder> folder;
    std::unique_ptr<gui::Forms> forms;
    // What the main window's clock reads.
    QDateTime clock = today();
    QStringList trayLog;
    // The real wave component (on the null sound device) in place of the fake.
    bool realWave = false;
    // Run before the load: sets how the commands open the other windows.
    std::function<void(gui::CommandWindows&)> connectWindows;
    // The main window's player.
    FakeWavePlayer* wave = nullptr;
};
