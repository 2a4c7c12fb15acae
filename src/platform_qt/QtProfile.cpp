/*
 * Keeps settings in one INI file and manages sibling INI files as application keys. Reads and
 * writes of the main file go through m_settings under m_mutex, with section and key joined into
 * one path. Writes stay in memory until QSettings syncs, which Flush and the destructor force.
 * MakePrivate runs at construction, before any value is written, and again after each Flush. The
 * application key methods get their path from ApplicationFile, where an empty result means a
 * refused name.
 */
#include "platform_qt/QtProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvena::platform {
namespace {

// QSettings takes the slash as its group separator: section "Job" and key "Count" become Count
// under [Job].
QString Key(const std::string& section, const std::string& key)
{
    return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(key);
}

// An unquoted a, b in the file is read as the list "a" and "b" and joined to "a, b" again; plain
// toString would give an empty text for a list of two.
QString ValueText(const QVariant& v)
{
    // An unquoted INI value with commas reads back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

}   // namespace

QtProfile::QtProfile()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norwick"),
                                             QStringLiteral("Lumidra base")))
{
    MakePrivate();
}

QtProfile::QtProfile(const QString& iniFile) : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
    MakePrivate();
}

QtProfile::~QtProfile()
{
    std::lock_guard lock(m_mutex);
    m_settings->sync();
}

QString QtProfile::FileName() const { return m_settings->fileName(); }

// The file is created empty with mode 0600 before QSettings writes it: its
// atomic save keeps the mode of an existing file, but would give a new one
// the umask's (usually world-readable) mode.
void QtProfile::MakePrivate()
{
    const QString file = m_settings->fileName();
    const QFileInfo info(file);
    const QString folder = info.absolutePath();
    // Only a folder created here gets mode 0700; one that exists keeps its mode.
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    const QByteArray path = QFile::encodeName(file);
    // O_EXCL makes the call fail when the file exists, so existing settings are not touched. That
    // failure is expected and needs no handling.
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    // Covers files that existed before with a wider mode: 0644 & 077 is 044, not zero, so the mode
    // becomes 0644 & 0700 = 0600.
    struct stat st {};
    if (::stat(path.constData(), &st) == 0 && (st.st_mode & 077) != 0)
        ::chmod(path.constData(), st.st_mode & 0700);
}

int QtProfile::GetInt(const std::string& section, const std::string& key, int defaultValue) const
{
    std::lock_guard lock(m_mutex);
    const QVariant v = m_settings->value(Key(section, key));
    if (!v.isValid())
        return defaultValue;
    bool ok = false;
    // Text that is no whole number counts as missing: " 12 " gives 12, "1.5" gives the default.
    const int n = ValueText(v).trimmed().toInt(&ok);
    return ok ? n : defaultValue;
}

std::string QtProfile::GetString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    std::lock_guard lock(m_mutex);
    const QVariant v = m_settings->value(Key(section, key));
    // The default stands in only for an absent key; a key stored with empty text returns the empty
    // text.
    if (!v.isValid())
        return defaultValue;
    return ValueText(v).toStdString();
}

bool QtProfile::WriteInt(const std::string& section, const std::string& key, int value)
{
    std::lock_guard lock(m_mutex);
    m_settings->setValue(Key(section, key), value);
    // Tells whether the file can be written, not that the value has reached the disk.
    return m_settings->isWritable();
}

bool QtProfile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    m_settings->setValue(Key(section, key), QString::fromStdString(value));
    return m_settings->isWritable();
}

void QtProfile::Flush()
{
    std::lock_guard lock(m_mutex);
    m_settings->sync();
    // Must follow the sync, since saving may have put a new file in place of the old one.
    MakePrivate();
}

QString QtProfile::ApplicationFile(const std::string& application) const
{
    const QString name = QString::fromStdString(application);
    // One file of the profile's own folder: a name that would lead elsewhere
    // names no application key.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return QFileInfo(m_settings->fileName()).absolutePath() + QLatin1Char('/') + name + QStringLiteral(".ini");
}

bool QtProfile::OpenApplicationKey(const std::string& application) const
{
    const QFileInfo info(ApplicationFile(application));
    // The empty path of a refused name is ruled out first; a folder with a matching name does not
    // count either.
    return !info.filePath().isEmpty() && info.isFile() && info.isReadable();
}

bool QtProfile::CreateApplicationKey(const std::string& application, bool& existed)
{
    existed = false;
    const QString file = ApplicationFile(application);
    if (file.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(file);
    // Creating and testing for existence are one step, so of two programs doing this at once only
    // one gets existed = false.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // errno has to be read before any other call can overwrite it. Failures other than an existing
    // file leave existed false.
    if (errno != EEXIST)
        return false;
    existed = true;
    return QFileInfo(file).isWritable();
}

bool QtProfile::CopyApplicationKey(const std::string& from, const std::string& to)
{
    const QString source = ApplicationFile(from), target = ApplicationFile(to);
    if (source.isEmpty() || target.isEmpty() || source == target)
        return false;
    QSettings in(source, QSettings::IniFormat);
    QSettings out(target, QSettings::IniFormat);
    // Keys are merged into the target: equal names are overwritten, and others already there stay.
    for (const QString& key : in.allKeys())
        out.setValue(key, in.value(key));
    // Without this sync the status below would not yet reflect the writing of the target.
    out.sync();
    return in.status() == QSettings::NoError && out.status() == QSettings::NoError;
}

bool QtProfile::DeleteApplicationKey(const std::string& application)
{
    const QString file = ApplicationFile(application);
    // Also false when there is no such file to remove.
    return !file.isEmpty() && QFile::remove(file);
}

}   // namespace orvena::platform
