/*
 * Builds a temporary program folder with sample data and offers the helper that draws a window
 * into a picture file. The constructor points VELLUMOR_HOME at the folder, then writes the
 * language files and the journal, copies the calls store and stores the settings. It returns early
 * when a needed step fails, which leaves isValid() false, so callers have to ask before they open
 * windows over the folder.
 */
#include "Fixture.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QWidget>

#include "RegistryRoutines.h"

using namespace Qt::StringLiterals;

// Pending events are processed between showing and grabbing, so that the window is laid out before
// it is painted into the picture.
bool drawWindow(QWidget& window, const QString& file) {
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    return window.grab().save(file);
}

namespace {

// Succeeds only when the whole content was taken; a short write counts as a failure.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Month and day carry no leading zeros: 5 March 2026 with "_Sys.txt" gives "3-5-2026_Sys.txt".
QString dayName(QDate day, const char* suffix) {
    return day.toString(u"M-d-yyyy") + QLatin1String(suffix);
}

bool copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The part of the path after the source folder is put behind the target. With from
        // "/s/Data", the entry "/s/Data/Log/x" becomes to + "/Log/x".
        const QString target = to + source.mid(from.size());
        // mkpath accepts a folder that is already there, such as Data/Log, but QFile::copy fails
        // on an existing file, so the target must not hold files of the same names.
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(source, target))
            return false;
    }
    return true;
}

} // namespace

// The key under which the folder tree finds the day 16 December 2026; the store that is copied has
// to hold this day for the main window to show its calls.
const QString Fixture::ShownDay = u"\\Data\\Log\\2026\\12\\16\\"_s;

Fixture::Fixture(const QString& programDir, const QString& storeDir) {
    if (!m_dir.isValid())
        return;
    // Set before the settings are written and before windows are opened, so that they work in this
    // folder.
    qputenv("VELLUMOR_HOME", QFile::encodeName(m_dir.path()));
    QDir home(m_dir.path());
    if (!home.mkpath(u"Trans"_s) || !home.mkpath(u"Journal"_s) || !home.mkpath(u"Data/Log"_s))
        return;
    QFile english(programDir + u"/Trans/English.txt");
    if (!english.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = english.readAll();
    if (!writeFile(home.filePath(u"Trans/English.txt"_s), bytes))
        return;
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 10)
        return;
    // Splitting at the line feed leaves the carriage return on each line, so the new line needs
    // its own to keep the file's line ends alike.
    lines[9] = "RTL\r";
    if (!writeFile(home.filePath(u"Trans/RightToLeft.txt"_s), lines.join('\n')))
        return;
    // A translation of the user's own, under way.
    const QMap<int, QString> french = {{1, u"1"_s},
                                       {5, u"Ne rien faire"_s},
                                       {6, u"Particulier"_s},
                                       {7, u"Envoi du courrier : "_s},
                                       {9, u"Accès à distance"_s},
                                       {10, u"LTR"_s},
                                       {11, u"OK"_s},
                                       {12, u"Annuler"_s},
                                       {13, u"Appel sortant"_s},
                                       {14, u"Le service de ligne continue"_s},
                                       {15, u"Refusé"_s},
                                       {18, u"Démarrage du service de ligne..."_s},
                                       {19, u"éléments"_s},
                                       {21, u"Fichier"_s},
                                       {22, u"Détails de l'appel"_s},
                                       {23, u"Enregistrer ou déplacer dans un dossier..."_s},
                                       {24, u"Supprimer"_s},
                                       {25, u"Nouveau dossier"_s}};
    // A text is found by its line number, so the file gets 1000 lines and those without a
    // translation stay empty: 1 is filled, 2 to 4 are blank, 5 is filled again.
    QByteArray translation;
    for (int line = 1; line <= 1000; ++line)
        translation += french.value(line).toUtf8() + "\r\n";
    if (!writeFile(home.filePath(u"Trans/Français.txt"_s), translation))
        return;

    const QDate today = QDate::currentDate();
    const QByteArray system =
        "9:02:11 AM : Opening Vellumor 1.1 Process\r\n"
        "9:02:12 AM : frmMain->Line opened on Simulated Voice Modem (0)\r\n"
        "11:47:30 AM : PlayIt->The sound device is busy - 4\r\n"
        "6:15:03 PM : RegistryRoutines->Protected setting txtSMTPPass in "
        "SOFTWARE\\Brivane\\Vellumor 1.1\\MailForward\\SMTP does not unprotect; its stored "
        "bytes are used as they stand.\r\n";
    // Covers today and the three days before it.
    for (int back = 0; back < 4; ++back) {
        if (!writeFile(home.filePath(u"Journal/"_s + dayName(today.addDays(-back), "_Sys.txt")), system))
            return;
    }
    writeFile(home.filePath(u"Journal/"_s + dayName(today.addDays(-1), "_Calls.txt")),
              "8:00:00 AM : ErrDiaryDirs:Permission denied - 13\r\n");
    writeFile(home.filePath(u"Journal/"_s + dayName(today, "_WWW.txt")), "10:12:40 AM : GET /calls\r\n");

    if (!storeDir.isEmpty() && !copyTree(storeDir + u"/Data"_s, home.filePath(u"Data"_s)))
        return;
    // Made after the copy, so both folders exist even when no store was given; where the store
    // brought them, this changes nothing.
    home.mkpath(u"Data/Recycle"_s);
    home.mkpath(u"Data/Saved"_s);
    // An owner's folder named in Hebrew, with unread calls: its count stands after its name.
    if (QFile::exists(home.filePath(u"Data/Saved/Data"_s)) && home.mkpath(u"Data/Saved/לקוחות"_s))
        QFile::copy(home.filePath(u"Data/Saved/Data"_s), home.filePath(u"Data/Saved/לקוחות/Data"_s));
    // The folder tree open as a user leaves it, with the diary's days.
    RegistryRoutines(QString()).SetRegistryValue(u"TreeWidth"_s, u"2700"_s);
    RegistryRoutines(u"Properties\\TabGeneral"_s).SetRegistryValue(u"chkViewDiaryDir"_s, u"1"_s);
    RegistryRoutines settings(u"Properties\\TabLog"_s);
    settings.SetRegistryValue(u"chkWornBeforeDelete"_s, u"1"_s);
    settings.SetRegistryValue(u"cmbLogFor"_s, u"3"_s);
    // Reached only when each checked step above has passed.
    m_valid = true;
}

QString Fixture::rightToLeftLanguage() const {
    return m_dir.filePath(u"Trans/RightToLeft.txt"_s);
}
