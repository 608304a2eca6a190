#pragma once

// The print settings file ShopSetting.txt of the application folder and the five ways the
// printing routines convert what the settings reader (FileCode) answers:
//
//   strict        upper-case, trim blanks, whole 16-bit number; anything else raises 13
//                 (a missing key: the reader's message, then the raise)
//   lenient       upper-case, trim blanks, leading number rounded half to even (0 if none)
//   plain lenient leading number of the unchanged text, rounded half to even (0 if none)
//   raw           the unchanged text (surrounding blanks ignored) as a whole 16-bit number
//   text          upper-case, trim blanks
//
// Every read goes to the file again: nothing is cached between reads.

#include <QString>

namespace dmgclr {

// Application folder & "/ShopSetting.txt" (the folder of the module context).
QString printSettingsFile();

qint16 settingStrict(const QString &key, const QString &file);
qint16 settingLenient(const QString &key, const QString &file);
qint16 settingPlainLenient(const QString &key, const QString &file);
qint16 settingRaw(const QString &key, const QString &file);
QString settingText(const QString &key, const QString &file);

// Whether a line of the file names the key (without regard to case), read quietly: no
// message and no error report. Lets optional settings fall back to a default instead of
// the reader's "invalid parameter" message.
bool settingPresent(const QString &key, const QString &file);

// An optional setting: the value as the reader answers it when a line names the key,
// otherwise fallback.
QString settingOptional(const QString &key, const QString &file, const QString &fallback = {});

} // namespace dmgclr
