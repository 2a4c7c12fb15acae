// The panels of the scan simulation tools, templates 480 "Scan Simulation"
// and 482 "IO Scan Simulation".

#include "dialogs/CScanSimPanels.h"

#include <memory>
#include <utility>

#include "dialogs/CIOAddPosErrorForm.h"
#include "dialogs/CToolPanel.h"
#include "scanners/intraoral/CIOScanSimDlg.h"
#include "scanners/intraoral/CORVAScanSimDlg.h"

namespace orvena::dialogs {

namespace {

using orvena::ui::Ctl;

// Holds bare pointers to its texts, which works because the rows are filled with string literals
// and constants that live as long as the program.
struct ParameterRow {
    int id;
    const char* label;
    const char* unit;
};

// The heading, one row per parameter (label, edit, unit), OK and "Abbrechen".
CToolPanel* BuildParameterPanel(int templateId, const char* caption, std::initializer_list<ParameterRow> rows)
{
    auto* p = CToolPanel::Create(templateId, QString::fromUtf8(caption));
    p->AddControl({0, Ctl::Static, "Scanner Parameters:", 0, 0, 1, 3});
    // Row 0 is the heading. After the loop, row is the first free one and takes the buttons: seven
    // parameters fill rows 1 to 7 and put them in row 8, eight put them in row 9.
    int row = 1;
    for (const ParameterRow& r : rows) {
        p->AddControl({0, Ctl::Static, r.label, row, 0});
        p->AddControl({r.id, Ctl::Edit, "", row, 1});
        p->AddControl({0, Ctl::Static, r.unit, row, 2});
        ++row;
    }
    // The buttons use columns 1 and 2, under the edits and units, leaving the label column empty.
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", row, 1});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, orvena::scanners::scansim::CancelText, row, 2});
    return p;
}

// The UTF-8 bytes are written as escapes, so the text does not depend on the encoding of the
// source file.
constexpr const char* kDegree = "\xC2\xB0";

}   // namespace

CToolPanel* BuildScanSimPanel()
{
    using T = CORVAScanSimDlg;
    // The order of the list is the order on the panel; a parameter added here moves the buttons
    // down by itself.
    return BuildParameterPanel(T::IDD, T::Caption,
                               {{T::IDC_WIDTH, "Width:", "mm"},
                                {T::IDC_HEIGHT, "Height:", "mm"},
                                {T::IDC_X_RESOLUTION, "X Resolution:", "Pixel"},
                                {T::IDC_Y_RESOLUTION, "Y Resolution:", "Pixel"},
                                {T::IDC_FRUSTUM_ANGLE, "Angle Frustum:", kDegree},
                                {T::IDC_HIT_ANGLE, "Hit Angle:", kDegree},
                                {T::IDC_MAX_DEPTH, "Max Depth:", "mm"}});
}

CToolPanel* BuildIOScanSimPanel()
{
    using T = CIOScanSimDlg;
    // Both resolutions are labelled as distances in mm here, while the other panel labels its
    // resolutions in pixels.
    return BuildParameterPanel(T::IDD, T::Caption,
                               {{T::IDC_WIDTH, "Width:", "mm"},
                                {T::IDC_HEIGHT, "Height:", "mm"},
                                {T::IDC_POINT_RESOLUTION, "Point Resolution:", "mm"},
                                {T::IDC_LINE_RESOLUTION, "Line Resolution:", "mm"},
                                {T::IDC_HIT_ANGLE, "Hit Angle:", kDegree},
                                {T::IDC_NOISE_X, "Noise X:", "mm"},
                                {T::IDC_NOISE_Y, "Noise Y:", "mm"},
                                {T::IDC_NOISE_Z, "Noise Z:", "mm"}});
}

void RegisterScanSimPanels()
{
    auto previous = std::make_shared<CInteractionDlg::WindowFactory>(CInteractionDlg::SetWindowFactory(nullptr));
    // One replacement factory serves both templates. Since each registration wraps the one before,
    // the factory registered last is asked first and passes on the templates it does not know.
    CInteractionDlg::SetWindowFactory([previous](int templateId) -> std::unique_ptr<CToolWindow> {
        if (templateId == CORVAScanSimDlg::IDD)
            return std::make_unique<CQtToolWindow>(BuildScanSimPanel());
        if (templateId == CIOScanSimDlg::IDD)
            return std::make_unique<CQtToolWindow>(BuildIOScanSimPanel());
        // Templates other than these two go to the earlier factory, or give a null window if there
        // was none.
        return *previous ? (*previous)(templateId) : nullptr;
    });
    // The position error form is registered along with the panels, so a caller of this function
    // needs no separate call for it.
    RegisterIOAddPosErrorForm();
}

}   // namespace orvena::dialogs
