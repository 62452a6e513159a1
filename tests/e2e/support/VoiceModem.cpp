/*
 * Drives the modem emulator by text commands and follows it through the lines it prints. Each
 * printed line lands in m_events through outputLine(), and the waiting methods share one reading
 * position, m_next, that only moves forward. A test must therefore wait for events in the order
 * they come, while commands() looks at the whole history whatever was consumed. The audio played
 * to the line goes by way of a raw file that lineOut() reads.
 */
#include "VoiceModem.h"

#include <algorithm>
#include <cstdlib>

#include <QFile>
#include <QTest>

#include "OutsideText.h"

using namespace Qt::StringLiterals;

namespace e2e {

VoiceModem::VoiceModem(const QString& name)
    : m_link(m_dir.filePath(name)), m_out(m_dir.filePath(u"line-out.raw"_s)) {}

QString VoiceModem::executable() {
    return QStringLiteral(VELLUMOR_VOICE_MODEM);
}

bool VoiceModem::start(int deadlineMs) {
    // launch() gets m_ready as its condition, which turns true when outputLine() sees the
    // emulator's "PTY " line.
    return m_dir.isValid() && launch(
                                  executable(), {u"--link"_s, m_link, u"--out"_s, m_out},
                                  [this] { return m_ready; }, deadlineMs);
}

QString VoiceModem::deviceName(const QString& model) const {
    // A port's name is shown as a journal writes it: what would break a line escaped.
    return model + u" ("_s + common::journalLineSafe(m_link.section(u'/', -1)) + u')';
}

void VoiceModem::set(const QString& key, const QString& value) {
    command("SET " + key.toUtf8() + ' ' + value.toUtf8());
}

void VoiceModem::mute(bool on) {
    command(on ? "MUTE on" : "MUTE off");
}

void VoiceModem::muteAt(const QString& atCommand) {
    command("MUTE at " + atCommand.toLatin1());
}

void VoiceModem::garbage(bool on) {
    command(on ? "GARBAGE on" : "GARBAGE off");
}

void VoiceModem::call(int rings, int gapMs, const QString& number, const QString& name) {
    // call(2, 6000, "555", "Ann") sends "CALL 2 6000 555|Ann".
    command("CALL " + QByteArray::number(rings) + ' ' + QByteArray::number(gapMs) + ' ' + number.toUtf8() +
            '|' + name.toUtf8());
}

void VoiceModem::callAt(const QString& atCommand, int rings, int gapMs, const QString& number,
                        const QString& name) {
    command("CALLAT " + atCommand.toLatin1() + ' ' + QByteArray::number(rings) + ' ' +
            QByteArray::number(gapMs) + ' ' + number.toUtf8() + '|' + name.toUtf8());
}

void VoiceModem::ring() {
    command("RING");
}

void VoiceModem::say(const QString& wavePath) {
    command("SAY " + wavePath.toUtf8());
}

void VoiceModem::speak(const QString& wavePath) {
    command("SPEAK " + wavePath.toUtf8());
}

void VoiceModem::dataMode() {
    command("DATAMODE");
}

void VoiceModem::digits(const QString& digits, int gapMs) {
    command("DIGITS " + digits.toUtf8() + ' ' + QByteArray::number(gapMs));
}

void VoiceModem::event(char code) {
    // The QByteArray is needed: a plain literal plus a char would move the pointer instead of
    // appending the code.
    command(QByteArray("EVENT ") + code);
}

void VoiceModem::hangup() {
    command("HANGUP");
}

void VoiceModem::answer() {
    command("ANSWER");
}

void VoiceModem::mark() {
    command("MARK");
}

void VoiceModem::hold(int ms) {
    command("HOLD " + QByteArray::number(ms));
}

void VoiceModem::flood(const QByteArray& codes, int count) {
    command("FLOOD " + codes + ' ' + QByteArray::number(count));
}

void VoiceModem::line(const QString& text) {
    command("LINE " + text.toUtf8());
}

void VoiceModem::noise(int bytes, quint32 seed) {
    command("NOISE " + QByteArray::number(bytes) + ' ' + QByteArray::number(seed));
}

void VoiceModem::unplug() {
    command("UNPLUG");
}

void VoiceModem::plug() {
    command("PLUG");
}

void VoiceModem::outputLine(const QString& text) {
    // Nothing sets the flag back, so started() stays true after unplug().
    if (text.startsWith(u"PTY "_s))
        m_ready = true;
    m_events << text;
}

bool VoiceModem::take(const QString& prefix, QString& found) {
    for (qsizetype i = m_next; i < m_events.size(); ++i) {
        const QString& event = m_events.at(i);
        // The blank keeps whole words apart: "STATE" finds "STATE OFFHOOK" but not "STATEX".
        if (event == prefix || event.startsWith(prefix + u' ')) {
            found = event;
            // Events skipped on the way are consumed with the found one. Without a match m_next
            // stays, so the next poll looks at the same events again and a wait for another prefix
            // can still find them.
            m_next = i + 1;
            return true;
        }
    }
    return false;
}

QString VoiceModem::waitFor(const QString& prefix, int deadlineMs) {
    QString found;
    return QTest::qWaitFor([&] { return take(prefix, found); }, deadlineMs) ? found : QString();
}

QString VoiceModem::waitForWithoutEvents(const QString& prefix, int deadlineMs) {
    // take() moves the same m_next as in waitFor(), so the two kinds of wait can be mixed.
    QString found;
    return waitWithoutEvents([&] { return take(prefix, found); }, deadlineMs) ? found : QString();
}

QStringList VoiceModem::commands() const {
    QStringList list;
    for (const QString& event : m_events) {
        // "AT ATZ" is listed as "ATZ".
        if (event.startsWith(u"AT "_s))
            list << event.mid(3);
    }
    return list;
}

std::vector<int16_t> VoiceModem::lineOut() const {
    QFile file(m_out);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // A last odd byte, half a sample, is left out.
    std::vector<int16_t> samples(size_t(bytes.size() / 2));
    // The low byte comes first: 0x34 0x12 gives 0x1234. Going through uint8_t keeps a byte such as
    // 0xFF from being sign-extended over the other half.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(uint8_t(bytes[qsizetype(2 * i)])) |
                             uint16_t(uint8_t(bytes[qsizetype(2 * i + 1)])) << 8);
    return samples;
}

qsizetype findSamples(const std::vector<int16_t>& haystack, const std::vector<int16_t>& needle,
                      int tolerance) {
    // The needle is cut to the part from its first to its last non-zero sample: {0, 0, 500, -300,
    // 0} leaves {500, -300}. The offset returned is where the 500 matches, not where the silence
    // before it would begin.
    auto first = std::find_if(needle.begin(), needle.end(), [](int16_t s) { return s != 0; });
    auto last = std::find_if(needle.rbegin(), needle.rend(), [](int16_t s) { return s != 0; }).base();
    // An empty needle or one of zeros alone has nothing to look for. For the zeros, first is the
    // end and last the beginning.
    if (first >= last)
        return -1;
    const std::vector<int16_t> core(first, last);
    if (core.size() > haystack.size())
        return -1;
    for (size_t at = 0; at + core.size() <= haystack.size(); ++at) {
        // The first sample rules out most places cheaply. With a tolerance of 10, 505 passes for
        // 500 and 511 does not.
        if (std::abs(int(haystack[at]) - int(core[0])) > tolerance)
            continue;
        bool same = true;
        for (size_t i = 1; i < core.size() && same; ++i)
            same = std::abs(int(haystack[at + i]) - int(core[i])) <= tolerance;
        if (same)
            return qsizetype(at);
    }
    return -1;
}

} // namespace e2e
