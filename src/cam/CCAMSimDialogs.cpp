/*
 * Runs three modal dialogs of the milling simulation: going to a path point, the display options
 * and the workpiece dimensions. In all three, DoModal builds a DialogModel from the members, lets
 * the platform run it and, once it is accepted, copies the fields back with ReadModel; a cancel
 * returns false before that. Callers therefore set the members first and read them after true.
 * Where a choice affects other fields, an onChange handler updates the members and the open model
 * together. EditWorkpiece wraps the workpiece dialog around the object's stock data.
 */
#include "cam/CCAMSimDialogs.h"

#include <algorithm>
#include <cstdlib>

#include "cam/CAMTexts.h"
#include "cam/CCAMObj3AxMilling.h"
#include "core/NumericLocale.h"
#include "platform/Services.h"

namespace {

// What a "%f" edit shows of a value, read back.
float AsEdited(float value)
{
    // The text has six decimals, so 0.12345678 comes back as 0.123457. The member then equals what
    // the edit shows.
    return std::strtof(NumericLocale::FormatIn(NumericLocale::English, "%f", static_cast<double>(value)).c_str(),
                       nullptr);
}

std::vector<std::string> Texts(const std::vector<CCAMSimGotoDlg::Entry>& entries)
{
    std::vector<std::string> texts;
    for (const auto& e : entries)
        texts.push_back(e.text);
    return texts;
}

}   // namespace

// ---- Goto --------------------------------------------------------------------------------------

CCAMSimGotoDlg::CCAMSimGotoDlg(const CCAMObj3AxMilling* object) : m_pObject(object) {}

void CCAMSimGotoDlg::OnInitDialog()
{
    m_vToolChanges.clear();
    m_vTurns.clear();
    const int total = m_pObject ? m_pObject->m_nTotalPoints : 0;
    m_strRange = NumericLocale::Format("0 .. %d", total - 1);
    // Points count from 0, but at the end of the path the current point can equal the total: with
    // 1200 points, 1200 is preset as 1199.
    m_strCommand = NumericLocale::Format("%d", std::min(m_pObject ? m_pObject->m_nCurrentPoint : 0, total - 1));
    if (!m_pObject)
        return;
    const auto& points = m_pObject->m_vToolChangePoints;
    const auto& tools = m_pObject->m_vToolNumbers;
    // Element 0 is the tool the path starts with, not a change. A change without a tool number is
    // listed as tool 0.
    for (size_t k = 1; k < points.size(); ++k) {
        const int tool = k < tools.size() ? tools[k] : 0;
        m_vToolChanges.push_back({NumericLocale::Format("Change to tool %d (%d)", tool, points[k]), points[k]});
    }
    const auto& sides = m_pObject->m_vSideChangePoints;
    // The sides alternate: elements 0, 2 and so on turn to 180 degrees, the odd ones back to 0.
    for (size_t k = 0; k < sides.size(); ++k)
        m_vTurns.push_back(
            {NumericLocale::Format(k % 2 == 0 ? "Turn to 180\u00b0 (%d)" : "Turn to 0\u00b0 (%d)", sides[k]),
             sides[k]});
}

void CCAMSimGotoDlg::OnSelectToolChange(int index)
{
    // An index of -1, with nothing chosen, leaves the command as it is.
    if (index >= 0 && index < static_cast<int>(m_vToolChanges.size()))
        m_strCommand = NumericLocale::Format("%d", m_vToolChanges[static_cast<size_t>(index)].point);
}

void CCAMSimGotoDlg::OnSelectTurn(int index)
{
    if (index >= 0 && index < static_cast<int>(m_vTurns.size()))
        m_strCommand = NumericLocale::Format("%d", m_vTurns[static_cast<size_t>(index)].point);
}

// m_nCommand changes only when the text is a number from 0 to total - 1; with a total of 0 nothing
// passes.
bool CCAMSimGotoDlg::OnOK()
{
    int value = -1;
    const int total = m_pObject ? m_pObject->m_nTotalPoints : 0;
    if (!NumericLocale::ParseInt(m_strCommand, value) || value < 0 || value >= total) {
        orvena::platform::Ui().Message(OutOfRange);
        return false;
    }
    m_nCommand = value;
    return true;
}

orvena::platform::DialogModel CCAMSimGotoDlg::MakeModel()
{
    orvena::platform::DialogModel model(IDD, Caption);
    model.AddText(IDC_RANGE, "", m_strRange).enabled = false;
    model.AddText(IDC_COMMAND, "Command:", m_strCommand);
    model.AddChoice(IDC_TOOL_CHANGE, "Tool Change:", Texts(m_vToolChanges), -1);
    model.AddChoice(IDC_TURN, "Rotation:", Texts(m_vTurns), -1);
    return model;
}

void CCAMSimGotoDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_strCommand = model.GetText(IDC_COMMAND);
}

bool CCAMSimGotoDlg::DoModal()
{
    // Called once, before the loop, since another call would replace the rejected text with the
    // preset.
    OnInitDialog();
    for (;;) {
        orvena::platform::DialogModel model = MakeModel();
        // Choosing a list entry puts its point into the edit at once.
        model.Field(IDC_TOOL_CHANGE).onChange = [this, &model](const orvena::platform::DialogField& f) {
            OnSelectToolChange(f.choice);
            model.SetText(IDC_COMMAND, m_strCommand);
        };
        model.Field(IDC_TURN).onChange = [this, &model](const orvena::platform::DialogField& f) {
            OnSelectTurn(f.choice);
            model.SetText(IDC_COMMAND, m_strCommand);
        };
        if (!orvena::platform::Ui().RunDialog(model))
            return false;
        ReadModel(model);
        // A number outside the job keeps the dialog open with what was typed.
        if (OnOK())
            return true;
    }
}

// ---- Simulation Options --------------------------------------------------------------------------

orvena::platform::DialogModel CCAMSimOptionsDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Caption);
    model.AddBool(IDC_COLORING, "Coloring:", m_nColoring != 0);
    model.AddBool(IDC_CUTTER_WIREFRAME, "Cutter Wireframe:", m_nCutterWireframe != 0);
    model.AddInt(IDC_STEP_SIZE, "Step Size:", m_nStepSize);
    model.AddInt(IDC_TIMING, "Timing:", m_nTiming);
    model.AddBool(IDC_ZHEIGHT, "Z-Height:", m_nZHeight != 0);
    model.AddBool(IDC_REMOVAL, "Mat. Removal:", m_nRemoval != 0);
    model.AddBool(IDC_TOOL_LOAD, "Tool Load:", m_nToolLoad != 0);
    return model;
}

void CCAMSimOptionsDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    // The flags come back as exactly 0 or 1; SetDiagramFlags gives a diagram a place in the layout
    // for 1 and no other value.
    m_nColoring = model.GetBool(IDC_COLORING) ? 1 : 0;
    m_nCutterWireframe = model.GetBool(IDC_CUTTER_WIREFRAME) ? 1 : 0;
    m_nStepSize = model.GetInt(IDC_STEP_SIZE);
    m_nTiming = model.GetInt(IDC_TIMING);
    m_nZHeight = model.GetBool(IDC_ZHEIGHT) ? 1 : 0;
    m_nRemoval = model.GetBool(IDC_REMOVAL) ? 1 : 0;
    m_nToolLoad = model.GetBool(IDC_TOOL_LOAD) ? 1 : 0;
}

bool CCAMSimOptionsDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}

// ---- Workpiece Extensions ------------------------------------------------------------------------

void CCAMWPExtDlg::OnInitDialog()
{
    const int type = m_nType;
    // Set to no type first, because the handlers return at once when their type is already chosen
    // and would leave the dimension fields unfilled.
    m_nType = -1;
    m_nCheckedButton = 0;
    if (type == 0) {
        m_nCheckedButton = IDC_AUTOMATIC;
        OnAutomatic();
    } else if (type == 1) {
        m_nCheckedButton = IDC_CYLINDER;
        OnCylinder();
    } else if (type == 2) {
        m_nCheckedButton = IDC_DISC;
        OnDisc();
    } else {
        m_nType = type;
    }
}

void CCAMWPExtDlg::OnAutomatic()
{
    if (m_nType == 0)
        return;
    m_nType = 0;
    m_nCheckedButton = IDC_AUTOMATIC;
    m_fDiameter = 0.0f;
    m_fSecond = 0.0f;
    m_bDimensionsEnabled = false;
}

void CCAMWPExtDlg::OnCylinder()
{
    // Choosing the present type again must not overwrite dimensions already typed.
    if (m_nType == 1)
        return;
    m_nType = 1;
    m_nCheckedButton = IDC_CYLINDER;
    m_bDimensionsEnabled = true;
    m_fDiameter = AsEdited(m_fHeight);
    m_fSecond = AsEdited(m_fLength);
    m_strSecondLabel = "Length:";
}

void CCAMWPExtDlg::OnDisc()
{
    if (m_nType == 2)
        return;
    m_nType = 2;
    m_nCheckedButton = IDC_DISC;
    m_bDimensionsEnabled = true;
    // A disc has its diameter in the wide value and its second field in the height, whereas a
    // cylinder uses height and length. With height 50, length 120 and wide 80, switching from
    // cylinder to disc changes the fields from 50 and 120 to 80 and 50.
    m_fDiameter = AsEdited(m_fWide);
    m_fSecond = AsEdited(m_fHeight);
    m_strSecondLabel = "Height:";
}

orvena::platform::DialogModel CCAMWPExtDlg::MakeModel()
{
    orvena::platform::DialogModel model(IDD, Caption);
    // The list positions equal the type numbers 0 to 2; a different type shows no choice.
    const int choice = m_nType >= 0 && m_nType <= 2 ? m_nType : -1;
    model.AddChoice(IDC_AUTOMATIC, "Type of Workpiece", {"Automatic", "Cylinder", "Disc"}, choice);
    model.AddFloat(IDC_DIAMETER, "Diameter:", m_fDiameter).enabled = m_bDimensionsEnabled;
    model.AddFloat(IDC_SECOND, m_strSecondLabel, m_fSecond).enabled = m_bDimensionsEnabled;
    model.AddFloat(IDC_MILLING_SHARP, "Milling Sharp:", m_fMillingSharp);
    return model;
}

void CCAMWPExtDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    // The type comes first, because its handler decides whether the dimensions count. A changed
    // type also refills them, and the field values read below then replace that.
    const int choice = model.GetChoice(IDC_AUTOMATIC);
    if (choice == 0)
        OnAutomatic();
    else if (choice == 1)
        OnCylinder();
    else if (choice == 2)
        OnDisc();
    m_fMillingSharp = static_cast<float>(model.GetFloat(IDC_MILLING_SHARP));
    if (!m_bDimensionsEnabled)
        return;
    m_fDiameter = static_cast<float>(model.GetFloat(IDC_DIAMETER));
    m_fSecond = static_cast<float>(model.GetFloat(IDC_SECOND));
}

bool CCAMWPExtDlg::DoModal()
{
    OnInitDialog();
    orvena::platform::DialogModel model = MakeModel();
    // The type buttons act at once: they refill the dimension edits.
    model.Field(IDC_AUTOMATIC).onChange = [this, &model](const orvena::platform::DialogField& f) {
        if (f.choice == 0)
            OnAutomatic();
        else if (f.choice == 1)
            OnCylinder();
        else if (f.choice == 2)
            OnDisc();
        // The handlers change the members alone, so the open model is brought up to date here.
        model.SetFloat(IDC_DIAMETER, m_fDiameter);
        model.SetFloat(IDC_SECOND, m_fSecond);
        model.Field(IDC_DIAMETER).enabled = m_bDimensionsEnabled;
        model.Field(IDC_SECOND).enabled = m_bDimensionsEnabled;
        model.Field(IDC_SECOND).label = m_strSecondLabel;
    };
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}

// Returns -1 on cancel, with the stock unchanged, otherwise 0.
int CORVACAMObject::EditWorkpiece()
{
    CCAMWPExtDlg dialog;
    dialog.m_nType = m_Stock.type;
    dialog.m_fHeight = m_Stock.height;
    dialog.m_fLength = m_Stock.length;
    dialog.m_fWide = m_Stock.wide;
    dialog.m_fMillingSharp = m_Stock.sharp1;
    if (!dialog.DoModal())
        return -1;
    m_Stock.type = dialog.m_nType;
    m_Stock.sharp1 = dialog.m_fMillingSharp;
    // Reverses the mapping of OnCylinder and OnDisc. A dimension the chosen type does not use
    // keeps its value, and the automatic type keeps all three.
    if (dialog.m_nType == CORVACAMStock::Cylinder) {
        m_Stock.height = dialog.m_fDiameter;
        m_Stock.length = dialog.m_fSecond;
    } else if (dialog.m_nType == CORVACAMStock::Disc) {
        m_Stock.wide = dialog.m_fDiameter;
        m_Stock.height = dialog.m_fSecond;
    }
    return 0;
}
