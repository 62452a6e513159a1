/*
 * Fills the shared table of wave formats and converts a single record to and from its 28-byte
 * little-endian form. InitWaveFormats has to run before the table is read, because its entries are
 * all zero until then. serialise and parse use the same offsets, so a record passed through both
 * compares equal.
 */
#include "WaveFormats.h"

#include <QtEndian>

namespace mdlWaveFormats {

std::array<WaveFormatRecord, WaveFormatCount> WaveFormats{};

void InitWaveFormats() {
    WaveFormatRecord pcm;
    pcm.wFormatTag = 1;
    pcm.nChannels = 1;
    pcm.nSamplesPerSec = 8000;
    pcm.wBitsPerSample = 16;
    // One mono sample takes 16 / 8 * 1 = 2 bytes, so the next line gives 2 * 8000 = 16000 bytes a
    // second.
    pcm.nBlockAlign = quint16(pcm.wBitsPerSample / 8 * pcm.nChannels);
    pcm.nAvgBytesPerSec = pcm.nBlockAlign * pcm.nSamplesPerSec;
    WaveFormats[PCM16] = pcm;

    // The values follow the declaration order of WaveFormatRecord, so reordering its fields would
    // change these entries. Extra bytes not listed stay zero.
    WaveFormats[MuLaw] = {7, 1, 8000, 8000, 1, 8, 0, {}};
    // TrueSpeech announces its 32-byte extension but the record carries only the first 10 bytes.
    WaveFormats[TrueSpeech] = {0x22, 1, 8000, 1067, 32, 1, 32, {0x01, 0x00, 0xF0, 0x00, 0x00, 0xF0, 0x40}};
    WaveFormats[Gsm610] = {0x31, 1, 8000, 1625, 65, 0, 2, {0x40, 0x01}};
    WaveFormats[ImaAdpcm] = {0x11, 1, 8000, 4055, 256, 4, 2, {0xF9, 0x01}};
}

void CopyWaveFormat(const WaveFormatRecord& source, WaveFormatRecord& destination) {
    destination = source;
}

QByteArray serialise(const WaveFormatRecord& record) {
    QByteArray bytes(WaveFormatRecordSize, '\0');
    auto* p = reinterpret_cast<uchar*>(bytes.data());
    // Each field is written at a fixed offset, so neither struct padding nor the machine's byte
    // order reaches the result.
    qToLittleEndian<quint16>(record.wFormatTag, p);
    qToLittleEndian<quint16>(record.nChannels, p + 2);
    qToLittleEndian<quint32>(record.nSamplesPerSec, p + 4);
    qToLittleEndian<quint32>(record.nAvgBytesPerSec, p + 8);
    qToLittleEndian<quint16>(record.nBlockAlign, p + 12);
    qToLittleEndian<quint16>(record.wBitsPerSample, p + 14);
    qToLittleEndian<quint16>(record.cbSize, p + 16);
    for (std::size_t i = 0; i < record.extra.size(); ++i)
        p[18 + i] = record.extra[i];
    return bytes;
}

std::optional<WaveFormatRecord> parse(QByteArrayView bytes) {
    // The reads below go up to p[18 + 9], byte 27.
    if (bytes.size() < WaveFormatRecordSize)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    WaveFormatRecord record;
    record.wFormatTag = qFromLittleEndian<quint16>(p);
    record.nChannels = qFromLittleEndian<quint16>(p + 2);
    record.nSamplesPerSec = qFromLittleEndian<quint32>(p + 4);
    record.nAvgBytesPerSec = qFromLittleEndian<quint32>(p + 8);
    record.nBlockAlign = qFromLittleEndian<quint16>(p + 12);
    record.wBitsPerSample = qFromLittleEndian<quint16>(p + 14);
    record.cbSize = qFromLittleEndian<quint16>(p + 16);
    for (std::size_t i = 0; i < record.extra.size(); ++i)
        record.extra[i] = p[18 + i];
    return record;
}

} // namespace mdlWaveFormats
