// The calls grid filled from a 50,000-record folder (the model alone, and the model in the grid's
// view with its row heights) and a search through 200,000 records, each timed beside a plain read of
// the same files with every record decoded; prints the ratios. The same search in the Search window
// as the owner runs it, beside the search without a window. Then how a timer ticks while that search
// runs with its results shown, beside the same timer on an idle event loop; and 20 calls of a
// 100,000-call folder deleted and moved from a shown grid as the main window runs them, beside one
// plain rewrite of that folder's record file, with the longest time the window's event loop was held;
// the same for the other ways calls leave such a folder: the copy or move dialog, a drag onto a
// folder, and Delete in the Call Details window. Each aim is printed with "met" or "missed".

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "AppPaths.h"
#include "CallRecord.h"
#include "CallsGridModel.h"
#include "CallsGridView.h"
#include "CallsInBackground.h"
#include "CallsGrid.h"
#include "FileLock.h"
#include "FolderDrop.h"
#include "FolderKey.h"
#include "FolderSearch.h"
#include "FolderTreeModel.h"
#include "Median.h"
#include "RecentIndex.h"
#include "WalkTicks.h"
#include "WaveFileName.h"
#include "WavePlayer.h"
#include "frmCallDetails.h"
#include "frmSaveTo.h"
#include "frmSearch.h"
#include "mdlCallsList.h"
#include "mdlTree.h"

using common::CallRecord;
using namespace Qt::StringLiterals;

namespace {

constexpr int GridRecords = 50000;
constexpr int SearchFolders = 40;
constexpr int RecordsPerFolder = 5000;
constexpr int Runs = 5;
constexpr int ManyRecords = 100000;
constexpr int ChosenCalls = 20;

const QString GridKey = u"\\Data\\Saved\\Big\\"_s;
const QString ManyKey = u"\\Data\\Saved\\Many\\"_s;
const QString RecycleKey = u"\\Data\\Recycle\\"_s;
const QString SavedKey = u"\\Data\\Saved\\"_s;

QString folderKeyOfDay(int day) {
    return common::dayFolderKey(QDate(2026, 1, 1).addDays(day));
}

// A store folder of count records of every kind; one call in a hundred is a Smith.
bool writeFolder(const QString& key, int count) {
    const QString path = common::folderPath(key);
    if (!QDir().mkpath(path))
        return false;
    QByteArray bytes;
    bytes.reserve(qsizetype(count) * CallRecord::RecordSize);
    for (int i = 0; i < count; ++i) {
        CallRecord r;
        r.EmergencyMark = i % 50 == 0 ? u"1"_s : u"0"_s;
        r.FlagMark = i % 7 == 0 ? u"1"_s : u"0"_s;
        r.CallType = QString::number(i % 5);
        r.CallerName = (i % 100 == 0 ? u"Ann Smith "_s : u"Caller "_s) + QString::number(i);
        r.CallerNumber = u"555"_s + QString::number(1000000 + i);
        r.CallDate = u"12/16/2026"_s;
        r.CallTime = QTime(0, 0).addSecs(i % 86400).toString(u"h:mm:ss AP"_s);
        r.Length = u"0:00:"_s + QString::number(10 + i % 50);
        r.LineNumber = u"0"_s;
        r.ReadMark = i % 3 == 0 ? u"0"_s : u"1"_s;
        r.Response = u"Call"_s;
        if (i % 4 == 0)
            r.Note = u"Call back\r\nabout the order "_s + QString::number(i);
        else
            r.leaveUnset(CallRecord::NoteField);
        bytes += r.encode();
    }
    QFile file(common::dataFilePath(key));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The baseline: read the record files and decode every record, nothing more.
qsizetype plainReadAndParse(const QStringList& keys) {
    qsizetype decoded = 0;
    for (const QString& key : keys) {
        QFile file(common::dataFilePath(key));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        QList<CallRecord> records;
        records.reserve(bytes.size() / CallRecord::RecordSize);
        for (qsizetype at = 0; at + CallRecord::RecordSize <= bytes.size(); at += CallRecord::RecordSize)
            records.append(CallRecord::decode(QByteArrayView(bytes).sliced(at, CallRecord::RecordSize)));
        decoded += records.size();
    }
    return decoded;
}

// The Search window's search has ended when its Search command is enabled again.
class SearchEnd final : public QObject {
public:
    explicit SearchEnd(QWidget* command) : m_command(command) { command->installEventFilter(this); }
    QEventLoop* loop = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_command && event->type() == QEvent::EnabledChange && m_command->isEnabled() && loop)
            std::exchange(loop, nullptr)->quit();
        return false;
    }

private:
    QWidget* m_command;
};

void report(const char* what, double plain, double measured) {
    std::printf("%-44s %9.1f ms %9.1f ms %6.2fx\n", what, plain, measured, measured / plain);
}

// An aim of the figure: at most limit.
void aim(const char* what, double figure, double limit, const char* unit) {
    std::printf("  aim: %s at most %g%s: %.2f%s, %s\n", what, limit, unit, figure, unit,
                figure <= limit ? "met" : "missed");
}

// The Search window searches the Diary for the bench's criteria from its Search command until it
// offers the command again; the median in milliseconds, and the count found.
double searchWindowMs(int& found) {
    gui::frmSearch window({}, nullptr);
    window.show();
    window.findChild<QComboBox*>(u"cmbSearchIn"_s)->setCurrentIndex(gui::frmSearch::Diary);
    window.SetCaller(u"Smith"_s, {});
    window.findChild<QLineEdit*>(u"txtNotes"_s)->setText(u"order 77"_s);
    QPushButton* command = window.findChild<QPushButton*>(u"cmdSearch"_s);
    SearchEnd end(command);
    const double ms = medianMs(Runs, [&] {
        QEventLoop loop;
        end.loop = &loop;
        window.cmdSearch_Click();
        loop.exec();
    });
    found = window.findChild<QTableView*>(u"vbalGrid1"_s)->model()->rowCount();
    return ms;
}

// The window a calls operation drives: the grid's view and a progress bar, shown; to the Call Details
// window the grid of the folder ManyKey.
class ShownWindow final : public QWidget, public gui::CallsGrid {
public:
    explicit ShownWindow(gui::CallsGridModel& grid) : m_grid(grid) {
        auto* layout = new QVBoxLayout(this);
        m_view = new gui::CallsGridView(this);
        m_view->setModel(&grid);
        m_bar = new QProgressBar(this);
        layout->addWidget(m_view);
        layout->addWidget(m_bar);
        resize(800, 600);
        show();
    }
    void showProgress(int maximum) override {
        m_bar->setRange(0, maximum);
        m_bar->show();
    }
    void setProgress(int value) override { m_bar->setValue(value); }
    void hideProgress() override { m_bar->hide(); }
    void setItemCount(int) override {}
    void setNoItemsVisible(bool) override {}
    void MakeEditMenuEna(bool) override {}
    int currentRow() const override { return m_view->currentIndex().row(); }
    void setCurrentRow(int row) override { m_view->setCurrentIndex(m_view->model()->index(row, 0)); }
    void refreshFolderCaption(const QString&) override {}
    QDate today() const override { return QDate::currentDate(); }
    void reportNotMoved(int) override {}
    void showSelectedFolderAgain() override {}
    gui::CallsGridModel& Rows() override { return m_grid; }
    QString ShownFolderKey() const override { return ManyKey; }
    gui::FolderTreeModel& FolderTree() override { return m_tree; }

private:
    gui::CallsGridModel& m_grid;
    gui::FolderTreeModel m_tree;
    gui::CallsGridView* m_view = nullptr;
    QProgressBar* m_bar = nullptr;
};

// The Call Details window's player, which the bench never plays.
class SilentWave final : public EzWave::WavePlayer {
public:
    qint32 Initialize() override { return 0; }
    void Terminate() override {}
    qint32 Play(const QString&, qint32, qint32) override { return 0; }
    void Stop() override {}
    bool IsPlaying() const override { return false; }
    bool IsPaused() const override { return false; }
    void Pause() override {}
    void Resume() override {}
    qint32 GetFileInfo(const QString&, EzWave::WaveFileInfo&) const override { return 0; }
    QString GetErrorText(qint32) const override { return {}; }
    qint32 GetPosition() const override { return 0; }
    qint32 GetPositionPercent() const override { return 0; }
    void SeekPercent(qint32) override {}
};

// Rows spread over the folder, each a voice message with its recording.
QList<int> chosenRows() {
    QList<int> rows;
    for (int i = 0; i < ChosenCalls; ++i)
        rows.append(17 + i * (ManyRecords / ChosenCalls));
    return rows;
}

// The folder as it was before an operation: its records, the chosen calls' recordings, an empty
// recycle folder and a recent-calls index naming some of its calls.
struct ManyFolder {
    QByteArray records;
    QStringList waves;

    bool restore() const {
        QFile data(common::dataFilePath(ManyKey));
        if (!data.open(QIODevice::WriteOnly | QIODevice::Truncate) || data.write(records) != records.size())
            return false;
        data.close();
        QFile::remove(common::dataFilePath(RecycleKey));
        QFile::remove(common::dataFilePath(SavedKey));
        for (const QString& name : waves) {
            QFile::remove(common::folderPath(RecycleKey) + name);
            QFile::remove(common::folderPath(SavedKey) + name);
            QFile wave(common::folderPath(ManyKey) + name);
            if (!wave.open(QIODevice::WriteOnly) || wave.write("RIFF") != 4)
                return false;
        }
        QByteArray index;
        for (int n = 1; n <= ManyRecords; n += ManyRecords / 30)
            index += common::LastEntry{n, ManyKey}.format().toUtf8() + "\r\n";
        QFile last(common::programPath(common::LastIndexFile.toString()));
        return last.open(QIODevice::WriteOnly | QIODevice::Truncate) && last.write(index) == index.size();
    }
};

std::optional<ManyFolder> makeManyFolder() {
    if (!writeFolder(ManyKey, ManyRecords) || !QDir().mkpath(common::folderPath(RecycleKey)))
        return std::nullopt;
    QFile data(common::dataFilePath(ManyKey));
    if (!data.open(QIODevice::ReadWrite))
        return std::nullopt;
    ManyFolder folder{data.readAll(), {}};
    for (const int r : chosenRows()) {
        const qint64 at = common::recordOffset(r + 1);
        CallRecord call =
            CallRecord::decode(QByteArrayView(folder.records).sliced(at, CallRecord::RecordSize));
        call.CallType = u"2"_s;
        folder.records.replace(at, CallRecord::RecordSize, call.encode());
        folder.waves.append(common::WaveFileName(call));
    }
    if (!folder.restore())
        return std::nullopt;
    return folder;
}

struct Timed {
    double ms = 0;
    double stallMs = 0;
};

// Starts work from the window's event loop with a timer ticking and runs the loop until the work says
// it is done: how long that took and the longest gap between two ticks.
Timed timeInEventLoop(const std::function<void(const std::function<void()>& done)>& work) {
    Timed timed;
    const walkticks::Ticks ticks = walkticks::during([&](QEventLoop& loop) {
        QTimer::singleShot(walkticks::TickMs, &loop, [&] {
            auto clock = std::make_shared<QElapsedTimer>();
            clock->start();
            work([&, clock] {
                timed.ms = double(clock->nsecsElapsed()) / 1e6;
                QTimer::singleShot(walkticks::TickMs, &loop, &QEventLoop::quit);
            });
        });
    });
    timed.stallMs = ticks.longestGapMs;
    return timed;
}

// The median run of an operation on the chosen rows of the shown folder, each run on the folder as it
// was and after prepare (untimed), leaving left rows; nullopt when the store could not be laid out again
// or the rows left are not as many.
std::optional<Timed>
medianOperation(const ManyFolder& folder, gui::CallsGridModel& grid, int left,
                const std::function<void(QList<int>, const std::function<void()>&)>& operation,
                const std::function<void()>& prepare = {}) {
    QList<Timed> runs;
    for (int run = 0; run <= Runs; ++run) {
        if (!folder.restore())
            return std::nullopt;
        grid.setRows(gui::folderRows(ManyKey));
        if (prepare)
            prepare();
        const Timed timed =
            timeInEventLoop([&](const std::function<void()>& done) { operation(chosenRows(), done); });
        if (grid.rowCount() != left)
            return std::nullopt;
        if (run > 0) // the first warms the page cache
            runs.append(timed);
    }
    std::sort(runs.begin(), runs.end(), [](const Timed& a, const Timed& b) { return a.ms < b.ms; });
    return runs.at(runs.size() / 2);
}

// Deletes and moves 20 calls of a 100,000-call folder, by each way the desktop program has; false when
// the store could not be laid out.
bool transfers() {
    std::printf("\nWriting %d records in one folder...\n", ManyRecords);
    const std::optional<ManyFolder> folder = makeManyFolder();
    if (!folder)
        return false;
    const double rewrite = medianMs(Runs, [&] {
        common::LockedFile data;
        if (data.open(common::dataFilePath(ManyKey), common::LockedFile::Mode::OpenExisting))
            data.replaceContents(*data.readAll());
    });

    gui::CallsGridModel grid(gui::CallsGridModel::Layout::Main);
    ShownWindow window(grid);
    // As the main window runs them: the store's side on a thread of its own, the grid updated after.
    gui::CallsInBackground background(grid, window);
    const auto whenDone = [&](const std::function<void()>& done) {
        QObject::connect(&background, &gui::CallsInBackground::finished, &background, done,
                         Qt::SingleShotConnection);
    };
    const int left = ManyRecords - ChosenCalls;
    const std::optional<Timed> deleted =
        medianOperation(*folder, grid, left, [&](QList<int> rows, const std::function<void()>& done) {
            whenDone(done);
            background.DeleteSelectedForGood(std::move(rows));
        });
    const std::optional<Timed> moved =
        medianOperation(*folder, grid, left, [&](QList<int> rows, const std::function<void()>& done) {
            whenDone(done);
            background.CopyOrMoveSelected(std::move(rows), ManyKey, RecycleKey, false);
        });

    // The copy or move dialog, opened on the chosen rows with "move" and the saved folders picked;
    // timed from its OK.
    std::unique_ptr<gui::frmSaveTo> dialog;
    gui::FolderTreeModel mainTree;
    const std::optional<Timed> dialogMoved = medianOperation(
        *folder, grid, left,
        [&](QList<int>, const std::function<void()>& done) {
            whenDone(done);
            dialog->cmdOK_Click();
        },
        [&] {
            dialog = std::make_unique<gui::frmSaveTo>(mainTree, window, background, &window);
            dialog->SetGrid(grid, chosenRows(), chosenRows().first(), ManyKey);
            auto* tree = dialog->findChild<QTreeView*>(u"vbalTreeView1"_s);
            tree->setCurrentIndex(tree->model()->index(0, 0));
        });

    const std::optional<Timed> dropped =
        medianOperation(*folder, grid, left, [&](QList<int> rows, const std::function<void()>& done) {
            whenDone(done);
            gui::FolderDrop::Drop(background, gui::mdlCallsList::SelectedCalls(grid, std::move(rows)),
                                  gui::mdlTree::UserFolderKind, RecycleKey, false);
        });

    // Delete in the Call Details window opened on one of the chosen rows: that call goes to the recycle
    // folder, the whole record file written anew as for twenty.
    std::unique_ptr<gui::frmCallDetails> details;
    const std::optional<Timed> detailsDeleted = medianOperation(
        *folder, grid, ManyRecords - 1,
        [&](QList<int>, const std::function<void()>& done) {
            whenDone(done);
            details->cToolbar1_ButtonClick(gui::frmCallDetails::DeleteButton);
        },
        [&] {
            details.reset();
            window.setCurrentRow(chosenRows().first());
            gui::frmCallDetails::Parts parts;
            parts.makeWave = [] { return std::make_unique<SilentWave>(); };
            parts.calls = &background;
            details = std::make_unique<gui::frmCallDetails>(std::move(parts), &window);
            details->SetGrid(window);
        });
    details.reset();
    if (!deleted || !moved || !dialogMoved || !dropped || !detailsDeleted)
        return false;
    std::printf("\n%-44s %12s %12s %7s %12s\n", "", "rewrite", "measured", "ratio", "longest stall");
    const auto line = [&](const char* what, const Timed& timed) {
        std::printf("%-44s %9.1f ms %9.1f ms %6.2fx %9.1f ms\n", what, rewrite, timed.ms, timed.ms / rewrite,
                    timed.stallMs);
        aim("longest time the window does not answer", timed.stallMs, 100, " ms");
    };
    line("20 of 100,000 calls deleted for good", *deleted);
    line("20 of 100,000 calls moved to Recycle", *moved);
    line("20 of 100,000 moved by the copy/move dialog", *dialogMoved);
    line("20 of 100,000 dragged onto Recycle", *dropped);
    line("1 of 100,000 deleted in Call Details", *detailsDeleted);
    std::printf("\naim: at most 3x one plain rewrite of the folder's record file.\n");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The grid's view is drawn nowhere: the offscreen platform unless another is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("VELLUMOR_HOME", QFile::encodeName(home.path()));

    std::printf("Writing %d records in one folder and %d in %d day folders...\n", GridRecords,
                SearchFolders * RecordsPerFolder, SearchFolders);
    QStringList dayKeys;
    bool written = writeFolder(GridKey, GridRecords);
    for (int day = 0; day < SearchFolders && written; ++day) {
        dayKeys.append(folderKeyOfDay(day));
        written = writeFolder(dayKeys.last(), RecordsPerFolder);
    }
    if (!written) {
        std::fprintf(stderr, "could not write the store in %s\n", qPrintable(home.path()));
        return 1;
    }

    std::printf("\n%-44s %12s %12s %7s\n", "", "plain read", "measured", "ratio");
    gui::CallsGridModel grid(gui::CallsGridModel::Layout::Main);
    const double plainGrid = medianMs(Runs, [] { plainReadAndParse({GridKey}); });
    const double fill = medianMs(Runs, [&] { grid.setRows(gui::folderRows(GridKey)); });
    report("grid filled from 50,000 records", plainGrid, fill);
    gui::CallsGridModel shown(gui::CallsGridModel::Layout::Main);
    gui::CallsGridView view;
    view.setModel(&shown);
    view.resize(800, 600);
    const double viewFill = medianMs(Runs, [&] { shown.setRows(gui::folderRows(GridKey)); });
    report("grid view filled, rows of notes sized", plainGrid, viewFill);

    gui::CallsGridModel results(gui::CallsGridModel::Layout::Search);
    gui::FolderSearch search(results);
    int found = 0;
    const double plainSearch = medianMs(Runs, [&] { plainReadAndParse(dayKeys); });
    const double searched = medianMs(Runs, [&] {
        results.clear();
        QEventLoop loop;
        QObject::connect(&search, &gui::FolderSearch::finished, &loop, [&](int count) {
            found = count;
            loop.quit();
        });
        search.SearchFolderTree(u"\\Data\\Log"_s, {u"Smith"_s, {}, u"order 77"_s, false, false});
        loop.exec();
    });
    report("search through 200,000 records", plainSearch, searched);

    // The same search as the owner runs it in the Search window: the Diary searched, the results in
    // its grid, against the walk alone.
    int foundInWindow = 0;
    const double inWindow = searchWindowMs(foundInWindow);
    std::printf("\n%-44s %12s %12s %7s\n", "", "no window", "window", "ratio");
    report("Search window: 200,000 records searched", searched, inWindow);
    aim("Search window / the same search without one", inWindow / searched, 1.2, "x");

    // The window's event loop while the walk runs, its results shown: a search window must go on
    // answering.
    gui::CallsGridView resultsView;
    resultsView.setModel(&results);
    resultsView.resize(800, 400);
    const walkticks::Ticks walking = walkticks::during([&](QEventLoop& loop) {
        results.clear();
        QObject::connect(&search, &gui::FolderSearch::finished, &loop, &QEventLoop::quit,
                         Qt::SingleShotConnection);
        search.SearchFolderTree(u"\\Data\\Log"_s, {u"Smith"_s, {}, u"order 77"_s, false, false});
    });
    std::printf("\n%-44s %12s %12s %7s\n", "", "idle loop", "searching", "ratio");
    walkticks::report("timer during the 200,000-record search", walking, walkticks::idle(walking.elapsedMs));
    std::printf(
        "\n%d rows in the grid, %d found (%d in the Search window); aim: at most 3x the plain read.\n",
        grid.rowCount(), found, foundInWindow);

    if (!transfers()) {
        std::fprintf(stderr, "could not lay out the store again in %s\n", qPrintable(home.path()));
        return 1;
    }
    return 0;
}
