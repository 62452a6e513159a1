// The note of the call whose recording runs, and what the next start makes of one that a power cut or a
// kill left behind: the call's record, so that what the caller said is listed as any other message.
#include "frmLine.h"

#include <unistd.h>

#include <QFile>

#include "AppPaths.h"
#include "CallRecord.h"
#include "Calls.h"
#include "FileLock.h"
#include "FolderKey.h"
#include "RecordFile.h"
#include "RegionalFormat.h"
#include "WaveFileName.h"
#include "mdlGlobal.h"

using namespace Qt::StringLiterals;

namespace svc {

namespace {

constexpr QByteArrayView NoteHeading = "Dunlivo call 1";
// A note is its heading and one record: a file much larger is none of the line service's.
constexpr qint64 MaxNoteBytes = 4096;
const QString CutCallSource = u"KeepCutCall"_s;

QString notePath() {
    return common::appPath() + u"/.call"_s;
}

// The record a note holds; nullopt for a note that is not one.
std::optional<common::CallRecord> readNote(const QByteArray& bytes) {
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 2 || lines.at(0) != NoteHeading)
        return std::nullopt;
    const QByteArray record = QByteArray::fromBase64(lines.at(1));
    if (record.size() != common::CallRecord::RecordSize)
        return std::nullopt;
    return common::CallRecord::decode(record);
}

// A record of the folder is this very call already: the line service was cut off once it had stored it.
bool storedAlready(const common::CallRecord& call, const QString& folderKey) {
    const common::CallIdentity identity = common::CallIdentity::of(call);
    bool found = false;
    common::RecordFile::scan(folderKey, [&](QByteArrayView records, int) {
        for (qsizetype at = 0; !found && at + common::CallRecord::RecordSize <= records.size();
             at += common::CallRecord::RecordSize)
            found = identity.matches(
                common::CallRecord::decode(records.sliced(at, common::CallRecord::RecordSize)));
    });
    return found;
}

} // namespace

void frmLine::writeCallNote() {
    // The type the recording gives the call, as StartRecord sets it.
    const QString type = bAnsweringMachine ? u"2"_s : bCallRecording ? u"3"_s : CurCall.CallType;
    const QByteArray note = NoteHeading.toByteArray() + '\n' +
                            toCallRecord(CurCall, type, Tapi1.LineIndex()).encode().toBase64() + '\n';
    // In place of whatever has the name, never through a link there.
    if (!common::atomicRewrite(notePath(), note))
        journal(u"Can't note the call in progress in "_s + notePath() +
                    u": a cut in its middle would leave its message unlisted"_s,
                0, u"StartRecord"_s);
}

void frmLine::removeCallNote() {
    ::unlink(QFile::encodeName(notePath()).constData());
}

void frmLine::KeepCutCall() {
    const common::OwnFile note = common::readOwnFile(notePath(), MaxNoteBytes);
    if (note.outcome == common::OwnFile::Outcome::Missing)
        return;
    const std::optional<common::CallRecord> read =
        note.outcome == common::OwnFile::Outcome::Read ? readNote(note.bytes) : std::nullopt;
    const QDate date = read ? common::parseDate(read->CallDate.trimmed()) : QDate();
    if (!read || !date.isValid()) {
        journal(u"The note of a call in progress, "_s + notePath() +
                    u", is no note of this program: it is removed and nothing is made of it"_s,
                0, CutCallSource);
        removeCallNote();
        return;
    }
    common::CallRecord record = *read;
    const QString folderKey = common::dayFolderKey(date);
    if (!storedAlready(record, folderKey)) {
        QString type = record.CallType.trimmed();
        QString length = record.Length.trimmed();
        settleRecording(common::folderPath(folderKey) + common::WaveFileName(record), type, length);
        record.CallType = type;
        record.Length = length;
        if (!storeCallRecord(record, false, CutCallSource))
            return; // tried again at the next start
        journal(u"The call of "_s + record.CallerName.trimmed() + u' ' + record.CallerNumber.trimmed() +
                    u" at "_s + record.CallDate.trimmed() + u' ' + record.CallTime.trimmed() +
                    u" was cut off by the end of the line service: "_s +
                    (common::CallType::hasWaveFile(type) ? u"its message of "_s + length + u" is kept"_s
                                                         : u"its record is kept"_s),
                0, CutCallSource);
    }
    removeCallNote();
}

} // namespace svc
