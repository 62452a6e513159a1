#include "frmMain.h"

#include "ChannelProtocol.h"
#include "WholeNumber.h"

using namespace Qt::StringLiterals;
namespace Tts = ChannelProtocol::Tts;

namespace ttsprog {

namespace {

// Enough of the command log to look back over a long session without growing for ever.
constexpr qsizetype CommandLogLimit = 64 * 1024;

// What follows the command's four-character prefix.
QString valueOf(const QString& text) {
    return text.mid(Tts::PrefixLength);
}

} // namespace

// Tested in this order; the first prefix equal to the text's first four characters handles it.
const frmMain::Command frmMain::Commands[] = {
    {Tts::SRT, &frmMain::onRate},     {Tts::SVC, &frmMain::onVoice},       {Tts::DEV, &frmMain::onDevice},
    {Tts::Say, &frmMain::onSay},      {Tts::Stp, &frmMain::onStop},        {Tts::Fmt, &frmMain::onFormat},
    {Tts::SFS, &frmMain::onFileName}, {Tts::STW, &frmMain::onSpeakToFile}, {Tts::GVC, &frmMain::onVoices},
    {Tts::ULD, &frmMain::onUnload},
};

frmMain::frmMain(VoiceMaker makeVoice, QObject* parent)
    : QObject(parent), uDat(channels::ChannelControl::Role::Both, ChannelProtocol::ProgramTts.toString()),
      m_makeVoice(std::move(makeVoice)) {
    connect(&uDat, &channels::ChannelControl::Received, this, &frmMain::uDat_Received);
    connect(&uDat, &channels::ChannelControl::Closed, this, &frmMain::uDat_Closed);
}

frmMain::~frmMain() = default;

void frmMain::Form_Load() {
    m_loaded = true;
    uDat.Connect(ChannelProtocol::SpeechHelperChannel);
    InitTTS();
}

void frmMain::Form_Unload() {
    uDat.Disconnect();
    if (!m_loaded)
        return;
    m_loaded = false;
    emit Unloaded();
}

void frmMain::uDat_Received(const QString& text) {
    Text1 += text + u"\r\n"_s;
    if (Text1.size() > CommandLogLimit)
        Text1.remove(0, Text1.size() - CommandLogLimit);

    const QStringView prefix = QStringView(text).left(Tts::PrefixLength);
    for (const Command& command : Commands) {
        if (prefix == command.prefix) {
            (this->*command.handle)(text);
            return;
        }
    }
}

void frmMain::uDat_Closed() {
    Form_Unload();
}

void frmMain::Voice_EndStream() {
    uDat.Send(Tts::ENST.toString());
}

void frmMain::answerUnstarted(int streamNumber) {
    if (streamNumber == 0)
        Voice_EndStream();
}

void frmMain::onRate(const QString& text) {
    if (const std::optional<qint16> rate = common::shortWholeNumber(valueOf(text)))
        SetRate(*rate);
}

void frmMain::onVoice(const QString& text) {
    if (const std::optional<qint16> index = common::shortWholeNumber(valueOf(text)))
        SetVoice(*index);
}

void frmMain::onDevice(const QString& text) {
    // A bad index applies the last good one again.
    lOutputIndex = common::wholeNumber(valueOf(text)).value_or(lOutputIndex);
    SetAudioDevice();
}

void frmMain::onSay(const QString& text) {
    // text CRLF output index CRLF rate CRLF voice index CRLF format number; lines after these are ignored.
    const QStringList lines = ChannelProtocol::split(text);
    if (lines.size() < 5)
        return;
    const std::optional<qint16> format = common::shortWholeNumber(lines[4]);
    const std::optional<qint16> voice = common::shortWholeNumber(lines[3]);
    const std::optional<qint16> rate = common::shortWholeNumber(lines[2]);
    const std::optional<qint32> device = common::wholeNumber(lines[1]);
    if (format && voice && rate && device)
        SayTxt(valueOf(lines[0]), *device, *rate, *voice, *format);
}

void frmMain::onStop(const QString&) {
    StopSpeak();
}

void frmMain::onFormat(const QString& text) {
    // Only exactly "1" counts, and nothing turns mu-law off again.
    if (valueOf(text) == u"1")
        bULaw = true;
}

void frmMain::onFileName(const QString& text) {
    SetFileStreamName(valueOf(text));
}

void frmMain::onSpeakToFile(const QString& text) {
    SpeakToWaveFile(valueOf(text));
}

void frmMain::onVoices(const QString&) {
    QString list = GetVoicesList();
    list.chop(ChannelProtocol::FieldSeparator.size());
    uDat.Send(ChannelProtocol::ttsCommand(Tts::GVCS, list));
}

void frmMain::onUnload(const QString&) {
    Form_Unload();
}

} // namespace ttsprog
