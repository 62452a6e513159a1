#pragma once

#include <QString>
#include <QUrl>

namespace gui {

// The user's web browser and mail program, and the program's help pages. The program opens them
// through the desktop; tests install one that keeps what it was asked.
class Browser {
public:
    virtual ~Browser() = default;

    // Opens a web address, or a "mailto:" address in the mail program. False when nothing took it.
    virtual bool openAddress(const QUrl& address) = 0;

    // Opens the help page Help/<page>.htm of the program folder in the browser ("" names the contents,
    // Help/index.htm): the page a window names as "\Help\HelpEng.chm::Pages/<page>.htm". A page that is
    // not there, or that no browser takes, is reported in a message box; false then.
    virtual bool openHelp(const QString& page) = 0;
};

// The browser in use: the desktop's until another is installed.
Browser& browser();
// Installs another browser (not owned); nullptr goes back to the desktop's.
void setBrowser(Browser* other);

// The file of a help page, Help/<page>.htm of the program folder matched without regard to case;
// "" when it is not there or the page is not a plain file name.
QString helpPageFile(const QString& page);
// Where that page belongs, whether it is there or not.
QString helpPagePath(const QString& page);

} // namespace gui
