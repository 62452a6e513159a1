#pragma once

#include <optional>

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Headless Chromium driven through its DevTools protocol over a pipe, so a test can act in a page as
// its user does (choose, click, submit) and see what the browser itself sends.
namespace webtest {

class HeadlessChromium final {
public:
    HeadlessChromium();
    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    // Starts the browser; false (and errorString()) when it cannot be found or started.
    bool start();
    // Opens url in a new tab and waits until its document is loaded.
    bool open(const QString& url, int deadlineMs);
    // Runs the script in the open tab, awaiting a promise it gives; the result's value, or an object
    // with "error" when it failed.
    QJsonObject evaluate(const QString& script, int deadlineMs);
    QString errorString() const { return m_error; }

private:
    // Sends one command (to the tab once one is open) and waits for its answer's "result".
    std::optional<QJsonObject> call(const QString& method, const QJsonObject& params, int deadlineMs,
                                    bool inTab = true);

    QProcess m_process;
    QTemporaryDir m_profile;
    int m_toBrowser = -1;
    int m_fromBrowser = -1;
    QByteArray m_received;
    int m_nextId = 1;
    QString m_session;
    QString m_error;
};

} // namespace webtest
