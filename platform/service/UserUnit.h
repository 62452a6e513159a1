#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "ServiceFiles.h"

// What starts an installed service when the machine starts: a unit of systemd's user manager, one per
// program folder. It runs the service's program as the control side's own start does (no argument,
// VELLUMOR_SERVICE set to the dispatcher name), so the program reports into its state file and stops
// on SIGTERM either way. Without a user manager the service is installed all the same and starts only
// when it is asked to.
namespace platform::service::userunit {

// The unit's file name: the service's name and a digest of the program folder's path, so that two
// program folders never share a unit.
QString unitName(const QString& programFolder, const QString& serviceName);

// The unit's text. environment: the NAME=VALUE entries the program starts with besides the dispatcher
// name and the program folder.
QByteArray unitText(const ServiceConfig& config, const QString& programFolder, const QString& program,
                    const QStringList& environment);

// Writes the unit into the user manager's folder and enables it; where there is no user manager, journals
// why and leaves no unit behind.
void install(const ServiceConfig& config, const QString& programFolder, const QString& program);

// Disables and removes the unit the service was installed with, when there is one.
void remove(const QString& programFolder, const QString& serviceName);

} // namespace platform::service::userunit
