#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

// A deletion of calls for good writes down, before any record goes, the recordings that may lose
// their last call, and removes the file once those are dealt with. A program cut off between the
// records and their recordings leaves it behind, and the next start (finishCut) removes each of those
// recordings that no record of its folder names any more: the disk is freed and nothing a call still
// names is lost.
namespace gui::transfers {

struct Recording {
    QString folderKey;
    QString name;
};

// Writes the recordings down; the journal's path, or nullopt when it could not be written.
std::optional<QString> writeDeletion(const QList<Recording>& recordings);

// Removes the recordings of the folder that none of its records names; one read of the folder.
void removeUnnamed(const QString& folderKey, const QStringList& names);

// Deals with every deletion a cut-off program left behind and removes its journal. The number found.
int finishCutDeletions();

} // namespace gui::transfers
