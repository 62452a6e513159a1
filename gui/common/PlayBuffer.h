#pragma once

#include <QtGlobal>

namespace gui {

// The buffer the message players hand the wave component, by the file's format tag.
constexpr qint32 PlayBufferSize(quint16 formatTag) {
    switch (formatTag) {
    case 0x01: // PCM
    case 0x07: // mu-law
        return 800;
    case 0x31: // GSM 6.10
        return 130;
    case 0x22: // TrueSpeech
        return 160;
    default:
        return 0;
    }
}

} // namespace gui
