/*
 * Asks Qt for the program folder once an application object exists, which applicationDirPath
 * needs, and the default environment before that.
 */
#include "platform_qt/QtEnv.h"

#include <QCoreApplication>
#include <QFile>

namespace orvena::platform {

QtEnv::QtEnv() : m_base(DefaultServices().env) {}

std::filesystem::path QtEnv::ProgramFolder() const
{
    if (!QCoreApplication::instance())
        return m_base->ProgramFolder();
    return std::filesystem::path(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
}

}   // namespace orvena::platform
