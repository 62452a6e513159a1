#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "LineRoad.h"

// The line service set up for remote access by telephone, with the report channel tapped and the
// owner on the simulated line: the answering machine answers at the first ring with a long greeting,
// the access code is confirmed by "#", and the voice menu speaks short texts:
//   welcome      "Calls <NUM_CALLS>, messages <NUM_MSG>, new <NUM_NEW_CALLS>, new messages <NUM_NEW_MSG>."
//   before call  "Call from <CALLER_NAME>."
//   after call   "After <CALLER_NAME>."
// Menu digits: first 1, next 6, previous 4, play 5, delete 7, hang up 9.
struct RemoteLine : e2e::LineRoad {
    // A call stored before the test, in today's day folder.
    struct StoredCall {
        QString name;
        QString type = QStringLiteral("2"); // "2" has a message, "0" has none
        double messageSeconds = 1;          // 0 for a message whose file is missing
    };

    static constexpr int Deadline = 15000;

    // The settings above with the given access code; false when one could not be written.
    bool configure(const QString& accessCode = QStringLiteral("12"));
    // The same without the voice menu's texts and digits: the answering machine, and remote access on
    // with its code and confirm digit, as the Remote Access window stores them.
    bool configureAccess(const QString& accessCode);
    bool set(const QString& subkey, const QString& name, const QString& value) const {
        return folder.setting(subkey, name, value);
    }

    // Stores the calls (newest first) as records 1, 2, ... of today's folder, each unread, and lists
    // them newest first in the recent-calls index. The readers below read that day's folder.
    bool storeCalls(const QList<StoredCall>& calls);
    // The wave file path of stored call n (1 = first stored), as the line reports what it plays.
    QString messagePath(int n) const;
    // A field of record n (CallRecord::Field); "(no record)" when it is not there.
    QString recordField(int n, int field) const;
    QString readMark(int n) const;
    int recordCount() const;
    QStringList indexLines() const;

    // A valid folder configured with the access code and the calls stored. Like the other steps, it
    // reports a failure through the running test: check QTest::currentTestFailed() before going on.
    void prepare(const QList<StoredCall>& calls, const QString& accessCode = QStringLiteral("12"));
    // Starts the line service and waits until its line is open and the caller is on it.
    void start();
    // A call comes in and is answered; returns once the greeting plays.
    void callIn();
    // start() then callIn(), each only while nothing has failed.
    void startAndCallIn();
    // One DIGIT command per character.
    void key(const QString& digits);
    // The next "SAY" event's text, empty when none came.
    QString nextSay();
    // The first of "SAY <text>", "PLAY", "DROPPED" to come, for checking what follows a step.
    QString nextOutput();
    // A menu digit keyed, its report and the "DoRefresh" that follows it on 107.
    void menuKey(const QString& digit);

private:
    QList<StoredCall> m_stored;
    QDate m_day;
};
