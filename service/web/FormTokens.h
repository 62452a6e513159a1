#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "CallRecord.h"

namespace svc::http {

// Proof that a change asked of the server comes from a page it gave out: a keyed hash under a key
// made at random for this server's run, held in memory only. Another site's page cannot read ours,
// so it cannot know a token; a token of an earlier run, or of another call, does not match.
class FormTokens final {
public:
    FormTokens();

    // Names one call: its line's folder key and record number, and the call's date, time and number.
    QByteArray callToken(const QString& folderKey, int record, const common::CallRecord& call) const;
    // The options form's.
    QByteArray optionsToken() const;

    // Compares in a time that depends on the expected length only.
    static bool same(QByteArrayView given, QByteArrayView expected);

private:
    QByteArray m_key;
};

} // namespace svc::http
