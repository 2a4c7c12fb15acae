/*
 * Writes settings through QtProfile into INI files in temporary folders, then checks both the text
 * on disk and the values read back. File permissions are checked along the way, as the profile is
 * expected to keep its files readable by the owner alone. The tests cover the default location, a
 * whole settings object saved and loaded, and sibling INI files that act as application keys. The
 * first test redirects the process-wide QSettings path and has to put it back.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "QtTestSupport.h"
#include "core/CORVASettings.h"
#include "platform_qt/QtProfile.h"

namespace {

using orvena::platform::QtProfile;

// Returns the permission bits alone. The struct starts zeroed, so a file that cannot be examined
// gives 0 and fails a comparison with 0600.
mode_t Mode(const QString& file)
{
    struct stat st {};
    ::stat(QFile::encodeName(file).constData(), &st);
    return st.st_mode & 0777;
}

TEST(QtProfile, WritesTheRegistrySpellingIntoAPrivateIniFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Must come before the first QtProfile, whose default file name is derived from this path.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    // The comma matters: in an INI file QSettings reads an unquoted comma as a list separator, so
    // the text has to be escaped to come back whole.
    const std::string path = "/home/lab/orders, 2024";
    QString file;
    {
        QtProfile p;
        file = p.FileName();
        EXPECT_EQ(file, dir.path() + "/Norwick/Lumidra base.ini");
        EXPECT_EQ(Mode(file), 0600u);   // before anything is written
        p.WriteInt("Settings", "JobCounter", 42);
        p.WriteString("Settings", "Reflection", "0.300000");
        p.WriteString("Settings", "ArchivePath", path);
        p.WriteInt("c6", "CX", 640);
        p.Flush();
    }
    // Checked again after the flush, since saving may replace the file and with it the mode.
    EXPECT_EQ(Mode(file), 0600u);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString ini = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(ini.contains("[Settings]")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("JobCounter=42"));
    EXPECT_TRUE(ini.contains("Reflection=0.300000"));
    EXPECT_TRUE(ini.contains("[c6]"));
    EXPECT_TRUE(ini.contains("CX=640"));

    QtProfile q;
    EXPECT_EQ(q.GetInt("Settings", "JobCounter", 0), 42);
    EXPECT_EQ(q.GetString("Settings", "ArchivePath", ""), path);
    EXPECT_EQ(q.GetInt("settings", "JobCounter", -1), -1);   // the file is case-sensitive
    EXPECT_EQ(q.GetInt("Settings", "Reflection", -1), -1);   // a decimal is no integer
    EXPECT_EQ(q.GetString("TRAYCONST", "Missing", "dflt"), "dflt");

    // A file that others could read is made private again.
    ::chmod(QFile::encodeName(file).constData(), 0644);
    // Constructing the object is enough to bring the mode back from 0644 to 0600; nothing is read
    // or written through it.
    QtProfile r;
    EXPECT_EQ(Mode(file), 0600u);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, orvena::test::ConfigFolder());
}

TEST(QtProfile, ProgramSettingsRoundTripThroughTheIniFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QtProfile profile(dir.filePath("settings.ini"));
    orvena::platform::Services s;
    s.profile = &profile;
    orvena::platform::ScopedServices scope(s);
    CORVASettings a;
    a.Load();
    a.m_fReflection = 0.45f;
    a.m_fDefImpRedTol = 0.02f;
    a.m_strExportPath = "/srv/export";
    a.SaveAtExit();

    QFile f(profile.FileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString ini = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(ini.contains("[TRAYCONST]"));
    // Floats are stored as text with six decimals, so 0.02f becomes 0.020000.
    EXPECT_TRUE(ini.contains("DefImpRedTol=0.020000"));
    // One save leaves the counter at 1, and the load into b below does not raise it.
    EXPECT_TRUE(ini.contains("RegVersionCtr=1"));
    EXPECT_FALSE(ini.contains("Passwords"));

    CORVASettings b;
    b.Load();
    EXPECT_FLOAT_EQ(b.m_fReflection, 0.45f);
    EXPECT_FLOAT_EQ(b.m_fDefImpRedTol, 0.02f);
    EXPECT_EQ(b.m_strExportPath, "/srv/export");
    EXPECT_EQ(b.m_nRegVersionCtr, 1);
}

// Earlier product generations' keys are INI files beside the profile.
TEST(QtProfile, ApplicationKeysAreTheIniFilesBesideTheProfile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString own = dir.path() + "/Lumidra base.ini";
    QtProfile p(own);
    EXPECT_FALSE(p.OpenApplicationKey("Kerbix"));
    {
        // The block matters: QSettings writes pending values when it is destroyed, so the file
        // exists by the time the key is opened.
        QSettings old(dir.path() + "/Kerbix.ini", QSettings::IniFormat);
        old.setValue("Settings/JobCounter", 7);
        old.setValue("TRAYCONST/DefSpacer", "0.250000");
    }
    EXPECT_TRUE(p.OpenApplicationKey("Kerbix"));
    // A name with a path in it is refused, although the file one folder up is not what the other
    // calls use.
    EXPECT_FALSE(p.OpenApplicationKey("../Kerbix"));

    // Starts as true so that the false expected below must have been set by the call.
    bool existed = true;
    ASSERT_TRUE(p.CreateApplicationKey("OccluraQuenta", existed));
    EXPECT_FALSE(existed);
    EXPECT_EQ(Mode(dir.path() + "/OccluraQuenta.ini"), 0600u);
    ASSERT_TRUE(p.CopyApplicationKey("Kerbix", "OccluraQuenta"));
    QtProfile moved(dir.path() + "/OccluraQuenta.ini");
    EXPECT_EQ(moved.GetInt("Settings", "JobCounter", 0), 7);
    EXPECT_EQ(moved.GetString("TRAYCONST", "DefSpacer", ""), "0.250000");
    ASSERT_TRUE(p.CreateApplicationKey("OccluraQuenta", existed));
    EXPECT_TRUE(existed);

    EXPECT_TRUE(p.DeleteApplicationKey("Kerbix"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/Kerbix.ini"));
    // Deleting a key removes that key's file and leaves the profile's own in place.
    EXPECT_TRUE(QFile::exists(own));
}

}   // namespace
