/*
 * Seals and opens byte strings with libsodium's secretbox under one key file in the program
 * folder. Both directions fetch the key through machineKey, but only sealing may create it. A new
 * key goes to a temporary file, is linked to its final name and is then read back from there, so
 * processes starting together end up with the same key. Failures come back as false or nullopt.
 */
#include "ProtectedData.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "AppPaths.h"

namespace common {
namespace {

constexpr char FormatVersion = 1;
constexpr qsizetype KeySize = crypto_secretbox_KEYBYTES;
constexpr qsizetype NonceSize = crypto_secretbox_NONCEBYTES;
constexpr qsizetype MacSize = crypto_secretbox_MACBYTES;

// Wipes the key when it goes out of scope.
struct Key {
    unsigned char bytes[KeySize];
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // sodium_memzero is not optimised away as a plain memset could be; with copying deleted, no
    // second Key escapes the wipe.
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

bool readAll(int fd, unsigned char* buffer, qsizetype size) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 means the file ended before size bytes came, which counts as failure.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool writeAll(int fd, const unsigned char* buffer, qsizetype size) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, buffer + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Only a regular file of exactly the key's size is a key; anything else is left alone.
bool loadKey(const QByteArray& path, Key& key) {
    // O_NOFOLLOW makes the open fail when the key's name is a symbolic link.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == KeySize &&
                    readAll(fd, key.bytes, KeySize);
    ::close(fd);
    return ok;
}

// The key is written whole to a private file first and then linked into place, so a process that
// races us either wins the link or reads the complete key of the one that did.
bool makeKey(const QByteArray& path) {
    Key fresh;
    randombytes_buf(fresh.bytes, sizeof fresh.bytes);
    const QByteArray temp = path + ".new." + QByteArray::number(qint64(::getpid()));
    ::unlink(temp.constData());
    // O_EXCL fails if the name was taken again after the unlink, so the key goes only into a file
    // created here, with mode 0600.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // The bytes are flushed before the name exists; otherwise a power loss could leave a key file
    // with missing content.
    const bool written = writeAll(fd, fresh.bytes, KeySize) && ::fsync(fd) == 0;
    ::close(fd);
    // link fails when the name exists, where a rename would replace a key that data may already be
    // sealed with.
    const bool linked = written && ::link(temp.constData(), path.constData()) == 0;
    // Saved at once because the unlink below can change errno.
    const int linkError = errno;
    ::unlink(temp.constData());
    // EEXIST counts as success: another process placed its key first, and the caller loads that
    // one.
    return linked || (written && linkError == EEXIST);
}

bool machineKey(Key& key, bool create) {
    // Returns 1 when already initialised, so only a negative value is a failure.
    if (sodium_init() < 0)
        return false;
    const QByteArray path = QFile::encodeName(machineKeyPath());
    if (loadKey(path, key))
        return true;
    if (!create)
        return false;
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0) // something stands there that is not a key: never replace it
        return false;
    // The key is taken from the file and not from makeKey, whose own key is dropped when another
    // process won the link.
    return makeKey(path) && loadKey(path, key);
}

} // namespace

QString machineKeyPath() {
    return appPath() + u"/.machine-key";
}

std::optional<QByteArray> protectData(const QByteArray& plain) {
    Key key;
    if (!machineKey(key, true))
        return std::nullopt;
    // With a 24-byte nonce and a 16-byte MAC, 5 plain bytes make 1 + 24 + 16 + 5 = 46.
    QByteArray sealed(1 + NonceSize + MacSize + plain.size(), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    out[0] = FormatVersion;
    // A new nonce for each call: using one twice with the same key would break the cipher's
    // secrecy.
    randombytes_buf(out + 1, NonceSize);
    if (crypto_secretbox_easy(out + 1 + NonceSize, reinterpret_cast<const unsigned char*>(plain.constData()),
                              quint64(plain.size()), out + 1, key.bytes) != 0)
        return std::nullopt;
    return sealed;
}

std::optional<QByteArray> unprotectData(const QByteArray& sealed) {
    // The shortest sealed form, that of empty data, has 41 bytes. Checking the length first keeps
    // at(0) in range and the sizes below from going negative.
    if (sealed.size() < 1 + NonceSize + MacSize || sealed.at(0) != FormatVersion)
        return std::nullopt;
    Key key;
    if (!machineKey(key, false))
        return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
    // The ciphertext includes the MAC: 46 sealed bytes give 21 here and 5 plain bytes.
    const qsizetype cipherSize = sealed.size() - 1 - NonceSize;
    QByteArray plain(cipherSize - MacSize, Qt::Uninitialized);
    // Fails when the MAC does not match, as with a changed byte or another key, and then no plain
    // data is returned.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), in + 1 + NonceSize,
                                   quint64(cipherSize), in + 1, key.bytes) != 0)
        return std::nullopt;
    return plain;
}

} // namespace common
