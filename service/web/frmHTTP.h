#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractSocket>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "CallsTable.h"
#include "FormTokens.h"
#include "HostParts.h"
#include "HttpReply.h"
#include "HttpRequest.h"
#include "RegistryRoutines.h"
#include "SettingsWatch.h"

class QTcpServer;
class QTcpSocket;

namespace svc {

class frmMain;

// The line service's web access server, a hidden form: it listens on the configured port, takes each
// connection onto one of 256 index-addressed sockets, reads one whole request, answers it with a page
// or a file and closes the connection. A reply's text goes to its socket at once, a file a piece at a
// time as the socket takes it, so no connection waits on another and nothing nests an event loop.
class frmHTTP final : public QObject, public LoadedPart {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmHTTP)

public:
    static constexpr int SocketCount = 256;
    // What a reply hands to its socket at a time of a file, so that a file is never held whole.
    static constexpr qint64 PieceSize = 64 * 1024;
    static constexpr std::chrono::milliseconds DefaultTimeOut{20000};
    // What the web journal keeps of one request's text, escaped; the rest is marked as cut.
    static constexpr qsizetype JournalRequestBytes = 1024;
    // What the journal page shows of a journal at most: its end, from a line's start.
    static constexpr qint64 JournalTailBytes = 1024 * 1024;

    // main: the line service's main form, whose web options the server reads; it outlives this form.
    explicit frmHTTP(frmMain& main, QObject* parent = nullptr);
    // The listener and every connection go with the form.
    ~frmHTTP() override;

    // Starts listening on main.RCWWWPort. A failure is journalled, clears main.RCWWWAllow and leaves
    // the form loaded without listening.
    void Load();
    bool isListening() const;
    // How long a connection may hold its socket without a whole request, or with its reply making no
    // progress, before the socket is taken back; it applies to the sockets held now too.
    void setTimeOut(std::chrono::milliseconds timeOut);
    // Sockets holding a connection now.
    int heldSockets() const;

    // The received text of the latest request, credentials cut.
    QString Text2;

    // Request handling: journals the request and gives its reply; none for a method other than GET
    // and POST.
    std::optional<http::Reply> HandleRequest(const http::HttpRequest& request);
    // The refusal of missing or wrong credentials.
    static http::Reply AccessDenied();
    // RFC 4648 Base64 of the text's bytes in the text code page.
    static QString Base64Encode(const QString& text);

    // Page frame: the head and start of every page, the navigation bar, the calls page's footer.
    static QString TopPage();
    static QString Links();
    static QString BottomPage();

    // The options form, marked with the stored values; and applying a posted form body.
    QString OptionsPage();
    void SetOptions(const QString& sRequest);

    // The recent-calls page body, of as many index lines as the recent-calls cap allows; building it
    // drops index lines whose record is gone.
    QString LastCalls();
    // The same in UTF-8, appended to a page's parts; the rows, the bulk of it, as they are kept.
    void AppendLastCalls(QByteArrayList& page);
    // The calls table's rows, kept between requests while the files they come from stay as they were.
    const CallsTable& callsTable() const { return m_callsTable; }
    static QString GetTypeString(const QString& sType);
    // Removes index line `line` (1 = first) when it still names the call token was made for.
    bool DeleteCall(int line, QByteArrayView token);

    // The journal page body with the chosen file's text (only a listed journal file is read).
    QString Journal(const QString& sDayViewFile);
    // Journal files of the kind ("All", "System", "Calls"), newest first.
    static QStringList LogFiles(const QString& WhatToShow);
    static QString MakeLogList(const QStringList& files, const QString& sCurLogFile);
    // Newest first by the date each name begins with; undated names after every dated one.
    static void SortArr(QStringList& sArr);
    // The date a journal file's name begins with (its text up to "_", as the journal writer names
    // files); invalid when it reads as none.
    static QDate LogFileDate(const QString& name);
    // The file's text, its last JournalTailBytes at most; cut tells whether that left out its start.
    static QString GetLogFile(const QString& sFileName, bool* cut = nullptr);

private:
    struct Slot {
        QTcpSocket* socket = nullptr; // null while the socket is free
        http::RequestReader reader;
        bool replying = false;
        // The status line and headers, then the text's parts, until they are handed over.
        QByteArrayList text;
        std::unique_ptr<QFile> file;
        qint64 fileLeft = 0;
        // Since the connection came, or since its reply last made progress.
        QElapsedTimer idle;
        // The order connections came in.
        quint64 accepted = 0;
    };

    void listener_NewConnection();
    // Gives waiting connections the free sockets.
    void listener_ConnectionRequest();
    void sender_DataArrival(int index);
    void sender_SendComplete(int index);
    void sender_Error(int index, QAbstractSocket::SocketError error);
    void SendReply(int index, http::Reply reply);
    void SendNextPiece(int index);
    // Frees the socket; abort drops what the system has not sent yet.
    void CloseSocket(int index, bool abort);
    // The same without handing the freed socket to a waiting connection.
    void ReleaseSocket(int index, bool abort);
    // Deletes the sockets released since the last call; only where no socket's signal is being sent.
    void DeleteClosed();
    // The socket a new connection takes when none is free: the one held longest without a request.
    Slot* GivingWay();
    void CheckTimeOuts();

    bool Authorized(const http::HttpRequest& request) const;
    // The recent-calls cap as the settings hold it now.
    int LastCallsCap();
    // A notice the pages show above their content: line n of the English language file, with value in
    // place of its "<%S>".
    QString Notice(int n, const QString& value = QString()) const;
    // "<label><description> (<number>)" to the web journal, and the same text to the system journal.
    static void JournalPair(const QString& label, const QString& description, qint32 number);

    frmMain& m_main;
    RegistryRoutines m_reg;
    QTcpServer* m_listener = nullptr;
    std::array<Slot, SocketCount> m_slots;
    QTimer m_timeOuts;
    std::chrono::milliseconds m_timeOut = DefaultTimeOut;
    quint64 m_accepted = 0;
    bool m_takingConnections = false;
    // Sockets released, not yet deleted.
    std::vector<QTcpSocket*> m_closed;
    CallsTable m_callsTable;
    // The recent-calls cap last read, kept until the settings change.
    std::optional<int> m_cap;
    common::registry::SettingsWatch m_settings;
    http::FormTokens m_tokens;
    // Lines 996 to 999 of the English language file.
    QStringList m_notices;
};

// Plugs the web access server into the line service's parts as the form its main form loads.
void addWebParts(HostParts& parts);

} // namespace svc
