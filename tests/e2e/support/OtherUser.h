#pragma once

#include <QString>

namespace e2e {

// What became of a frame a peer of another user wrote to a receiving end.
enum class OtherUserSend {
    Refused, // the receiving end closed the connection without taking anything
    Kept,    // the connection stayed open until the deadline
    Failed,  // the peer could not become the other user, connect or write (or the test is not root)
};

// Connects to a channel's receiving end as the user nobody and writes one frame of `text`; needs root.
// The socket and the two folders above it are opened to everybody first, so that only the receiving
// end's check of its peer's user stands in the way.
OtherUserSend sendAsNobody(const QString& socketPath, const QString& text, int deadlineMs = 15000);

} // namespace e2e
