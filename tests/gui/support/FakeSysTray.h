#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "SysTray.h"

// A tray component that writes what it is asked into a log the test shares with other fakes, so the
// order of icons, balloons and waits can be compared as one list:
//   "tray added", "tip <text>", "balloon <icon> <time-out>: <title> | <text>", "tray removed".
class FakeSysTray final : public gui::frmSysTray {
public:
    explicit FakeSysTray(QStringList& log) : m_log(log) { m_log << QStringLiteral("tray added"); }
    ~FakeSysTray() override { m_log << QStringLiteral("tray removed"); }
    FakeSysTray(const FakeSysTray&) = delete;
    FakeSysTray& operator=(const FakeSysTray&) = delete;

    void setToolTip(const QString& sTip) override { m_log << QStringLiteral("tip ") + sTip; }
    void ShowBalloonTip(const QString& sMessage, const QString& sTitle, int eIcon, int lTimeOutMs) override {
        m_log << QStringLiteral("balloon %1 %2: %3 | %4").arg(eIcon).arg(lTimeOutMs).arg(sTitle, sMessage);
    }

    // Makes fakes that all write into log.
    static gui::SysTrayFactory factory(QStringList& log) {
        return [&log] { return std::make_unique<FakeSysTray>(log); };
    }

private:
    QStringList& m_log;
};
