// The contact list opened on a book of 5,000 contacts: from the window's making to its grid's first
// paint, beside a plain read of the book with every record decoded.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>

#include "ContactBook.h"
#include "FakeWavePlayer.h"
#include "Median.h"
#include "SpeechSender.h"
#include "frmContact.h"
#include "frmContactList.h"
#include "mdlTrans.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Contacts = 5000;
constexpr int Runs = 7;
constexpr double AimMs = 40;

// A book of contacts with every field a contact list shows, one in ten an emergency with a picture.
bool writeBook() {
    if (!QDir().mkpath(QFileInfo(common::ContactBook::path()).absolutePath()))
        return false;
    QByteArray bytes;
    bytes.reserve(qsizetype(Contacts) * common::ContactRecord::RecordSize);
    for (int i = 0; i < Contacts; ++i) {
        common::ContactRecord r;
        r.ContactName = u"Contact "_s + QString::number(i);
        r.CallerName = u"Caller "_s + QString::number(i);
        r.CallerNumber = u"555"_s + QString::number(1000000 + i);
        r.AnswerMode = QString::number(1 + i % 3);
        r.EventsMode = QString::number(1 + i % 3);
        r.ActionsMode = QString::number(1 + i % 3);
        r.Emergency = i % 10 == 0 ? u"1"_s : u"0"_s;
        if (i % 10 == 0)
            r.PicFile = u"face.jpg"_s;
        r.Notes = u"Met at the fair"_s;
        bytes += r.encode();
    }
    QFile file(common::ContactBook::path());
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Quits the loop at the first paint of the watched widget.
class FirstPaint final : public QObject {
public:
    FirstPaint(QWidget* watched, QEventLoop& loop) : m_loop(loop) { watched->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            m_loop.quit();
        return false;
    }

private:
    QEventLoop& m_loop;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("VELLUMOR_HOME", QFile::encodeName(home.path()));
    if (!writeBook()) {
        std::fprintf(stderr, "could not write the contact book in %s\n", qPrintable(home.path()));
        return 1;
    }

    gui::mdlTrans::LoadTrans(QStringLiteral(ENGLISH_TXT));
    // The editor the list opens contacts in is there before the list, as in the program.
    gui::SpeechSender speech;
    gui::frmContact editor(std::make_unique<FakeWavePlayer>(), speech);

    qsizetype read = 0;
    const double plain = medianMs(Runs, [&] { read = common::ContactBook::readAll().size(); });
    int rows = 0;
    const double opened = medianMs(Runs, [&] {
        gui::frmContactList list(editor, {});
        QEventLoop loop;
        FirstPaint painted(list.findChild<QTableView*>(u"GridContactList"_s)->viewport(), loop);
        list.show();
        loop.exec();
        rows = list.Model().rowCount();
    });

    std::printf("%d contacts in the book, %lld read, %d rows in the list\n\n", Contacts,
                static_cast<long long>(read), rows);
    std::printf("%-44s %9.1f ms\n", "book read, every contact decoded", plain);
    std::printf("%-44s %9.1f ms\n", "contact list opened (made to grid painted)", opened);
    std::printf("  aim: the contact list of 5,000 contacts opened in at most %g ms: %.1f ms, %s\n", AimMs, opened,
                opened <= AimMs ? "met" : "missed");
    return 0;
}
