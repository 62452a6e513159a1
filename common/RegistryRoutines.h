#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include "SettingsKeys.h"

// The settings class both programs use: one object per window or module, pointed at a root handle
// and a key path once, its Subkey changed before each group of values. Nothing here raises an error:
// reads fall back to their default, writes report false, deletes return the error code.
class RegistryRoutines {
public:
    static constexpr qint32 HKEY_CLASSES_ROOT = qint32(0x80000000u);
    static constexpr qint32 HKEY_CURRENT_USER = qint32(0x80000001u);
    static constexpr qint32 HKEY_LOCAL_MACHINE = qint32(0x80000002u);

    static constexpr qint32 REG_SZ = 1;
    static constexpr qint32 REG_EXPAND_SZ = 2;
    static constexpr qint32 REG_BINARY = 3;
    static constexpr qint32 REG_DWORD = 4;
    static constexpr qint32 REG_MULTI_SZ = 7;

    // "SOFTWARE\Brivane\Vellumor 1.1", the product key below HKEY_LOCAL_MACHINE.
    static QString ProductKey() { return QString::fromUtf16(common::SettingsRootKey); }

    // Points at the product key with an empty Subkey.
    RegistryRoutines();
    // Points at the product key with the given Subkey.
    explicit RegistryRoutines(const QString& subkey);

    qint32 hkey = HKEY_LOCAL_MACHINE;
    QString KeyRoot;
    QString Subkey;

    // True when KeyRoot\Subkey exists.
    bool KeyExists() const;
    // Creates KeyRoot\KeyName (KeyRoot\Subkey without an argument) with every missing key above it;
    // "0" when the key exists afterwards, "" when it could not be made.
    QString CreateKey() const;
    QString CreateKey(const QString& KeyName) const;
    // 0, or the error code; a key that still has subkeys stays.
    qint32 DeleteKey(const QString& KeyName) const;
    qint32 DeleteValue(const QString& ValueName) const;

    // Names below hkey\KeyName (hkey itself when KeyName is empty), in creation order; look a name up
    // with contains(name, Qt::CaseInsensitive). Empty when the key is missing.
    QStringList EnumRegistryKeys(qint32 hkey, const QString& KeyName) const;
    QStringList EnumRegistryValues(qint32 hkey, const QString& KeyName) const;

    // A QString for REG_SZ, REG_EXPAND_SZ (expanded) and REG_MULTI_SZ (items NUL-separated), a
    // QByteArray for REG_BINARY, a qint32 for REG_DWORD; DefaultValue when it cannot be read.
    QVariant GetRegistryValue(const QString& ValueName, const QVariant& DefaultValue = {}) const;
    // Writes into the existing working key only; true when written.
    bool SetRegistryValue(const QString& ValueName, const QVariant& Value, qint32 DType = REG_SZ) const;

    // There is no remote registry here: these always take the failure path.
    QVariant ReadRemoteRegistryValue(const QString& sRemoteComputer, qint32 hkey, const QString& ValueName,
                                     const QString& KeyPath = {}) const;
    bool WriteRemoteRegistryValue(const QString& sRemoteComputer, qint32 hkey, const QString& ValueName,
                                  const QVariant& Value, qint32 DType, const QString& KeyPath = {}) const;

    // Cuts Item before its first NUL character and returns it.
    static QString TrimNull(QString& Item);

    // The secret settings: stored sealed as REG_BINARY, read back in clear. A plain REG_SZ is read as is.
    bool SetProtectedRegistryValue(const QString& ValueName, const QString& Value) const;
    QString GetProtectedRegistryValue(const QString& ValueName) const;

private:
    QString workingKey() const;
};
