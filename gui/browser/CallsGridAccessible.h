#pragma once

class QModelIndex;

namespace gui {

class CallsGridView;

// What a screen reader finds in a calls grid: a table of the columns the grid shows, in the order it
// shows them, each headed by its name. The columns the grid hides (file names, folders, record numbers)
// are not there at all.
//
// Makes the view's accessible interface this table; an interface made for the view before stays no
// longer.
void makeCallsGridAccessible(CallsGridView& view);

// The child of the view's accessible table that reads out the cell of index; -1 for a cell of a
// hidden column.
int accessibleChildOf(const CallsGridView& view, const QModelIndex& index);

} // namespace gui
