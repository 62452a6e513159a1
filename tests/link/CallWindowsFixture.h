#pragma once

#include <memory>

#include <QStringList>

#include "CallWindows.h"
#include "ChannelPeer.h"
#include "ChannelProtocol.h"
#include "LinkFakes.h"
#include "ProgramFolder.h"
#include "frmProc.h"
#include "mdlFunctions.h"
#include "mdlTrans.h"

// The service manager loaded on a program folder of its own, with the main window faked and the call
// controller and the dialer as the program has them; reports are handed to its channel ends.
struct CallWindowsFixture {
    bool make() {
        namespace mf = gui::mdlFunctions;
        folder = std::make_unique<e2e::ProgramFolder>();
        if (!folder->isValid() ||
            gui::mdlTrans::LoadTrans(folder->root() + QStringLiteral("\\Trans\\English.txt")) != 0)
            return false;
        gui::mdlTrans::bRTL = false;
        mf::bICViewCD = false;
        mf::bViewLineControl_IC = false;
        mf::bWhenCallerID = false;
        mf::bDCViewCD = false;
        mf::bOpenApplication_DC = false;
        resetCallState();
        main = std::make_unique<FakeMainWindow>();
        launcher = std::make_shared<FakeLauncher>();
        proc = std::make_unique<gui::frmProc>(main.get(), launcher);
        windows = std::make_unique<gui::CallWindows>(*proc, nullptr);
        proc->SetCallControls(windows.get());
        proc->Load();
        // The load's own "HELLO" round is over for these tests.
        proc->tmrHello.stop();
        main->log.clear();
        return true;
    }

    // In the order the program unloads them.
    ~CallWindowsFixture() {
        if (proc)
            proc->SetCallControls(nullptr);
        windows.reset();
        proc.reset();
        gui::mdlTrans::bRTL = false;
    }

    void on107(QStringView keyword, const QStringList& fields) const {
        emit proc->udiIn.Received(ChannelProtocol::message(keyword, fields));
    }
    void on109(QStringView keyword, const QStringList& fields) const {
        emit proc->uDiCallerID.Received(ChannelProtocol::message(keyword, fields));
    }
    void on110(QStringView keyword, const QStringList& fields) const {
        emit proc->udiIdle.Received(ChannelProtocol::message(keyword, fields));
    }

    // The line controller's end of the command channel, in a process of its own; null when it could
    // not listen.
    static std::unique_ptr<e2e::ChannelPeer> lineController() {
        auto peer =
            std::make_unique<e2e::ChannelPeer>(QStringLiteral("Dunlivo"), ChannelProtocol::CommandChannel);
        return peer->waitListening() ? std::move(peer) : nullptr;
    }
    // The texts it got, in order.
    static QStringList texts(e2e::ChannelPeer& peer) {
        QStringList got;
        for (const e2e::ChannelPeer::Text& text : peer.received())
            got << text.text;
        return got;
    }

    std::unique_ptr<e2e::ProgramFolder> folder;
    std::unique_ptr<FakeMainWindow> main;
    std::shared_ptr<FakeLauncher> launcher;
    std::unique_ptr<gui::frmProc> proc;
    std::unique_ptr<gui::CallWindows> windows;
};
