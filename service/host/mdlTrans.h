#pragma once

#include <array>

#include <QString>

// The line service's call texts: the first 20 lines of the language file.
namespace svc::mdlTrans {

inline constexpr int CallTextCount = 20;

// Entries 1 to 20; entry 0 is not used.
extern std::array<QString, CallTextCount + 1> sCallTexts;

// Reads lines 1 to 20 of the file (a Windows-spelled path) into sCallTexts. 0, or 53 when the file is
// missing, 62 when it ends before line 20; the entries not read stay empty.
qint32 LoadLanguage(const QString& path);

} // namespace svc::mdlTrans
