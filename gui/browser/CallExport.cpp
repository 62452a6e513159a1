/*
 * Picks the source path and file type for saving a call, by whether its call type has a wave file.
 */
#include "CallExport.h"

#include "AppPaths.h"
#include "CallsGridModel.h"
#include "WaveFileName.h"
#include "mdlFunctions.h"

using namespace Qt::StringLiterals;

namespace gui {

void ExportCall(const CallRow& call, QWidget* owner) {
    const common::CallRecord& c = call.record;
    // No separator is added here or before the file name, so the path relies on its parts to carry
    // them.
    const QString folder = common::appPath() + call.folderKey;
    if (common::CallType::hasWaveFile(c.CallType)) {
        mdlFunctions::ExportFileAs(folder + common::WaveFileName(c), owner, u"wav"_s, false);
        return;
    }
    mdlFunctions::ExportFileAs(
        folder + c.CallerName + u'_' + c.CallerNumber +
            mdlFunctions::MakeDateTimeStamp(c.CallDate + u' ' + c.CallTime, QString(), true),
        owner, u"txt"_s, true);
}

} // namespace gui
