#include "mdlModemState.h"

#include "ChannelProtocol.h"
#include "MainWindowLink.h"
#include "frmProc.h"
#include "mdlTrans.h"

namespace gui::mdlModemState {

QString sTimeOn;
QString sTimeOff;
bool bAutoMode = false;
int nLineMode = 0;

void SetLineState(frmProc& proc, int nLineState, const QString& sFrom, const QString& sTo) {
    if (!proc.udiOut.Connect(ChannelProtocol::CommandChannel))
        return;
    if (MainWindowLink* main = proc.MainWindow())
        main->SetLinePanelText(mdlTrans::sTrans(813));
    QString text;
    switch (nLineState) {
    case 0:
        text = ChannelProtocol::ON.toString();
        break;
    case 1:
        text = ChannelProtocol::OFF.toString();
        break;
    case 2:
        text = ChannelProtocol::message(ChannelProtocol::AUTO, {sFrom, sTo});
        break;
    default:
        return;
    }
    // A request during a call is dropped, not kept: the line keeps its state until the next one.
    if (proc.sCallStatus != u"NOTHING" || !proc.udiOut.Connect(ChannelProtocol::CommandChannel))
        return;
    proc.udiOut.Send(text);
}

} // namespace gui::mdlModemState
