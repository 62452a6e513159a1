#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

// The voice list the speechvoices program gave, kept in the program folder so that a later start
// need not run it again (espeak-ng opens every voice file of its data to list them). The list holds
// while what it came from is as it was: the program that listed them, espeak-ng's environment, and
// the files of espeak-ng's data folder that name its voices. A package upgrade or a voice added,
// removed or replaced changes them, and the voices are listed anew.
namespace speech::KeptVoices {

// The kept list's file in the program folder.
QString fileIn(const QString& programFolder);

// The lister's answer as it printed it, a line each ("data 1", "path <data folder>", "rate 22050",
// "voice <id>\t<name>"), when the file holds one that is still good; nothing when it is missing,
// unreadable, or out of date.
std::optional<QList<QByteArray>> read(const QString& file, const QByteArray& lister);

// Keeps the lister's answer; written whole or not at all. An answer without its "path" line is not
// kept: nothing would tell when it is out of date.
void keep(const QString& file, const QByteArray& lister, const QList<QByteArray>& lines);

// What a list depends on, as one hash: changes when any of it changes.
QByteArray stamp(const QByteArray& lister, const QByteArray& dataFolder);

} // namespace speech::KeptVoices
