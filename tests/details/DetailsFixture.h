#pragma once

#include <memory>

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolBar>

#include "BrowserFixture.h"
#include "CallsGrid.h"
#include "FakeWavePlayer.h"
#include "RecordFile.h"
#include "frmCallDetails.h"

// The main window on the fixture calls store (BrowserFixture) whose Call Details command hands its
// grid to the test, which opens the window itself, shown but not modal, with a fake wave component
// and a contact editor and dialer that only note what they are asked ("edit Ann 1 Ann Smith 5551234",
// "new Ann Smith 5551234 ", "dial 5551234").
class DetailsFixture {
public:
    bool make() {
        if (!f.make())
            return false;
        f.connectWindows = [this](gui::CommandWindows& windows) {
            windows.callDetails = [this](gui::CallsGrid& handed, const QString&) { grid = &handed; };
        };
        return true;
    }

    // The main window showing that folder with rows selected (the first one current), and the window
    // opened on it as the calls toolbar opens it.
    gui::frmCallDetails& open(const QString& key, const QList<int>& rows = {0}) {
        if (!f.forms)
            f.load();
        f.open(key);
        select(rows);
        f.main().tlbrCallsList_ButtonClick(3);
        gui::frmCallDetails::Parts parts;
        parts.makeWave = [this] {
            auto player = std::make_unique<FakeWavePlayer>();
            wave = player.get();
            return player;
        };
        parts.editContact = [this](const QString& name, int recNo, const QString& callerName,
                                   const QString& callerNumber) {
            log << QStringLiteral("edit %1 %2 %3 %4").arg(name).arg(recNo).arg(callerName, callerNumber);
        };
        parts.newContact = [this](const QString& callerName, const QString& callerNumber,
                                  const QString& name) {
            log << QStringLiteral("new %1 %2 %3").arg(callerName, callerNumber, name);
        };
        parts.dialer = [this](const QString& number) { log << QStringLiteral("dial ") + number; };
        parts.calls = &f.main().BackgroundCalls();
        window = std::make_unique<gui::frmCallDetails>(std::move(parts), &f.main());
        window->SetGrid(*grid);
        window->show();
        return *window;
    }

    void select(const QList<int>& rows) const {
        QItemSelectionModel& selection = *f.gridView().selectionModel();
        selection.clearSelection();
        for (const int r : rows)
            selection.select(f.grid().index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection.setCurrentIndex(f.grid().index(rows.first(), gui::CallsGridModel::DateColumn),
                                  QItemSelectionModel::NoUpdate);
    }

    template <typename T> T& child(const char* name) const {
        return *window->findChild<T*>(QLatin1String(name));
    }
    QString text(const char* name) const { return child<QLabel>(name).text(); }
    QPlainTextEdit& note() const { return child<QPlainTextEdit>("txtNote"); }
    // The toolbar's button with that number.
    QAction* button(int number) const {
        for (QAction* action : child<QToolBar>("cToolbar1").actions()) {
            if (!action->isSeparator() && action->data().toInt() == number)
                return action;
        }
        return nullptr;
    }
    // The grid's current row, -1 for none.
    int currentRow() const { return f.gridView().currentIndex().row(); }

    // A record's 467 bytes as its folder's record file holds them.
    QByteArray recordBytes(const QString& key, int n) const {
        const std::optional<common::StoredRecord> stored = common::RecordFile::read(key, n);
        return stored ? stored->bytes : QByteArray();
    }
    QByteArray noteBytes(const QString& key, int n) const {
        return recordBytes(key, n).mid(common::CallRecord::fieldOffset(common::CallRecord::NoteField));
    }

    BrowserFixture f;
    gui::CallsGrid* grid = nullptr;
    std::unique_ptr<gui::frmCallDetails> window;
    FakeWavePlayer* wave = nullptr;
    QStringList log;
};
