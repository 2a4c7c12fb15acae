/*
 * Builds three parameter forms in code. Each constructor sets the title, places its controls on a
 * grid, adds OK and Cancel, and then ties control ids to public members, so a caller presets and
 * reads plain floats and ints instead of touching widgets. The id is the only link between a
 * control and its member, which is why the controls are created before the bindings that name
 * them. Rows with id 0 are captions and frames that nothing binds.
 */
#include "platform_qt/StitchForms.h"

#include <QGroupBox>
#include <QPoint>
#include <QRadioButton>
#include <QRect>
#include <QVBoxLayout>

using orvena::ui::Ctl;
namespace dlg = orvena::platform::dlg;

CStitchMeshesForm::CStitchMeshesForm(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Stitch Meshes"));
    AddControls({
        {0, Ctl::Static, "Reinforcement:", 0, 0},
        {dlg::StitchMeshesReinforcement, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "mm", 0, 2},
    });
    // The cast is unchecked: it holds only while the kind stays Ctl::Group and that kind yields a
    // QGroupBox. The frame takes row 1 across all three columns, so the check boxes below start at
    // row 2.
    auto* group = static_cast<QGroupBox*>(AddControl({0, Ctl::Group, "Connection Type:", 1, 0, 1, 3}));
    auto* column = new QVBoxLayout(group);
    const std::pair<int, const char*> types[3] = {{dlg::StitchMeshesStraight, "Straight"},
                                                  {dlg::StitchMeshesCrownReinforced, "Crown Reinforced"},
                                                  {dlg::StitchMeshesInlayReinforced, "Inlay Reinforced"}};
    // The radio buttons live in the frame's own layout and so bypass AddControls; RegisterControl
    // makes them known under their ids, which BindRadio needs further down. Sharing the frame as
    // parent also makes Qt treat them as one exclusive group.
    for (const auto& [id, text] : types) {
        auto* radio = new QRadioButton(QString::fromLatin1(text), group);
        column->addWidget(radio);
        RegisterControl(id, radio);
    }
    AddControls({
        {dlg::StitchMeshesFlip, Ctl::Check, "Flip Result", 2, 0, 1, 3},
        {dlg::StitchMeshesKeepOldData, Ctl::Check, "Keep old data", 3, 0, 1, 3},
    });
    AddOkCancel();
    BindFloat(dlg::StitchMeshesReinforcement, reinforcement);
    BindCheck(dlg::StitchMeshesFlip, flip);
    BindCheck(dlg::StitchMeshesKeepOldData, keep);
    // The order of this list defines the number stored in type: Straight is 0, Crown Reinforced 1,
    // Inlay Reinforced 2. Reordering it changes what callers read, even if the form looks the
    // same.
    BindRadio({dlg::StitchMeshesStraight, dlg::StitchMeshesCrownReinforced, dlg::StitchMeshesInlayReinforced}, type);
}

CStitchPatchForm::CStitchPatchForm(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Stitch Patch"));
    // The first three radii are lengths, but the meshing radius is a multiple of the sample
    // radius: a sample radius of 0.5 mm with a factor of 2 stands for 1 mm.
    AddControls({
        {0, Ctl::Static, "Overlap Radius:", 0, 0},
        {dlg::StitchPatchOverlapRadius, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "mm", 0, 2},
        {0, Ctl::Static, "Sample Radius:", 1, 0},
        {dlg::StitchPatchSampleRadius, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "mm", 1, 2},
        {0, Ctl::Static, "Filter Radius:", 2, 0},
        {dlg::StitchPatchFilterRadius, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, "mm", 2, 2},
        {0, Ctl::Static, "Meshing Radius:", 3, 0},
        {dlg::StitchPatchMeshingRadius, Ctl::Edit, "", 3, 1},
        {0, Ctl::Static, "x Sample Radius", 3, 2},
        {dlg::StitchPatchKeepOldData, Ctl::Check, "Keep old data", 4, 0, 1, 3},
    });
    AddOkCancel();
    BindFloat(dlg::StitchPatchOverlapRadius, overlapRadius);
    BindFloat(dlg::StitchPatchSampleRadius, sampleRadius);
    BindFloat(dlg::StitchPatchFilterRadius, filterRadius);
    BindFloat(dlg::StitchPatchMeshingRadius, meshingRadius);
    BindCheck(dlg::StitchPatchKeepOldData, keep);
}

CSurfRecForm::CSurfRecForm(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Check Normals Using Nrv File"));
    AddControls({
        {0, Ctl::Static, "FitPlane Radius:", 0, 0},
        {dlg::SurfRecFitPlaneRadius, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "CubeSize:", 1, 0},
        {dlg::SurfRecCubeSize, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "CalcDist Radius:", 2, 0},
        {dlg::SurfRecCalcDistRadius, Ctl::Edit, "", 2, 1},
        {dlg::SurfRecKeepOldData, Ctl::Check, "Keep old data", 3, 0, 1, 2},
    });
    AddOkCancel();
    // The bindings follow a different order from the rows; the id, not the position, decides which
    // field fills which member.
    BindCheck(dlg::SurfRecKeepOldData, keep);
    BindFloat(dlg::SurfRecCubeSize, cubeSize);
    BindFloat(dlg::SurfRecCalcDistRadius, calcDistRadius);
    BindFloat(dlg::SurfRecFitPlaneRadius, fitPlaneRadius);
}

// The caption is applied here because a caller can set it only after the constructor has run. An
// empty caption leaves the constructor's title in place.
bool CSurfRecForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    if (!caption.empty())
        setWindowTitle(orvena::ui::ToQString(caption));
    MoveToViewTopRight();
    return true;
}
