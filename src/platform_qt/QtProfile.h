#pragma once
// The settings profile as an INI file through QSettings:
// "~/.config/Norwick/Lumidra base.ini" (organisation "Norwick", application
// "Lumidra base", user scope). Sections and keys keep the registry's spelling
// and are case-sensitive in the file, so every caller must use one spelling.
// Integers are stored as integers and decimals as the "%f" texts the callers
// hand in. The file may hold passwords set by an administrator: it is created
// with mode 0600 and kept so.

#include <QString>

#include <memory>
#include <mutex>

#include "platform/Services.h"

class QSettings;

namespace orvena::platform {

class QtProfile final : public IProfile {
public:
    QtProfile();
    // A profile in an explicit INI file (tests, portable installations).
    explicit QtProfile(const QString& iniFile);
    ~QtProfile() override;

    int GetInt(const std::string& section, const std::string& key, int defaultValue) const override;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const override;
    bool WriteInt(const std::string& section, const std::string& key, int value) override;
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    // Writes the file now (the job counter must reach the disk at once).
    void Flush() override;
    // Other application keys are the INI files beside this one, named after
    // the application ("~/.config/Norwick/Kerbix.ini").
    bool OpenApplicationKey(const std::string& application) const override;
    bool CreateApplicationKey(const std::string& application, bool& existed) override;
    bool CopyApplicationKey(const std::string& from, const std::string& to) override;
    bool DeleteApplicationKey(const std::string& application) override;

    QString FileName() const;

private:
    void MakePrivate();
    QString ApplicationFile(const std::string& application) const;

    mutable std::mutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};

}   // namespace orvena::platform
