#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include "StreamSocket.h"

namespace gui {

// Who holds a web port on this machine, asked before the browser is opened on it: nobody (the line
// service can take it), the line service's own web server, or another program, which would answer the
// browser in its place. A port that cannot be taken for another reason (one below 1024 without the
// privilege) counts as free: the line service then fails on it too and says why in its journal.
class WebPortCheck final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebPortCheck)

public:
    enum class Holder { Nobody, LineService, OtherProgram };

    // Checks at once; done() follows once, from the event loop.
    WebPortCheck(quint16 port, QObject* parent);

signals:
    void done(gui::WebPortCheck::Holder holder);

private:
    // The port is held: a request on it tells whose server answers.
    void Ask();
    void Read();
    void Finish(Holder holder);

    quint16 m_port;
    common::StreamSocket m_socket;
    QByteArray m_reply;
    QTimer m_deadline;
    bool m_finished = false;
};

} // namespace gui
