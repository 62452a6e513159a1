/*
 * Builds one message per speech command and sends it on the speech channel, once the process
 * channel could be joined. The public methods choose keyword and fields, and the private Send
 * makes the checks for all of them. Both ends are borrowed pointers, so they must outlive their
 * use here or be bound to null first.
 */
#include "SpeechSender.h"

#include <QRegularExpression>

#include "ChannelControl.h"
#include "ChannelProtocol.h"

namespace gui {

void SpeechSender::Bind(channels::ChannelControl* udiProc, channels::ChannelControl* uDiTTS) {
    m_udiProc = udiProc;
    m_uDiTTS = uDiTTS;
}

bool SpeechSender::Say(const QString& text) const {
    return Send(ChannelProtocol::Say, {OneLine(text)});
}

bool SpeechSender::TestSay(const QString& text, int voice, int rate) const {
    return Send(ChannelProtocol::TestTTSSay, {OneLine(text), QString::number(voice), QString::number(rate)});
}

bool SpeechSender::StopSay() const {
    return Send(ChannelProtocol::StopSay, {});
}

bool SpeechSender::MakeWave(const QString& text, const QString& wavePath) const {
    return Send(ChannelProtocol::MakeWave, {OneLine(text), wavePath});
}

QString SpeechSender::OneLine(const QString& text) {
    // CR LF stands first in the pattern so that the pair matches as one: "a\r\nb" becomes "a b"
    // with one blank, not two.
    static const QRegularExpression LineBreak(QStringLiteral("\r\n|\r|\n"));
    return QString(text).replace(LineBreak, QStringLiteral(" "));
}

bool SpeechSender::Send(QStringView keyword, const QStringList& fields) const {
    if (!m_udiProc || !m_uDiTTS || !m_udiProc->Connect(ChannelProtocol::ProcessChannel))
        return false;
    return m_uDiTTS->Send(ChannelProtocol::message(keyword, fields));
}

} // namespace gui
