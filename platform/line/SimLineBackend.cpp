/*
 * Offers simulated line devices named in an environment variable and passes open, close and event
 * calls to the SimLine of the given index. initialize has to run first, as it creates the lines;
 * without it opens are refused and events go nowhere.
 */
#include "SimLineBackend.h"

#include <QDir>
#include <QFile>

#include "AppPaths.h"
#include "SimLine.h"

namespace EzTapi {

SimLineBackend::SimLineBackend() = default;
SimLineBackend::~SimLineBackend() = default;

QStringList SimLineBackend::deviceNames() {
    // Set but empty means no devices, unlike unset: "A;;B" gives A and B, ";" gives none.
    if (!qEnvironmentVariableIsSet("VELLUMOR_SIMLINES"))
        return {QStringLiteral("Simulated Voice Modem")};
    return qEnvironmentVariable("VELLUMOR_SIMLINES").split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QStringList SimLineBackend::initialize() {
    const QStringList names = deviceNames();
    if (names.isEmpty())
        return names;
    const QString folder = common::appPath() + QStringLiteral("/.linesim");
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Devices keep their sockets until the control goes; a longer list adds the new ones.
    for (int i = static_cast<int>(m_lines.size()); i < names.size(); ++i) {
        m_lines.push_back(std::make_unique<SimLine>(*this, i, folder, m_reachableWhileClosed));
        if (m_reachableWhileClosed)
            m_lines.back()->startListening();
    }
    return names;
}

// Null for an index without a line; the methods below rely on this as their range check.
SimLine* SimLineBackend::line(int index) const {
    if (index < 0 || index >= static_cast<int>(m_lines.size()))
        return nullptr;
    return m_lines[static_cast<size_t>(index)].get();
}

LineBackend::Open SimLineBackend::openLine(int index, int privileges, int mediaModes) {
    SimLine* device = line(index);
    if (!device || device->refuseOpen(privileges, mediaModes))
        return Open::Refused;
    device->open(privileges, mediaModes);
    return Open::Opened;
}

void SimLineBackend::closeLine(int index) {
    if (SimLine* device = line(index))
        device->close();
}

int SimLineBackend::deviceId(int index, int deviceClass) const {
    if (!line(index))
        return -1;
    if (deviceClass == 1 || deviceClass == 2)
        return waveId(index);
    if (deviceClass == 22) {
        bool ok = false;
        // The port is read anew on each call. " 3 " gives 3 and 0 is accepted, while a missing,
        // negative or non-numeric value gives -1.
        const int port = qEnvironmentVariable("VELLUMOR_SIMCOM").trimmed().toInt(&ok);
        return ok && port >= 0 ? port : -1;
    }
    return -1;
}

void SimLineBackend::report(int index, const QString& event) {
    SimLine* device = line(index);
    if (!device)
        return;
    // The call starts before its event is sent, so the old input and output are gone by the time
    // the caller hears of the dialing.
    if (event.startsWith(QLatin1String("DIALED ")))
        device->startCall();
    device->sendEvent(event);
}

} // namespace EzTapi
