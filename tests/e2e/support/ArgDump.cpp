/*
 * Reads back the two files a run leaves: NUL-terminated arguments at the output path and text
 * lines beside it under ".status". waitForArgDump polls for the first file alone and belongs
 * before readArgDump, which turns a file it cannot open into an empty list.
 */
#include "ArgDump.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace e2e {

QString argDumpProgram() {
    return QStringLiteral(ARGV_DUMP_PROGRAM);
}

QString ArgDump::statusValue(const QString& key) const {
    for (const QString& line : status) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed();
    }
    return {};
}

ArgDump readArgDump(const QString& out) {
    ArgDump dump;
    QFile arguments(out);
    if (arguments.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = arguments.readAll();
        qsizetype start = 0;
        // "a\0\0b\0" gives "a", "" and "b"; bytes after the last NUL are dropped.
        for (qsizetype end = bytes.indexOf('\0'); end >= 0; end = bytes.indexOf('\0', start)) {
            dump.arguments << QString::fromUtf8(bytes.mid(start, end - start));
            start = end + 1;
        }
    }
    QFile status(out + u".status"_s);
    if (status.open(QIODevice::ReadOnly))
        dump.status = QString::fromUtf8(status.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return dump;
}

bool waitForArgDump(const QString& out, int deadlineMs) {
    return QTest::qWaitFor([&] { return QFile::exists(out); }, deadlineMs);
}

} // namespace e2e
