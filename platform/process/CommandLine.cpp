/*
 * Splits a command line into arguments in a single pass from left to right. Each round of the loop
 * consumes a run of backslashes, a quote, a blank or an ordinary character, and moves the index
 * past what it used. Two flags carry the state between rounds: whether an argument has begun and
 * whether quotes are open.
 */
#include "Process.h"

namespace process {

namespace {

// Other Unicode spaces, such as the no-break space, stay part of the argument.
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

QStringList splitCommandLine(const QString& commandLine) {
    QStringList arguments;
    QString current;
    bool inArgument = false; // distinguishes an empty quoted argument from no argument
    bool quoted = false;
    const qsizetype length = commandLine.size();
    qsizetype i = 0;
    while (i < length) {
        const QChar c = commandLine.at(i);
        if (c == u'\\') {
            qsizetype end = i;
            while (end < length && commandLine.at(end) == u'\\')
                ++end;
            const qsizetype count = end - i;
            inArgument = true;
            if (end < length && commandLine.at(end) == u'"') {
                // Three backslashes and a quote give one backslash and a literal quote.
                current += QString(count / 2, u'\\');
                if (count % 2 == 1) {
                    current += u'"';
                    i = end + 1;
                } else {
                    i = end; // the quote groups, handled next
                }
            } else {
                current += QString(count, u'\\');
                i = end;
            }
            continue;
        }
        if (c == u'"') {
            inArgument = true;
            // Inside quotes "a""b" yields a"b and the quotes stay open after the pair.
            if (quoted && i + 1 < length && commandLine.at(i + 1) == u'"') {
                current += u'"';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
            continue;
        }
        if (!quoted && isBlank(c)) {
            // Only the first blank of a run ends an argument.
            if (inArgument) {
                arguments << current;
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        current += c;
        inArgument = true;
        ++i;
    }
    if (inArgument)
        arguments << current;
    return arguments;
}

} // namespace process
