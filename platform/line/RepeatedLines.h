#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace EzTapi::modem {

// Journal lines of a source that may come in floods (a modem's events): a line is written once, and
// while it keeps coming it is counted rather than written again; the count is written once it stopped.
class RepeatedLines {
public:
    // A line that comes again within this long after its last time is one of a flood.
    static constexpr qint64 QuietMs = 2000;
    // Lines kept track of at once; others are written as they come.
    static constexpr size_t MaxKept = 32;

    // Whether the line is to be written now (otherwise it was counted).
    bool admit(const QString& text, qint64 nowMs);
    // The counts of the lines that stopped coming (of every line, with `all`), as journal lines:
    // "<line> (<n> more times)". Those lines are forgotten.
    QStringList settle(qint64 nowMs, bool all = false);
    // Some line is being counted.
    bool counting() const;

private:
    struct Seen {
        QString text;
        qint64 lastMs = 0;
        qint64 repeats = 0;
    };
    std::vector<Seen> m_seen;
};

} // namespace EzTapi::modem
