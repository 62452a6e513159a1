#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// Secrets both programs must read, whatever account runs them: sealed with a key that belongs to the
// program folder (<program folder>/.machine-key, 32 random bytes, mode 0600), never to a user.
// Sealed form: a version byte, the nonce, the authenticated ciphertext.
namespace common {

QString machineKeyPath();

// Seals the bytes; makes the machine key on first need. nullopt when no key can be read or made.
std::optional<QByteArray> protectData(const QByteArray& plain);

// The bytes sealed by protectData; nullopt when they are not a sealed form that opens with this key.
// Never makes a key.
std::optional<QByteArray> unprotectData(const QByteArray& sealed);

} // namespace common
