// The jaw curve tool's panel, template 444 "Create IO Curve".

#include "dialogs/CIOCreateCrvPanel.h"

#include <memory>
#include <utility>

#include "dialogs/CToolPanel.h"
#include "scanners/intraoral/CIOCreateCrvDlg.h"

namespace orvena::dialogs {

CToolPanel* BuildIOCreateCrvPanel()
{
    using Tool = CIOCreateCrvDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QString::fromUtf8(Tool::Caption));
    p->AddControl({0, Ctl::Static, "Line Length:", 0, 0});
    // The three edits go in through AddForwarded(), which ties them to the tool; the labels, units
    // and buttons use plain AddControl().
    p->AddForwarded({Tool::IDC_LINE_LENGTH, Ctl::Edit, "", 0, 1});
    p->AddControl({0, Ctl::Static, "mm", 0, 2});
    p->AddControl({0, Ctl::Static, "Half Line Angle:", 1, 0});
    p->AddForwarded({Tool::IDC_HALF_ANGLE, Ctl::Edit, "", 1, 1});
    p->AddControl({0, Ctl::Static, "\xC2\xB0", 1, 2});
    p->AddControl({0, Ctl::Static, "Circle Radius:", 2, 0});
    p->AddForwarded({Tool::IDC_CIRCLE_RADIUS, Ctl::Edit, "", 2, 1});
    p->AddControl({0, Ctl::Static, "mm", 2, 2});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 3, 1});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 3, 2});
    return p;
}

void RegisterIOCreateCrvPanel()
{
    // Installing nullptr first hands back the factory that was in force, which the new one needs
    // as its fallback. Until the next statement has run, no factory is set.
    auto previous = std::make_shared<CInteractionDlg::WindowFactory>(CInteractionDlg::SetWindowFactory(nullptr));
    CInteractionDlg::SetWindowFactory([previous](int templateId) -> std::unique_ptr<CToolWindow> {
        if (templateId == CIOCreateCrvDlg::IDD)
            return std::make_unique<CQtToolWindow>(BuildIOCreateCrvPanel());
        // An empty std::function throws when it is called, so a missing earlier factory is
        // answered with nullptr. Template 444 never gets this far; any other id goes to the
        // earlier factory unchanged.
        return *previous ? (*previous)(templateId) : nullptr;
    });
}

}   // namespace orvena::dialogs
