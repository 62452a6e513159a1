#pragma once

#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "CallWindowsFixture.h"
#include <QDeadlineTimer>
#include <QSignalSpy>

#include "SpeechSender.h"
#include "Tapi.h"
#include "frmCallerID.h"
#include "frmProperties.h"

// The Properties window on a program folder of its own, with the service manager loaded (its main
// window faked) and the main window's line control on the simulated lines "Modem A" and "Modem B".
// The window is made by window(), after the test has stored what its load should read.
struct PropertiesFixture {
    bool make() {
        qputenv("VELLUMOR_SIMLINES", "Modem A;Modem B");
        if (!link.make())
            return false;
        speech.Bind(&link.proc->udiProc, &link.proc->uDiTTS);
        return true;
    }

    ~PropertiesFixture() {
        properties.reset();
        tapi.reset();
        qunsetenv("VELLUMOR_SIMLINES");
    }

    gui::frmProperties& window() {
        if (!properties) {
            tapi = std::make_unique<EzTapi::Tapi>();
            tapi->LineInitialize();
            gui::frmProperties::Links links;
            links.tapi = tapi.get();
            links.main = link.main.get();
            links.proc = [this] { return link.proc.get(); };
            links.speech = &speech;
            links.callerId = callerId;
            properties = std::make_unique<gui::frmProperties>(std::move(links));
            // As the program's owner wires them.
            QObject::connect(link.proc.get(), &gui::frmProc::LineStateReported, properties.get(),
                             &gui::frmProperties::ShowLineState);
        }
        return *properties;
    }

    // Shows the window on a page as its opening does, without the modal run.
    gui::frmProperties& shown(const QString& page = QStringLiteral("1")) {
        gui::frmProperties& w = window();
        w.LoadProperties();
        w.vbalTreeView1_NodeClick(page);
        w.show();
        return w;
    }

    // The devices page's probe opens the caller-ID window as the program's owner wires it; set before
    // window().
    void useCallerIdWindow() {
        callerId = [this](const gui::CallerIdProbe& probe) {
            gui::frmCallerID::Links links;
            links.tapi = tapi.get();
            links.proc = [this] { return link.proc.get(); };
            links.ownerButtons = {properties->cmdOK(), properties->cmdCancel()};
            gui::frmCallerID::Show(probe, std::move(links), properties.get());
        };
    }

    // Sends "HELLO" until the line service answers: every command sent before has been handled. A
    // report sent before the line service's line was up is lost: asked again until one comes.
    bool lineServiceCaughtUp(int deadlineMs) {
        QSignalSpy reported(link.proc.get(), &gui::frmProc::LineStateReported);
        gui::frmProc& proc = *link.proc;
        const QDeadlineTimer deadline(deadlineMs);
        while (!deadline.hasExpired()) {
            if (proc.udiOut.Connect(ChannelProtocol::CommandChannel) &&
                proc.udiOut.Send(ChannelProtocol::HELLO.toString()) && reported.wait(1000))
                return true;
        }
        return false;
    }

    template <typename T> static T* child(QWidget& window, const QString& name) {
        T* found = window.findChild<T*>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    template <typename T> T* control(const QString& name) {
        T* found = window().findChild<T*>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    // A check box takes the mouse on its box and text only: the button's own click stands for it.
    void click(const QString& button) { control<QAbstractButton>(button)->click(); }
    void choose(const QString& list, const QString& text) {
        auto* combo = control<QComboBox>(list);
        combo->setCurrentIndex(combo->findText(text));
    }

    QString stored(const QString& subkey, const QString& name) const {
        return link.folder->settingValue(subkey, name);
    }
    bool store(const QString& subkey, const QString& name, const QString& value) const {
        return link.folder->setting(subkey, name, value);
    }

    CallWindowsFixture link;
    gui::SpeechSender speech;
    std::unique_ptr<EzTapi::Tapi> tapi;
    std::function<void(const gui::CallerIdProbe&)> callerId;
    std::unique_ptr<gui::frmProperties> properties;
};
