#pragma once

#include <QStringList>

#include "ChannelProgramProcess.h"

namespace e2e {

// The mail program started as a plain process, and the sending half of the desktop program's end of
// channel 112. The receiving half, where "DONE_SEND_MAIL" arrives, is the test's own. Orrindel ends
// when the last connection to its channel closes; stop() sends "UNLOAD".
class OrrindelProcess : public ChannelProgramProcess {
    Q_DISABLE_COPY_MOVE(OrrindelProcess)

public:
    OrrindelProcess();

    // "SENDMAIL" with these fields; true when Orrindel took it whole.
    bool sendMail(const QStringList& fields);
};

} // namespace e2e
