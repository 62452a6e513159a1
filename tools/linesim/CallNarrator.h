#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include "CallScenario.h"

class LineConnection;

// Tells what the caller's side of a call goes through, as it happens, one line each with the seconds
// since the call began: the rings and the caller ID sent, the answer, what the line played or said to
// the caller, the digits keyed, the caller's words, who hung up; and the whole call in one line.
class CallNarrator final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallNarrator)

public:
    using Print = std::function<void(const QString&)>;

    CallNarrator(LineConnection& line, CallScenario::Options options, QString programFolder, Print print,
                 QObject* parent = nullptr);

    // Ends the telling; the call in one line: answered or not after how many rings, what the caller
    // heard, keyed and said, who hung up, how long it took.
    QString finish();

private:
    void onSent(const QString& command);
    void onEvent(const QString& event);
    void tell(const QString& text);
    // A path inside the program folder relative to it.
    QString shown(const QString& path) const;

    const CallScenario::Options m_options;
    const QString m_folder;
    const Print m_print;
    QElapsedTimer m_clock;
    int m_rings = 0;
    int m_ringsAtAnswer = -1;
    QStringList m_heard;
    QString m_digits;
    QString m_recording;
    bool m_spoke = false;
    bool m_callerHungUp = false;
    bool m_lineHungUp = false;
    qint64 m_endMs = -1;
    bool m_finished = false;
};
