/*
 * Keeps the state of a fit dialog (checked and enabled controls, constraint choices, fit type) in
 * maps and members keyed by control id, and mirrors it into a dialog model. The object kind
 * selects a layout that says which rows and fit types are offered. Each click runs a handler that
 * changes this state, RefreshConstraints then derives the choice and the edit state of every row,
 * and WriteState copies the result to the model. OnInitDialog must run before MakeModel, because
 * it sets the caption and the starting choices.
 */
#include "fitting/CFitObjectDlg.h"

#include "platform/Services.h"

namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogField;
using orvena::platform::DialogModel;

namespace {

// The column is the choice number stored in m_nKinds: 0 for N, 1 for S, 2 for F. The row order of
// these tables must match the row constants and the rows in KindLayout.
constexpr int kButtons[CFitObjectDlg::rowCount][3] = {
    {dlg::FitObjectPositionN, dlg::FitObjectPositionS, dlg::FitObjectPositionF},
    {dlg::FitObjectDirection1N, dlg::FitObjectDirection1S, dlg::FitObjectDirection1F},
    {dlg::FitObjectDirection2N, dlg::FitObjectDirection2S, dlg::FitObjectDirection2F},
    {dlg::FitObjectRadiusN, dlg::FitObjectRadiusS, dlg::FitObjectRadiusF},
    {dlg::FitObjectAngleN, dlg::FitObjectAngleS, dlg::FitObjectAngleF},
};
// A 0 means no control. The used ids stand first in each row, because the model loops stop at the
// first 0.
constexpr int kEdits[CFitObjectDlg::rowCount][4] = {
    {dlg::FitObjectPositionX, dlg::FitObjectPositionY, dlg::FitObjectPositionZ, 0},
    {dlg::FitObjectDirection1X, dlg::FitObjectDirection1Y, dlg::FitObjectDirection1Z, 0},
    {dlg::FitObjectDirection2X, dlg::FitObjectDirection2Y, dlg::FitObjectDirection2Z, 0},
    {dlg::FitObjectRadius, 0, 0, 0},
    {dlg::FitObjectAngle, 0, 0, 0},
};
constexpr int kLabels[CFitObjectDlg::rowCount][3] = {
    {dlg::FitObjectPositionLabel, 0, 0},
    {dlg::FitObjectDirection1Label, 0, 0},
    {dlg::FitObjectDirection2Label, 0, 0},
    {dlg::FitObjectRadiusLabel, 0, 0},
    {dlg::FitObjectAngleLabel, dlg::FitObjectDegreeLabel, 0},
};
// The index is the fit type number that SelectType stores, so names and ids must keep the same
// order.
constexpr int kTypes[4] = {dlg::FitObjectChebyshev, dlg::FitObjectCircumscribing, dlg::FitObjectInscribing,
                           dlg::FitObjectTangential};
constexpr const char* kTypeNames[4] = {"Chebyshev", "Circumscribing", "Inscribing", "Tangential"};

// Offered rows (position, direction 1, direction 2, radius, half angle) and
// fit types ("Circumscribing"/"Inscribing", "Tangential") per object kind;
// index 0 stands for any other kind.
struct KindLayout {
    const char* caption;
    bool rows[CFitObjectDlg::rowCount];
    bool oneSided;
    bool tangential;
};
constexpr KindLayout kLayouts[8] = {
    {"Fit Object", {false, false, false, false, false}, true, true},
    {"Fit Line", {true, true, true, false, false}, false, true},
    {"Fit Line 3D", {true, true, false, false, false}, false, true},
    {"Fit Plane", {true, true, false, false, false}, false, true},
    {"Fit Circle", {true, true, false, true, false}, true, false},
    {"Fit Cylinder", {true, true, false, true, false}, true, false},
    {"Fit Sphere", {true, false, false, true, false}, true, false},
    {"Fit Cone", {true, true, false, false, true}, true, false},
};

// Kinds 1 to 7 index the table directly; a kind such as 0 or 9 gets entry 0, which offers no
// constraint row but every fit type.
const KindLayout& LayoutOf(int kind) { return kLayouts[kind >= 1 && kind <= 7 ? kind : 0]; }

constexpr int kCone = 7;

}   // namespace

CFitObjectDlg::CFitObjectDlg() {}

CFitObjectDlg::~CFitObjectDlg() {}

const int* CFitObjectDlg::RowButtons(int row) { return kButtons[row]; }
const int* CFitObjectDlg::RowEdits(int row) { return kEdits[row]; }
const int* CFitObjectDlg::RowLabels(int row) { return kLabels[row]; }
const char* CFitObjectDlg::CaptionOf(int objectKind) { return LayoutOf(objectKind).caption; }

// An id never recorded counts as unchecked.
bool CFitObjectDlg::IsChecked(int id) const
{
    const auto it = m_checked.find(id);
    return it != m_checked.end() && it->second;
}

// An id never recorded counts as enabled, the opposite default to IsChecked; the probe radius,
// which no handler here disables, relies on it.
bool CFitObjectDlg::IsEnabled(int id) const
{
    const auto it = m_enabled.find(id);
    return it == m_enabled.end() || it->second;
}

void CFitObjectDlg::EnableButtons(int row, bool enable)
{
    for (int id : kButtons[row])
        Enable(id, enable);
}

void CFitObjectDlg::EnableLabels(int row, bool enable)
{
    for (int id : kLabels[row])
        if (id)
            Enable(id, enable);
}

void CFitObjectDlg::EnableEdits(int row, bool enable)
{
    for (int id : kEdits[row])
        if (id)
            Enable(id, enable);
}

// Makes the row's three buttons exclusive by writing all of them. It leaves m_nKinds alone; the
// caller sets that or lets RefreshConstraints do it.
void CFitObjectDlg::Select(int row, int choice)
{
    for (int k = 0; k < 3; ++k)
        m_checked[kButtons[row][k]] = k == choice;
}

void CFitObjectDlg::SelectType(int type)
{
    for (int k = 0; k < 4; ++k)
        m_checked[kTypes[k]] = k == type;
    m_nFitType = type;
}

// F is the fallback: a row with neither N nor S checked reads as 2. Rows therefore need a Select
// before their choice is used.
int CFitObjectDlg::Choice(int row) const
{
    if (IsChecked(kButtons[row][0]))
        return 0;
    return IsChecked(kButtons[row][1]) ? 1 : 2;
}

// Every run starts at choice N in all rows and at Chebyshev, whatever the members held before. The
// layout is applied first, then the choices, and the Chebyshev handler last, as it adjusts the
// radius, angle and position rows for the kind.
void CFitObjectDlg::OnInitDialog()
{
    const KindLayout& layout = LayoutOf(m_nObjectKind);
    m_strCaption = layout.caption;
    for (int row = 0; row < rowCount; ++row) {
        EnableButtons(row, layout.rows[row]);
        EnableLabels(row, layout.rows[row]);
        if (!layout.rows[row])
            EnableEdits(row, false);
    }
    Enable(dlg::FitObjectChebyshev, true);
    Enable(dlg::FitObjectCircumscribing, layout.oneSided);
    Enable(dlg::FitObjectInscribing, layout.oneSided);
    Enable(dlg::FitObjectTangential, layout.tangential);
    for (int row = 0; row < rowCount; ++row) {
        Select(row, 0);
        m_nKinds[row] = 0;
    }
    // Comes after the loop above, since an unset row would be read as F and have its edits
    // enabled.
    RefreshConstraints();
    SelectType(0);
    OnChebyshev();
}

// Returns radius and position to N and makes the position row available again, which undoes what
// the other fit types locked.
void CFitObjectDlg::OnChebyshev()
{
    SelectType(0);
    const int kind = m_nObjectKind;
    if (kind >= 1 && kind <= 3) {
        EnableButtons(rowRadius, false);
    } else if (kind >= 4 && kind <= 6) {
        EnableButtons(rowRadius, true);
        EnableLabels(rowRadius, true);
    } else if (kind == kCone) {
        EnableButtons(rowRadius, true);
        EnableLabels(rowRadius, true);
        EnableButtons(rowAngle, true);
        EnableLabels(rowAngle, true);
    } else {
        EnableButtons(rowRadius, true);
    }
    Select(rowRadius, 0);
    Select(rowPosition, 0);
    m_nKinds[rowRadius] = 0;
    m_nKinds[rowPosition] = 0;
    EnableButtons(rowPosition, true);
    EnableLabels(rowPosition, true);
    RefreshConstraints();
}

// The radius is forced to N and locked. For a cone the angle is locked at N as well, and the
// position is locked at F.
void CFitObjectDlg::OnCircumscribing()
{
    SelectType(1);
    Select(rowRadius, 0);
    EnableButtons(rowRadius, false);
    EnableLabels(rowRadius, false);
    m_nKinds[rowRadius] = 0;
    if (m_nObjectKind == kCone) {
        Select(rowAngle, 0);
        EnableButtons(rowAngle, false);
        EnableLabels(rowAngle, false);
        Select(rowPosition, 2);
        EnableButtons(rowPosition, false);
    }
    RefreshConstraints();
}

// Shares all the locking of the circumscribing case. That handler sets type 1, so type 2 has to be
// selected after it, and the constraints are refreshed again for the final type.
void CFitObjectDlg::OnInscribing()
{
    OnCircumscribing();
    SelectType(2);
    RefreshConstraints();
}

// The position goes to N with its buttons and label disabled; the refresh then disables its edits
// too.
void CFitObjectDlg::OnTangential()
{
    SelectType(3);
    Select(rowPosition, 0);
    EnableButtons(rowPosition, false);
    EnableLabels(rowPosition, false);
    m_nKinds[rowPosition] = 0;
    RefreshConstraints();
}

// Finds the row and column of the clicked id; an id that is not in the table changes nothing.
void CFitObjectDlg::OnConstraintButton(int id)
{
    for (int row = 0; row < rowCount; ++row)
        for (int k = 0; k < 3; ++k)
            if (kButtons[row][k] == id) {
                Select(row, k);
                RefreshConstraints();
                return;
            }
}

// Brings m_nKinds and the edits in line with the buttons, so it has to follow every change of
// choice. A row's edits are enabled for S and F and disabled for N.
void CFitObjectDlg::RefreshConstraints()
{
    // A cone of type 1 or 2 needs F in the position or the angle row. If neither has it, the
    // position gets it: position S with angle N becomes position F with angle N.
    if (m_nObjectKind == kCone && (m_nFitType == 1 || m_nFitType == 2) && Choice(rowPosition) != 2 &&
        Choice(rowAngle) != 2) {
        Select(rowPosition, 2);
        m_nKinds[rowPosition] = 2;
    }
    for (int row : {rowAngle, rowDirection1, rowDirection2, rowPosition, rowRadius}) {
        const int choice = Choice(row);
        m_nKinds[row] = choice;
        EnableEdits(row, choice != 0);
    }
}

// ---- model exchange ----------------------------------------------------------------

DialogModel CFitObjectDlg::MakeModel() const
{
    DialogModel model(IDD, m_strCaption);
    model.AddInt(dlg::FitObjectKind, "", m_nObjectKind);
    // Flags are added as false here and in the rows below; WriteState fills in the real ones at
    // the end.
    for (int k = 0; k < 4; ++k)
        model.AddBool(kTypes[k], kTypeNames[k], false);
    const double* values[rowCount] = {m_dPosition, m_dDirection1, m_dDirection2, &m_dRadius, &m_dHalfAngle};
    static const char* const labels[rowCount] = {"Position:", "Direction 1:", "Direction 2:", "Radius:", "Angle/2:"};
    static const char* const axes[3] = {"x", "y", "z"};
    for (int row = 0; row < rowCount; ++row) {
        // Stops at the first 0 id, which also keeps the single radius and angle values from being
        // indexed as arrays.
        for (int k = 0; k < 3 && kEdits[row][k]; ++k) {
            // Rows with a second edit get an axis suffix, such as "Position: x"; the radius stays
            // plain "Radius:".
            const std::string label = kEdits[row][1] ? std::string(labels[row]) + " " + axes[k] : labels[row];
            model.AddFloat(kEdits[row][k], label, values[row][k]);
        }
        static const char* const choices[3] = {"N", "S", "F"};
        for (int k = 0; k < 3; ++k)
            model.AddBool(kButtons[row][k], std::string(labels[row]) + " " + choices[k], false);
    }
    model.AddFloat(dlg::FitObjectProbeRadius, "Probe Radius:", m_dProbeRadius);
    WriteState(model);
    return model;
}

// Updates enabled states and radio flags only. Numbers typed into the model stay as they are, so a
// click loses no input.
void CFitObjectDlg::WriteState(DialogModel& model) const
{
    for (DialogField& field : model.Fields()) {
        if (field.controlId == dlg::FitObjectKind)
            continue;
        field.enabled = IsEnabled(field.controlId);
        if (field.kind == orvena::platform::FieldKind::Bool)
            field.flag = IsChecked(field.controlId);
    }
}

// Takes over the numbers of all rows, including those whose edits are disabled; m_nKinds tells
// which choice applies to them.
void CFitObjectDlg::ReadModel(const DialogModel& model)
{
    double* values[rowCount] = {m_dPosition, m_dDirection1, m_dDirection2, &m_dRadius, &m_dHalfAngle};
    for (int row = 0; row < rowCount; ++row) {
        for (int k = 0; k < 3 && kEdits[row][k]; ++k)
            values[row][k] = model.GetFloat(kEdits[row][k]);
        for (int k = 0; k < 3; ++k)
            if (model.GetBool(kButtons[row][k])) {
                Select(row, k);
                break;
            }
    }
    m_dProbeRadius = model.GetFloat(dlg::FitObjectProbeRadius);
    for (int k = 0; k < 4; ++k)
        if (model.GetBool(kTypes[k])) {
            SelectType(k);
            break;
        }
    // Runs after both rows and type are read, because the cone rule depends on both; it may still
    // move the position to F.
    RefreshConstraints();
}

bool CFitObjectDlg::DoModal()
{
    OnInitDialog();
    DialogModel model = MakeModel();
    // A click on a radio button runs its handler; the new state goes back
    // into the model for the window to show.
    for (DialogField& field : model.Fields()) {
        if (field.kind != orvena::platform::FieldKind::Bool)
            continue;
        const int id = field.controlId;
        // The handler refers to the local model, which outlives the dialog run below. It is
        // installed here rather than in MakeModel, whose model is handed back to the caller.
        field.onChange = [this, id, &model](const DialogField& changed) {
            // In a radio group the button being switched off may report a change too; only the one
            // switched on selects a handler.
            if (!changed.flag)
                return;
            if (id == dlg::FitObjectChebyshev)
                OnChebyshev();
            else if (id == dlg::FitObjectCircumscribing)
                OnCircumscribing();
            else if (id == dlg::FitObjectInscribing)
                OnInscribing();
            else if (id == dlg::FitObjectTangential)
                OnTangential();
            else
                OnConstraintButton(id);
            WriteState(model);
        };
    }
    // The numeric members are written by ReadModel alone, so they keep their values on Cancel.
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
