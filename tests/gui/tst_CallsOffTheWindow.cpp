#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include "DetailsFixture.h"
#include "DragPictures.h"
#include "FolderKey.h"
#include "FileLock.h"
#include "frmSaveTo.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

constexpr int Deadline = 10000;

int records(const QString& key) {
    return int(common::wholeRecordCount(common::RecordFile::dataSize(key)));
}

// A folder's record file held under its lock, as another program writing it holds it: calls filed
// into it wait. It is let go when the test says, or after a while in any case, so that filing on the
// window's thread, which would wait for it there, ends and the test fails instead of hanging.
class HeldRecordFile {
public:
    explicit HeldRecordFile(const QString& key) {
        m_held = QDir().mkpath(common::folderPath(key)) &&
                 m_file->open(common::dataFilePath(key), common::LockedFile::Mode::Create);
        m_thread.reset(QThread::create([this] {
            m_letGo.tryAcquire(1, 5000);
            m_file.reset();
        }));
        m_thread->start();
    }
    ~HeldRecordFile() { letGo(); }
    bool held() const { return m_held; }
    void letGo() {
        m_letGo.release();
        m_thread->wait();
    }

private:
    std::unique_ptr<common::LockedFile> m_file = std::make_unique<common::LockedFile>();
    bool m_held = false;
    QSemaphore m_letGo;
    std::unique_ptr<QThread> m_thread;
};

} // namespace

// Calls filed from the copy or move dialog, dragged onto the folder tree, or deleted from the Call
// Details window: the main window's runner files them on its thread, the window answers meanwhile and
// starts nothing more on calls, and the grid follows once they are filed, whichever window started it
// and whether that window is still open.
class tst_CallsOffTheWindow final : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_d.make()); }
    void cleanup() {
        m_d.window.reset();
        m_d = DetailsFixture();
    }
    void windowAnswersWhileFiling_data();
    void windowAnswersWhileFiling();
    void callDetailsClosedMeanwhileGoesOnceFiled();

private:
    // The window's event loop runs a timer of this thread while the calls are being filed.
    bool ticks() {
        QSignalSpy tick(this, &QObject::objectNameChanged);
        QTimer::singleShot(0, this, [this] { setObjectName(objectName() + u'.'); });
        return tick.wait(Deadline) && m_d.f.main().HandlingCalls();
    }
    int over(const QString& key) const {
        return m_d.f.treeView().visualRect(m_d.f.node(key)->index()).center().y() +
               (DragPictures::TipAboveHotSpotTwips + 14) / 15;
    }

    DetailsFixture m_d;
};

void tst_CallsOffTheWindow::windowAnswersWhileFiling_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("target");
    QTest::newRow("moved by the copy or move dialog") << u"dialog"_s << store::Work;
    QTest::newRow("dragged onto a folder") << u"drop"_s << store::Work;
    QTest::newRow("deleted from Call Details") << u"details"_s << store::Recycle;
}

void tst_CallsOffTheWindow::windowAnswersWhileFiling() {
    QFETCH(QString, how);
    QFETCH(QString, target);
    frmMain& main = m_d.f.loadShown();
    m_d.f.open(store::Day16);
    const CallRow ann = folderRows(store::Day16).at(0);
    const int row = m_d.f.grid().rowOfCall(ann);
    const int before = records(target);
    // Held from the filing's start on: the dialog reads the target's unread count as it opens.
    std::unique_ptr<HeldRecordFile> held;
    const auto hold = [&] {
        held = std::make_unique<HeldRecordFile>(target);
        return held->held();
    };

    if (how == u"dialog") {
        m_d.select({row});
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<frmSaveTo*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->findChild<QComboBox*>(u"cmbCopyOrMove"_s)->setCurrentIndex(0);
            auto* tree = dialog->findChild<QTreeView*>(u"vbalTreeView1"_s);
            tree->setCurrentIndex(
                static_cast<FolderTreeModel*>(tree->model())->NodeOfKey(store::Work)->index());
            QVERIFY(hold());
            dialog->cmdOK_Click();
        });
        main.tlbrCallsList_ButtonClick(4);
        QVERIFY(held);
        // The dialog is gone; the move goes on without it.
        QVERIFY(!QApplication::activeModalWidget());
    } else if (how == u"drop") {
        QVERIFY(hold());
        m_d.select({row});
        main.vbalGrid1_MouseMove(Qt::LeftButton, QPoint(100, 30));
        main.vbalGrid1_MouseMove(Qt::LeftButton, QPoint(20, 30));
        QVERIFY(main.IsDragging());
        main.vbalTreeView1_DragDrop(over(target));
    } else {
        frmCallDetails& window = m_d.open(store::Day16, {row});
        QVERIFY(hold());
        window.cToolbar1_ButtonClick(frmCallDetails::DeleteButton);
    }

    QVERIFY(ticks());
    QVERIFY(m_d.f.grid().rowOfCall(ann) >= 0);
    // Another delete meanwhile is not started.
    m_d.select({m_d.f.grid().rowCount() - 1});
    main.tlbrCallsList_ButtonClick(5);
    if (m_d.window) {
        // Nor is one from the Call Details window, whose toolbar waits.
        QVERIFY(!m_d.child<QToolBar>("cToolbar1").isEnabled());
        m_d.window->cToolbar1_ButtonClick(frmCallDetails::DeleteButton);
    }

    held->letGo();
    QVERIFY(m_d.f.filed());
    QCOMPARE(records(store::Day16), 4);
    QCOMPARE(records(target), before + 1);
    QCOMPARE(folderRows(target).constLast().record.CallerName, ann.record.CallerName);
    QCOMPARE(m_d.f.grid().rowCount(), 4);
    QCOMPARE(m_d.f.grid().rowOfCall(ann), -1);
    if (m_d.window) {
        // The window shows the grid's next call and takes commands again.
        QVERIFY(m_d.child<QToolBar>("cToolbar1").isEnabled());
        QCOMPARE(m_d.text("lblReceiveInf"),
                 m_d.f.grid().cellText(m_d.currentRow(), CallsGridModel::DateColumn));
    }
}

void tst_CallsOffTheWindow::callDetailsClosedMeanwhileGoesOnceFiled() {
    m_d.f.loadShown();
    frmCallDetails& window = m_d.open(store::Day16, {0});
    HeldRecordFile held(store::Recycle);
    QVERIFY(held.held());
    const CallRow shown = m_d.f.grid().row(0);
    window.cToolbar1_ButtonClick(frmCallDetails::DeleteButton);
    QVERIFY(ticks());

    // Closed while its call is filed: it stays until the grid has followed.
    window.close();
    QVERIFY(window.isVisible());
    held.letGo();
    QVERIFY(m_d.f.filed());
    QVERIFY(!window.isVisible());
    QCOMPARE(m_d.f.grid().rowOfCall(shown), -1);
    QCOMPARE(records(store::Recycle), 1);
    QCOMPARE(records(store::Day16), 4);
}

QTEST_MAIN(tst_CallsOffTheWindow)
#include "tst_CallsOffTheWindow.moc"
