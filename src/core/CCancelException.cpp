#include "core/CCancelException.h"

#include "core/CORVAApp.h"

const char* CCancelException::what() const noexcept { return "Cancelled by the user"; }

void ThrowIfCancelled(CORVAApp* app, int permille)
{
    if (!app)
        app = CORVAApp::GetCurrent();
    if (app->SetProgress(permille))
        throw CCancelException();
}
