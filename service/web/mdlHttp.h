#pragma once

#include <QString>

// The web server's path and text helpers: turning request paths into files it may send, and page
// values into safe markup.
namespace svc::mdlHttp {

// The text after the last "/" of sUrl; all of sUrl when it holds none.
QString GetLastUrlPart(const QString& sUrl);

// One pass of percent-decoding: "%hh" becomes that byte, bytes read as UTF-8; a "%" without two
// hexadecimal digits stays as it is. With plusIsSpace (form fields) "+" becomes a blank.
QString PercentDecode(const QString& text, bool plusIsSpace = false);

// The message file a download path names, the text after "messages/" as the request sent it
// (percent-encoded): a ".wav" file inside \Data\Log, \Data\Saved or \Data\Recycle, each segment
// matched without regard to case. The file's real path, or empty when the path is refused ("..",
// ".", NUL, "\", ":", an absolute path, a symbolic link leading out of its store folder, another
// kind of file) or names no file.
QString MessageFile(const QString& sUrlRest);

// The file of \WWW\ a name (percent-encoded) stands for: only a regular file listed directly in
// that folder, matched without regard to case. Its real path, or empty.
QString WWWFile(const QString& sName);

// text with & < > " ' written as character references.
QString HtmlEscape(const QString& text);
// One segment of a link path, percent-encoded so it stays one segment.
QString PathSegment(const QString& segment);

} // namespace svc::mdlHttp
