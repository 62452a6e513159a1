/*
 * Runs a private pulseaudio daemon, records what is played on its null sink and measures how loud
 * that was. start() has to succeed first: it creates the socket run/native in the temporary
 * folder, and the pactl check, the recorder and the programs under test all reach the daemon
 * through it. startRecording() then runs parec on the sink's monitor, and recorded() moves its
 * output into m_samples bit by bit. loudestStretch() works on such samples alone and needs no
 * server.
 */
#include "PulseServer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include "ProgramProcess.h"

using namespace Qt::StringLiterals;

namespace e2e {

namespace {

// The daemon's module, the recorder's device and the clients' PULSE_SINK must all agree on this
// name.
const QString SinkName = u"testsink"_s;
constexpr int Deadline = 30000;

} // namespace

PulseServer::PulseServer() = default;

PulseServer::~PulseServer() {
    // The recorder is a client of the daemon, so it goes first.
    stopHelper(m_recorder);
    stopHelper(m_daemon);
}

bool PulseServer::available() {
    return !QStandardPaths::findExecutable(u"pulseaudio"_s).isEmpty();
}

bool PulseServer::start() {
    if (!m_folder.isValid() || !QDir(m_folder.path()).mkpath(u"home"_s) ||
        !QDir(m_folder.path()).mkpath(u"run"_s)) {
        m_error = u"cannot make the daemon's folder"_s;
        return false;
    }
    // A runtime folder has to be accessible to its owner alone.
    QFile::setPermissions(m_folder.filePath(u"run"_s),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Its home and runtime folder are the test's; no session bus, so it looks for no desktop.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, m_folder.filePath(u"home"_s));
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_folder.filePath(u"run"_s));
    environment.insert(u"PULSE_RUNTIME_PATH"_s, m_folder.filePath(u"run"_s));
    environment.insert(u"PULSE_STATE_PATH"_s, m_folder.filePath(u"state"_s));
    environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    environment.remove(u"PULSE_SERVER"_s);
    m_daemon.setProcessEnvironment(environment);
    // The daemon logs to standard error; merging the channels lets readAll() below put that log
    // into the error text.
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    // Only the modules named: no configuration file, no hardware, no idle exit; root is allowed as a
    // per-user daemon, as in a CI container.
    m_daemon.start(u"pulseaudio"_s,
                   {u"--system=false"_s, u"--daemonize=no"_s, u"--disallow-exit"_s, u"--exit-idle-time=-1"_s,
                    u"--use-pid-file=false"_s, u"--disable-shm=true"_s, u"-n"_s,
                    u"--load=module-null-sink sink_name="_s + SinkName,
                    u"--load=module-native-protocol-unix auth-anonymous=1 socket="_s +
                        m_folder.filePath(u"run/native"_s),
                    u"--log-target=stderr"_s});
    if (!m_daemon.waitForStarted(Deadline)) {
        m_error = u"pulseaudio did not start: "_s + m_daemon.errorString();
        return false;
    }
    // Up once a client is served.
    const QDeadlineTimer deadline(Deadline);
    // A started process may not have its socket yet, so pactl is tried until it exits with 0, with
    // 100 ms between tries. A daemon seen to have ended stops the tries early.
    while (!deadline.hasExpired()) {
        if (m_daemon.state() == QProcess::NotRunning)
            break;
        QProcess info;
        info.start(u"pactl"_s, pulseArguments({u"info"_s}));
        if (info.waitForFinished(Deadline) && info.exitStatus() == QProcess::NormalExit &&
            info.exitCode() == 0)
            return true;
        QThread::msleep(100);
    }
    m_error = u"pulseaudio did not take clients: "_s + QString::fromLocal8Bit(m_daemon.readAll());
    return false;
}

QStringList PulseServer::pulseArguments(const QStringList& arguments) const {
    return QStringList{u"--server=unix:"_s + m_folder.filePath(u"run/native"_s)} + arguments;
}

// Entries in the NAME=value form that ProgramProcess::launch() takes as extra environment.
QStringList PulseServer::clientEnvironment() const {
    return {u"PULSE_SERVER=unix:"_s + m_folder.filePath(u"run/native"_s), u"PULSE_SINK="_s + SinkName};
}

// Drops the samples of an earlier recording. With --raw there is no header, so the output is
// samples from the first byte on: 16000 bytes for each second.
bool PulseServer::startRecording() {
    m_samples.clear();
    m_partial.clear();
    m_recorder.start(u"parec"_s, pulseArguments({u"--device="_s + SinkName + u".monitor"_s, u"--raw"_s,
                                                 u"--format=s16le"_s, u"--rate=8000"_s, u"--channels=1"_s,
                                                 u"--latency-msec=50"_s}));
    return m_recorder.waitForStarted(Deadline);
}

const std::vector<int16_t>& PulseServer::recorded() {
    m_partial += m_recorder.readAllStandardOutput();
    // A read may end in the middle of a sample. Of 5 bytes, 4 become 2 samples and the last stays
    // in m_partial for the next call.
    const qsizetype samples = m_partial.size() / 2;
    const size_t at = m_samples.size();
    m_samples.resize(at + size_t(samples));
    std::memcpy(m_samples.data() + at, m_partial.constData(), size_t(samples) * 2);
    m_partial.remove(0, samples * 2);
    // The reference is to the member itself, so a later call changes what it shows and may move
    // the data.
    return m_samples;
}

double loudestStretch(const std::vector<int16_t>& samples, size_t from, int windowMs) {
    // 8 kHz is 8 samples per ms, so 100 ms are 800 samples. Windows lie side by side from `from`;
    // a shorter rest at the end is not measured, and too few samples for one window give 0.
    // windowMs must be above 0, as the loop advances by the window.
    const size_t window = size_t(8 * windowMs);
    double loudest = 0;
    for (size_t start = from; start + window <= samples.size(); start += window) {
        double sum = 0;
        // Summed as double: 800 squares of 30000 make 7.2e11, far beyond a 32-bit int.
        for (size_t i = start; i < start + window; ++i)
            sum += double(samples[i]) * samples[i];
        loudest = std::max(loudest, std::sqrt(sum / double(window)));
    }
    return loudest;
}

} // namespace e2e
