/*
 * Runs the clearance mode of a cast element around the flag m_bOn and an antagonist pointer found
 * once by LookUp, which also saves the antagonist's display. Switching on writes clearances into
 * the element's vertex tags and hides the antagonist; geometry changes refresh those tags while
 * the mode is on. Mouse moves turn the tags into a label text and point, which DrawReadout paints
 * later. Keys arrive through HandleKey, which steps the antagonist itself but sends the mode
 * toggle back through the tool. Leaving the mode writes the saved display back.
 */
#include "restorations/cast/CCastAntagonistClearance.h"

#include "analysis/curves/AntagonistDisplay.h"
#include "core/CORVAApp.h"
#include "core/NumericLocale.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "tray/core/AntagonistClearance.h"

namespace {

const char* EnglishText(int id)
{
    switch (id) {
    case CCastAntagonistClearance::HelpEnterString:
        return "Enter: Toggle antagonist";
    case CCastAntagonistClearance::GuidanceString:
        return "ENTER to toggle antagonist";
    case CCastAntagonistClearance::HelpToggleString:
        return "A: Antagonist clearance on / off";
    default:
        return "";
    }
}

}   // namespace

void CCastAntagonistClearance::LookUp(CORVADoc* doc)
{
    m_pAntagonist = orvena::tray::PrepareAntagonist(doc);
    if (!m_pAntagonist)
        return;
    // Saved before the mode hides or restyles the antagonist; a LookUp made while the mode is on
    // would save the altered display instead.
    m_fSavedTransparency = m_pAntagonist->m_fTransparency;
    m_nSavedDisplayMode = m_pAntagonist->GetDisplayMode();
    m_nSavedVisible = m_pAntagonist->GetVisible();
}

bool CCastAntagonistClearance::Toggle(CObjTriMesh* element)
{
    if (m_bOn) {
        SwitchOff(element);
        return true;
    }
    return SwitchOn(element);
}

bool CCastAntagonistClearance::SwitchOn(CObjTriMesh* element)
{
    if (m_bOn)
        return false;
    // The null tests come first because the triangle count is read through the element pointer.
    if (!m_pAntagonist || !element || element->GetNumTriangles() == 0)
        return false;
    m_bOn = 1;
    element->m_cDrawFlags = ClearanceDrawFlags;
    ComputeAntagonistDistances(*element);
    m_nCycleCounter = 0;
    m_pAntagonist->SetVisible(0);
    return true;
}

void CCastAntagonistClearance::SwitchOff(CObjTriMesh* element)
{
    m_bOn = 0;
    if (element)
        element->m_cDrawFlags = 0;
    RestoreAntagonist();
    m_strReadout.clear();
}

void CCastAntagonistClearance::ComputeAntagonistDistances(CObjTriMesh& element)
{
    orvena::tray::TagAntagonistClearance(element, m_pAntagonist);
    // The old text was read from the old tags, so it goes until the next mouse move reads the new
    // ones.
    m_strReadout.clear();
}

void CCastAntagonistClearance::Update(CObjTriMesh* element)
{
    if (m_bOn && element)
        ComputeAntagonistDistances(*element);
}

bool CCastAntagonistClearance::CycleAntagonistDisplay()
{
    if (!m_pAntagonist || !m_bOn)
        return false;
    orvena::analysis::CycleAntagonistDisplay(*m_pAntagonist, m_nCycleCounter);
    return true;
}

bool CCastAntagonistClearance::UpdateReadout(CObjTriMesh& element, const float origin[3], const float towardsEye[3])
{
    if (!m_bOn || element.GetNumTriangles() == 0)
        return false;
    // The caller's direction points from the model to the eye; the cast has to run from the eye
    // into the model.
    const float direction[3] = {-towardsEye[0], -towardsEye[1], -towardsEye[2]};
    const std::string before = m_strReadout;
    const float beforePoint[3] = {m_fReadoutPoint[0], m_fReadoutPoint[1], m_fReadoutPoint[2]};
    element.ComputeBoundingBox();
    const CORVAMeshGrid* grid = element.GetMeshGrid(element.GetAverageEdgeLength());
    int triangle = -1;
    float hit[3];
    if (grid)
        grid->IntersectRay(origin, direction, triangle, hit, nullptr);
    if (triangle >= 0 && static_cast<size_t>(triangle) < element.m_vTriangles.size()) {
        const CORVAMeshTri& tri = element.m_vTriangles[static_cast<size_t>(triangle)];
        // The sum is 64-bit, so three large tags cannot overflow. Dividing by 3000 takes the mean
        // and turns micrometres into millimetres in one step: tags 300, 450 and 600 sum to 1350
        // and read "0.450".
        const int64_t sum = static_cast<int64_t>(element.m_vPoints[static_cast<size_t>(tri.i0)].tag) +
                            element.m_vPoints[static_cast<size_t>(tri.i1)].tag +
                            element.m_vPoints[static_cast<size_t>(tri.i2)].tag;
        const double d = static_cast<double>(sum) / 3000.0;
        if (d >= 0.0) {
            m_strReadout = NumericLocale::Format("%.3f", d);
            for (int k = 0; k < 3; ++k)
                m_fReadoutPoint[k] = hit[k];
        }
    } else {
        m_strReadout.clear();
    }
    // A miss empties the text but keeps the point, so a second miss in a row reports no change and
    // costs no redraw.
    return m_strReadout != before || beforePoint[0] != m_fReadoutPoint[0] || beforePoint[1] != m_fReadoutPoint[1] ||
           beforePoint[2] != m_fReadoutPoint[2];
}

void CCastAntagonistClearance::DrawReadout(CORVAView* view) const
{
    if (view && !m_strReadout.empty())
        view->DrawLabel(m_fReadoutPoint, m_strReadout);
}

void CCastAntagonistClearance::RestoreAntagonist()
{
    if (!m_pAntagonist)
        return;
    // The saved values are not used up, so this can run both on leaving the mode and again at the
    // tool's end.
    m_pAntagonist->SetVisible(m_nSavedVisible);
    m_pAntagonist->m_fTransparency = m_fSavedTransparency;
    m_pAntagonist->SetDisplayMode(m_nSavedDisplayMode);
}

bool CCastAntagonistClearance::HandleKey(int virtualKey, CORVAInteractionElement& tool)
{
    switch (virtualKey) {
    case KeyEnter:
        if (CycleAntagonistDisplay() && tool.m_pDoc)
            tool.m_pDoc->UpdateAllViews(1);
        // Enter counts as handled even when nothing was stepped, so the caller does not pass it
        // on.
        return true;
    case KeyToggleUpper:
    case KeyToggleLower:
        tool.ToggleAntagonist();
        return true;
    default:
        return false;
    }
}

std::string CCastAntagonistClearance::Text(const CORVAApp* app, int id)
{
    const char* english = EnglishText(id);
    return app ? app->GetString(id, english) : std::string(english);
}

void CCastAntagonistClearance::AppendToggleHelp(const CORVAApp* app, std::vector<std::string>& keyHelp) const
{
    if (m_pAntagonist)
        keyHelp.push_back(Text(app, HelpToggleString));
}
