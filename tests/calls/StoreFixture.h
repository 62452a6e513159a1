#pragma once

#include <memory>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "ProgramFolder.h"

// The fixture store of tests/data/store (its README lists the records) in a fresh program folder.
namespace store {

inline const QString Day16 = QStringLiteral("\\Data\\Log\\2026\\12\\16\\");
inline const QString Day15 = QStringLiteral("\\Data\\Log\\2026\\12\\15\\");
inline const QString Saved = QStringLiteral("\\Data\\Saved\\");
inline const QString Work = QStringLiteral("\\Data\\Saved\\Work\\");
inline const QString Recycle = QStringLiteral("\\Data\\Recycle\\");

// Null when the folder could not be made.
inline std::unique_ptr<e2e::ProgramFolder> make() {
    auto folder = std::make_unique<e2e::ProgramFolder>();
    if (!folder->isValid() || !folder->copyIn(QStringLiteral(VELLUMOR_TEST_DATA "/store")))
        return nullptr;
    return folder;
}

// The real path of a file of a store folder.
inline QString path(const e2e::ProgramFolder& folder, const QString& key, const QString& file) {
    QString rel = key.mid(1) + file;
    rel.replace(u'\\', u'/');
    return folder.path(rel);
}

inline QByteArray bytes(const e2e::ProgramFolder& folder, const QString& key, const QString& file) {
    QFile f(path(folder, key, file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace store
