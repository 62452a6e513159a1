// Fuzz target of the web server's request reader: the input's first byte sets how many bytes arrive
// at a time, the rest is what a client sends on one connection.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "HttpRequest.h"

using svc::http::RequestReader;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

void checkRequest(const svc::http::HttpRequest& request) {
    check(request.body.size() <= RequestReader::MaxBodyBytes);
    check(request.text.size() <= RequestReader::MaxHeadBytes + RequestReader::MaxBodyBytes);
    check(request.text.endsWith(request.body));
    const QString text = QString::fromLatin1(request.text);
    const QString shown = svc::http::withoutCredentials(text);
    check(shown.size() <= text.size());
    const QString line = svc::http::oneLine(shown);
    check(!line.contains(u'\r') && !line.contains(u'\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArrayView input(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    RequestReader reader;
    for (qsizetype at = 0; at < input.size(); at += piece) {
        reader.feed(input.sliced(at, std::min(piece, input.size() - at)));
        // What the server does with a request it does not answer: read on for the next one.
        for (int requests = 0; reader.status() == RequestReader::Status::Complete && requests < 64;
             ++requests) {
            checkRequest(reader.request());
            reader.next();
        }
    }
    return 0;
}
