/*
 * Turns the traffic of one simulated call into timed sentences and a closing summary. Commands the
 * caller sends arrive in onSent and events from the line in onEvent; both print through tell and
 * store what the summary needs, such as rings, digits, things heard and who hung up first. finish
 * builds the summary from that state and silences tell, so it belongs at the very end. The
 * narrator only listens and never sends anything to the line itself.
 */
#include "CallNarrator.h"

#include <QFileInfo>

#include "LineConnection.h"
#include "LineText.h"

namespace {

// A spoken text longer than this is cut in the summary.
constexpr qsizetype SummaryTextLength = 60;

// One decimal is enough for reading: 12340 ms becomes "12.3 s".
QString seconds(qint64 ms) {
    return QString::number(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

// Escapes are decoded on the UTF-8 bytes, and only the result is read as text again.
QString decoded(const QString& escaped) {
    return QString::fromUtf8(EzTapi::LineText::decodeEscapes(escaped.toUtf8()));
}

QString rings(int count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" ring") : QStringLiteral(" rings"));
}

} // namespace

// The clock starts here, so times count from construction, which includes any wait for the line to
// open.
CallNarrator::CallNarrator(LineConnection& line, CallScenario::Options options, QString programFolder,
                           Print print, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_folder(std::move(programFolder)),
      m_print(std::move(print)) {
    m_clock.start();
    connect(&line, &LineConnection::sent, this, &CallNarrator::onSent);
    connect(&line, &LineConnection::eventLine, this,
            [this](const QString&, const QString& event) { onEvent(event); });
}

void CallNarrator::tell(const QString& text) {
    if (m_finished)
        return;
    // The time is padded to eight characters so the texts line up. The text is filled in last, so
    // a "%1" inside spoken words is left as it is.
    m_print(QStringLiteral("%1  %2").arg(seconds(m_clock.elapsed()), 8).arg(text));
}

QString CallNarrator::shown(const QString& path) const {
    // The added slash keeps a sibling folder from matching: with folder /opt/app, /opt/app/a.wav
    // becomes a.wav, but /opt/app2/a.wav stays whole.
    const QString inside = m_folder + QLatin1Char('/');
    return path.startsWith(inside) ? path.mid(inside.size()) : path;
}

void CallNarrator::onSent(const QString& command) {
    const QString word = command.section(QLatin1Char(' '), 0, 0);
    // Everything after the first space, further spaces included, so file names with spaces
    // survive.
    const QString rest = command.section(QLatin1Char(' '), 1);
    if (word == QLatin1String("OFFER")) {
        tell(QStringLiteral("calling"));
    } else if (word == QLatin1String("RING")) {
        tell(QStringLiteral("ring ") + QString::number(++m_rings));
    } else if (word == QLatin1String("CID")) {
        // Number and name come from the options because the command carries them escaped.
        tell(QStringLiteral("caller ID sent: ") + m_options.number + QStringLiteral(", ") + m_options.name);
    } else if (word == QLatin1String("DIGIT")) {
        m_digits += rest;
        tell(QStringLiteral("the caller keys ") + rest);
    } else if (word == QLatin1String("AUDIO")) {
        m_spoke = true;
        tell(QStringLiteral("the caller speaks: ") + QFileInfo(rest).fileName() + QStringLiteral(" (") +
             seconds(m_options.sayMs) + QLatin1Char(')'));
    } else if (word == QLatin1String("HANGUP")) {
        // Whoever hung up first is kept: a HANGUP sent after the line has dropped the call does
        // not change the summary.
        if (!m_lineHungUp)
            m_callerHungUp = true;
        tell(QStringLiteral("the caller hangs up"));
    }
}

void CallNarrator::onEvent(const QString& event) {
    const QString word = event.section(QLatin1Char(' '), 0, 0);
    const QString rest = event.section(QLatin1Char(' '), 1);
    if (word == QLatin1String("OPENED")) {
        tell(QStringLiteral("the line is open"));
    } else if (word == QLatin1String("CLOSED")) {
        // The first ring goes out together with the offer, so no rings yet means the call has not
        // started and the scenario is still waiting.
        tell(m_rings == 0 ? QStringLiteral("the line is closed: the caller waits for it to open")
                          : QStringLiteral("the line is closed"));
    } else if (word == QLatin1String("ANSWERED")) {
        // Stored apart from m_rings; zero would be a valid count, which is why -1 stands for not
        // answered.
        m_ringsAtAnswer = m_rings;
        tell(QStringLiteral("answered after ") + rings(m_rings));
    } else if (word == QLatin1String("PLAY")) {
        m_heard << shown(rest);
        tell(QStringLiteral("the line plays ") + shown(rest));
    } else if (word == QLatin1String("SAY")) {
        const QString text = decoded(rest);
        // Only the summary copy is cut, a 75-character text to its first 60 and "..."; the line
        // told below has it in full.
        m_heard << QLatin1Char('"') +
                       (text.size() > SummaryTextLength ? text.left(SummaryTextLength) + QStringLiteral("...")
                                                        : text) +
                       QLatin1Char('"');
        tell(QStringLiteral("the line says: \"") + text + QLatin1Char('"'));
    } else if (event == QLatin1String("MONITOR ON")) {
        tell(QStringLiteral("the line listens for digits"));
    } else if (word == QLatin1String("RECORD")) {
        m_recording = shown(rest);
        tell(QStringLiteral("the line records the caller into ") + m_recording);
    } else if (word == QLatin1String("RECORDEND")) {
        tell(QStringLiteral("the recording ends"));
    } else if (word == QLatin1String("DROPPED")) {
        // A drop after the caller's own HANGUP only confirms it; without one, the line ended the
        // call.
        m_lineHungUp = !m_callerHungUp;
        tell(m_callerHungUp ? QStringLiteral("the line drops the call")
                            : QStringLiteral("the line hangs up"));
    } else if (word == QLatin1String("IDLE")) {
        // Must be stored before finish runs, or the summary says that the call did not end.
        m_endMs = m_clock.elapsed();
        tell(QStringLiteral("the call is over"));
    } else if (word == QLatin1String("ERROR")) {
        tell(QStringLiteral("the line refused: ") + rest);
    } else if (word == QLatin1String("DIALED") || word == QLatin1String("REFUSED")) {
        tell(event);
    }
    // The ends of plays and speech and the end of digit listening tell the caller nothing new.
}

// Parts that never happened are left out. A call may give "Summary: answered after 2 rings; keyed
// 12; the line hung up; 14.2 s in all."
QString CallNarrator::finish() {
    m_finished = true;
    QStringList parts;
    parts << (m_ringsAtAnswer >= 0 ? QStringLiteral("answered after ") + rings(m_ringsAtAnswer)
                                   : QStringLiteral("not answered after ") + rings(m_rings));
    if (!m_heard.isEmpty())
        parts << QStringLiteral("heard ") + m_heard.join(QStringLiteral(", then "));
    if (!m_digits.isEmpty())
        parts << QStringLiteral("keyed ") + m_digits;
    if (m_spoke) {
        parts << QStringLiteral("said ") + QFileInfo(m_options.sayPath).fileName() + QStringLiteral(" (") +
                     seconds(m_options.sayMs) + QLatin1Char(')') +
                     (m_recording.isEmpty() ? QString() : QStringLiteral(" into ") + m_recording);
    }
    if (m_callerHungUp)
        parts << QStringLiteral("the caller hung up");
    else if (m_lineHungUp)
        parts << QStringLiteral("the line hung up");
    if (m_endMs >= 0)
        parts << seconds(m_endMs) + QStringLiteral(" in all");
    else
        parts << QStringLiteral("the call did not end");
    return QStringLiteral("Summary: ") + parts.join(QStringLiteral("; ")) + QLatin1Char('.');
}
