#pragma once

#include <QString>

// The Events window on each of its pages (0 to 2), over settings of a fixture, and the call card its
// tries show: the incoming call's preview in the standard look, and the Test button's in the personal
// colours.
bool saveEvents(const QString& file, int page);
// The incoming-call page with no card to show: its "Try it" link greyed.
bool saveEventsWithoutCard(const QString& file);
bool saveEventsPreview(const QString& file, bool personalTest);
