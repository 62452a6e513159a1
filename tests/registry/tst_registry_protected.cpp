/*
 * Checks the protected settings values: the text must lie in the database as sealed bytes, open
 * again in this and in another process, and depend on a machine key kept in a file of its own in
 * the home directory. The tests look at the result from three sides: raw data through
 * reg::readValue, the key file, and the output of a helper process. A new home holds no key file,
 * and the first sealing write makes it. Several tests depend on that order, putting an obstacle in
 * the file's place before the write or changing its content after it.
 */
#include <memory>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "CodePage.h"
#include "Journal.h"
#include "ProgramLogs.h"
#include "RegistryRoutines.h"
#include "SettingsDatabase.h"

namespace reg = common::registry;

class RegistryProtectedTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void storedSealedAndReadBack();
    void readInAnotherProcess();
    void racingProcessesAgreeOnTheKey();
    void plainTextStillRead();
    void noMachineKeyPossibleWritesNothing();
    void undecryptableBytesTakenAsTheyStand_data();
    void undecryptableBytesTakenAsTheyStand();

private:
    QString helper(const QStringList& args, int* exitCode = nullptr) const;
    // Built from m_home at the time of the call, so it is valid between init() and cleanup().
    QString keyFile() const { return m_home->filePath(QStringLiteral(".machine-key")); }

    std::unique_ptr<QTemporaryDir> m_home;
};

void RegistryProtectedTest::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // The helper processes inherit this variable and so use the same database and the same key
    // file as the test.
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_home->path()));
    qunsetenv("VELLUMOR_REGISTRY");
}

void RegistryProtectedTest::cleanup() {
    m_home.reset();
}

// Returns the helper's standard output. After a timeout exitCode keeps its former value, and the
// text returned in place of the output is what makes the caller's comparison fail.
QString RegistryProtectedTest::helper(const QStringList& args, int* exitCode) const {
    QProcess process;
    process.start(QStringLiteral(REGISTRY_HELPER), args);
    if (!process.waitForFinished(30000))
        return QStringLiteral("<helper did not finish>");
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Covers a protected value from its stored bytes to the key file behind it.
void RegistryProtectedTest::storedSealedAndReadBack() {
    const QString secret = QStringLiteral("pa55wörd-secret");
    RegistryRoutines settings(QStringLiteral("MailForward\\SMTP"));
    QVERIFY(settings.SetProtectedRegistryValue(QStringLiteral("txtSMTPPass"), secret));

    // reg::readValue() takes the path from the root handle down, so KeyRoot is put in front here;
    // RegistryRoutines adds it by itself.
    const auto raw = reg::readValue(settings.hkey, settings.KeyRoot + u"\\MailForward\\SMTP",
                                    QStringLiteral("txtSMTPPass"));
    QVERIFY(raw);
    QCOMPARE(raw->type, RegistryRoutines::REG_BINARY);
    QVERIFY(!raw->data.contains(common::toAnsi(secret)));
    // The ö has different bytes in the code page and in UTF-8, so the check above would miss text
    // stored as UTF-8. This plain ASCII tail is the same in both.
    QVERIFY(!raw->data.contains("secret"));
    QCOMPARE(settings.GetProtectedRegistryValue(QStringLiteral("TXTSMTPPASS")), secret);

    // Sealing twice gives other bytes (fresh nonce), the same text back.
    QVERIFY(settings.SetProtectedRegistryValue(QStringLiteral("txtSMTPPass"), secret));
    // raw still holds the bytes of the first sealing, so equal data would mean that the nonce was
    // used again.
    QVERIFY(reg::readValue(settings.hkey, settings.KeyRoot + u"\\MailForward\\SMTP",
                           QStringLiteral("txtSMTPPass"))
                ->data != raw->data);
    QCOMPARE(settings.GetProtectedRegistryValue(QStringLiteral("txtSMTPPass")), secret);

    QVERIFY(settings.SetProtectedRegistryValue(QStringLiteral("txtEmpty"), QString()));
    QCOMPARE(settings.GetProtectedRegistryValue(QStringLiteral("txtEmpty")), QString());
    // An empty protected value and a missing one both read as empty text; this method does not
    // tell them apart.
    QCOMPARE(settings.GetProtectedRegistryValue(QStringLiteral("txtMissing")), QString());

    const QFileInfo key(keyFile());
    QVERIFY(key.isFile());
    QCOMPARE(key.size(), 32);
    // The mask picks out the read and write rights of group and others, and none of them may be
    // set.
    QCOMPARE(key.permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    QFile db(reg::databasePath());
    QVERIFY(db.open(QIODevice::ReadOnly));
    QFile keyBytes(keyFile());
    QVERIFY(keyBytes.open(QIODevice::ReadOnly));
    // The key must not be stored in the database it protects, since a copy of that one file would
    // then be enough to open the values.
    QVERIFY(!db.readAll().contains(keyBytes.readAll()));
}

void RegistryProtectedTest::readInAnotherProcess() {
    RegistryRoutines settings(QStringLiteral("RemoteAccess\\TabInternetAccess"));
    QVERIFY(settings.SetProtectedRegistryValue(QStringLiteral("txtWWWPass"), QStringLiteral("web pass")));
    int exitCode = -1;
    // The helper has to open the value with the key file that this process made a moment ago.
    QCOMPARE(
        helper({QStringLiteral("getprotected"), settings.Subkey, QStringLiteral("txtWWWPass")}, &exitCode),
        QStringLiteral("web pass"));
    QCOMPARE(exitCode, 0);

    // Now the other way round: the helper seals and this process opens. The helper prints nothing
    // on success, hence the empty text.
    QCOMPARE(helper({QStringLiteral("setprotected"), settings.Subkey, QStringLiteral("txtWWWPass"),
                     QStringLiteral("from the other side")},
                    &exitCode),
             QString());
    QCOMPARE(exitCode, 0);
    QCOMPARE(settings.GetProtectedRegistryValue(QStringLiteral("txtWWWPass")),
             QStringLiteral("from the other side"));
}

void RegistryProtectedTest::racingProcessesAgreeOnTheKey() {
    // Two processes that both need the machine key first must end up with one key between them.
    QList<QProcess*> writers;
    // The two children write txtDigitsToEnter0 and txtDigitsToEnter1 with 1000 and 1001. Both are
    // started before the first wait, so both may find the key file missing.
    for (int i = 0; i < 2; ++i) {
        auto* process = new QProcess(this);
        process->start(QStringLiteral(REGISTRY_HELPER),
                       {QStringLiteral("setprotected"), QStringLiteral("RemoteAccess\\TabPhoneAccess"),
                        u"txtDigitsToEnter" + QString::number(i), QString::number(1000 + i)});
        writers.append(process);
    }
    for (QProcess* process : writers) {
        QVERIFY(process->waitForFinished(30000));
        QCOMPARE(process->exitCode(), 0);
    }
    qDeleteAll(writers);
    RegistryRoutines settings(QStringLiteral("RemoteAccess\\TabPhoneAccess"));
    // This process opens both values with the one key file that remains; a value sealed under a
    // key that lost the race would not come back as its number.
    QCOMPARE(settings.GetProtectedRegistryValue(QStringLiteral("txtDigitsToEnter0")), QStringLiteral("1000"));
    QCOMPARE(settings.GetProtectedRegistryValue(QStringLiteral("txtDigitsToEnter1")), QStringLiteral("1001"));
    // The names begin with a dot, so they are listed only with QDir::Hidden.
    const QStringList leftovers = QDir(m_home->path()).entryList(QDir::Files | QDir::Hidden);
    // The dot at the end of the pattern matches longer names made from the key file's name, but
    // not .machine-key itself.
    QVERIFY2(leftovers.filter(QStringLiteral(".machine-key.")).isEmpty(), qPrintable(leftovers.join(u' ')));
}

void RegistryProtectedTest::plainTextStillRead() {
    RegistryRoutines settings(QStringLiteral("RemoteAccess\\TabPhoneAccess"));
    // Stored as ordinary text, which the protected read must return unchanged.
    QVERIFY(settings.SetRegistryValue(QStringLiteral("txtDigitsToEnter"), QStringLiteral("1234")));
    QCOMPARE(settings.GetProtectedRegistryValue(QStringLiteral("txtDigitsToEnter")), QStringLiteral("1234"));
    // Reading a plain value needs no key and makes none.
    QVERIFY(!QFile::exists(keyFile()));
}

void RegistryProtectedTest::noMachineKeyPossibleWritesNothing() {
    RegistryRoutines settings(QStringLiteral("MailForward\\SMTP"));
    // The old value is stored unsealed, which needs no key, so it is in place before the key file
    // is blocked.
    QVERIFY(settings.SetRegistryValue(QStringLiteral("txtSMTPPass"), QStringLiteral("old")));
    // A directory under the key file's name keeps a key from being read or created there.
    QVERIFY(QDir(m_home->path()).mkdir(QStringLiteral(".machine-key")));
    // Sealing must fail as a whole: an existing value keeps its old text, a new one is not
    // created, and the password is not stored in the clear as a substitute.
    QVERIFY(!settings.SetProtectedRegistryValue(QStringLiteral("txtSMTPPass"), QStringLiteral("new")));
    QVERIFY(!settings.SetProtectedRegistryValue(QStringLiteral("txtOther"), QStringLiteral("new")));
    QCOMPARE(settings.GetProtectedRegistryValue(QStringLiteral("txtSMTPPass")), QStringLiteral("old"));
    QVERIFY(!settings.GetRegistryValue(QStringLiteral("txtOther")).isValid());
    // The obstacle itself must not be removed or replaced by the attempt.
    QVERIFY(QFileInfo(keyFile()).isDir());
}

// Both rows lead to binary data that does not open with the present key: one was never sealed, the
// other was sealed under a different key.
void RegistryProtectedTest::undecryptableBytesTakenAsTheyStand_data() {
    QTest::addColumn<bool>("sealedElsewhere");
    QTest::newRow("clear bytes stored as binary") << false;
    QTest::newRow("sealed under another machine key") << true;
}

void RegistryProtectedTest::undecryptableBytesTakenAsTheyStand() {
    QFETCH(bool, sealedElsewhere);
    QVERIFY(QDir(m_home->path()).mkdir(QStringLiteral("Journal")));
    // Sends system messages to a journal file in the temporary home, so the test can read back
    // what was reported.
    common::setSystemJournal([](const QString& source, const QString& text, qint32) {
        common::appendJournalLine(QStringLiteral("_Sys.txt"), source + u"->" + text);
    });
    RegistryRoutines settings(QStringLiteral("MailForward\\SMTP"));
    const QString secret = QStringLiteral("hunter2-clear");
    QString expected = secret;
    if (sealedElsewhere) {
        QVERIFY(settings.SetProtectedRegistryValue(QStringLiteral("txtSMTPPass"), secret));
        // The sealed bytes, turned into text through the code page, are what the read must return
        // once the key no longer fits.
        expected = common::fromAnsi(settings.GetRegistryValue(QStringLiteral("txtSMTPPass")).toByteArray());
        QFile key(keyFile());
        // Overwrites the key with 32 other bytes, so the length stays right and just the content
        // is wrong. The read below must go by the file as it now is, not by a key remembered from
        // the sealing. The QFile closes at the end of this block, which flushes the new bytes in
        // time.
        QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(key.write(QByteArray(32, 'k')), 32);
    } else {
        QVERIFY(settings.SetRegistryValue(QStringLiteral("txtSMTPPass"), common::toAnsi(secret),
                                          RegistryRoutines::REG_BINARY));
    }
    // Bytes that cannot be opened are returned as text rather than dropped.
    QCOMPARE(settings.GetProtectedRegistryValue(QStringLiteral("txtSMTPPass")), expected);

    const QString lines = e2e::journalText();
    QVERIFY2(lines.contains(QStringLiteral("txtSMTPPass")), qPrintable(lines));
    // The journal has to name the value concerned but must not repeat its content, which in the
    // first row is the password in the clear.
    QVERIFY(!lines.contains(QStringLiteral("hunter2")));
}

QTEST_GUILESS_MAIN(RegistryProtectedTest)
#include "tst_registry_protected.moc"
