// The contact list's rows without widgets: the cells a fixture book gives, the sort of each column and
// its own alternation, and a fill that puts the rows back in file order.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ContactBook.h"
#include "ContactListModel.h"

using namespace Qt::StringLiterals;
using gui::ContactListModel;
using Model = gui::ContactListModel;

class tst_ContactListModel final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cells_data();
    void cells();
    void recordsWithoutValues();
    void headerClickAlternatesPerColumn();
    void sortsAsText();
    void fillPutsRowsInFileOrder();

private:
    // The shown texts of a column, top to bottom.
    QStringList column(int c) const {
        QStringList texts;
        for (int row = 0; row < m_model->rowCount(); ++row)
            texts << m_model->CellText(row, c);
        return texts;
    }

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<ContactListModel> m_model;
};

void tst_ContactListModel::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_home->path()));
    QVERIFY(QDir(m_home->path()).mkpath(u"Data"_s));
    QVERIFY(QFile::copy(QStringLiteral(VELLUMOR_TEST_DATA "/contacts/Contactes"),
                        m_home->path() + u"/Data/Contactes"_s));
    m_model = std::make_unique<ContactListModel>([](int n) { return u"T%1"_s.arg(n); });
    m_model->Fill();
}

void tst_ContactListModel::cells_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("emergency");
    QTest::addColumn<int>("picture");
    // Name, caller name, number, answering, events, actions, record number. "As default" is text 957:
    // text 1 is the response of an answered call.
    QTest::newRow("own options, marked, with a picture")
        << 0 << QStringList{u"Ann Example"_s, u"Ann"_s, u"5551234"_s, u"T6"_s, u"T6"_s, u"T957"_s, u"1"_s}
        << int(Model::EmergencyImage) << int(Model::PictureImage);
    QTest::newRow("drop, no events, no actions")
        << 1 << QStringList{u"Bob Builder"_s, u"Bob"_s, u"10"_s, u"T674"_s, u"T675"_s, u"T675"_s, u"2"_s}
        << int(Model::NoImage) << int(Model::NoImage);
    QTest::newRow("do nothing, default events, own actions")
        << 2 << QStringList{u"Carol Singer"_s, u"Carol"_s, u"9"_s, u"T5"_s, u"T957"_s, u"T6"_s, u"3"_s}
        << int(Model::NoImage) << int(Model::NoImage);
    QTest::newRow("an answer mode of no meaning")
        << 3 << QStringList{u"Dave"_s, u"Dave"_s, u"555 0000"_s, QString(), u"T957"_s, u"T957"_s, u"4"_s}
        << int(Model::NoImage) << int(Model::NoImage);
}

void tst_ContactListModel::cells() {
    QFETCH(int, row);
    QFETCH(QStringList, texts);
    QFETCH(int, emergency);
    QFETCH(int, picture);
    QCOMPARE(m_model->rowCount(), 4);
    QStringList shown;
    for (int c = Model::NameColumn; c <= Model::RecordColumn; ++c)
        shown << m_model->CellText(row, c);
    QCOMPARE(shown, texts);
    QCOMPARE(m_model->CellImage(row, Model::EmergencyColumn), emergency);
    QCOMPARE(m_model->CellImage(row, Model::PictureColumn), picture);
    // Every cell carries the record number.
    for (int c = 0; c < Model::ColumnCount; ++c)
        QCOMPARE(m_model->data(m_model->index(row, c), Model::RecordRole).toInt(), row + 1);
}

void tst_ContactListModel::recordsWithoutValues() {
    // A record of blanks still has its row; a mark other than "1" shows nothing.
    common::ContactRecord blank;
    common::ContactRecord unmarked;
    unmarked.ContactName = u"Eve"_s;
    unmarked.Emergency = u"0"_s;
    m_model->setRecords({blank, unmarked});
    QCOMPARE(m_model->rowCount(), 2);
    for (int c = Model::NameColumn; c < Model::RecordColumn; ++c)
        QCOMPARE(m_model->CellText(0, c), QString());
    QCOMPARE(m_model->CellText(0, Model::RecordColumn), u"1"_s);
    QCOMPARE(m_model->CellImage(1, Model::EmergencyColumn), int(Model::NoImage));
    QCOMPARE(m_model->CellImage(1, Model::PictureColumn), int(Model::NoImage));
}

void tst_ContactListModel::headerClickAlternatesPerColumn() {
    QCOMPARE(m_model->HeaderClick(Model::CallerNameColumn), Qt::AscendingOrder);
    QCOMPARE(m_model->ColumnTag(Model::CallerNameColumn), u"DESC"_s);
    QCOMPARE(m_model->HeaderImage(Model::CallerNameColumn), int(Model::SortedAscendingImage));
    QCOMPARE(column(Model::CallerNameColumn), (QStringList{u"Ann"_s, u"Bob"_s, u"Carol"_s, u"Dave"_s}));

    // Another column keeps its own marker; the arrow moves to it.
    QCOMPARE(m_model->HeaderClick(Model::CallerNumberColumn), Qt::AscendingOrder);
    QCOMPARE(m_model->HeaderImage(Model::CallerNameColumn), int(Model::NoImage));
    QCOMPARE(m_model->HeaderImage(Model::CallerNumberColumn), int(Model::SortedAscendingImage));

    // Back on the first column: its second click sorts descending.
    QCOMPARE(m_model->HeaderClick(Model::CallerNameColumn), Qt::DescendingOrder);
    QCOMPARE(m_model->ColumnTag(Model::CallerNameColumn), QString());
    QCOMPARE(m_model->HeaderImage(Model::CallerNameColumn), int(Model::SortedDescendingImage));
    QCOMPARE(column(Model::CallerNameColumn), (QStringList{u"Dave"_s, u"Carol"_s, u"Bob"_s, u"Ann"_s}));
    QCOMPARE(m_model->HeaderClick(Model::CallerNameColumn), Qt::AscendingOrder);

    // The picture columns sort by their empty texts and show no arrow; they keep their own pictures.
    m_model->HeaderClick(Model::EmergencyColumn);
    QCOMPARE(m_model->HeaderImage(Model::EmergencyColumn), int(Model::EmergencyHeaderImage));
    QCOMPARE(m_model->HeaderImage(Model::PictureColumn), int(Model::PictureHeaderImage));
    for (int c = Model::NameColumn; c <= Model::ActionsModeColumn; ++c)
        QCOMPARE(m_model->HeaderImage(c), int(Model::NoImage));
}

void tst_ContactListModel::sortsAsText() {
    m_model->HeaderClick(Model::CallerNumberColumn);
    QCOMPARE(column(Model::CallerNumberColumn), (QStringList{u"10"_s, u"555 0000"_s, u"5551234"_s, u"9"_s}));
    // The record numbers go with their rows.
    QCOMPARE(column(Model::RecordColumn), (QStringList{u"2"_s, u"4"_s, u"1"_s, u"3"_s}));
    QCOMPARE(m_model->RecordNumber(0), 2);
    QCOMPARE(m_model->data(m_model->index(0, Model::EmergencyColumn), Model::RecordRole).toInt(), 2);
}

void tst_ContactListModel::fillPutsRowsInFileOrder() {
    m_model->HeaderClick(Model::NameColumn);
    m_model->HeaderClick(Model::NameColumn);
    QCOMPARE(column(Model::RecordColumn), (QStringList{u"4"_s, u"3"_s, u"2"_s, u"1"_s}));
    m_model->Fill();
    QCOMPARE(column(Model::RecordColumn), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    // The markers and the arrow stay: the next click goes on with the column's alternation.
    QCOMPARE(m_model->HeaderImage(Model::NameColumn), int(Model::SortedDescendingImage));
    QCOMPARE(m_model->HeaderClick(Model::NameColumn), Qt::AscendingOrder);
}

QTEST_GUILESS_MAIN(tst_ContactListModel)
#include "tst_ContactListModel.moc"
