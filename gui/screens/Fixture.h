#pragma once

#include <QString>
#include <QTemporaryDir>

class QWidget;

// Shows the window, lets it paint, and saves its picture into the PNG file.
bool drawWindow(QWidget& window, const QString& file);

// A program folder with sample data for the screens: the language files, journal files of a few days
// and the settings the windows read. It goes when the object goes.
class Fixture final {
public:
    // The day of the calls store the main window shows.
    static const QString ShownDay;

    // programDir: a laid-out program folder (build/program) whose Trans folder is copied; storeDir:
    // a calls store (tests/data/store) whose Data folder is copied, or "".
    Fixture(const QString& programDir, const QString& storeDir);
    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    // The English file with line 10 "RTL", for the right-to-left screens.
    QString rightToLeftLanguage() const;

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};
