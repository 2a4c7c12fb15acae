#include "app/PrintSetup.h"

#ifdef ORVENA_HAVE_PRINTSUPPORT
#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#endif

namespace orvena::app {

#ifdef ORVENA_HAVE_PRINTSUPPORT
namespace {

QPrinter& Printer()
{
    // Made on first use (looking for printers can take a moment) and gone
    // with the application object.
    static QPrinter* printer = nullptr;
    if (!printer) {
        printer = new QPrinter(QPrinter::HighResolution);
        printer->setPageOrientation(QPageLayout::Landscape);
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] {
            delete printer;
            printer = nullptr;
        });
    }
    return *printer;
}

}   // namespace

bool PrintSetupAvailable() { return true; }

QPrinter* DefaultPrinter() { return &Printer(); }

void RunPrintSetup(QWidget* parent)
{
    QPageSetupDialog dialog(&Printer(), parent);
    dialog.exec();
}
#else
bool PrintSetupAvailable() { return false; }
QPrinter* DefaultPrinter() { return nullptr; }
void RunPrintSetup(QWidget*) {}
#endif

}   // namespace orvena::app
