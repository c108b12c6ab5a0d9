#pragma once

#include <QString>
#include <QStringList>

namespace tmv14 {

// The configuration files last opened or saved, newest first, kept in the user's settings
// (~/.config/tmv14-configurator/) so the File menu offers them in the next run too.
namespace RecentFiles {

inline constexpr int MaxCount = 4;

// The list as stored, at most MaxCount absolute paths.
QStringList Load();

// Puts `path` first, made absolute, and forgets what falls off the end.
void Add(const QString& path);

// Takes `path` off the list.
void Remove(const QString& path);

// The menu text of the `number`th entry (from 1): its access key, the file's name and its
// folder, home written as "~".
QString MenuText(int number, const QString& path);

}  // namespace RecentFiles
}  // namespace tmv14
