#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace e2e {

// The tests' local SMTP server (tests/mail/smtp_sink.py) on a free port of 127.0.0.1, with a folder of
// its own: each mail it takes becomes mail-<n>.json there, each AUTH command that reaches it a line of
// auth.log ("AUTH tls" or "AUTH clear"). Its TLS certificate is made at start; caFile() is what a client
// must trust (the mail layer takes it from VELLUMOR_SMTP_CAFILE). The destructor stops it.
class SmtpSink {
    Q_DISABLE_COPY_MOVE(SmtpSink)

public:
    enum class Mode {
        StartTls,    // STARTTLS offered, AUTH only after it
        Plain,       // no TLS at all, AUTH offered in clear
        ImplicitTls, // TLS from the first byte (smtps)
    };

    explicit SmtpSink(Mode mode = Mode::StartTls);
    ~SmtpSink();

    // A python3 that has aiosmtpd (the system's carries it; a user's own may not); empty when none.
    static QString python();

    // Starts the server and waits until it listens; false when it did not come up.
    bool start();

    int port() const { return m_port; }
    // The address as the mail layer takes it: "127.0.0.1:<port>", or "smtps://127.0.0.1:<port>".
    QString server() const;
    QString caFile() const;
    // "VELLUMOR_SMTP_CAFILE=<caFile()>", for a program's environment.
    QString caEnvironment() const;

    // Mails taken so far.
    int mailCount() const;
    // Mail number n (from 1) once it is there; empty when the deadline passed first.
    QJsonObject waitForMail(int number, int deadlineMs = 15000) const;
    // The AUTH commands that reached the server, in order.
    QStringList authLines() const;

private:
    const Mode m_mode;
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
};

} // namespace e2e
