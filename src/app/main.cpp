// The program a technician starts: "orvena [file.stl|file.ply|file.obj|file.ovw|job.r2]".

#include <QApplication>
#include <QFile>
#include <QStringList>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CORVAQtApp.h"
#include "app/Startup.h"

int main(int argc, char** argv)
{
    std::string problem;
    if (!orvena::app::PrepareDisplay(problem)) {
        std::fprintf(stderr, "orvena: %s\n", problem.c_str());
        return 2;
    }
    orvena::app::ConfigureOpenGL();
    QApplication qt(argc, argv);
    // Qt applies the environment's locale; the program formats numbers itself.
    std::setlocale(LC_NUMERIC, "C");
    orvena::app::QuitOnTerminationSignals();

    std::vector<std::string> arguments;
    const QStringList qtArguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < qtArguments.size(); ++i)
        arguments.push_back(QFile::encodeName(qtArguments[i]).toStdString());

    CORVAQtApp app;
    if (!app.InitInstance(arguments))
        return 1;
    const int result = QApplication::exec();
    app.ExitInstance();
    return result;
}
