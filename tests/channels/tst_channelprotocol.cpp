/*
 * Checks the text and byte formats that programs exchange over the channels: messages cut at CRLF,
 * mail texts with their own separator, length-prefixed frames, and the escaped form that fits on
 * one line. It also checks the rules on peer users, program names and socket files. Most tests are
 * table driven: Qt Test runs the "_data" slot first, then the slot of the same name once for each
 * row, which reads its columns with QFETCH. A row therefore needs a value for every column, in the
 * order they were added.
 */
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "ChannelProtocol.h"
#include "ChannelTransport.h"
#include "TextEscape.h"

using namespace channels;
using namespace Qt::StringLiterals;

class tst_ChannelProtocol final : public QObject {
    Q_OBJECT

private slots:
    void splitMessage_data();
    void splitMessage();
    void messageRoundTrip();
    void mailTexts();
    void ttsSay();
    void frameReader_data();
    void frameReader();
    void encodeFrameUsesCodePage();
    void escapes_data();
    void escapes();
    void peerUidRule_data();
    void peerUidRule();
    void programNames_data();
    void programNames();
    void receivingEndsAreSocketsOfTheChannel();
};

void tst_ChannelProtocol::splitMessage_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("elements");

    QTest::newRow("bare keyword") << u"UNLOAD"_s << u"UNLOAD"_s << QStringList{u"UNLOAD"_s};
    QTest::newRow("fields") << u"Tapi_Ring\r\n0\r\n3\r\nTrue"_s << u"Tapi_Ring"_s
                            << QStringList{u"Tapi_Ring"_s, u"0"_s, u"3"_s, u"True"_s};
    // A line break inside a field shifts every later field.
    QTest::newRow("field with CRLF") << u"Say\r\nfirst\r\nsecond"_s << u"Say"_s
                                     << QStringList{u"Say"_s, u"first"_s, u"second"_s};
    QTest::newRow("HELLO with more") << u"HELLO\r\nanything"_s << u"HELLO"_s
                                     << QStringList{u"HELLO"_s, u"anything"_s};
    // Only the pair CR LF separates fields. The lone LF and the lone CR stay inside the second
    // element, so there are two elements and not four.
    QTest::newRow("lone LF does not cut")
        << u"Say\r\na\nb\rc"_s << u"Say"_s << QStringList{u"Say"_s, u"a\nb\rc"_s};
    // Whatever follows the last separator is an element, even when nothing does. QString's
    // comparison treats null and empty as equal, so the expected QString() matches either.
    QTest::newRow("trailing CRLF gives an empty field")
        << u"OFF\r\n"_s << u"OFF"_s << QStringList{u"OFF"_s, QString()};
    // Nothing is trimmed: with the blank, the keyword is a different one from "UNLOAD".
    QTest::newRow("keyword with trailing blank") << u"UNLOAD "_s << u"UNLOAD "_s << QStringList{u"UNLOAD "_s};
}

void tst_ChannelProtocol::splitMessage() {
    QFETCH(QString, text);
    QFETCH(QString, keyword);
    QFETCH(QStringList, elements);
    QCOMPARE(ChannelProtocol::keyword(text), keyword);
    QCOMPARE(ChannelProtocol::split(text), elements);
}

void tst_ChannelProtocol::messageRoundTrip() {
    using namespace ChannelProtocol;
    QCOMPARE(message(HELLO), u"HELLO"_s);
    const QString status = message(LineStatus, {u"0"_s, u"1"_s, boolText(false)});
    QCOMPARE(status, u"LineStatus\r\n0\r\n1\r\nFalse"_s);
    QCOMPARE(split(status).at(0), LineStatus);
    // A field leaves the keyword as it was, but the text is now "UNLOAD\r\nx", so a comparison
    // with the whole text fails.
    QVERIFY(keyword(message(UNLOAD, {u"x"_s})) == UNLOAD);
    QVERIFY(message(UNLOAD, {u"x"_s}) != UNLOAD); // 105 compares the whole text
    QCOMPARE(boolText(true), u"True"_s);
}

void tst_ChannelProtocol::mailTexts() {
    using namespace ChannelProtocol;
    // The body carries a CRLF on purpose. A mail text is joined with character 0x14 instead, so
    // the line break must come back inside field 3 and not add a sixth field.
    const QString body = u"line one\r\nline two"_s;
    const QString text = mailText(SENDMAIL, {u"ann@example.org"_s, u"Call"_s, body, NOFILE.toString()});
    // The literal is broken after \x14 because a hex escape takes in every hex digit that follows:
    // the "a" of "ann" and the "C" of "Call" would become part of it. "line" and "NOFILE" start
    // with other letters and need no break.
    QCOMPARE(text, u"SENDMAIL\x14"
                   "ann@example.org\x14"
                   "Call\x14line one\r\nline two\x14NOFILE"_s);

    const QStringList fields = mailFields(text);
    QCOMPARE(fields.size(), 5);
    QCOMPARE(fields.at(0), SENDMAIL);
    QCOMPARE(fields.at(3), body);
    QCOMPARE(fields.at(4), NOFILE);

    // Split at CRLF (as the reply handler does) the mail text is not a mail keyword any more.
    QVERIFY(keyword(text) != SENDMAIL);
    // Without fields there is no separator either, so the text is the keyword alone and splits
    // into one element.
    QCOMPARE(mailFields(mailText(SendMail, {})), QStringList{SendMail.toString()});
}

void tst_ChannelProtocol::ttsSay() {
    using namespace ChannelProtocol;
    // The namespace must be written out: inside this member function, a bare ttsSay would find the
    // test slot of that name, which takes no arguments.
    QCOMPARE(ChannelProtocol::ttsSay(u"Hello", 0, 2, 1, 6), u"Say:Hello\r\n0\r\n2\r\n1\r\n6"_s);
    QCOMPARE(ttsCommand(Tts::SFS, u"/tmp/a.wav"), u"SFS:/tmp/a.wav"_s);
    QCOMPARE(ttsCommand(Tts::GVC), u"GVC:"_s);
    QCOMPARE(Tts::GVCS.size(), 5);
    QCOMPARE(Tts::Stp.size(), Tts::PrefixLength);
}

void tst_ChannelProtocol::frameReader_data() {
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArrayList>("frames");
    QTest::addColumn<bool>("failed");

    const QByteArray a = transport::encodeFrame(u"HELLO");
    const QByteArray b = transport::encodeFrame(u"Say\r\nhi");
    const QByteArray empty = transport::encodeFrame(u"");
    QTest::newRow("one whole") << QByteArrayList{a} << QByteArrayList{"HELLO"} << false;
    QTest::newRow("two in one chunk")
        << QByteArrayList{a + b} << QByteArrayList{"HELLO", "Say\r\nhi"} << false;
    // The cuts fall after 2 of the 4 length bytes of the first frame, and after the 4 length bytes
    // and one text byte of the second. The reader has to keep a partial header as well as a
    // partial text between chunks.
    QTest::newRow("split inside header") << QByteArrayList{a.left(2), a.mid(2) + b.left(5), b.mid(5)}
                                         << QByteArrayList{"HELLO", "Say\r\nhi"} << false;
    // The lambda is called on the spot to build the row. The frame has 4 + 5 = 9 bytes, so the
    // first eight chunks must yield nothing.
    QTest::newRow("byte by byte") << [&] {
        QByteArrayList bytes;
        for (char c : a)
            bytes.append(QByteArray(1, c));
        return bytes;
    }() << QByteArrayList{"HELLO"} << false;
    // An empty text is still a frame. next() must return a value holding no bytes, which is
    // different from returning no value; otherwise the loop in frameReader() would stop before
    // "HELLO".
    QTest::newRow("empty text") << QByteArrayList{empty + a} << QByteArrayList{"", "HELLO"} << false;
    // The second frame lacks its last byte. It is held back, and waiting for more is not a
    // failure.
    QTest::newRow("torn tail waits") << QByteArrayList{a + b.left(b.size() - 1)} << QByteArrayList{"HELLO"}
                                     << false;
    QByteArray huge(4, Qt::Uninitialized);
    // One more than the largest length allowed. This fills all four bytes, which were left
    // uninitialized above.
    qToBigEndian<quint32>(transport::MaxFrameSize + 1, huge.data());
    // A whole frame follows the bad length but must not be returned: once a length is refused, the
    // start of the next frame is unknown.
    QTest::newRow("oversized length") << QByteArrayList{huge + a} << QByteArrayList{} << true;
}

void tst_ChannelProtocol::frameReader() {
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArrayList, frames);
    QFETCH(bool, failed);

    transport::FrameReader reader;
    QByteArrayList got;
    for (const QByteArray& chunk : chunks) {
        reader.append(chunk);
        // The reader is drained after each chunk because one chunk can complete several frames, or
        // none. The loop ends when next() has no value.
        while (const auto frame = reader.next())
            got.append(*frame);
    }
    QCOMPARE(got, frames);
    QCOMPARE(reader.failed(), failed);
}

void tst_ChannelProtocol::encodeFrameUsesCodePage() {
    // Three characters, but four bytes, since the last one is encoded as C3 AB. The length in the
    // header counts the encoded bytes, not the characters, and leaves out its own four.
    const QByteArray frame = transport::encodeFrame(u"Zo\u00eb");
    QCOMPARE(frame.size(), 4 + 4);
    QCOMPARE(qFromBigEndian<quint32>(frame.constData()), 4u);
    QCOMPARE(frame.mid(4), QByteArray("Zo\xc3\xab"));
}

void tst_ChannelProtocol::escapes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");

    QTest::newRow("plain") << u"HELLO"_s << u"HELLO"_s;
    QTest::newRow("crlf") << u"Say\r\nhi"_s << u"Say\\r\\nhi"_s;
    // A backslash is doubled so that the way back is unambiguous: otherwise a backslash followed
    // by "r" in the text would return as a carriage return.
    QTest::newRow("backslash") << u"C:\\Data\\"_s << u"C:\\\\Data\\\\"_s;
    // The "a" after the separator is itself a hex digit, so unescapeText() must stop after two
    // digits to give back 0x14 and "a".
    QTest::newRow("mail separator") << u"SendMail\x14"
                                       "a"_s
                                    << u"SendMail\\x14a"_s;
    QTest::newRow("tab and non-ASCII") << u"a\tZo\u00eb"_s << u"a\\tZo\u00eb"_s;
}

void tst_ChannelProtocol::escapes() {
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(escapeText(text), line);
    QCOMPARE(unescapeText(line), text);
}

void tst_ChannelProtocol::peerUidRule_data() {
    QTest::addColumn<uint>("peer");
    QTest::addColumn<uint>("self");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("same user") << 1000u << 1000u << true;
    QTest::newRow("root peer") << 0u << 1000u << true;
    QTest::newRow("both root") << 0u << 0u << true;
    QTest::newRow("other user") << 1001u << 1000u << false;
    // The rule is not symmetric: uid 0 may connect to any user's program, but a program of uid 0
    // accepts uid 0 alone.
    QTest::newRow("user peer of root") << 1000u << 0u << false;
    QTest::newRow("nobody") << 65534u << 0u << false;
}

void tst_ChannelProtocol::peerUidRule() {
    QFETCH(uint, peer);
    QFETCH(uint, self);
    QFETCH(bool, allowed);
    QCOMPARE(transport::peerUidAllowed(peer, self), allowed);
}

void tst_ChannelProtocol::programNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");

    QTest::newRow("Vellumor") << u"Vellumor"_s << true;
    QTest::newRow("tts") << u"tts"_s << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("dot") << u"a.b"_s << false;
    QTest::newRow("path") << u"../x"_s << false;
    QTest::newRow("blank") << u"a b"_s << false;
}

void tst_ChannelProtocol::programNames() {
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(transport::isValidProgramName(name), valid);
}

void tst_ChannelProtocol::receivingEndsAreSocketsOfTheChannel() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QList<int> fds;
    auto makeSocket = [&](const QString& name) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        fds.append(fd);
        // Binding creates the socket file. The sockets never listen, so receivingEnds() has to
        // find them without a connection being accepted.
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    };
    makeSocket(u"108.Dunlivo"_s);
    makeSocket(u"108.Vellumor"_s);
    // This name also begins with "108", so the dot after the number has to be part of the match.
    makeSocket(u"1080.Dunlivo"_s);
    // A real socket of the channel, left out because "a.b" is not a valid program name.
    makeSocket(u"108.a.b"_s);
    // Number and name are right here, so only the file type keeps it out of the result.
    QFile plain(dir.filePath(u"108.Plain"_s));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QFile lock(dir.filePath(u"108.Dunlivo.lock"_s));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();

    QStringList ends = transport::receivingEnds(dir.path(), 108);
    ends.sort();
    // The extra parentheses keep the comma inside the braces from being read as one between macro
    // arguments.
    QCOMPARE(ends, (QStringList{dir.filePath(u"108.Dunlivo"_s), dir.filePath(u"108.Vellumor"_s)}));
    for (int fd : fds)
        ::close(fd);
}

QTEST_GUILESS_MAIN(tst_ChannelProtocol)
#include "tst_channelprotocol.moc"
