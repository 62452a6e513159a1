#pragma once

#include <optional>

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

// The pieces of the channel transport below the channel control: where the sockets live, how a
// frame is laid out and whom we talk to. docs/channels.md describes the same for other programs.
namespace channels::transport {

// A frame longer than this is taken as a broken or hostile peer and its connection is closed: a
// receiving end holds at most this much of a frame per connection.
inline constexpr quint32 MaxFrameSize = 1024u * 1024u;

// <program folder>/.channels
QString channelFolder();

// Makes the folder (mode 0700) when missing; false when it cannot be made or is no folder.
bool ensureChannelFolder(const QString& folder);

// Program names become part of a file name: letters, digits, '_' and '-' only.
bool isValidProgramName(QStringView program);

// "<channel>.<program>", the receiving end's socket in the channel folder.
QString socketFileName(int channel, QStringView program);

// The socket files found in a folder (names), and the reading they come from: a listing with the same
// number as an earlier one is that listing again, the folder unchanged since.
struct Listing {
    quint64 number = 0; // 0: the folder could not be read
    QStringList sockets;
};
Listing socketListing(const QString& folder);

// Every receiving-end socket of the channel found in the folder (full paths).
QStringList receivingEnds(const QString& folder, int channel);
QStringList receivingEnds(const Listing& listing, const QString& folder, int channel);

// Only our own user and root may talk to us.
bool peerUidAllowed(uid_t peer, uid_t self);

// The effective uid of the process at the other end of a connected Unix socket.
std::optional<uid_t> peerUid(int fd);
// The process at the other end of a connected Unix socket (for a receiving end: the one listening).
std::optional<pid_t> peerPid(int fd);

// True while a connected socket has not seen the far end go away (no EOF, no error).
bool connectionAlive(int fd);

// 4-byte big-endian length, then the text's bytes in the code page.
QByteArray encodeFrame(QStringView text);

// Collects bytes as they arrive and hands out whole frames.
class FrameReader {
public:
    void append(QByteArrayView bytes);
    // The next whole frame's bytes, if one is complete. After failed() nothing more is handed out.
    std::optional<QByteArray> next();
    bool failed() const { return m_failed; }

private:
    QByteArray m_buffer;
    bool m_failed = false;
};

// Sockets this process listens on, so that a send never loops back into the sending process.
void markBoundHere(const QString& path);
void unmarkBoundHere(const QString& path);
bool isBoundHere(const QString& path);

} // namespace channels::transport
