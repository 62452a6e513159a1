#pragma once

#include <QString>
#include <QTemporaryDir>

// A program folder with sample data for the screens: the language files, journal files of a few days
// and the settings the windows read. It goes when the object goes.
class Fixture final {
public:
    // programDir: a laid-out program folder (build/program) whose Trans folder is copied.
    explicit Fixture(const QString& programDir);
    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    // The English file with line 10 "RTL", for the right-to-left screens.
    QString rightToLeftLanguage() const;

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};
