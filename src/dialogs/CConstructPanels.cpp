// Templates 278 (the point and sphere-centre collection: "&Finish" only) and
// 341 "Construct Plane": the plane's centre with "Pick", its normal with the
// axis choice and "Select >>", OK and Cancel, and below them the list of
// normal sources (shown while expanded).

#include <QListWidget>

#include "dialogs/CToolPanel.h"
#include "modelling/CConstructTools.h"

namespace orvena::dialogs {

// Created with an empty title, unlike the plane panel; the single button is also the default one.
CToolPanel* BuildConstructPickPanel()
{
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(CConstructPickPtsDlg::IDD, QString());
    p->AddControl({CConstructPickPtsDlg::IDC_FINISH, Ctl::DefButton, "&Finish", 0, 0});
    return p;
}

// Lays the panel out on six columns, as three label and edit pairs per row of coordinates. The
// edits, radios, list, "Pick" and "Select >>" are added as forwarded controls, the captions, group
// boxes, OK and Cancel as plain ones.
CToolPanel* BuildConstructPlanePanel()
{
    using Tool = CConstructPlaneDlg;
    using orvena::ui::Ctl;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Construct Plane"));
    p->AddControl({0, Ctl::Group, "Plane Center", 0, 0, 1, 6});
    p->AddControl({0, Ctl::Static, "X:", 1, 0});
    p->AddForwarded({Tool::IDC_CENTER_X, Ctl::Edit, "", 1, 1});
    p->AddControl({0, Ctl::Static, "Y:", 1, 2});
    p->AddForwarded({Tool::IDC_CENTER_Y, Ctl::Edit, "", 1, 3});
    p->AddControl({0, Ctl::Static, "Z:", 1, 4});
    p->AddForwarded({Tool::IDC_CENTER_Z, Ctl::Edit, "", 1, 5});
    p->AddForwarded({Tool::IDC_PICK, Ctl::Button, "Pick", 2, 5});
    p->AddControl({0, Ctl::Group, "Plane Normal", 3, 0, 1, 6});
    // The four choices share row 4, one per column, above the normal's three components.
    p->AddForwarded({Tool::IDC_RADIO_X, Ctl::Radio, "X", 4, 0});
    p->AddForwarded({Tool::IDC_RADIO_Y, Ctl::Radio, "Y", 4, 1});
    p->AddForwarded({Tool::IDC_RADIO_Z, Ctl::Radio, "Z", 4, 2});
    p->AddForwarded({Tool::IDC_RADIO_OTHER, Ctl::Radio, "Other", 4, 3});
    p->AddControl({0, Ctl::Static, "X:", 5, 0});
    p->AddForwarded({Tool::IDC_NORMAL_X, Ctl::Edit, "", 5, 1});
    p->AddControl({0, Ctl::Static, "Y:", 5, 2});
    p->AddForwarded({Tool::IDC_NORMAL_Y, Ctl::Edit, "", 5, 3});
    p->AddControl({0, Ctl::Static, "Z:", 5, 4});
    p->AddForwarded({Tool::IDC_NORMAL_Z, Ctl::Edit, "", 5, 5});
    p->AddForwarded({Tool::IDC_SELECT, Ctl::Button, "Select >>", 6, 5});
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", 7, 0, 1, 2});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", 7, 2, 1, 2});
    // This group box has an id, unlike the two above it, so it can be addressed together with the
    // list. Both sit below the OK row, so the rows above keep their grid positions whether or not
    // these two are shown.
    p->AddControl({Tool::IDC_SELECT_GROUP, Ctl::Group, "Select Normal", 8, 0, 1, 6});
    p->AddForwarded({Tool::IDC_OBJECT_LIST, Ctl::List, "", 9, 0, 1, 6});
    // The lookup result is used without a null check, so this line must stay after the one that
    // adds the list.
    p->Control<QListWidget>(Tool::IDC_OBJECT_LIST)->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return p;
}

}   // namespace orvena::dialogs
