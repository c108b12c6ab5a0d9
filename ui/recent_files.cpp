/*
 * Keeps a short list of file paths in the user's settings and words their menu entries. No copy
 * stays in memory: Add and Remove each load the stored list, change it and write it back.
 */
#include "ui/recent_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace tmv14::RecentFiles {
namespace {

const QString Key = QStringLiteral("recentFiles");

QSettings Settings() {
    const QString name = QStringLiteral("tmv14-configurator");
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, name, name);
}

void Store(const QStringList& paths) {
    QSettings settings = Settings();
    settings.setValue(Key, paths);
}

// An ampersand in a file name is shown, not taken for an access key.
QString Shown(QString text) {
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

QStringList Load() {
    return Settings().value(Key).toStringList().mid(0, MaxCount);
}

void Add(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList paths = Load();
    // Removing first moves a file already listed to the top instead of listing it twice.
    paths.removeAll(absolute);
    paths.prepend(absolute);
    Store(paths.mid(0, MaxCount));
}

void Remove(const QString& path) {
    QStringList paths = Load();
    // Compared as given, so `path` must be written exactly as Load() returned it.
    paths.removeAll(path);
    Store(paths);
}

QString MenuText(int number, const QString& path) {
    const QFileInfo file(path);
    QString folder = file.absolutePath();
    const QString home = QDir::homePath();
    // The added slash keeps "/home/abc" from matching a home of "/home/ab".
    if (folder == home || folder.startsWith(home + QLatin1Char('/'))) {
        folder.replace(0, home.size(), QStringLiteral("~"));
    }
    // Both names go into one arg() call, so a "%2" or "%3" within a file name is not replaced.
    return QStringLiteral("&%1 %2 (%3)").arg(number).arg(Shown(file.fileName()), Shown(folder));
}

}  // namespace tmv14::RecentFiles
