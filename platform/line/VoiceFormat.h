#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// The voice data formats a modem offers (AT+VSM=?), the one the line takes, and the conversion of its
// samples to and from the line layer's 8 kHz 16-bit samples.
namespace EzTapi::modem {

enum class Encoding {
    Linear16,      // signed 16-bit, low byte first
    Linear8,       // unsigned 8-bit (offset binary)
    SignedLinear8, // signed 8-bit
    MuLaw,         // G.711 mu-law
    ALaw,          // G.711 A-law
};

QString encodingName(Encoding encoding);
int bytesPerSample(Encoding encoding);

uint8_t muLawFromLinear(int16_t sample);
int16_t linearFromMuLaw(uint8_t code);
uint8_t aLawFromLinear(int16_t sample);
int16_t linearFromALaw(uint8_t code);

// The samples in the modem's format (DLE not yet shielded).
QByteArray encodeSamples(const int16_t* samples, int count, Encoding encoding);

// The modem's bytes as 16-bit samples; keeps half a 16-bit sample across calls.
class SampleDecoder {
public:
    explicit SampleDecoder(Encoding encoding = Encoding::Linear16) : m_encoding(encoding) {}
    void reset(Encoding encoding) {
        m_encoding = encoding;
        m_pending.reset();
    }
    // Appends the samples of these bytes.
    void decode(const char* bytes, qsizetype count, std::vector<int16_t>& out);

private:
    Encoding m_encoding;
    std::optional<uint8_t> m_pending;
};

// One line of AT+VSM=?: code, name, bits per sample and sample rates.
struct VoiceMethod {
    int code = -1;
    QString name;
    int bits = 0;
    QString rates; // as the modem wrote them: "8000", "(7200,8000)", "(7200-11025)"; empty for any
    std::optional<Encoding> encoding; // what the name and bits say; none when we cannot convert it
    bool takes8000 = false;
};

std::vector<VoiceMethod> parseVoiceMethods(const QStringList& lines);
// The format the line uses, at 8000 Hz: 16-bit linear where the port carries it (`linear16`), then mu-law,
// A-law and 8-bit linear, which a quiet caller's voice drowns in; 16-bit linear on a port too slow for it
// only when nothing else is offered.
std::optional<VoiceMethod> chooseVoiceMethod(const std::vector<VoiceMethod>& methods, bool linear16);
// "133 LINEAR 16-bit" for journals and modemcheck.
QString describe(const VoiceMethod& method);

} // namespace EzTapi::modem
