#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "AppPaths.h"
#include "CallsGridModel.h"
#include "CallsInBackground.h"
#include "FakeCallsWindow.h"
#include "FileLock.h"
#include "FolderKey.h"
#include "StoreFixture.h"

using gui::CallsGridModel;
using gui::CallsInBackground;
using namespace Qt::StringLiterals;

namespace {

constexpr int Size = common::CallRecord::RecordSize;
constexpr int Deadline = 10000;
const QString Carol = u"Carol Smithers_5550000_12-16-2026_2-00-00 PM.wav"_s;

} // namespace

// Deletes and moves of calls carried out on a thread of their own while the window's event loop runs
// on: the store ends as the same operation on the window's thread leaves it, the grid and the window
// follow, and nothing more starts until it is done.
class tst_CallsInBackground final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void endsAsOnTheWindowsThread_data();
    void endsAsOnTheWindowsThread();
    void windowAnswersAndRefusesASecondStartMeanwhile();
    void goingAwayFinishesTheStore();

private:
    QByteArray data(const QString& key) const { return store::bytes(*m_folder, key, u"Data"_s); }
    QList<int> numbers() const {
        QList<int> n;
        for (int r = 0; r < m_grid->rowCount(); ++r)
            n.append(m_grid->row(r).index);
        return n;
    }
    // The record file of the folder held under its lock, as another program writing it would.
    bool hold(common::LockedFile& file, const QString& key) const {
        return QDir().mkpath(common::folderPath(key)) &&
               file.open(common::dataFilePath(key), common::LockedFile::Mode::Create);
    }

    std::unique_ptr<e2e::ProgramFolder> m_folder;
    std::unique_ptr<CallsGridModel> m_grid;
    FakeCallsWindow m_window;
};

void tst_CallsInBackground::init() {
    m_folder = store::make();
    QVERIFY(m_folder);
    m_grid = std::make_unique<CallsGridModel>(CallsGridModel::Layout::Main);
    m_grid->setRows(gui::folderRows(store::Day16));
    m_window = FakeCallsWindow();
    m_window.row = 4;
}

void tst_CallsInBackground::cleanup() {
    m_grid.reset();
    m_folder.reset();
}

void tst_CallsInBackground::endsAsOnTheWindowsThread_data() {
    QTest::addColumn<bool>("move"); // to Saved, else deleted for good
    QTest::newRow("deleted for good") << false;
    QTest::newRow("moved") << true;
}

void tst_CallsInBackground::endsAsOnTheWindowsThread() {
    QFETCH(bool, move);
    const QByteArray before = data(store::Day16);
    const QByteArray saved = data(store::Saved);
    const QByteArray carol = store::bytes(*m_folder, store::Day16, Carol);
    CallsInBackground background(*m_grid, m_window);
    QSignalSpy finished(&background, &CallsInBackground::finished);

    QVERIFY(move ? background.CopyOrMoveSelected({3, 1}, store::Day16, store::Saved, false)
                 : background.DeleteSelectedForGood({3, 1}));
    QVERIFY(background.running());
    QVERIFY(m_window.progressVisible);
    QVERIFY(finished.wait(Deadline));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(!background.running());

    // Records 2 and 4 left; Carol's recording went with hers or went for good.
    QCOMPARE(data(store::Day16), before.first(Size) + before.mid(2 * Size, Size) + before.mid(4 * Size, Size));
    QCOMPARE(data(store::Saved), move ? saved + before.mid(Size, Size) + before.mid(3 * Size, Size) : saved);
    QVERIFY(!QFile::exists(store::path(*m_folder, store::Day16, Carol)));
    QCOMPARE(store::bytes(*m_folder, store::Saved, Carol), move ? carol : QByteArray());
    // The grid and the window as the same operation on the window's thread leaves them.
    QCOMPARE(numbers(), QList<int>({1, 2, 3}));
    QCOMPARE(m_window.progressValues, move ? QList<int>({0, 1, 2, 0}) : QList<int>({0, 1, 0}));
    QVERIFY(!m_window.progressVisible);
    QCOMPARE(m_window.row, 2);
    QCOMPARE(m_window.itemCount, 3);
    QCOMPARE(m_window.captions.isEmpty(), !move);
}

void tst_CallsInBackground::windowAnswersAndRefusesASecondStartMeanwhile() {
    // Another program holds the destination's record file: the move waits for it off the window's
    // thread.
    auto held = std::make_unique<common::LockedFile>();
    QVERIFY(hold(*held, store::Recycle));
    const QByteArray before = data(store::Day16);
    const QByteArray saved = data(store::Saved);
    CallsInBackground background(*m_grid, m_window);
    QSignalSpy finished(&background, &CallsInBackground::finished);
    QVERIFY(background.CopyOrMoveSelected({0}, store::Day16, store::Recycle, false));

    // The event loop goes on: a timer of the window's thread fires while the move waits.
    QSignalSpy tick(this, &QObject::objectNameChanged);
    QTimer::singleShot(0, this, [this] { setObjectName(u"ticked"_s); });
    QVERIFY(tick.wait(Deadline));
    QVERIFY(background.running());
    QCOMPARE(finished.size(), 0);
    QCOMPARE(m_grid->rowCount(), 5);
    // No second operation while it runs, on these calls or others.
    QVERIFY(!background.DeleteSelectedForGood({0, 1, 2}));
    QVERIFY(!background.CopyOrMoveSelected({2}, store::Day16, store::Saved, false));
    QCOMPARE(m_window.progressMaximum, 1);
    QCOMPARE(m_window.progressValues.first(), 0);

    held.reset();
    QVERIFY(finished.wait(Deadline));
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(data(store::Recycle), before.first(Size));
    QCOMPARE(data(store::Day16), before.mid(Size));
    QCOMPARE(numbers(), QList<int>({1, 2, 3, 4}));
    QCOMPARE(data(store::Saved), saved);
    QCOMPARE(finished.size(), 1);
}

void tst_CallsInBackground::goingAwayFinishesTheStore() {
    auto held = std::make_unique<common::LockedFile>();
    QVERIFY(hold(*held, store::Recycle));
    const QByteArray before = data(store::Day16);
    auto background = std::make_unique<CallsInBackground>(*m_grid, m_window);
    QVERIFY(background->CopyOrMoveSelected({0, 1}, store::Day16, store::Recycle, false));
    // The lock is let go from another thread, a moment after the runner began going away: it waits
    // for its move, however long the move takes.
    QThread* release = QThread::create([&held] {
        QThread::msleep(50);
        held.reset();
    });
    release->start();
    background.reset();
    release->wait();
    delete release;
    QCOMPARE(data(store::Recycle), before.first(2 * Size));
    QCOMPARE(data(store::Day16), before.mid(2 * Size));
    QVERIFY(QDir(common::appPath() + u"/.transfers"_s).entryList(QDir::Files).isEmpty());
}

QTEST_MAIN(tst_CallsInBackground)
#include "tst_CallsInBackground.moc"
