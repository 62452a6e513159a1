#include <functional>

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "BrowserFixture.h"
#include "Browser.h"
#include "FakeBrowser.h"
#include "FakeDialogs.h"
#include "cPopupMenu.h"
#include "frmProc.h"
#include "frmProperties.h"

using namespace Qt::StringLiterals;
using namespace gui;

namespace {

// The installed help pages: Help/ of the built program folder.
QDir installedHelp() {
    return QDir(e2e::ProgramFolder::programDir() + u"/Help"_s);
}

QString pageText(const QString& file) {
    QFile page(installedHelp().filePath(file));
    return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
}

// The targets of a page's links and of the files it loads, as written.
QStringList targetsOf(const QString& text) {
    static const QRegularExpression target(u"\\b(?:href|src)=\"([^\"]*)\""_s);
    QStringList targets;
    for (const QRegularExpressionMatch& m : target.globalMatch(text))
        targets << m.captured(1);
    return targets;
}

// A caption as the owner reads it: without its mnemonic mark and the colon that ends a label.
QString caption(QString text) {
    text.remove(u'&');
    if (text.endsWith(u':'))
        text.chop(1);
    return text.simplified();
}

// The names of controls a page gives (its "ui" spans), as a reader reads them.
QStringList uiNames(const QString& html) {
    static const QRegularExpression name(u"<span class=\"ui\">(.*?)</span>"_s,
                                         QRegularExpression::DotMatchesEverythingOption);
    QStringList names;
    for (const QRegularExpressionMatch& m : name.globalMatch(html))
        names << m.captured(1).replace(u"&gt;"_s, u">"_s).replace(u"&amp;"_s, u"&"_s).simplified();
    return names;
}

// A page's text as a reader reads it: no markup, blanks run together.
QString readText(QString html) {
    static const QRegularExpression tag(u"<[^>]*>"_s);
    html.remove(tag);
    return html.replace(u"&gt;"_s, u">"_s)
        .replace(u"&lt;"_s, u"<"_s)
        .replace(u"&amp;"_s, u"&"_s)
        .simplified();
}

// The part of a page from the place `id` to the next heading of the same kind.
QString section(const QString& html, const QString& id) {
    const qsizetype start = html.indexOf(u"id=\""_s + id + u'"');
    if (start < 0)
        return {};
    const qsizetype end = html.indexOf(u"<h2"_s, start);
    return html.mid(start, end < 0 ? -1 : end - start);
}

template <typename T> T* child(QWidget& window, const QString& name) {
    T* found = window.findChild<T*>(name);
    if (!found)
        qFatal("%s has no %s", qPrintable(window.objectName()), qPrintable(name));
    return found;
}

} // namespace

// The help pages as the owner meets them: every Help button and Help menu item of the desktop program,
// walked in its real windows, opens a page that is installed, and every link of the installed pages
// leads to a page (and a place on it) that is there.
class tst_HelpPages final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyOpenerOpensAnInstalledPage();
    void linksResolve();
    void mailPageReadsAsTheMailWindows();
    void recordingRuleReadsAsTheWindow();
    void readMarksReadAsTheProperties();

private:
    void run(const QString& key) { m_f.main().m_cMenu_Click(m_f.main().Menu().IndexForKey(key)); }
    // Runs `act` on the next modal window to open, then closes that window with Cancel.
    void inNextModal(std::function<void(QDialog&)> act) {
        QTimer::singleShot(0, this, [act = std::move(act)] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!window)
                qFatal("no modal window opened");
            act(*window);
            window->reject();
        });
    }
    // Opens a window by its menu key and walks it with `act`.
    void walk(const QString& key, std::function<void(QDialog&)> act) {
        inNextModal(std::move(act));
        run(key);
    }
    static void helpOnEveryPage(QDialog& window) {
        auto* tabs = child<QTabWidget>(window, u"TabControl1"_s);
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            child<QPushButton>(window, u"cmdHelp"_s)->click();
        }
    }
    // Ticks a box as a click does, so that the controls it enables follow.
    static void tick(QDialog& window, const QString& box) {
        if (auto* check = child<QCheckBox>(window, box); !check->isChecked())
            check->click();
    }
    static void followLink(QDialog& window, const QString& label) {
        emit child<QLabel>(window, label)->linkActivated(u"Parameters"_s);
    }

    BrowserFixture m_f;
    std::unique_ptr<FakeBrowser> m_browser;
    std::unique_ptr<FakeDialogs> m_dialogs;
};

void tst_HelpPages::init() {
    QVERIFY(m_f.make());
    QVERIFY(m_f.folder->installData(u"Help"_s));
    m_browser = std::make_unique<FakeBrowser>();
    m_dialogs = std::make_unique<FakeDialogs>();
}

void tst_HelpPages::cleanup() {
    m_f = BrowserFixture();
    m_browser.reset();
    m_dialogs.reset();
}

void tst_HelpPages::everyOpenerOpensAnInstalledPage() {
    m_f.load();
    m_f.forms->Proc()->tmrHello.stop();

    run(u"mnuHelp(0)"_s);
    run(u"support"_s);
    walk(u"AnsweringMode"_s, helpOnEveryPage);
    walk(u"Events"_s, helpOnEveryPage);
    walk(u"Notice"_s, [this](QDialog& forward) {
        helpOnEveryPage(forward);
        tick(forward, u"chkApp"_s);
        followLink(forward, u"lblAppParm"_s);
        tick(forward, u"chkSendToMail"_s);
        inNextModal([](QDialog& details) { child<QPushButton>(details, u"cmdParameters"_s)->click(); });
        child<QPushButton>(forward, u"cmdMailDetails"_s)->click();
    });
    walk(u"Access"_s, [this](QDialog& access) {
        helpOnEveryPage(access);
        // The voice menu's button waits for remote access by telephone.
        tick(access, u"chkAllowRemoteAccess"_s);
        inNextModal([](QDialog& menu) { followLink(menu, u"lblParameters"_s); });
        child<QPushButton>(access, u"cmdEditVoiceMenu"_s)->click();
    });

    QCOMPARE(m_browser->asked,
             (QStringList{u"help "_s, u"help support"_s, u"help RecordPhoneCalls"_s,
                          u"help AnsweringMachine"_s, u"help HangUp"_s, u"help Events"_s, u"help Events"_s,
                          u"help Events"_s, u"help SendCallToEmail"_s, u"help SendCallToEmail"_s,
                          u"help Parameters"_s, u"help Parameters"_s, u"help VoiceMailBox"_s,
                          u"help AccessFromInternet"_s, u"help Parameters"_s}));
    // Each page as the program's own browser finds it in the program folder.
    for (const QString& asked : std::as_const(m_browser->asked)) {
        const QString page = asked.mid(5);
        QVERIFY2(!helpPageFile(page).isEmpty(), qPrintable(u"no page for \""_s + page + u'"'));
    }
    QCOMPARE(m_dialogs->messages.size(), 0);
}

void tst_HelpPages::linksResolve() {
    const QStringList pages = installedHelp().entryList({u"*.htm"_s}, QDir::Files);
    QVERIFY2(pages.contains(u"index.htm"_s), qPrintable(installedHelp().path()));
    // Browsers on Linux match file names exactly, so links are checked against the names as they are.
    QSet<QString> reached{u"index.htm"_s};
    QStringList toRead{u"index.htm"_s};
    while (!toRead.isEmpty()) {
        const QString page = toRead.takeFirst();
        const QString text = pageText(page);
        QVERIFY2(text.contains(u"<title>"_s), qPrintable(page));
        for (const QString& target : targetsOf(text)) {
            if (target.startsWith(u"https://"_s) || target.startsWith(u"mailto:"_s))
                continue;
            const QString file = target.section(u'#', 0, 0).isEmpty() ? page : target.section(u'#', 0, 0);
            const QString place = target.section(u'#', 1);
            QVERIFY2(installedHelp().exists(file) && !file.contains(u'/'),
                     qPrintable(page + u": no file for "_s + target));
            if (!place.isEmpty())
                QVERIFY2(pageText(file).contains(u"id=\""_s + place + u'"'),
                         qPrintable(page + u": no place for "_s + target));
            if (file.endsWith(u".htm"_s) && !reached.contains(file)) {
                reached.insert(file);
                toRead << file;
            }
        }
    }
    // No page is left out of the contents' reach.
    QCOMPARE(QSet<QString>(pages.begin(), pages.end()), reached);
}

void tst_HelpPages::mailPageReadsAsTheMailWindows() {
    m_f.load();
    m_f.forms->Proc()->tmrHello.stop();
    // Every check box of the mail windows by its caption, and whether the owner can tick it there.
    QHash<QString, bool> boxes;
    const auto readBoxes = [&boxes](QDialog& window) {
        for (QCheckBox* box : window.findChildren<QCheckBox*>())
            boxes.insert(caption(box->text()), box->isEnabled());
    };
    QString from;
    QString mailTo;
    walk(u"Notice"_s, [&](QDialog& forward) {
        tick(forward, u"chkSendToMail"_s);
        tick(forward, u"chkApp"_s);
        readBoxes(forward);
        mailTo = caption(child<QLabel>(forward, u"lblMailTo"_s)->text());
        inNextModal(readBoxes);
        child<QPushButton>(forward, u"cmdSmtp"_s)->click();
        inNextModal(
            [&from](QDialog& details) { from = caption(child<QLabel>(details, u"lblFromMail"_s)->text()); });
        child<QPushButton>(forward, u"cmdMailDetails"_s)->click();
    });
    QVERIFY(!from.isEmpty() && !mailTo.isEmpty());

    const QString page = pageText(u"SendCallToEmail.htm"_s);
    // What the page tells the owner to tick is a box that the owner can tick.
    static const QRegularExpression ticked(u"Tick\\s+<span class=\"ui\">(.*?)</span>"_s,
                                           QRegularExpression::DotMatchesEverythingOption);
    int ticks = 0;
    for (const QRegularExpressionMatch& m : ticked.globalMatch(page)) {
        const QString box = m.captured(1).simplified();
        QVERIFY2(boxes.contains(box), qPrintable(u"no such box: "_s + box));
        QVERIFY2(boxes.value(box), qPrintable(u"a box the owner cannot tick: "_s + box));
        ++ticks;
    }
    QVERIFY(ticks > 0);
    // The steps name the sender's box and what a mail comes from while it is empty.
    const QString steps = section(page, u"setup"_s);
    static const QRegularExpression item(u"<li>(.*?)</li>"_s, QRegularExpression::DotMatchesEverythingOption);
    bool named = false;
    for (const QRegularExpressionMatch& m : item.globalMatch(steps)) {
        const QStringList names = uiNames(m.captured(1));
        if (names.contains(from)) {
            named = true;
            QVERIFY2(names.contains(mailTo) && readText(m.captured(1)).contains(u"empty"_s),
                     qPrintable(m.captured(1)));
        }
    }
    QVERIFY2(named, qPrintable(steps));
}

void tst_HelpPages::recordingRuleReadsAsTheWindow() {
    // N as a new folder's first run leaves it.
    QVERIFY(m_f.folder->setting(u"Answer\\TabCallsRecord"_s, u"lblNumOfCallToRec"_s, u"3"_s));
    m_f.load();
    m_f.forms->Proc()->tmrHello.stop();
    QString rule;
    QString description;
    walk(u"AnsweringMode"_s, [&](QDialog& answering) {
        auto* rules = child<QComboBox>(answering, u"cmbRecWhen"_s);
        rules->setCurrentIndex(1);
        rule = rules->currentText();
        description = child<QLabel>(answering, u"lblRecWhenDescription"_s)->text();
    });
    QVERIFY(!description.isEmpty());
    const QString page = pageText(u"RecordPhoneCalls.htm"_s);
    // The page quotes the line the window shows under the rule it names.
    QVERIFY2(uiNames(page).contains(rule), qPrintable(rule));
    QVERIFY2(readText(page).contains(u'"' + description + u'"'), qPrintable(description));
}

void tst_HelpPages::readMarksReadAsTheProperties() {
    m_f.load();
    m_f.forms->Proc()->tmrHello.stop();
    auto* properties = m_f.forms->Properties();
    QVERIFY(properties);
    const QString box = caption(child<QCheckBox>(*properties, u"chkMarkAsReadInPlay"_s)->text());
    auto* markRead = m_f.main().findChild<QAction*>(u"RCC_MarkAsRead"_s);
    QVERIFY(markRead);
    // When a played call stops being bold: the box that decides it, and the command otherwise.
    const QStringList names = uiNames(pageText(u"index.htm"_s));
    QVERIFY2(names.contains(box), qPrintable(box));
    QVERIFY2(names.contains(caption(markRead->text())), qPrintable(markRead->text()));
}

QTEST_MAIN(tst_HelpPages)
#include "tst_HelpPages.moc"
