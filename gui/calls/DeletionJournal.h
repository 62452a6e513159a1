#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

// A deletion of calls for good, or the emptying of a folder, writes down, before any record goes, the
// recordings that may lose their last call, and removes the journal once those are dealt with. A
// program cut off between the records and their recordings leaves it behind, and the next start
// (finishCut) removes each of those recordings that no record of its folder names any more: the disk
// is freed and nothing a call still names is lost. Only recordings (wave files) of the calls store's own
// folders are ever removed that way, never through a link: a journal that names anything else is set
// aside, not carried out.
namespace gui::transfers {

struct Recording {
    QString folderKey;
    QString name;
};

// Writes the recordings down, a hundred to a journal; the journals' paths, or nullopt when they could
// not be written (none is left then).
std::optional<QStringList> writeDeletion(const QList<Recording>& recordings);

// Removes the recordings of the folder that none of its records names; one read of the folder.
void removeUnnamed(const QString& folderKey, const QStringList& names);

// Deals with every deletion a cut-off program left behind and removes its journal. The number carried
// out.
int finishCutDeletions();

} // namespace gui::transfers
