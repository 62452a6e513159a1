#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include "BrowserFixture.h"
#include "ImageLists.h"
#include "cPopupMenu.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

// The 16th's calls by the time of day, oldest first, as "hh:mm" of the grid's rows.
const QStringList ByTime = {u"9:05:07 AM"_s, u"10:15:00 AM"_s, u"11:30:45 AM"_s, u"2:00:00 PM"_s,
                            u"9:41:30 PM"_s};

QStringList reversed(QStringList list) {
    std::reverse(list.begin(), list.end());
    return list;
}

} // namespace

// The calls grid's answers to the user: sorting by a header (and the sort kept from the last run),
// the play and stop keys, the press that stops a message, the flag cell, the calls-list menu, marking
// read by a click, the double click; right to left, the dates and the arrows.
class tst_GridInteraction final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The offscreen platform looks for no icon theme: the desktop's are asked for by name.
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() +
                                   QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, u"icons"_s,
                                                             QStandardPaths::LocateDirectory));
        QIcon::setThemeName(u"Adwaita"_s);
    }
    void init();
    void cleanup();
    void headerSort_data();
    void headerSort();
    void sortKeptFromTheLastRun_data();
    void sortKeptFromTheLastRun();
    void playAndStopKeys_data();
    void playAndStopKeys();
    void pressStopsAMessageForGood();
    void flagCellToggles();
    void flagClickedWhileCallsAreDeleted();
    void callsListMenu_data();
    void callsListMenu();
    void clickMarksReadACallWithoutMessage_data();
    void clickMarksReadACallWithoutMessage();
    void doubleClick_data();
    void doubleClick();
    void rightToLeft();

private:
    frmMain& show(const QString& folder);
    QPoint cell(int row, int column) const {
        return m_f.gridView().visualRect(m_f.grid().index(row, column)).center();
    }
    void click(int row, int column, Qt::MouseButton button = Qt::LeftButton) const {
        QTest::mouseClick(m_f.gridView().viewport(), button, {}, cell(row, column));
    }
    // The time of each row's call, top down.
    QStringList times() const {
        QStringList list;
        for (int r = 0; r < m_f.grid().rowCount(); ++r)
            list << m_f.grid().row(r).record.CallTime;
        return list;
    }
    QList<int> headerImages() const {
        QList<int> images;
        for (int c = 0; c <= CallsGridModel::ResponseColumn; ++c)
            images << m_f.grid().headerImage(c);
        return images;
    }
    QMenu& menuOfCalls() const {
        cPopupMenu& menu = m_f.main().Menu();
        return *menu.SubMenu(menu.IndexForKey(u"mnuCallslistRC"));
    }

    BrowserFixture m_f;
    QStringList m_opened;
};

void tst_GridInteraction::init() {
    QVERIFY(m_f.make());
    m_opened.clear();
    m_f.connectWindows = [this](CommandWindows& windows) {
        windows.callDetails = [this](CallsGrid&, const QString& node) { m_opened << u"details "_s + node; };
    };
}

void tst_GridInteraction::cleanup() {
    m_f = BrowserFixture();
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

frmMain& tst_GridInteraction::show(const QString& folder) {
    frmMain& main = m_f.load();
    main.resize(900, 500);
    main.show();
    if (!QTest::qWaitForWindowExposed(&main))
        qWarning("the main window was not shown");
    m_f.open(folder);
    return main;
}

void tst_GridInteraction::headerSort_data() {
    QTest::addColumn<QList<int>>("clicks"); // header numbers, from 1
    QTest::addColumn<QStringList>("order"); // the calls' times, top down
    QTest::addColumn<QString>("stored");    // g_sColOrder
    QTest::addColumn<QList<int>>("images"); // header images of columns 1 to 6
    QTest::addColumn<int>("arrow");         // the header's sort mark, -1 none
    // As the fixture's last run left it: by date, oldest first, the arrow of "DESC".
    QTest::newRow("none") << QList<int>{} << ByTime << u"DESC"_s << QList<int>{2, 1, 0, -1, 6, -1}
                          << int(CallsGridModel::DateColumn);
    QTest::newRow("date") << QList<int>{5} << reversed(ByTime) << QString() << QList<int>{2, 1, 0, -1, 5, -1}
                          << int(CallsGridModel::DateColumn);
    QTest::newRow("date twice") << QList<int>{5, 5} << ByTime << u"DESC"_s << QList<int>{2, 1, 0, -1, 6, -1}
                                << int(CallsGridModel::DateColumn);
    // Another column turns the one order over too; the caller's names, Z to A, the two Anns as before.
    QTest::newRow("caller after date")
        << QList<int>{4}
        << QStringList{u"10:15:00 AM"_s, u"2:00:00 PM"_s, u"11:30:45 AM"_s, u"9:05:07 AM"_s, u"9:41:30 PM"_s}
        << QString() << QList<int>{2, 1, 0, 5, -1, -1} << int(CallsGridModel::CallerColumn);
    // A header without text sorts with no arrow anywhere: the emergency mark first.
    QTest::newRow("no text") << QList<int>{1}
                             << QStringList{u"11:30:45 AM"_s, u"9:05:07 AM"_s, u"10:15:00 AM"_s,
                                            u"2:00:00 PM"_s, u"9:41:30 PM"_s}
                             << QString() << QList<int>{2, 1, 0, -1, -1, -1} << -1;
}

void tst_GridInteraction::headerSort() {
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, order);
    QFETCH(QString, stored);
    QFETCH(QList<int>, images);
    QFETCH(int, arrow);
    show(store::Day16);
    QHeaderView* header = m_f.gridView().horizontalHeader();
    for (const int column : clicks) {
        const QPoint at(header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    QCOMPARE(times(), order);
    QCOMPARE(mdlFunctions::g_sColOrder, stored);
    QCOMPARE(mdlFunctions::lCol, clicks.isEmpty() ? 5 : clicks.constLast());
    QCOMPARE(headerImages(), images);
    QCOMPARE(header->sortIndicatorSection(), arrow);
    // The current call stays current across a sort.
    QCOMPARE(m_f.grid().row(m_f.gridView().currentIndex().row()).record.CallTime, u"9:05:07 AM"_s);
    m_f.main().ExitApp();
    QCOMPARE(m_f.folder->settingValue(QString(), u"g_sColOrder"_s), stored);
}

void tst_GridInteraction::sortKeptFromTheLastRun_data() {
    QTest::addColumn<QString>("column"); // "-": none stored
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QList<int>>("images");
    // The first start: the newest call first.
    QTest::newRow("first start") << u"-"_s << u"-"_s << reversed(ByTime) << QList<int>{2, 1, 0, -1, 5, -1};
    QTest::newRow("date, DESC") << u"5"_s << u"DESC"_s << ByTime << QList<int>{2, 1, 0, -1, 6, -1};
    QTest::newRow("caller, DESC") << u"4"_s << u"DESC"_s
                                  << QStringList{u"9:05:07 AM"_s, u"9:41:30 PM"_s, u"11:30:45 AM"_s,
                                                 u"2:00:00 PM"_s, u"10:15:00 AM"_s}
                                  << QList<int>{2, 1, 0, 6, -1, -1};
    QTest::newRow("caller, other text")
        << u"4"_s << u"desc"_s
        << QStringList{u"10:15:00 AM"_s, u"2:00:00 PM"_s, u"11:30:45 AM"_s, u"9:05:07 AM"_s, u"9:41:30 PM"_s}
        << QList<int>{2, 1, 0, 5, -1, -1};
}

void tst_GridInteraction::sortKeptFromTheLastRun() {
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(QStringList, order);
    QFETCH(QList<int>, images);
    for (const auto& [name, value] : {std::pair{u"lCol"_s, column}, std::pair{u"g_sColOrder"_s, stored}}) {
        QVERIFY(value == u"-" ? m_f.folder->removeSetting(QString(), name)
                              : m_f.folder->setting(QString(), name, value));
    }
    m_f.load();
    m_f.open(store::Day16);
    QCOMPARE(times(), order);
    QCOMPARE(headerImages(), images);
    // The first row in that order is the current one.
    QCOMPARE(m_f.gridView().currentIndex().row(), 0);
}

void tst_GridInteraction::playAndStopKeys_data() {
    QTest::addColumn<char>("key");
    QTest::addColumn<QStringList>("player");
    QTest::newRow("p") << 'p' << QStringList{u"play"_s};
    QTest::newRow("s") << 's' << QStringList{u"stop"_s};
    QTest::newRow("P") << 'P' << QStringList();
    QTest::newRow("S") << 'S' << QStringList();
    QTest::newRow("x") << 'x' << QStringList();
}

void tst_GridInteraction::playAndStopKeys() {
    QFETCH(char, key);
    QFETCH(QStringList, player);
    show(store::Day16);
    m_f.gridView().setFocus();
    QTest::keyClick(&m_f.gridView(), key);
    QStringList log;
    for (const QString& entry : m_f.wave->log)
        log << entry.section(u' ', 0, 0);
    QCOMPARE(log, player);
}

void tst_GridInteraction::pressStopsAMessageForGood() {
    mdlFunctions::bMoveNextMessageInPlay = true;
    show(store::Day16);
    m_f.main().PlayerCommand(0);
    QCOMPARE(m_f.wave->plays().size(), 1);
    QTest::mousePress(m_f.gridView().viewport(), Qt::LeftButton, {}, cell(2, CallsGridModel::CallerColumn));
    QVERIFY(!m_f.wave->IsPlaying());
    QVERIFY(mdlFunctions::bPlayStopped);
    QTest::mouseRelease(m_f.gridView().viewport(), Qt::LeftButton, {}, cell(2, CallsGridModel::CallerColumn));
    // The stop's end comes through the event queue and plays nothing more.
    QTRY_VERIFY(m_f.wave->log.contains(u"stop"_s));
    QCoreApplication::processEvents();
    QCOMPARE(m_f.wave->plays().size(), 1);
}

void tst_GridInteraction::flagCellToggles() {
    show(store::Day16);
    // Ann's morning call (record 1) has no flag; its flag byte is the record's second.
    const auto flagByte = [this] { return store::bytes(*m_f.folder, store::Day16, u"Data"_s).at(1); };
    QCOMPARE(flagByte(), '\0');
    click(0, CallsGridModel::FlagColumn);
    QCOMPARE(flagByte(), '1');
    QCOMPARE(m_f.grid().cellImage(0, CallsGridModel::FlagColumn), int(CallsGridModel::FlagImage));
    // A release beside the rows leaves the flag alone.
    const QPoint below(cell(0, CallsGridModel::FlagColumn).x(), m_f.gridView().viewport()->height() - 2);
    QTest::mouseClick(m_f.gridView().viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(flagByte(), '1');
    click(0, CallsGridModel::FlagColumn);
    QCOMPARE(flagByte(), '0');
    QCOMPARE(m_f.grid().cellImage(0, CallsGridModel::FlagColumn), int(CallsGridModel::NoImage));
    // A click on another cell of the row is no flag click.
    click(0, CallsGridModel::CallerColumn);
    QCOMPARE(flagByte(), '0');
    // Nor a right click.
    click(0, CallsGridModel::FlagColumn, Qt::RightButton);
    QCOMPARE(flagByte(), '0');
}

void tst_GridInteraction::flagClickedWhileCallsAreDeleted() {
    frmMain& main = show(store::Day16);
    constexpr int Size = common::CallRecord::RecordSize;
    // The flag byte of each record, the second of the record.
    const auto flags = [this] {
        const QByteArray bytes = store::bytes(*m_f.folder, store::Day16, u"Data"_s);
        QByteArray marks;
        for (qsizetype at = 1; at < bytes.size(); at += Size)
            marks += bytes.at(at);
        return marks;
    };
    QCOMPARE(flags(), QByteArray("\0"
                                 "011\0",
                                 5));
    // Ann's morning call goes to the recycle folder.
    m_f.gridView().selectRow(0);
    main.tlbrCallsList_ButtonClick(5);
    QVERIFY(main.HandlingCalls());
    // Its record has left the file, and the window has not run its events since: its grid still numbers
    // Bob's call (row 2) 3, which is Carol's now.
    const QString data = store::path(*m_f.folder, store::Day16, u"Data"_s);
    const QDeadlineTimer deadline(10000);
    while (QFileInfo(data).size() != 4 * Size && !deadline.hasExpired())
        QThread::msleep(1);
    QCOMPARE(QFileInfo(data).size(), qint64(4 * Size));
    // Bob's flag is clicked then.
    QWidget* viewport = m_f.gridView().viewport();
    const QPoint at = cell(2, CallsGridModel::FlagColumn);
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    QCoreApplication::sendEvent(viewport, &release);
    QVERIFY(m_f.filed());
    // The click went to Bob's call, now record 2, and to no other.
    QCOMPARE(flags(), QByteArray("00"
                                 "1\0",
                                 4));
    QCOMPARE(m_f.grid().row(1).record.CallerName, u"Bob Lee"_s);
    QCOMPARE(m_f.grid().cellImage(1, CallsGridModel::FlagColumn), int(CallsGridModel::NoImage));
}

void tst_GridInteraction::callsListMenu_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("message");
    QTest::newRow("day, a message") << store::Day16 << 0 << true;
    QTest::newRow("day, no message") << store::Day16 << 1 << false;
    QTest::newRow("recent calls") << u"Last"_s << 0 << true;
    QTest::newRow("saved, no message") << store::Saved << 1 << false;
    QTest::newRow("user folder") << store::Work << 0 << true;
}

void tst_GridInteraction::callsListMenu() {
    QFETCH(QString, folder);
    QFETCH(int, row);
    QFETCH(bool, message);
    show(folder);
    click(row, CallsGridModel::CallerColumn, Qt::RightButton);
    QMenu& menu = menuOfCalls();
    QTRY_VERIFY(menu.isVisible());
    QStringList shown;
    for (const QAction* action : menu.actions()) {
        if (action->isVisible())
            shown << action->objectName();
    }
    QStringList all = {
        u"RCC_Play"_s,       u"RC_CLLS0"_s, u"RCC_CallProp"_s,          u"RC_CLLS1"_s, u"RCC_SaveMoveTo"_s,
        u"RCC_DelCall"_s,    u"RC_CLLS2"_s, u"RCC_CreateEditContact"_s, u"RC_CLLS3"_s, u"RCC_MarkAsUnread"_s,
        u"RCC_MarkAsRead"_s, u"RC_CLLS4"_s, u"RCC_SaveToPC"_s};
    if (!message)
        all.remove(0, 2);
    QCOMPARE(shown, all);
    if (!message)
        QCOMPARE(m_f.label("lblLength"), u"0:00:00"_s);
    menu.hide();
    // The menu's play item plays the row clicked.
    if (message) {
        menu.findChild<QAction*>(u"RCC_Play"_s)->trigger();
        QCOMPARE(m_f.wave->plays().size(), 1);
        QVERIFY(m_f.wave->plays()[0].contains(m_f.grid().cellText(row, CallsGridModel::MsgFileColumn)));
    }
}

void tst_GridInteraction::clickMarksReadACallWithoutMessage_data() {
    QTest::addColumn<bool>("markInPlay");
    QTest::addColumn<int>("row"); // of Saved: Gina's message, Henry's call without one, both unread
    QTest::addColumn<QChar>("mark");
    QTest::newRow("no message") << true << 1 << QChar(u'1');
    QTest::newRow("a message") << true << 0 << QChar(u'0');
    QTest::newRow("setting off") << false << 1 << QChar(u'0');
}

void tst_GridInteraction::clickMarksReadACallWithoutMessage() {
    QFETCH(bool, markInPlay);
    QFETCH(int, row);
    QFETCH(QChar, mark);
    mdlFunctions::bMarkAsReadInPlay = markInPlay;
    show(store::Saved);
    click(row, CallsGridModel::CallerColumn);
    QCOMPARE(m_f.readMark(store::Saved, row + 1), mark);
    QCOMPARE(m_f.bold(row), mark == u'0');
    // Nothing was played.
    QVERIFY(m_f.wave->plays().isEmpty());
}

void tst_GridInteraction::doubleClick_data() {
    QTest::addColumn<bool>("details");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<int>("plays");
    QTest::newRow("plays") << false << false << QStringList() << 1;
    // The folder's name without its unread count.
    QTest::newRow("details") << true << false << QStringList{u"details Today"_s} << 0;
    QTest::newRow("details, while busy") << true << true << QStringList() << 0;
}

void tst_GridInteraction::doubleClick() {
    QFETCH(bool, details);
    QFETCH(bool, busy);
    QFETCH(QStringList, opened);
    QFETCH(int, plays);
    QVERIFY(m_f.folder->setting(u"Properties\\TabGeneral"_s, u"bDblClickOnCallOpenCallDetails"_s,
                                details ? u"1"_s : u"0"_s));
    show(store::Day16);
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QTest::mouseDClick(m_f.gridView().viewport(), Qt::LeftButton, {}, cell(0, CallsGridModel::CallerColumn));
    QCOMPARE(m_opened, opened);
    QCOMPARE(m_f.wave->plays().size(), plays);
    // The pointer is the default one afterwards.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_GridInteraction::rightToLeft() {
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    show(store::Day16);
    // The date and time as the grid draws it: isolated, so it keeps its left-to-right order.
    const QModelIndex date = m_f.grid().index(0, CallsGridModel::DateColumn);
    QCOMPARE(m_f.gridView().shownText(date), u"\u2066" + date.data().toString() + u"\u2069");
    // Other cells are shown as the model gives them (the caller's name and number come isolated
    // from the model itself).
    const QModelIndex caller = m_f.grid().index(0, CallsGridModel::CallerColumn);
    QCOMPARE(m_f.gridView().shownText(caller), caller.data().toString());
    // The arrows along the reading direction turn; the others stay.
    const auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    for (const int arrow : {7, 8, 18}) {
        const QIcon rtl = ImageLists::vbalImageList2(arrow);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        const QImage ltr = picture(ImageLists::vbalImageList2(arrow));
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        QVERIFY(!ltr.isNull());
        QVERIFY2(ltr != ltr.mirrored(true, false), "a symmetric picture cannot tell");
        QCOMPARE(picture(rtl), ltr.mirrored(true, false));
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    const QImage trash = picture(ImageLists::vbalImageList2(4));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    QCOMPARE(picture(ImageLists::vbalImageList2(4)), trash);
}

QTEST_MAIN(tst_GridInteraction)
#include "tst_GridInteraction.moc"
