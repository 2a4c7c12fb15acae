/*
 * Builds parameter forms on a shared base that joins controls to the fields of a dialog model by
 * control id. A derived constructor lays out its controls and then calls BindModel, which copies
 * the model's values into buffers and binds the controls to them. While the form is open, a click
 * on a bound check box goes straight to the model and Sync shows the resulting states, whereas
 * edited numbers wait in the buffers. After OK the registered handler calls Store, which writes
 * the buffers into the model.
 */
#include "dialogs/CScanProcessingForms.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using orvena::ui::ToQString;
namespace dlg = orvena::platform::dlg;
using platform::DialogField;
using platform::FieldKind;

// The model is held by reference, so it must outlive the form.
CScanProcessingForm::CScanProcessingForm(int templateId, platform::DialogModel& model, QWidget* parent)
    : DialogBase(templateId, parent), m_model(model)
{
    setWindowTitle(ToQString(model.Title()));
}

QGridLayout* CScanProcessingForm::AddGroup(const char* caption, int row)
{
    // The cast relies on AddControl making a QGroupBox for Ctl::Group. Giving the box to the
    // grid's constructor installs the grid as its layout, which is how AddField and AddEnableBox
    // find the box again through parentWidget().
    auto* group = static_cast<QGroupBox*>(AddControl({0, Ctl::Group, caption, row, 0, 1, 3}));
    return new QGridLayout(group);
}

void CScanProcessingForm::AddField(QGridLayout* group, int row, const char* label, int id, const char* unit, bool edit)
{
    QWidget* box = group->parentWidget();
    group->addWidget(new QLabel(QString::fromUtf8(label), box), row, 0);
    // Both branches are cast to QWidget* because the conditional operator finds no common type for
    // the two unrelated widget pointers.
    QWidget* control = edit ? static_cast<QWidget*>(new QLineEdit(box)) : static_cast<QWidget*>(new QCheckBox(box));
    group->addWidget(control, row, 1);
    // Controls created here directly must be registered under their id, or BindModel and Sync
    // would not find them and would skip their fields.
    RegisterControl(id, control);
    if (unit && *unit)
        group->addWidget(new QLabel(QString::fromUtf8(unit), box), row, 2);
}

void CScanProcessingForm::AddEnableBox(QGridLayout* group, int id)
{
    auto* check = new QCheckBox(QStringLiteral("Enable Funktion:"), group->parentWidget());
    // Takes the whole of row 0, so the fields of a group with an enable box start at row 1.
    group->addWidget(check, 0, 0, 1, 3);
    RegisterControl(id, check);
}

void CScanProcessingForm::BindModel()
{
    const std::vector<DialogField>& fields = m_model.Fields();
    // Each buffer gets a slot for every field, though a field uses only the one for its kind, so
    // that index i means the same field here and in Store. An Int field at position 2 uses
    // m_integers[2] and leaves m_numbers[2] at 0.
    m_numbers.assign(fields.size(), 0.0);
    m_integers.assign(fields.size(), 0);
    m_checks.assign(fields.size(), 0);
    for (size_t i = 0; i < fields.size(); ++i) {
        const DialogField& f = fields[i];
        // A model field without a control on this form is left unbound; Sync and Store pass over
        // it by the same test.
        if (!FindControl(f.controlId))
            continue;
        switch (f.kind) {
        case FieldKind::Float:
            m_numbers[i] = f.number;
            // Six significant digits are shown, so 0.1234567 appears as 0.123457.
            BindDouble(f.controlId, m_numbers[i], "%.6g");
            break;
        case FieldKind::Int:
            // The model keeps integers in the same number member as floats; the cast drops any
            // fraction, 2.9 becoming 2.
            m_integers[i] = static_cast<int>(f.number);
            BindInt(f.controlId, m_integers[i]);
            break;
        case FieldKind::Bool:
            m_checks[i] = f.flag ? 1 : 0;
            BindCheck(f.controlId, m_checks[i]);
            // The id is copied into the handler, since the reference f ends with this pass of the
            // loop.
            OnCommand(f.controlId, [this, id = f.controlId] { Clicked(id); });
            break;
        default:
            break;
        }
    }
}

bool CScanProcessingForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    if (QWidget* view = ActiveView())
        DockTo(view, Dock::TopRight);
    // The bindings carry values and checks but not the enabled states, which reach the controls
    // only here.
    Sync();
    return true;
}

// Leaves numbers alone on purpose: until Store runs the model still holds the old ones, and
// showing them again would wipe out what the user has typed.
void CScanProcessingForm::Sync()
{
    for (const DialogField& field : m_model.Fields()) {
        if (!FindControl(field.controlId))
            continue;
        EnableControl(field.controlId, field.enabled);
        if (field.kind == FieldKind::Bool)
            SetCheck(field.controlId, field.flag ? 1 : 0);
    }
}

void CScanProcessingForm::Clicked(int id)
{
    // The new check state goes into the field before onChange runs, so the handler sees it.
    DialogField& field = m_model.Field(id);
    field.flag = GetCheck(id) != 0;
    if (field.onChange)
        field.onChange(field);
    // Runs over all fields, not just the clicked one, because a handler may have changed the
    // checks or enabled states of others.
    Sync();
}

void CScanProcessingForm::Store()
{
    // Buffers and fields are matched by position, so the model must have the same fields in the
    // same order as when BindModel ran.
    std::vector<DialogField>& fields = m_model.Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        DialogField& f = fields[i];
        if (!FindControl(f.controlId))
            continue;
        if (f.kind == FieldKind::Float)
            f.number = m_numbers[i];
        else if (f.kind == FieldKind::Int)
            f.number = m_integers[i];
        else if (f.kind == FieldKind::Bool)
            f.flag = m_checks[i] != 0;
    }
}

CSPMergeScansForm::CSPMergeScansForm(platform::DialogModel& model, QWidget* parent)
    : CScanProcessingForm(IDD, model, parent)
{
    QGridLayout* overlaps = AddGroup("Remove Overlaps", 0);
    AddEnableBox(overlaps, dlg::SPMergeScansRemoveOverlaps);
    AddField(overlaps, 1, "Merge Radius: ", dlg::SPMergeScansMergeRadius, "mm");
    AddField(overlaps, 2, "Cylinder Lenght:", dlg::SPMergeScansCylinderLength, "mm");
    // Sits in row 1 of the form's own grid, outside the group, and so does not belong to its
    // enable box.
    AddControl({dlg::SPMergeScansKeepOldData, Ctl::Check, "Keep Old Data", 1, 0, 1, 3});
    AddOkCancel();
    BindModel();
}

CSPFilterCloudForm::CSPFilterCloudForm(platform::DialogModel& model, QWidget* parent)
    : CScanProcessingForm(IDD, model, parent)
{
    QGridLayout* outliers = AddGroup("Remove Outliers", 0);
    AddEnableBox(outliers, dlg::SPFilterCloudRemoveOutliers);
    AddField(outliers, 1, "Grow Radius: ", dlg::SPFilterCloudGrowRadius, "mm");
    AddField(outliers, 2, "Number of Points:", dlg::SPFilterCloudNumberOfPoints, "");
    // Group rows count in the form's grid, field rows in the group's own: this group is form row
    // 1, and its fields start again at row 1 inside it.
    QGridLayout* space = AddGroup("Space Sampling", 1);
    AddEnableBox(space, dlg::SPFilterCloudSpaceSampling);
    AddField(space, 1, "Sample Radius:", dlg::SPFilterCloudSpaceRadius, "mm");
    AddField(space, 2, "Cylinder Lenght:", dlg::SPFilterCloudSpaceCylinderLength, "mm");
    // The final false makes a check box instead of an edit, and the empty unit leaves the third
    // column free.
    AddField(space, 3, "Use Cylinder:", dlg::SPFilterCloudSpaceUseCylinder, "", false);
    QGridLayout* smoothing = AddGroup("Smoothing", 2);
    AddEnableBox(smoothing, dlg::SPFilterCloudSmoothing);
    AddField(smoothing, 1, "Search Radius:", dlg::SPFilterCloudSmoothRadius, "mm");
    AddField(smoothing, 2, "Cylinder Lenght:", dlg::SPFilterCloudSmoothCylinderLength, "mm");
    AddField(smoothing, 3, "Use Cylinder:", dlg::SPFilterCloudSmoothUseCylinder, "", false);
    AddField(smoothing, 4, "Iterations:", dlg::SPFilterCloudIterations, "");
    AddField(smoothing, 5, "Max. Deviation:", dlg::SPFilterCloudMaxDeviation, "mm");
    QGridLayout* median = AddGroup("Median Sampling", 3);
    AddEnableBox(median, dlg::SPFilterCloudMedianSampling);
    AddField(median, 1, "Sample Radius:", dlg::SPFilterCloudMedianRadius, "mm");
    AddControl({dlg::SPFilterCloudKeepOldData, Ctl::Check, "Keep Old Data", 4, 0, 1, 3});
    AddOkCancel();
    BindModel();
}

CSPFilterMeshForm::CSPFilterMeshForm(platform::DialogModel& model, QWidget* parent)
    : CScanProcessingForm(IDD, model, parent)
{
    QGridLayout* laplace = AddGroup("Laplace Filter", 0);
    AddEnableBox(laplace, dlg::SPFilterMeshLaplace);
    AddField(laplace, 1, "Iterations:", dlg::SPFilterMeshIterations, "");
    AddField(laplace, 2, "Max. Deviation:", dlg::SPFilterMeshMaxDeviation, "mm");
    QGridLayout* spike = AddGroup("Spike Filter", 1);
    AddEnableBox(spike, dlg::SPFilterMeshSpike);
    AddField(spike, 1, "Angle:", dlg::SPFilterMeshAngle, "\u00b0");
    QGridLayout* parts = AddGroup("Remove Small Parts", 2);
    AddEnableBox(parts, dlg::SPFilterMeshSmallParts);
    AddField(parts, 1, "Min. Partsize:", dlg::SPFilterMeshMinPartSize, "Tris");
    AddField(parts, 2, "Keep only largest:", dlg::SPFilterMeshKeepOnlyLargest, "", false);
    AddControl({dlg::SPFilterMeshKeepOldData, Ctl::Check, "Keep Old Data", 3, 0, 1, 3});
    AddOkCancel();
    BindModel();
}

CSPAddScanNormalsForm::CSPAddScanNormalsForm(platform::DialogModel& model, QWidget* parent)
    : CScanProcessingForm(IDD, model, parent)
{
    // With no group or enable box, the fields go straight into the form's grid and start at row 0.
    AddControls({
        {0, Ctl::Static, "Sample Radius:", 0, 0},
        {dlg::SPAddScanNormalsSampleRadius, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "* avgPtDist", 0, 2},
        {0, Ctl::Static, "Merge Scans:", 1, 0},
        {dlg::SPAddScanNormalsMergeScans, Ctl::Check, "", 1, 1},
        {dlg::SPAddScanNormalsKeepOldData, Ctl::Check, "Keep old data", 2, 0, 1, 3},
    });
    AddOkCancel();
    BindModel();
}

namespace {

// Form must supply an IDD constant and a constructor taking the model and a parent, and derive
// from CScanProcessingForm for Store. A new form object is made for each run of the dialog.
template <class Form>
void RegisterForm()
{
    orvena::ui::RegisterDialog(Form::IDD, [](platform::DialogModel& m, QWidget* parent) {
        Form d(m, parent);
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        // Reached only after OK; any other result has returned above without storing the buffers.
        d.Store();
        return true;
    });
}

}   // namespace

void RegisterScanProcessingForms()
{
    RegisterForm<CSPMergeScansForm>();
    RegisterForm<CSPFilterCloudForm>();
    RegisterForm<CSPFilterMeshForm>();
    RegisterForm<CSPAddScanNormalsForm>();
}

}   // namespace orvena::dialogs
