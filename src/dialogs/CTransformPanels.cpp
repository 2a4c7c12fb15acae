// The panels of the transform tools: 422 "Rotation", 421 "Scale" and 417
// "Translate Objects". Radio buttons sit in their group boxes, so that each
// group is exclusive on its own.

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "dialogs/CToolPanel.h"
#include "document/CRotateDlg.h"
#include "document/CScaleDlg.h"
#include "document/CTranslationDlg.h"

namespace orvena::dialogs {

namespace {

using orvena::ui::Ctl;

// Adds the controls of one group box and registers those with an id.
class GroupFiller {
public:
    GroupFiller(CToolPanel* panel, int id, const char* caption, int row, int columnSpan = 2) : m_pPanel(panel)
    {
        m_pGroup = static_cast<QGroupBox*>(panel->AddControl({id, Ctl::Group, caption, row, 0, 1, columnSpan}));
        m_pGrid = new QGridLayout(m_pGroup);
    }
    template <class W>
    W* Add(int id, W* widget, int row, int column, int columnSpan = 1)
    {
        m_pGrid->addWidget(widget, row, column, 1, columnSpan);
        if (id != 0)
            m_pPanel->AddToolControl(id, widget);
        return widget;
    }
    QWidget* Group() const { return m_pGroup; }
    QLabel* Label(const char* text, int row, int column)
    {
        return Add(0, new QLabel(QString::fromUtf8(text), m_pGroup), row, column);
    }
    QLineEdit* Edit(int id, int row, int column) { return Add(id, new QLineEdit(m_pGroup), row, column); }
    QRadioButton* Radio(int id, const char* text, int row, int column = 0, int columnSpan = 1)
    {
        return Add(id, new QRadioButton(QString::fromUtf8(text), m_pGroup), row, column, columnSpan);
    }

private:
    CToolPanel* m_pPanel;
    QGroupBox* m_pGroup = nullptr;
    QGridLayout* m_pGrid = nullptr;
};

// "X :" edit "mm" rows of a point, from `row` on.
void AddPointRows(GroupFiller& g, const char* const labels[3], const int ids[3], int row, bool withUnit)
{
    for (int k = 0; k < 3; ++k) {
        g.Label(labels[k], row + k, 0);
        g.Edit(ids[k], row + k, 1);
        if (withUnit)
            g.Label("mm", row + k, 2);
    }
}

void AddOkCancel(CToolPanel* p, int row)
{
    p->AddControl({orvena::ui::IDOK, Ctl::DefButton, "OK", row, 0});
    p->AddControl({orvena::ui::IDCANCEL, Ctl::Button, "Cancel", row, 1});
}

}   // namespace

CToolPanel* BuildRotatePanel()
{
    using Tool = CRotateDlg;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Rotation"));

    GroupFiller angle(p, Tool::IDC_ANGLE_GROUP, "Angle", 0);
    auto* slider = angle.Add(Tool::IDC_SLIDER, new QSlider(Qt::Horizontal, angle.Group()), 0, 0, 2);
    slider->setRange(0, 100);
    angle.Edit(Tool::IDC_ANGLE, 1, 0);
    angle.Label("°", 1, 1);

    GroupFiller axis(p, Tool::IDC_AXIS_GROUP, "Axis Direction", 1);
    axis.Radio(Tool::IDC_X_AXIS, "X-Axis", 0, 0);
    axis.Radio(Tool::IDC_Y_AXIS, "Y-Axis", 0, 1);
    axis.Radio(Tool::IDC_Z_AXIS, "Z-Axis", 0, 2);

    GroupFiller point(p, Tool::IDC_POINT_GROUP, "Axis Point", 2);
    point.Radio(Tool::IDC_ORIGIN, "Origin", 0, 0, 3);
    point.Radio(Tool::IDC_CENTER_OF_GRAVITY, "Center of Gravity", 1, 0, 3);
    point.Radio(Tool::IDC_CUSTOM_POINT, "Custom Point:", 2, 0, 3);
    const char* const labels[3] = {"X :", "Y :", "Z :"};
    const int ids[3] = {Tool::IDC_POINT_X, Tool::IDC_POINT_Y, Tool::IDC_POINT_Z};
    AddPointRows(point, labels, ids, 3, true);
    point.Add(Tool::IDC_PICK, new QPushButton(QStringLiteral("Pick"), point.Group()), 6, 1);

    p->AddForwarded({Tool::IDC_PREVIEW, Ctl::Check, "Preview", 3, 0});
    p->AddForwarded({Tool::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 3, 1});
    AddOkCancel(p, 4);
    return p;
}

CToolPanel* BuildScalePanel()
{
    using Tool = CScaleDlg;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Scale"));

    GroupFiller factor(p, Tool::IDC_FACTOR_GROUP, "Factor", 0);
    const char* const factorLabels[3] = {"X:", "Y:", "Z:"};
    const int factorIds[3] = {Tool::IDC_FACTOR_X, Tool::IDC_FACTOR_Y, Tool::IDC_FACTOR_Z};
    AddPointRows(factor, factorLabels, factorIds, 0, false);
    factor.Add(Tool::IDC_UNIFORM, new QCheckBox(QStringLiteral("Uniform"), factor.Group()), 3, 0, 2);

    p->AddForwarded({Tool::IDC_PREVIEW, Ctl::Check, "Preview", 1, 0});
    p->AddForwarded({Tool::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 1, 1});

    GroupFiller centre(p, Tool::IDC_CENTER_GROUP, "Center", 2);
    centre.Radio(Tool::IDC_ORIGIN, "Origin", 0, 0, 3);
    centre.Radio(Tool::IDC_CENTER_OF_GRAVITY, "Center of Gravity", 1, 0, 3);
    centre.Radio(Tool::IDC_MERGE_CENTER, "Merge Center", 2, 0, 3);
    centre.Radio(Tool::IDC_CUSTOM_POINT, "Custom Point:", 3, 0, 3);
    const int centreIds[3] = {Tool::IDC_CENTER_X, Tool::IDC_CENTER_Y, Tool::IDC_CENTER_Z};
    AddPointRows(centre, factorLabels, centreIds, 4, true);
    centre.Add(Tool::IDC_PICK, new QPushButton(QStringLiteral("Pick"), centre.Group()), 7, 1);

    AddOkCancel(p, 3);
    return p;
}

CToolPanel* BuildTranslationPanel()
{
    using Tool = CTranslationDlg;
    auto* p = CToolPanel::Create(Tool::IDD, QStringLiteral("Translate Objects"));
    const char* const labels[3] = {"X :", "Y :", "Z :"};
    const int ids[3] = {Tool::IDC_X, Tool::IDC_Y, Tool::IDC_Z};
    for (int k = 0; k < 3; ++k) {
        p->AddControl({0, Ctl::Static, labels[k], k, 0});
        p->AddForwarded({ids[k], Ctl::Edit, "", k, 1});
        p->AddControl({0, Ctl::Static, "mm", k, 2});
    }
    p->AddForwarded({Tool::IDC_PREVIEW, Ctl::Check, "Preview", 3, 0});
    p->AddForwarded({Tool::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep Old Data", 3, 1, 1, 2});
    AddOkCancel(p, 4);
    return p;
}

}   // namespace orvena::dialogs
