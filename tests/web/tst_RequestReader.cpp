/*
 * Checks how HTTP requests are put together from raw bytes and how request text is cleaned for
 * showing. Three of the tests are tables: a slot ending in _data fills the rows, and Qt Test then
 * runs the slot of the same name once per row. The reader is driven as a connection would drive
 * it: feed() takes bytes in pieces of any size and returns the status, request() is looked at once
 * that status is Complete, and next() moves on to the following request. The other two tables call
 * free functions that take text and return text, so they share no state with the reader.
 */
#include <QTest>

#include "HttpRequest.h"

using namespace Qt::StringLiterals;
using svc::http::RequestReader;
using Status = RequestReader::Status;

// Makes Status known to Qt's meta-type system, so that a table column can hold it and QFETCH can
// take it back by type.
Q_DECLARE_METATYPE(RequestReader::Status)

class tst_RequestReader final : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void nextRequestFollowsOnTheSameConnection();
    void headers();
    void withoutCredentials_data();
    void withoutCredentials();
    void oneLine_data();
    void oneLine();
};

void tst_RequestReader::read_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("piece"); // bytes fed at a time; 0: all at once
    QTest::addColumn<Status>("status");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("targetEnded");
    QTest::addColumn<QByteArray>("body");

    const QByteArray form = "RunCallRecordWare=On&RunAnsweringMachine=Off&NumOfRings=4&GetMessages=Yes";
    // The length is worked out from the form itself, so the form can be edited without the POST
    // rows turning into short or overlong bodies.
    const QByteArray post =
        "POST /options HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(form.size()) +
        "\r\n\r\n" + form;
    // The rows for the cap write 16384 and 16385 as digits in their headers, while this body
    // follows MaxBodyBytes. If the constant changes, those digits have to change with it.
    const QByteArray atCap = QByteArray(RequestReader::MaxBodyBytes, 'a');

    QTest::newRow("GET") << "GET /calls HTTP/1.0\r\n\r\n"_ba << 0 << Status::Complete << "GET"_ba
                         << "/calls"_ba << true << QByteArray();
    // Cuts the input at every possible place, even between a carriage return and its line feed;
    // read() expects Incomplete after each byte but the last.
    QTest::newRow("byte by byte") << "GET /calls HTTP/1.0\r\nHost: x\r\n\r\n"_ba << 1 << Status::Complete
                                  << "GET"_ba
                                  << "/calls"_ba << true << QByteArray();
    QTest::newRow("bare line feeds") << "GET /x HTTP/1.0\nHost: x\n\n"_ba << 0 << Status::Complete << "GET"_ba
                                     << "/x"_ba << true << QByteArray();
    // The target runs to the end of the line with no blank behind it. The request still counts as
    // complete, and targetEnded is what tells it from a request line with a version.
    QTest::newRow("no blank after the path") << "GET /calls\r\n\r\n"_ba << 0 << Status::Complete << "GET"_ba
                                             << "/calls"_ba << false << QByteArray();
    QTest::newRow("method alone") << "GET\r\n\r\n"_ba << 0 << Status::Complete << "GET"_ba << QByteArray()
                                  << false << QByteArray();
    // The last header line is ended but the empty line is not there yet. For a status other than
    // Complete read() compares nothing else, so the remaining columns are fillers.
    QTest::newRow("head not ended") << "GET / HTTP/1.0\r\nHost: x\r\n"_ba << 0 << Status::Incomplete
                                    << QByteArray() << QByteArray() << false << QByteArray();
    QTest::newRow("POST whole") << post << 0 << Status::Complete << "POST"_ba
                                << "/options"_ba << true << form;
    // Pieces of seven bytes do not line up with the lines: the first is "POST /o", and later cuts
    // fall inside headers and body.
    QTest::newRow("POST in pieces") << post << 7 << Status::Complete << "POST"_ba
                                    << "/options"_ba << true << form;
    QTest::newRow("body not all there") << post.chopped(5) << 0 << Status::Incomplete << QByteArray()
                                        << QByteArray() << false << QByteArray();
    // The head is 49 bytes and the body 16384, so the 16433 bytes go in as four pieces of 4096 and
    // a last one of 49. A body of exactly the cap is still accepted.
    QTest::newRow("body at the cap") << "POST /options HTTP/1.0\r\nContent-Length: 16384\r\n\r\n"_ba + atCap
                                     << 4096 << Status::Complete << "POST"_ba
                                     << "/options"_ba << true << atCap;
    // No body byte is sent here: the announced length, one over the cap, is enough to refuse the
    // request.
    QTest::newRow("body over the cap")
        << "POST /options HTTP/1.0\r\nContent-Length: 16385\r\n\r\n"_ba << 0 << Status::BodyTooLarge
        << QByteArray() << QByteArray() << false << QByteArray();
    // A number this large is expected to be a BadRequest, not BodyTooLarge as 16385 is.
    QTest::newRow("huge length") << "POST / HTTP/1.0\r\ncontent-length: 99999999999999\r\n\r\n"_ba << 0
                                 << Status::BadRequest << QByteArray() << QByteArray() << false
                                 << QByteArray();
    QTest::newRow("negative length") << "POST / HTTP/1.0\r\nContent-Length: -1\r\n\r\n"_ba << 0
                                     << Status::BadRequest << QByteArray() << QByteArray() << false
                                     << QByteArray();
    // Two lengths that disagree leave the end of the body open, so the reader has to refuse rather
    // than pick one of them. The next row shows that a repeated length is accepted when the values
    // agree, whatever the case of the name.
    QTest::newRow("two lengths") << "POST / HTTP/1.0\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab"_ba
                                 << 0 << Status::BadRequest << QByteArray() << QByteArray() << false
                                 << QByteArray();
    QTest::newRow("same length twice")
        << "POST / HTTP/1.0\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\nab"_ba << 0 << Status::Complete
        << "POST"_ba
        << "/"_ba << true << "ab"_ba;
    // The chunks are whole and well formed, yet the request is refused: a chunked body is not
    // something this reader takes.
    QTest::newRow("chunked body")
        << "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n"_ba << 0
        << Status::BadRequest << QByteArray() << QByteArray() << false << QByteArray();
    // The filler alone is as long as the cap, so the head passes it with no empty line in sight.
    // The reader must give up here and not wait for an end that may never come.
    QTest::newRow("head over the cap, not ended")
        << "GET / HTTP/1.0\r\nX: "_ba + QByteArray(RequestReader::MaxHeadBytes, 'x') << 1000
        << Status::HeadTooLarge << QByteArray() << QByteArray() << false << QByteArray();
    // The same head with its end in the same feed: finding the end does not excuse the size.
    QTest::newRow("head over the cap, ended")
        << "GET / HTTP/1.0\r\nX: "_ba + QByteArray(RequestReader::MaxHeadBytes, 'x') + "\r\n\r\n"
        << 0 << Status::HeadTooLarge << QByteArray() << QByteArray() << false << QByteArray();
    // Skips line ends of both kinds before the request line, here arriving one byte at a time.
    QTest::newRow("empty lines first")
        << "\r\n\nGET / HTTP/1.0\r\n\r\n"_ba << 1 << Status::Complete << "GET"_ba
        << "/"_ba << true << QByteArray();
    QTest::newRow("other method") << "HEAD / HTTP/1.0\r\n\r\n"_ba << 0 << Status::Complete << "HEAD"_ba
                                  << "/"_ba << true << QByteArray();
}

void tst_RequestReader::read() {
    QFETCH(QByteArray, input);
    QFETCH(int, piece);
    QFETCH(Status, status);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(bool, targetEnded);
    QFETCH(QByteArray, body);

    RequestReader reader;
    // A piece of 0 makes the step the whole input, so the loop runs once.
    const qsizetype step = piece > 0 ? piece : input.size();
    for (qsizetype at = 0; at < input.size(); at += step) {
        // The last piece may be shorter than the step, and sliced() must not reach past the end,
        // hence the smaller of the two lengths.
        const Status now = reader.feed(QByteArrayView(input).sliced(at, std::min(step, input.size() - at)));
        // A request is never complete before its last byte.
        if (at + step < input.size() && status == Status::Complete)
            QCOMPARE(now, Status::Incomplete);
    }
    QCOMPARE(reader.status(), status);
    // Without a complete request there is nothing to compare, and the table leaves the other
    // columns empty.
    if (status != Status::Complete)
        return;
    QCOMPARE(reader.request().method, method);
    QCOMPARE(reader.request().target, target);
    QCOMPARE(reader.request().targetEnded, targetEnded);
    QCOMPARE(reader.request().body, body);
    // Empty lines before the request line are not part of it.
    QCOMPARE(reader.request().text, input.sliced(input.indexOf(method)));
}

void tst_RequestReader::nextRequestFollowsOnTheSameConnection() {
    RequestReader reader;
    // One feed brings two whole requests and the first word of a third. Only the first is shown
    // until next() is called.
    QCOMPARE(reader.feed("HEAD / HTTP/1.0\r\n\r\nGET /x HTTP/1.0\r\n\r\nPOST"), Status::Complete);
    QCOMPARE(reader.request().method, "HEAD"_ba);
    // Bytes fed while a finished request waits are dropped. Were they kept, they would follow the
    // "POST" already held, and the target checked at the end would be "until" and not "/y".
    QCOMPARE(reader.feed("ignored until next()"), Status::Complete);
    // Moves on to bytes the reader already holds, so the second request is complete with no
    // further feed. A client that sent both at once would otherwise wait for its answer.
    reader.next();
    QCOMPARE(reader.status(), Status::Complete);
    QCOMPARE(reader.request().method, "GET"_ba);
    QCOMPARE(reader.request().text, "GET /x HTTP/1.0\r\n\r\n"_ba);
    reader.next();
    QCOMPARE(reader.status(), Status::Incomplete);
    // Joins the "POST" left over from the first feed. With no Content-Length the request is
    // complete at the end of its head.
    QCOMPARE(reader.feed(" /y HTTP/1.0\r\n\r\n"), Status::Complete);
    QCOMPARE(reader.request().target, "/y"_ba);
}

void tst_RequestReader::headers() {
    RequestReader reader;
    reader.feed(
        "GET / HTTP/1.0\r\nHost:  example\r\nAuthorization: Basic abc= \r\nno colon line\r\n: empty\r\n\r\n");
    QCOMPARE(reader.status(), Status::Complete);
    // Names keep their case and headers their order. Blanks before a value are cut but those after
    // it stay, as in "abc= ", and lines with no colon or with an empty name are left out.
    const QList<std::pair<QByteArray, QByteArray>> expected{{"Host"_ba, "example"_ba},
                                                            {"Authorization"_ba, "Basic abc= "_ba}};
    QCOMPARE(reader.request().headers, expected);
}

void tst_RequestReader::withoutCredentials_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The name, the scheme word, the blank after it and the line end stay; the rest of the value
    // goes.
    QTest::newRow("basic") << u"GET / HTTP/1.0\r\nAuthorization: Basic dXNlcjpwYXNz\r\nHost: x\r\n\r\n"_s
                           << u"GET / HTTP/1.0\r\nAuthorization: Basic \r\nHost: x\r\n\r\n"_s;
    QTest::newRow("lower case") << u"GET / HTTP/1.0\r\nauthorization: basic dXNlcjpwYXNz\r\n\r\n"_s
                                << u"GET / HTTP/1.0\r\nauthorization: basic \r\n\r\n"_s;
    QTest::newRow("capitals, no blank") << u"GET / HTTP/1.0\r\nAUTHORIZATION:Basic dXNlcjpwYXNz\r\n\r\n"_s
                                        << u"GET / HTTP/1.0\r\nAUTHORIZATION:Basic \r\n\r\n"_s;
    // A single word cannot be told from a secret, so it is cut even where a scheme would stand.
    // The folded rows below lose their lone "Basic" for the same reason.
    QTest::newRow("no scheme") << u"GET / HTTP/1.0\r\nAuthorization: dXNlcjpwYXNz\r\n\r\n"_s
                               << u"GET / HTTP/1.0\r\nAuthorization: \r\n\r\n"_s;
    QTest::newRow("more words") << u"GET / HTTP/1.0\r\nAuthorization: Basic a b c\n\n"_s
                                << u"GET / HTTP/1.0\r\nAuthorization: Basic \n\n"_s;
    QTest::newRow("last line") << u"GET / HTTP/1.0\r\nAuthorization: Basic dXNlcjpwYXNz"_s
                               << u"GET / HTTP/1.0\r\nAuthorization: Basic "_s;
    QTest::newRow("twice") << u"Authorization: Basic one\r\nAuthorization: Basic two\r\n"_s
                           << u"Authorization: Basic \r\nAuthorization: Basic \r\n"_s;
    QTest::newRow("other authorization headers")
        << u"GET / HTTP/1.0\r\nProxy-Authorization: Basic cHJveHk=\r\nX-authorization:Basic eA==\r\n\r\n"_s
        << u"GET / HTTP/1.0\r\nProxy-Authorization: Basic \r\nX-authorization:Basic \r\n\r\n"_s;
    // The second line starts with a blank, as a folded one does, but has a name of its own. It is
    // read as a header and so keeps its "Basic".
    QTest::newRow("blanks around the name")
        << u"GET / HTTP/1.0\r\nAuthorization : Basic dXNlcjpwYXNz\r\n Authorization\t: Basic eA==\r\n\r\n"_s
        << u"GET / HTTP/1.0\r\nAuthorization : Basic \r\n Authorization\t: Basic \r\n\r\n"_s;
    // A value folded onto the next lines goes on being the secret until a line that is not folded.
    QTest::newRow("folded value")
        << u"GET / HTTP/1.0\r\nAuthorization: Basic\r\n dXNlcjpwYXNz\r\nHost: x\r\n\r\n"_s
        << u"GET / HTTP/1.0\r\nAuthorization: \r\n \r\nHost: x\r\n\r\n"_s;
    // The blanks that open each folded line stay. The empty line ends the header, so " x: y" after
    // it is untouched though it starts with a blank.
    QTest::newRow("folded twice, with tabs")
        << u"GET / HTTP/1.0\r\nauthorization:\r\n\tBasic\r\n\t dXNlcjpwYXNz\r\n\r\n x: y\r\n"_s
        << u"GET / HTTP/1.0\r\nauthorization:\r\n\t\r\n\t \r\n\r\n x: y\r\n"_s;
    QTest::newRow("folded last line")
        << u"Proxy-Authorization: Basic\n  dXNlcjpwYXNz"_s << u"Proxy-Authorization: \n  "_s;
    QTest::newRow("other headers fold freely")
        << u"Host: x\r\n dXNlcjpwYXNz\r\n\r\n"_s << u"Host: x\r\n dXNlcjpwYXNz\r\n\r\n"_s;
    // The request line has "authorization:" in its path and must come through whole.
    QTest::newRow("request line is no header") << u"GET /authorization: x HTTP/1.0\r\nAuthorization:\r\n"_s
                                               << u"GET /authorization: x HTTP/1.0\r\nAuthorization:\r\n"_s;
    QTest::newRow("nothing to cut") << u"GET /calls HTTP/1.0\r\nHost: x\r\n\r\n"_s
                                    << u"GET /calls HTTP/1.0\r\nHost: x\r\n\r\n"_s;
}

void tst_RequestReader::withoutCredentials() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(svc::http::withoutCredentials(text), shown);
}

void tst_RequestReader::oneLine_data() {
    QTest::addColumn<QString>("text");
    // The bound counts bytes of the UTF-8 result; -1 means no bound.
    QTest::addColumn<qsizetype>("maxBytes");
    QTest::addColumn<QString>("line");
    QTest::newRow("request") << u"GET / HTTP/1.0\r\nHost: x\r\n\r\n"_s << qsizetype(-1)
                             << uR"(GET / HTTP/1.0\r\nHost: x\r\n\r\n)"_s;
    // The expected text is a raw string: the backslash comes out doubled, so a written \r cannot
    // be mistaken for the escape of a real carriage return.
    QTest::newRow("backslash and tab") << u"a\\r\tb"_s << qsizetype(-1) << uR"(a\\r\tb)"_s;
    QTest::newRow("controls") << u"a\u0000b\u001bc\u007fd\u0085e"_s << qsizetype(-1)
                              << uR"(a\x00b\x1bc\x7fd\x85e)"_s;
    QTest::newRow("line separators") << u"a\u2028b\u2029c"_s << qsizetype(-1) << uR"(a\u2028b\u2029c)"_s;
    QTest::newRow("direction controls")
        << u"a\u202eb\u2066c\u200fd"_s << qsizetype(-1) << uR"(a\u202eb\u2066c\u200fd)"_s;
    // The escape takes six bytes, and 2 + 6 is over 7, so it is left out whole. The " [cut]" mark
    // is not counted in the bound.
    QTest::newRow("direction control kept whole") << u"ab\u202e"_s << qsizetype(7) << u"ab [cut]"_s;
    // Markup is not escaped here; text that goes into a page needs that done separately.
    QTest::newRow("markup and accents stay")
        << u"</textarea><script>é"_s << qsizetype(-1) << u"</textarea><script>é"_s;
    // Cut where the next piece would pass the bound, escapes and characters kept whole.
    QTest::newRow("fits exactly") << u"abcd"_s << qsizetype(4) << u"abcd"_s;
    QTest::newRow("one letter too many") << u"abcde"_s << qsizetype(4) << u"abcd [cut]"_s;
    // "abc" is 3 bytes and the escape 2 more, which makes 5 against a bound of 4.
    QTest::newRow("escape kept whole") << u"abc\r\n"_s << qsizetype(4) << u"abc [cut]"_s;
    QTest::newRow("control kept whole") << u"ab\u0001"_s << qsizetype(5) << u"ab [cut]"_s;
    QTest::newRow("accents take two bytes") << u"ééé"_s << qsizetype(5) << u"éé [cut]"_s;
    QTest::newRow("three bytes") << u"€€"_s << qsizetype(5) << u"€ [cut]"_s;
    // 1 + 4 fits into 8 but 1 + 4 + 4 does not, and the surrogate pair is never split.
    QTest::newRow("a pair takes four")
        << u"a\U0001F4DE\U0001F4DE"_s << qsizetype(8) << u"a\U0001F4DE [cut]"_s;
}

void tst_RequestReader::oneLine() {
    QFETCH(QString, text);
    QFETCH(qsizetype, maxBytes);
    QFETCH(QString, line);
    QCOMPARE(svc::http::oneLine(text, maxBytes), line);
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_RequestReader)
#include "tst_RequestReader.moc"
