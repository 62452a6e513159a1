#include <QCalendarWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "BrowserFixture.h"
#include "frmDater.h"

using namespace Qt::StringLiterals;
using namespace gui;

// The calendar the diary opens: where it opens, the day picked into the grid, and its place kept.
class tst_Calendar final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_f = BrowserFixture(); }
    void placement_data();
    void placement();
    void reopensWhereItWasLeft();
    void pickingADay();

private:
    frmDater* openCalendar() const {
        m_f.main().vbalTreeView1_NodeClick(mdlTree::nodDiary);
        return m_f.main().Dater();
    }
    QString stored(const char* name) const {
        return m_f.folder->settingValue(u"Dater"_s, QLatin1String(name));
    }

    BrowserFixture m_f;
};

void tst_Calendar::init() {
    QVERIFY(m_f.make());
}

void tst_Calendar::placement_data() {
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("place"); // "centred", "stored", or "not moved"
    QTest::newRow("first use") << QString() << QString() << u"centred"_s;
    QTest::newRow("only the left") << u"1500"_s << QString() << u"centred"_s;
    QTest::newRow("only the top") << QString() << u"3000"_s << u"centred"_s;
    QTest::newRow("both") << u"1500"_s << u"3000"_s << u"stored"_s;
    QTest::newRow("not a number") << u"left"_s << u"3000"_s << u"not moved"_s;
}

void tst_Calendar::placement() {
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(QString, place);
    for (const auto& [name, value] : {std::pair{u"Left"_s, left}, std::pair{u"Top"_s, top}}) {
        if (!value.isEmpty())
            QVERIFY(m_f.folder->setting(u"Dater"_s, name, value));
    }
    m_f.load();
    frmDater* calendar = openCalendar();
    QVERIFY(calendar);
    QVERIFY(calendar->isVisible());
    // Captionless, it is named for a screen reader.
    QCOMPARE(calendar->findChild<QCalendarWidget*>(u"MonthCal1"_s)->accessibleName(), u"Call Log"_s);
    // The grid and the folder shown stay as they were: the recent calls.
    QCOMPARE(mdlMain::sCurFolderKey, u"Last"_s);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QPoint centred((screen.width() * 15 - 2715) / 2 / 15, (screen.height() * 15 - 2340) / 2 / 15);
    if (place == u"centred")
        QCOMPARE(calendar->pos(), centred);
    else if (place == u"stored")
        QCOMPARE(calendar->pos(), QPoint(100, 200));
    else
        QVERIFY(calendar->pos() != centred && calendar->pos() != QPoint(100, 200));
}

void tst_Calendar::reopensWhereItWasLeft() {
    m_f.load();
    frmDater* calendar = openCalendar();
    QVERIFY(calendar);
    calendar->move(200, 150);
    calendar->close();
    QCOMPARE(stored("Left"), u"3000"_s);
    QCOMPARE(stored("Top"), u"2250"_s);
    QTRY_VERIFY(!m_f.main().Dater());
    calendar = openCalendar();
    QVERIFY(calendar);
    QCOMPARE(calendar->pos(), QPoint(200, 150));
    // The exit closes it and keeps its place too.
    calendar->move(40, 60);
    m_f.main().ExitApp();
    QCOMPARE(stored("Left"), u"600"_s);
    QCOMPARE(stored("Top"), u"900"_s);
}

void tst_Calendar::pickingADay() {
    m_f.load();
    m_f.open(store::Work);
    frmDater* calendar = openCalendar();
    QVERIFY(calendar);
    const QString workCaption = m_f.node(store::Work)->text();
    QStandardItem* selected = m_f.tree().itemFromIndex(m_f.treeView().currentIndex());

    calendar->findChild<QCalendarWidget*>(u"MonthCal1"_s)->setSelectedDate(QDate(2026, 12, 15));
    emit calendar->findChild<QCalendarWidget*>(u"MonthCal1"_s)->clicked(QDate(2026, 12, 15));
    QCOMPARE(mdlMain::sCurFolderKey, store::Day15);
    QCOMPARE(m_f.grid().rowCount(), 3);
    // The tree keeps its selection and captions; the calendar stays open.
    QCOMPARE(m_f.tree().itemFromIndex(m_f.treeView().currentIndex()), selected);
    QCOMPARE(m_f.node(store::Work)->text(), workCaption);
    QVERIFY(calendar->isVisible());

    // The day shown is not read again; once another folder was opened, it is.
    QFile day(store::path(*m_f.folder, store::Day15, u"Data"_s));
    QVERIFY(day.open(QIODevice::Append));
    QVERIFY(day.write(store::bytes(*m_f.folder, store::Work, u"Data"_s)) == 467);
    day.close();
    calendar->MonthCal1_DateClick(QDate(2026, 12, 15));
    QCOMPARE(m_f.grid().rowCount(), 3);
    m_f.open(store::Work);
    calendar->MonthCal1_DateClick(QDate(2026, 12, 15));
    QCOMPARE(m_f.grid().rowCount(), 4);

    // A day without calls: an empty grid, its notice and a count of none; no folder is made for it.
    calendar->MonthCal1_DateClick(QDate(2031, 1, 2));
    QCOMPARE(mdlMain::sCurFolderKey, u"\\Data\\Log\\2031\\01\\02\\"_s);
    QCOMPARE(m_f.grid().rowCount(), 0);
    QVERIFY(m_f.main().findChild<QLabel*>(u"picNoItems"_s)->isVisibleTo(&m_f.main()));
    QCOMPARE(m_f.main().PanelText(frmMain::CountPanel), u"0 items"_s);
    QVERIFY(!QFileInfo::exists(m_f.folder->path(u"Data/Log/2031"_s)));
}

QTEST_MAIN(tst_Calendar)
#include "tst_Calendar.moc"
