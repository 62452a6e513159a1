#pragma once

#include "ProgramFolder.h"
#include "mdlGlobal.h"
#include "mdlLog.h"

namespace webtest {

// Points the line service's globals at the folder, as its start does, with its journals on or off.
inline void serveFolder(const e2e::ProgramFolder& folder, bool journals) {
    svc::mdlGlobal::sAppName = QStringLiteral("Vellumor 1.1");
    svc::mdlGlobal::sAppPath = folder.root();
    svc::mdlLog::bLogSys = journals ? 1 : 0;
    svc::mdlLog::bLogWWW = journals ? 1 : 0;
}

} // namespace webtest
