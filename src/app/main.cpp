// The program a technician starts: "orvena [file.stl|file.ply|file.obj|file.ovw|job.r2]".

#include <QApplication>
#include <QFile>
#include <QStringList>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CORVAQtApp.h"
#include "app/OrderIO.h"
#include "app/Startup.h"
#include "app/TrayWizard.h"

namespace {

// Qt ends the process with abort() when its platform cannot start (the display
// went away between the check and Qt's own connection): say so and end
// normally instead.
void EndWhenThePlatformFails(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type == QtFatalMsg && message.contains(QStringLiteral("no Qt platform plugin could be initialized"))) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "orvena: cannot open a window on the X11 display \"%s\".\n", display ? display : "");
        std::fflush(stderr);
        ::_exit(2);
    }
}

}   // namespace

int main(int argc, char** argv)
{
    std::string problem;
    if (!orvena::app::PrepareDisplay(problem)) {
        std::fprintf(stderr, "orvena: %s\n", problem.c_str());
        return 2;
    }
    orvena::app::ConfigureOpenGL();
    qInstallMessageHandler(EndWhenThePlatformFails);
    QApplication qt(argc, argv);
    qInstallMessageHandler(nullptr);
    // Qt applies the environment's locale; the program formats numbers itself.
    std::setlocale(LC_NUMERIC, "C");
    orvena::app::QuitOnTerminationSignals();

    std::vector<std::string> arguments;
    const QStringList qtArguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < qtArguments.size(); ++i)
        arguments.push_back(QFile::encodeName(qtArguments[i]).toStdString());

    orvena::app::InstallOrderIO();
    orvena::app::InstallTrayWizard();
    CORVAQtApp app;
    if (!app.InitInstance(arguments))
        return 1;
    const int result = orvena::app::RunMainLoop();
    app.ExitInstance();
    return result;
}
