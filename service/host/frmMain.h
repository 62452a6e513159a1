#pragma once

#include <memory>

#include <QObject>
#include <QString>

#include "HostParts.h"
#include "RegistryRoutines.h"

namespace channels {
class ChannelControl;
}

namespace svc {

// The line service's hidden main form: its load brings the service up in a fixed order, its unload
// takes the other forms down; it carries out the commands of the process and speech channels and
// holds the web options the web access server reads.
class frmMain final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMain)

public:
    explicit frmMain(HostParts parts, QObject* parent = nullptr);
    ~frmMain() override;

    void Load();
    void Unload();
    bool IsLoaded() const { return m_loaded; }

    void GetWebOptions();

    // Handlers of udiProc (105) and uDiTTS (106).
    void udiProc_Received(const QString& text);
    void uDiTTS_Received(const QString& text);

    // Never shown; the caption is kept for what reads it.
    QString Caption;

    RegistryRoutines Reg;

    qint32 RCWWWPort = 0;
    qint32 RCWWWAllow = 0;
    qint32 RCWWWProtect = 0;
    QString RCWWWUserName;
    QString RCWWWPass;
    QString RCWWWStartPage;
    qint32 RCWWWViewCalls = 0;
    qint32 RCWWWViewOptions = 0;
    QString RCWWWViewLog;

    // The loaded parts, for the owner and for tests; null while not loaded.
    SpeechForm* speechForm() const { return m_tts.get(); }
    LoadedPart* webServer() const { return m_http.get(); }
    LineForm* lineForm() const { return m_line.get(); }

signals:
    // The form was unloaded: in process mode the program ends.
    void Unloaded();

private:
    QString readValue(const QString& subkey, const QString& name);
    void LoadWeb();
    void UnloadWeb();
    void ReadSoundDevice(bool replaceFirst);

    HostParts m_parts;
    bool m_loaded = false;
    channels::ChannelControl* m_udiProc = nullptr;
    channels::ChannelControl* m_uDiTTS = nullptr;
    std::unique_ptr<TelephonyControl> m_tapi1;
    std::unique_ptr<SoundDeviceList> m_wave1;
    std::unique_ptr<SpeechForm> m_tts;
    std::unique_ptr<LoadedPart> m_http;
    std::unique_ptr<LineForm> m_line;
};

} // namespace svc
