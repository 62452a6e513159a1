/*
 * Thins out repeated texts: admit() lets the first one through and counts the next in m_seen, and
 * settle() turns the counts into lines and frees their places. Both need times from the same
 * clock.
 */
#include "RepeatedLines.h"

#include <algorithm>

namespace EzTapi::modem {

// An entry with repeats stays however old it is, until settle() has reported it; dropping it here
// would lose its count.
bool RepeatedLines::admit(const QString& text, qint64 nowMs) {
    // Lines written once and not again since are no flood: their places are free.
    m_seen.erase(std::remove_if(m_seen.begin(), m_seen.end(),
                                [&](const Seen& s) { return s.repeats == 0 && nowMs - s.lastMs >= QuietMs; }),
                 m_seen.end());
    const auto seen =
        std::find_if(m_seen.begin(), m_seen.end(), [&](const Seen& s) { return s.text == text; });
    if (seen == m_seen.end()) {
        if (m_seen.size() < MaxKept)
            m_seen.push_back({text, nowMs, 0});
        return true;
    }
    // Each repeat restarts the quiet time: last seen at 3000, a line counts as stopped from 5000
    // on.
    seen->lastMs = nowMs;
    ++seen->repeats;
    return false;
}

QStringList RepeatedLines::settle(qint64 nowMs, bool all) {
    QStringList lines;
    const auto stopped = [&](const Seen& s) { return all || nowMs - s.lastMs >= QuietMs; };
    for (const Seen& s : m_seen) {
        if (stopped(s) && s.repeats > 0)
            lines << (s.repeats == 1 ? s.text + QStringLiteral(" (1 more time)")
                                     : QStringLiteral("%1 (%2 more times)").arg(s.text).arg(s.repeats));
    }
    m_seen.erase(std::remove_if(m_seen.begin(), m_seen.end(), stopped), m_seen.end());
    return lines;
}

bool RepeatedLines::counting() const {
    return std::any_of(m_seen.begin(), m_seen.end(), [](const Seen& s) { return s.repeats > 0; });
}

} // namespace EzTapi::modem
