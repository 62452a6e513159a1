#include "frmCallDetails.h"

#include <QPlainTextEdit>

#include "CallsGrid.h"
#include "CodePage.h"
#include "RecordFile.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"
#include "ui_frmCallDetails.h"

using namespace Qt::StringLiterals;

// The note: typing stops where the record's field is full, and the note goes into the shown call's
// record and row.
namespace gui {

namespace {

using common::CallRecord;

constexpr int NoteBytes = 256;

// The note as the record keeps it: lines ended by CR LF.
QString storedForm(QString text) {
    return text.replace(u'\n', u"\r\n"_s);
}

// Writes the note into the call's record, every other byte of it as it is. False when the record is
// no longer that call (or no call at all).
bool writeNote(const CallRow& call, const QString& note) {
    std::optional<common::StoredRecord> stored = common::RecordFile::read(call.folderKey, call.index);
    if (!stored || !stored->record.isValid() || !call.identity().matches(stored->record))
        return false;
    stored->bytes.replace(CallRecord::fieldOffset(CallRecord::NoteField), NoteBytes,
                          common::fitField(note, NoteBytes));
    return common::RecordFile::put(stored->bytes, call.folderKey, call.index, call.identity());
}

} // namespace

QString frmCallDetails::NoteInBox() const {
    return storedForm(m_ui->txtNote->toPlainText());
}

bool frmCallDetails::txtNote_KeyPress(const QString& text) {
    // Only keys that put text in: not Backspace, not the keys that edit or move.
    if (text.isEmpty() || text == u"\b")
        return false;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control && c != u'\r' && c != u'\n' && c != u'\t')
            return false;
    }
    QString inserted = text;
    inserted.replace(u'\r', u'\n');
    const QTextCursor cursor = m_ui->txtNote->textCursor();
    const QString now = m_ui->txtNote->toPlainText();
    const QString after = now.left(cursor.selectionStart()) + inserted + now.mid(cursor.selectionEnd());
    // What is typed is what is stored: the field's bytes count, in the code page.
    if (common::toAnsi(storedForm(after)).size() <= NoteBytes)
        return false;
    oTextBoxXP.setTextBox(m_ui->txtNote);
    mdlFunctions::ShowBalloonTip(oTextBoxXP, mdlTrans::sTrans(15), mdlTrans::sTrans(864));
    return true;
}

void frmCallDetails::SaveNote() {
    if (!m_call)
        return;
    QString note = NoteInBox();
    QString fitted = common::cutToBytes(note, NoteBytes);
    if (fitted.size() < note.size() && fitted.endsWith(u'\r'))
        fitted.chop(1); // never half a line break
    if (fitted != note) {
        // A pasted note longer than the record holds keeps what the record keeps.
        note = fitted;
        QString boxText = note;
        m_ui->txtNote->setPlainText(boxText.replace(u"\r\n"_s, u"\n"_s));
    }
    if (!writeNote(*m_call, note)) {
        // A call gone from its record takes no note; the user hears of it when there was one to save.
        if (note != m_shownNote)
            CallGone();
        return;
    }
    m_shownNote = note;
    const int row = ShownRow();
    if (row >= 0 && oGrid->Rows().RefreshRow(row))
        m_call = oGrid->Rows().row(row);
}

} // namespace gui
