#pragma once

#include <QString>

namespace gui {

// The status texts the calls operations write: the grid's item count and the search's count.
QString itemCountText(int rows);
QString searchCountText(int count);

} // namespace gui
