/*
 * Sends one mail over SMTP with libcurl and reports how it went. transfer checks the job, sets up
 * an easy handle with envelope, headers and MIME parts, then blocks in curl_easy_perform. While
 * that runs, curl calls onDebug, which keeps the server's replies, and onProgress, which feeds the
 * caller's hooks and watches the abort flag; both write to one Session that transfer reads
 * afterwards. Callers obtain transfer through vellumorMailTransfer, which initialises curl first.
 */
#include "MailTransfer.h"

#include <mutex>

#include <curl/curl.h>

#include <QDateTime>
#include <QFileInfo>
#include <QUuid>

namespace EzMailSender::detail {

namespace {

constexpr long connectTimeoutSeconds = 30;
constexpr long stallSeconds = 60; // a session that moves no byte for this long is given up

// State shared with curl's callbacks during one transfer.
struct Session {
    // The caller's hooks, not owned; onProgress dereferences this unchecked, so it must be set
    // before the transfer starts.
    const TransferHooks* hooks = nullptr;
    QString lastReply;
    QString replyBeforeQuit;
    bool sending = false;
    QString to;
    // Starts at -1 so that a first event at 0 percent still counts as a change.
    qint64 lastPercent = -1;
    qint64 lastSent = -1;
    qint64 lastTotal = 0;
};

// Needs CURLOPT_VERBOSE to be called at all. The data carries no terminating null, so size bounds
// each access.
int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* session = static_cast<Session*>(user);
    // Our own lines carry the AUTH exchange and are never kept; only the start of QUIT is looked at,
    // so that the reply to the message (or to the failed command) is reported, not the one to QUIT.
    if (type == CURLINFO_HEADER_OUT) {
        if (size >= 4 && qstrnicmp(data, "QUIT", 4) == 0)
            session->replyBeforeQuit = session->lastReply;
        return 0;
    }
    if (type != CURLINFO_HEADER_IN)
        return 0;
    const QString line = QString::fromUtf8(data, static_cast<qsizetype>(size)).trimmed();
    // Each non-blank line replaces the one before, so of a multi-line reply the last line stays.
    if (!line.isEmpty())
        session->lastReply = oneLine(line);
    return 0;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t upTotal, curl_off_t upNow) {
    auto* session = static_cast<Session*>(user);
    const TransferHooks& hooks = *session->hooks;
    // Checked before the byte counts, so an abort also works while connecting. A non-zero return
    // makes curl end the transfer with an error.
    if (hooks.abort && hooks.abort->load())
        return 1;
    if (upNow <= 0 || upTotal <= 0)
        return 0;
    if (!session->sending) {
        session->sending = true;
        if (hooks.status)
            hooks.status(QStringLiteral("Sending the mail to ") + session->to);
    }
    // Capped at the total, so the percentage never passes 100.
    const qint64 sent = std::min<qint64>(upNow, upTotal);
    const qint64 percent = sent * 100 / upTotal;
    // One event per percent at most: each becomes a report on a channel.
    if (sent != session->lastSent && (percent != session->lastPercent || sent == upTotal)) {
        session->lastSent = sent;
        session->lastPercent = percent;
        session->lastTotal = upTotal;
        if (hooks.progress)
            hooks.progress(upTotal, sent);
    }
    return 0;
}

// Frees curl's objects on every return from transfer, including the early one where only null
// pointers are held. A copy would free them twice.
struct CurlHandles {
    CURL* curl = nullptr;
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* recipients = nullptr;
    ~CurlHandles() {
        curl_slist_free_all(recipients);
        curl_slist_free_all(headers);
        curl_mime_free(mime);
        if (curl)
            curl_easy_cleanup(curl);
    }
};

// Gives the right-hand side of the Message-ID. The last @ counts; with none, or nothing after it,
// the result is localhost.
QByteArray domainOf(const QString& address) {
    const qsizetype at = address.lastIndexOf(u'@');
    const QString domain = at >= 0 ? address.mid(at + 1) : QString();
    return domain.isEmpty() ? QByteArrayLiteral("localhost") : domain.toUtf8();
}

} // namespace

TransferResult transfer(const MailJob& job, const TransferHooks& hooks) {
    TransferResult result;
    const QString refused = checkJob(job);
    if (!refused.isEmpty()) {
        // The refusal can quote the server text or the attachment path, so it is masked as well.
        result.error = withoutSecret(refused, job.password);
        return result;
    }

    CurlHandles handles;
    handles.curl = curl_easy_init();
    if (!handles.curl) {
        result.error = QStringLiteral("The mail transport could not be set up");
        return result;
    }
    CURL* curl = handles.curl;
    Session session;
    session.hooks = &hooks;
    session.to = bareAddress(job.to);
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // checkJob has already established that the URL and both addresses are not empty.
    const QByteArray url = smtpUrl(job.server);
    const QByteArray from = "<" + bareAddress(job.from).toUtf8() + ">";
    const QByteArray to = "<" + session.to.toUtf8() + ">";
    const QByteArray user = job.user.toUtf8();
    const QByteArray password = job.password.toUtf8();
    // A login never goes in clear: with a user name the session must be encrypted (STARTTLS, or
    // smtps:// from the start); without one, STARTTLS is still used when the server offers it.
    const bool login = !job.user.isEmpty();
    const QByteArray caFile = qgetenv(CaFileVariable);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // With CURLUSESSL_ALL curl fails with CURLE_USE_SSL_FAILED when it gets no TLS; that code gets
    // its own message below.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(login ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    // Keeps curl from using signals for its timeouts, which does not mix with a program of several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    // This limits the wait for a server reply, the low-speed pair below limits a stalled upload.
    // There is no limit on the whole session, so a large mail on a slow line may take as long as
    // it needs.
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, stallSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &session);
    // Without this curl never calls onProgress, and the abort flag would go unnoticed.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &session);
    // A password without a user name is ignored.
    if (login) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    handles.recipients = curl_slist_append(nullptr, to.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, handles.recipients);

    // Free text passes through headerText or mailbox here; a new header with user text needs the
    // same, since curl sends these lines as they are.
    const QByteArray headerLines[] = {
        "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toUtf8(),
        "From: " + mailbox(job.fromName, job.from),
        "To: " + mailbox(QString(), job.to),
        "Subject: " + headerText(job.subject),
        "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@" +
            domainOf(bareAddress(job.from)) + ">",
        "X-Mailer: " + headerText(job.mailer),
    };
    for (const QByteArray& line : headerLines)
        handles.headers = curl_slist_append(handles.headers, line.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handles.headers);

    // Base64 throughout, so curl knows the message's size and the progress has a total.
    handles.mime = curl_mime_init(curl);
    const QByteArray body = job.body.toUtf8();
    curl_mimepart* text = curl_mime_addpart(handles.mime);
    curl_mime_data(text, body.constData(), static_cast<size_t>(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "base64");
    if (!job.attachment.isEmpty()) {
        const QByteArray path = job.attachment.toLocal8Bit();
        // The path above is in the local encoding, to open the file; this name is in UTF-8, for
        // the recipient.
        const QByteArray name = oneLine(QFileInfo(job.attachment).fileName()).toUtf8();
        curl_mimepart* file = curl_mime_addpart(handles.mime);
        curl_mime_filedata(file, path.constData());
        // Has to follow curl_mime_filedata, which sets a file name of its own from the path.
        curl_mime_filename(file, name.constData());
        curl_mime_type(file, "audio/wav");
        curl_mime_encoder(file, "base64");
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, handles.mime);

    if (hooks.status)
        hooks.status(QStringLiteral("Connecting to ") + oneLine(job.server.trimmed()));
    const CURLcode code = curl_easy_perform(curl);
    // If the server answers 250 to the message and 221 to QUIT, the 250 is reported. Without a
    // QUIT the last reply is taken.
    const QString reply = session.replyBeforeQuit.isEmpty() ? session.lastReply : session.replyBeforeQuit;
    result.reply = withoutSecret(reply, job.password);
    curl_off_t uploaded = 0;
    curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    // Filled in before the result is checked, so a failed transfer also tells how many bytes went
    // out.
    result.size = static_cast<qint64>(uploaded);
    if (code == CURLE_OK) {
        result.ok = true;
        // The last step always shows the whole message sent.
        const qint64 total = session.lastTotal > 0 ? session.lastTotal : result.size;
        // If the last event was 990 of 1000, this adds 1000 of 1000; if it was already 1000,
        // nothing is repeated.
        if (hooks.progress && total > 0 && session.lastSent != total)
            hooks.progress(total, total);
        return result;
    }

    QString error = QString::fromUtf8(curl_easy_strerror(code));
    if (code == CURLE_USE_SSL_FAILED)
        error = QStringLiteral("The SMTP server offers no TLS, and a login is never sent in clear: "
                               "nothing was sent");
    const QString detail = QString::fromUtf8(errorBuffer).trimmed();
    // curl's detail is left out when it only repeats the general text.
    if (!detail.isEmpty() && detail != error)
        error += QStringLiteral(": ") + detail;
    if (!reply.isEmpty())
        error += QStringLiteral(" (server: ") + reply + u')';
    // Masked last, once curl's detail and the unmasked server reply are both in the text.
    result.error = withoutSecret(oneLine(error), job.password);
    return result;
}

} // namespace EzMailSender::detail

// The module's entry: curl is set up once, by the first mail, on its thread.
extern "C" Q_DECL_EXPORT EzMailSender::detail::TransferFunction vellumorMailTransfer() {
    static std::once_flag once;
    // Threads arriving together wait here until the one initialisation is done, so none gets the
    // function earlier.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return &EzMailSender::detail::transfer;
}
