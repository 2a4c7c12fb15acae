// The three wax-up commands: each asks its parameters (Cancel changes
// nothing), works on the first object of each list in one undo step and adds
// at most one result; a failure adds nothing and leaves both inputs.

#include <memory>
#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/dialogs/CMeshSubtractionDlg.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "scanners/outofcore/CWU_WaxUpDiff.h"
#include "scanners/outofcore/CWU_WaxUpDiffDlg.h"

namespace {

// Null for an empty list and also when the first object is no mesh, so callers need one test for
// both. Later objects in the list are not looked at.
CObjTriMesh* FirstMesh(const std::vector<CORVAObject*>& objects)
{
    return objects.empty() ? nullptr : dynamic_cast<CObjTriMesh*>(objects.front());
}

void ShowStatus(const CORVABase& owner, const std::string& text)
{
    // The owner's application comes first, then the current one; with neither, the text is
    // dropped.
    if (CORVAApp* app = owner.m_pApp ? owner.m_pApp : CORVAApp::GetCurrent())
        app->SetStatusText(text, 0);
}

// Overwrites all four members of the dialog before it runs, so nothing set earlier survives. False
// means Cancel, and the caller then has to return before it opens an undo step.
bool AskValue(const CORVABase& owner, CWU_WaxUpDiffDlg& dialog, const char* caption, const char* label, float value)
{
    dialog.caption = caption;
    dialog.label = label;
    dialog.value = value;
    dialog.keepOld = orvena::document::KeepOldDataPreset(owner);
    return dialog.DoModal();
}

// Adds the result with its source and the display mode of `modeFrom`.
void AddResult(CORVADoc& doc, CORVAObject& source, std::unique_ptr<CObjTriMesh> result, bool keep,
               const std::string& status, const CORVAObject& modeFrom)
{
    // The mode is read before the document is changed, because modeFrom may be the source itself
    // and AddObject is told with 0 that the old data need not stay.
    const int mode = modeFrom.GetDisplayMode();
    // From here the document holds the mesh; the plain pointer only serves to set its status and
    // display mode.
    CObjTriMesh* added = result.release();
    doc.AddObject(&source, added, keep ? 1 : 0);
    added->SetStatus(status);
    added->SetDisplayMode(mode);
}

}   // namespace

void CWU_WaxUpDiff::WaxUpDifference(const std::vector<CORVAObject*>& waxUps, const std::vector<CORVAObject*>& stumps)
{
    CObjTriMesh* waxUp = FirstMesh(waxUps);
    CObjTriMesh* stump = FirstMesh(stumps);
    // One mesh chosen as both wax-up and stump is refused here, before any dialog opens.
    if (!waxUp || !stump || waxUp == stump || !m_pDoc)
        return;
    CWU_WaxUpDiffDlg dialog;
    if (!AskValue(*this, dialog, "Wax-Up Difference", "Min. Difference:", 0.05f))
        return;
    const bool keep = dialog.keepOld != 0;
    // Opened only after OK, so that Cancel leaves no empty undo step behind.
    m_pDoc->BeginUndoStep("Wax-Up Difference");
    {
        orvena::platform::WaitCursor wait;
        ShowStatus(*this, "Calculating...");
        auto result = std::make_unique<CObjTriMesh>();
        // On failure the result never reaches the document and is freed with its unique_ptr at the
        // end of the block.
        if (ComputeWaxUpDifference(*waxUp, *stump, *result, dialog.value) != Ok) {
            orvena::platform::Ui().Message("Calculation failed!");
        } else {
            AddResult(*m_pDoc, *stump, std::move(result), keep, "Wax-Up Difference", *stump);
            // AddResult names only the stump as the source, so the wax-up needs its own removal,
            // made within the same undo step.
            if (!keep)
                orvena::document::TakeOutIntoUndo(*m_pDoc, waxUp);
        }
    }
    m_pDoc->UpdateAllViews(0);
    ShowStatus(*this, "Ready");
}

void CWU_WaxUpDiff::AlignWaxUp(const std::vector<CORVAObject*>& waxUps, const std::vector<CORVAObject*>& stumps)
{
    CObjTriMesh* waxUp = FirstMesh(waxUps);
    CObjTriMesh* stump = FirstMesh(stumps);
    if (!waxUp || !stump || waxUp == stump || !m_pDoc)
        return;
    CWU_WaxUpDiffDlg dialog;
    if (!AskValue(*this, dialog, "Align Wax-Up", "Max. Difference:", 0.2f))
        return;
    m_pDoc->BeginUndoStep("Align Wax-Up");
    {
        orvena::platform::WaitCursor wait;
        ShowStatus(*this, "Aligning...");
        auto result = std::make_unique<CObjTriMesh>();
        // The answer is the largest distance in millimetres at which a wax-up triangle still
        // counts as unchanged, and RegisterWaxUp fails unless it is above zero. The result
        // replaces or joins the wax-up, its source, while the stump only lends its display mode.
        if (RegisterWaxUp(*waxUp, *stump, *result, dialog.value) != Ok)
            orvena::platform::Ui().Message("Aligning failed!");
        else
            AddResult(*m_pDoc, *waxUp, std::move(result), dialog.keepOld != 0, "Aligned", *stump);
    }
    m_pDoc->UpdateAllViews(0);
    ShowStatus(*this, "Ready");
}

void CWU_WaxUpDiff::MeshDifference(const std::vector<CORVAObject*>& minuends,
                                   const std::vector<CORVAObject*>& subtrahends)
{
    CObjTriMesh* minuend = FirstMesh(minuends);
    CObjTriMesh* subtrahend = FirstMesh(subtrahends);
    if (!minuend || !subtrahend || !m_pDoc)
        return;
    CMeshSubtractionDlg dialog;
    dialog.Preset(orvena::document::KeepOldDataPreset(*this));
    if (!dialog.DoModal())
        return;
    m_pDoc->BeginUndoStep("Mesh Difference");
    auto result = std::make_unique<CObjTriMesh>();
    // Status and result live outside the block below, so that the wait cursor and the stopwatch
    // have ended before a failure message waits for the user.
    int status = Failed;
    {
        orvena::platform::WaitCursor wait;
        ScopedStopwatch stopwatch(m_pMonitor, "Subtract Mesh");
        ShowStatus(*this, "Calculating difference...");
        // The dialog works in degrees, while SubtractMesh takes the cosine of radians: 45 degrees
        // become about 0.785, whose cosine is about 0.707.
        const float angle = dialog.m_fMaxNormalDifference * 3.1415927f / 180.0f;
        status = SubtractMesh(*minuend, *subtrahend, *result, dialog.m_fMaxDifference, angle, dialog.m_nMinSize);
        ShowStatus(*this, "Ready");
    }
    if (status != Ok)
        orvena::platform::Ui().Message("Subtraction failed!");
    else
        AddResult(*m_pDoc, *minuend, std::move(result), dialog.m_nKeepOldData != 0, "Difference", *minuend);
    m_pDoc->UpdateAllViews(0);
}
