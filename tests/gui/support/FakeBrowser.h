#pragma once

#include <QStringList>

#include "Browser.h"

// Stands in for the user's browser in a test and keeps what it was asked, in order: "open <address>"
// and "help <page>". Installed while it lives.
class FakeBrowser final : public gui::Browser {
public:
    FakeBrowser() { gui::setBrowser(this); }
    ~FakeBrowser() override { gui::setBrowser(nullptr); }
    FakeBrowser(const FakeBrowser&) = delete;
    FakeBrowser& operator=(const FakeBrowser&) = delete;

    // What the browser answers.
    bool opens = true;

    QStringList asked;

    bool openAddress(const QUrl& address) override {
        asked << u"open " + address.toString(QUrl::FullyEncoded);
        return opens;
    }
    bool openHelp(const QString& page) override {
        asked << u"help " + page;
        return opens;
    }
};
