// The calls grid filled from a 50,000-record folder (the model alone, and the model in the grid's
// view with its row heights) and a search through 200,000 records, each timed beside a plain read of
// the same files with every record decoded; prints the ratios. Then how a timer ticks while that
// search runs with its results shown, beside the same timer on an idle event loop.

#include <algorithm>
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include "AppPaths.h"
#include "CallRecord.h"
#include "CallsGridModel.h"
#include "CallsGridView.h"
#include "FolderKey.h"
#include "FolderSearch.h"
#include "WalkTicks.h"

using common::CallRecord;
using namespace Qt::StringLiterals;

namespace {

constexpr int GridRecords = 50000;
constexpr int SearchFolders = 40;
constexpr int RecordsPerFolder = 5000;
constexpr int Runs = 5;

const QString GridKey = u"\\Data\\Saved\\Big\\"_s;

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

// The median of a few runs, in milliseconds.
double medianMs(const std::function<void()>& work) {
    work(); // warm the page cache and the allocator
    QList<double> times;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.append(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(Runs / 2);
}

void report(const char* what, double plain, double measured) {
    std::printf("%-44s %9.1f ms %9.1f ms %6.2fx\n", what, plain, measured, measured / plain);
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
    const double plainGrid = medianMs([] { plainReadAndParse({GridKey}); });
    const double fill = medianMs([&] { grid.setRows(gui::folderRows(GridKey)); });
    report("grid filled from 50,000 records", plainGrid, fill);
    gui::CallsGridModel shown(gui::CallsGridModel::Layout::Main);
    gui::CallsGridView view;
    view.setModel(&shown);
    view.resize(800, 600);
    const double viewFill = medianMs([&] { shown.setRows(gui::folderRows(GridKey)); });
    report("grid view filled, rows of notes sized", plainGrid, viewFill);

    gui::CallsGridModel results(gui::CallsGridModel::Layout::Search);
    gui::FolderSearch search(results);
    int found = 0;
    const double plainSearch = medianMs([&] { plainReadAndParse(dayKeys); });
    const double searched = medianMs([&] {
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
    std::printf("\n%d rows in the grid, %d found; aim: at most 3x the plain read.\n", grid.rowCount(), found);
    return 0;
}
