// The panels of the 2D modelling tool (template 348: R1 and R2 with their
// trackbars and fields, "Select", the transition, the history arrows, "Pick
// Plane", Cancel and OK) and of the 3D modelling tool (template 347: the
// radius, "Select", material and transition, the arrows, Cancel and OK). The
// trackbars are vertical with their largest value at the top. Return in a
// field only commits the field (it never presses OK); the wheel over the 3D
// panel goes to the view, which offers it to the tool first.

#include <QLineEdit>
#include <QSlider>

#include "dialogs/CToolPanel.h"
#include "modelling/C2DModellingDlg.h"
#include "modelling/C3DModellingDlg.h"

namespace orvena::dialogs {

namespace {

using orvena::ui::ControlSpec;
using orvena::ui::Ctl;

constexpr int kKeyReturn = 13;

void AddTrackbar(CToolPanel* p, int id, int row, int column)
{
    auto* slider = qobject_cast<QSlider*>(p->AddForwarded(ControlSpec(id, Ctl::Slider, "", row, column).Range(0, 100)));
    if (!slider)
        return;
    slider->setOrientation(Qt::Vertical);
    slider->setAccessibleName(QStringLiteral("Slider1"));
    // Position 0 at the top, as the trackbar it replaces.
    slider->setInvertedAppearance(true);
    slider->setInvertedControls(true);
    slider->setTickPosition(QSlider::NoTicks);
    slider->setMinimumHeight(160);
}

void AddField(CToolPanel* p, int id, int row, int column)
{
    if (auto* edit = qobject_cast<QLineEdit*>(p->AddForwarded({id, Ctl::Edit, "", row, column})))
        edit->setMaximumWidth(60);
}

// Return leaves the field for the view, so the field reports its value.
void KeepReturnFromOk(CToolPanel* p)
{
    p->SetKeyFilter([p](int key) {
        if (key != kKeyReturn)
            return false;
        if (CInteractionDlg* tool = p->Tool())
            if (CToolWindow* window = tool->GetWindow())
                window->FocusView();
        return true;
    });
}

}   // namespace

CToolPanel* BuildModelling2DPanel()
{
    using Tool = C2DModellingDlg;
    auto* p = CToolPanel::Create(Tool::TemplateId, QString());
    p->AddControl({Tool::IdSelectionGroup, Ctl::Group, "Selection", 0, 0, 1, 2});
    p->AddControl({Tool::IdR1Label, Ctl::Static, "R1:", 1, 0});
    p->AddControl({Tool::IdR2Label, Ctl::Static, "R2:", 1, 1});
    AddTrackbar(p, Tool::IdR1Slider, 2, 0);
    AddTrackbar(p, Tool::IdR2Slider, 2, 1);
    AddField(p, Tool::IdR1Edit, 3, 0);
    AddField(p, Tool::IdR2Edit, 3, 1);
    p->AddForwarded({Tool::IdSelect, Ctl::Button, "Select", 4, 0, 1, 2});
    p->AddControl({Tool::IdTransitionGroup, Ctl::Group, "Transition", 5, 0, 1, 2});
    AddTrackbar(p, Tool::IdTransitionSlider, 6, 0);
    AddField(p, Tool::IdTransitionEdit, 7, 0);
    p->AddControl({Tool::IdPercentLabel, Ctl::Static, "%", 7, 1});
    p->AddForwarded({Tool::IdHistoryBack, Ctl::Button, "<---", 8, 0});
    p->AddForwarded({Tool::IdHistoryForward, Ctl::Button, "--->", 8, 1});
    p->AddForwarded({Tool::IdPickPlane, Ctl::Button, "Pick Plane", 9, 0, 1, 2});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 10, 0, 1, 2});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 11, 0, 1, 2});
    KeepReturnFromOk(p);
    return p;
}

CToolPanel* BuildModelling3DPanel()
{
    using Tool = C3DModellingDlg;
    auto* p = CToolPanel::Create(Tool::TemplateId, QString());
    p->AddControl({Tool::IdSelectionGroup, Ctl::Group, "Selection", 0, 0, 1, 2});
    AddTrackbar(p, Tool::IdRadiusSlider, 1, 0);
    AddField(p, Tool::IdRadiusEdit, 2, 0);
    p->AddControl({Tool::IdRadiusUnit, Ctl::Static, "mm", 2, 1});
    p->AddForwarded({Tool::IdSelect, Ctl::Button, "Select", 3, 0, 1, 2});
    p->AddControl({Tool::IdModellingGroup, Ctl::Group, "Modelling", 4, 0, 1, 2});
    p->AddControl({Tool::IdMaterialLabel, Ctl::Static, "Mat:", 5, 0});
    p->AddControl({Tool::IdTransitionLabel, Ctl::Static, "Tra:", 5, 1});
    AddTrackbar(p, Tool::IdMaterialSlider, 6, 0);
    AddTrackbar(p, Tool::IdTransitionSlider, 6, 1);
    AddField(p, Tool::IdMaterialEdit, 7, 0);
    AddField(p, Tool::IdTransitionEdit, 7, 1);
    p->AddForwarded({Tool::IdHistoryBack, Ctl::Button, "<---", 8, 0});
    p->AddForwarded({Tool::IdHistoryForward, Ctl::Button, "--->", 8, 1});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 9, 0, 1, 2});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 10, 0, 1, 2});
    InstallWheelToView(p);
    KeepReturnFromOk(p);
    return p;
}

}   // namespace orvena::dialogs
