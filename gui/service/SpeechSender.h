#pragma once

#include <QString>
#include <QStringList>

namespace channels {
class ChannelControl;
}

namespace gui {

// The desktop program's speech commands to the line service on its speech channel (106). Each is
// sent only when the line service's process channel (105) can be joined, as the only sign that the
// line service is there; nothing is queued or answered. Line breaks in a text become blanks, since
// the fields of a message are separated by CR LF: a line of the text is never read as a field.
//
// The service manager's two ends are bound once it is loaded (Forms does that); until then, and
// after the exit, nothing is sent.
class SpeechSender final {
public:
    // udiProc: the sending end the join test uses; uDiTTS: the sending end joined to 106.
    void Bind(channels::ChannelControl* udiProc, channels::ChannelControl* uDiTTS);

    // "Say": the line service speaks the text on the PC's sound card, cutting off what it spoke.
    bool Say(const QString& text) const;
    // "TestTTSSay": the line service speaks the text on the PC's sound card in the voice of that index
    // at that rate (-10 to 10), as a test of the speech settings before they are stored.
    bool TestSay(const QString& text, int voice, int rate) const;
    // "StopSay": the line service stops speaking.
    bool StopSay() const;
    // "MakeWave": the line service speaks the text into the wave file (a full path); it writes the file
    // whole under its name once the text is spoken, and nothing for an empty text.
    bool MakeWave(const QString& text, const QString& wavePath) const;

    // The text with each line break (CR LF, CR or LF) turned into one blank.
    static QString OneLine(const QString& text);

private:
    bool Send(QStringView keyword, const QStringList& fields) const;

    channels::ChannelControl* m_udiProc = nullptr;
    channels::ChannelControl* m_uDiTTS = nullptr;
};

} // namespace gui
