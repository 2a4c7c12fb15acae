/*
 * Runs the Boolean tool as a preview in front of an unchanged document. Opening it computes all
 * four results once, saves how the two sources are shown and hides them; the radio buttons then
 * just switch which mesh Draw paints. OK moves the chosen result, and copies of the curves if
 * wanted, into the document within one undo step, while Cancel drops the results. Closing the
 * window puts the sources' visibility and display mode back. The mode minus one is the index into
 * the results throughout, so it has to stay within 1 to 4.
 */
#include "volume/booleans/CBoolOpDlg.h"

#include <GL/gl.h>

#include <string>

#include "core/NumericLocale.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

namespace {

// Object colour words hold red in the low byte.
constexpr uint32_t CurveColourRed = 0x000000FFu;
// Colour of the curve objects OK adds: 255, which the views draw blue.
constexpr uint32_t CurveObjectColour = 255u;

void SetGlColour(uint32_t c)
{
    // Each byte is scaled to 0 to 1, lowest byte first, so 0x000000FF becomes (1, 0, 0). The top
    // byte is ignored.
    glColor3f(static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
              static_cast<float>((c >> 16) & 0xFFu) / 255.0f);
}

const char* StatusOfMode(int mode)
{
    switch (mode) {
    case CORVABoole::ModeUnion:
        return "Union";
    case CORVABoole::ModeIntersection:
        return "Intersect";
    // Both differences get the same text; the order of the operands does not show in it.
    default:
        return "Diff";
    }
}

}   // namespace

CBoolOpDlg::CBoolOpDlg() : CInteractionDlg(IDD)
{
    for (auto& result : m_Results)
        result = std::make_unique<CObjTriMesh>();
}

CBoolOpDlg::~CBoolOpDlg() = default;

CObjTriMesh* CBoolOpDlg::Source(int which) const
{
    // which counts from 1. A 0 wraps to a huge index and fails the range test. An object that is
    // not a triangle mesh also gives null, so callers have to test the result.
    const size_t index = static_cast<size_t>(which - 1);
    if (index >= objects.size() || objects.size() < 2)
        return nullptr;
    return dynamic_cast<CObjTriMesh*>(objects[index]);
}

const CObjTriMesh* CBoolOpDlg::GetResult(int mode) const
{
    if (mode < CORVABoole::ModeUnion || mode > CORVABoole::ModeBMinusA)
        return nullptr;
    return m_Results[static_cast<size_t>(mode - 1)].get();
}

bool CBoolOpDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    CObjTriMesh* a = Source(1);
    CObjTriMesh* b = Source(2);
    if (a && b) {
        orvena::platform::WaitCursor wait;
        // The slots are filled in mode order: union, intersection, 1 - 2, 2 - 1. If a source is
        // missing this is skipped, the meshes stay empty and the status keeps its -1.
        m_nComputeStatus = m_Boole.ComputeAllBooleans(*a, *b, m_Curves, *m_Results[0], *m_Results[1], *m_Results[2],
                                                      *m_Results[3]);
        for (CObjPtCloud& curve : m_Curves) {
            curve.SetDisplayMode(dispPolyline);
            curve.m_cDrawFlags |= CObjPtCloud::drawSpheres;
        }
        // The preview draws in object 1's way.
        for (auto& result : m_Results)
            result->SetDisplayMode(a->GetDisplayMode());
    }
    if (CToolWindow* w = GetWindow()) {
        w->SetCaption("Boolean Operations");
        for (int id : {IDC_OBJECT1, IDC_OBJECT2, IDC_UNION, IDC_INTERSECTION, IDC_1_MINUS_2, IDC_2_MINUS_1})
            w->SetCheck(id, id == IDC_UNION ? 1 : 0);
        w->SetCheck(IDC_CREATE_BOUNDARIES, 1);
    }
    for (int which = 1; which <= 2; ++which)
        if (CObjTriMesh* source = Source(which)) {
            // The state must be read before the source is hidden, or PostNcDestroy would restore
            // it as invisible.
            m_SavedVisible[which - 1] = source->GetVisible();
            m_SavedDisplayMode[which - 1] = source->GetDisplayMode();
            source->SetVisible(0);
        }
    m_bSaved = a && b;
    RedrawAll();
    return true;
}

void CBoolOpDlg::OnCommand(int id, int notifyCode)
{
    if (notifyCode != NotifyClicked)
        return;
    switch (id) {
    case IDC_UNION:
        ChooseOperation(CORVABoole::ModeUnion);
        break;
    case IDC_INTERSECTION:
        ChooseOperation(CORVABoole::ModeIntersection);
        break;
    case IDC_1_MINUS_2:
        ChooseOperation(CORVABoole::ModeAMinusB);
        break;
    case IDC_2_MINUS_1:
        ChooseOperation(CORVABoole::ModeBMinusA);
        break;
    case IDC_OBJECT1:
        ShowSource(1);
        break;
    case IDC_OBJECT2:
        ShowSource(2);
        break;
    case IDC_CREATE_BOUNDARIES:
        // The box is read afresh by Draw and by OnOK, so a redraw is all a click needs.
        RedrawAll();
        break;
    default:
        break;
    }
}

void CBoolOpDlg::ChooseOperation(int mode)
{
    // Draw and OnOK index the results with the mode unchecked, so a value outside 1 to 4 must not
    // get into m_nMode.
    if (mode < CORVABoole::ModeUnion || mode > CORVABoole::ModeBMinusA)
        return;
    orvena::platform::WaitCursor wait;
    m_nMode = mode;
    // A source may be visible from an earlier ShowSource and would cover the preview.
    for (int which = 1; which <= 2; ++which)
        if (CObjTriMesh* source = Source(which))
            source->SetVisible(0);
    m_bSourceShown = false;
    RedrawAll();
}

void CBoolOpDlg::ShowSource(int which)
{
    if (which != 1 && which != 2)
        return;
    // m_nMode is left alone, so OK still commits the operation chosen last while a source is on
    // view.
    m_bSourceShown = true;
    for (int k = 1; k <= 2; ++k)
        if (CObjTriMesh* source = Source(k))
            source->SetVisible(k == which ? 1 : 0);
    RedrawAll();
}

void CBoolOpDlg::Draw()
{
    CObjTriMesh* result = m_Results[static_cast<size_t>(m_nMode - 1)].get();
    const CObjTriMesh* first = Source(1);
    // The result pointer is null once the results have been deleted or committed, and a redraw can
    // still arrive then.
    if (m_bSourceShown || !result || !first)
        return;
    const uint32_t colour = first->GetColor();
    // Saves the enable flags, the current colour and the lighting state, colour material included,
    // so the changes below do not leak into other drawing. Each path from here must reach
    // glPopAttrib.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    // The tracked property is chosen before the enable, because enabling copies the current colour
    // into whichever property is set at that moment.
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    if (result->GetNumTriangles() > 0) {
        result->SetColor(colour);
        SetGlColour(colour);
        result->Draw(1, 0);
    }
    if (const CToolWindow* w = GetWindow(); w && w->GetCheck(IDC_CREATE_BOUNDARIES) == 1)
        for (CObjPtCloud& curve : m_Curves) {
            curve.SetColor(CurveColourRed);
            SetGlColour(CurveColourRed);
            curve.Draw(1, 0);
        }
    glPopAttrib();
}

void CBoolOpDlg::OnOK()
{
    CObjTriMesh* a = Source(1);
    CObjTriMesh* b = Source(2);
    if (!m_pDoc || !a || !b) {
        DeleteResults();
        DestroyWindow();
        return;
    }
    const CToolWindow* w = GetWindow();
    // With no window both options read as off, which means the sources are not kept.
    const bool keepOldData = w && w->GetCheck(IDC_KEEP_OLD_DATA) == 1;
    const bool createBoundaries = w && w->GetCheck(IDC_CREATE_BOUNDARIES) == 1;
    m_pDoc->m_Undo.BeginStep("Bool Operation");
    std::unique_ptr<CObjTriMesh>& chosen = m_Results[static_cast<size_t>(m_nMode - 1)];
    if (chosen && chosen->GetNumPoints() > 0) {
        // Ownership passes to the document here. The slot becomes null, so the DeleteResults call
        // further down does not destroy the mesh just added.
        CObjTriMesh* result = chosen.release();
        result->ComputeBoundingBox();
        m_pDoc->AddObject(a, result, keepOldData ? 1 : 0);
        if (!keepOldData)
            if (CORVAObject* removed = m_pDoc->GetObjects().RemoveById(b->GetId()))
                m_pDoc->m_Undo.AddRemovedObject(removed);
        result->SetStatus(StatusOfMode(m_nMode));
        DeleteResults();
        if (createBoundaries)
            for (size_t i = 0; i < m_Curves.size(); ++i) {
                // The document gets its own copy, because m_Curves is cleared below.
                auto* curve = new CObjPtCloud(m_Curves[i]);
                m_pDoc->AddObject(result, curve, 1);
                curve->SetStatus(NumericLocale::Format("Curve %d", static_cast<int>(i + 1)));
                curve->SetMosaicIndex(curve->GetId());
                curve->SetDisplayMode(dispPolyline);
                curve->SetColor(CurveObjectColour);
                curve->m_cDrawFlags |= CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres;
            }
        m_pDoc->UpdateAllViews(0);
        m_Curves.clear();
        DestroyWindow();
        return;
    }
    // An empty result adds nothing, so no AddObject call deals with the first source and both are
    // removed here.
    if (!keepOldData)
        for (CObjTriMesh* source : {a, b})
            if (CORVAObject* removed = m_pDoc->GetObjects().RemoveById(source->GetId()))
                m_pDoc->m_Undo.AddRemovedObject(removed);
    DeleteResults();
    // The tool is gone once its window is.
    CORVADoc* doc = m_pDoc;
    DestroyWindow();
    doc->UpdateAllViews(0);
}

void CBoolOpDlg::OnCancel()
{
    // The document's object list is not touched. Hidden sources come back through PostNcDestroy.
    DeleteResults();
    DestroyWindow();
}

void CBoolOpDlg::DeleteResults()
{
    // Empties the slots but keeps the array, so GetResult answers null afterwards and a repeated
    // call does no harm.
    for (auto& result : m_Results)
        result.reset();
}

void CBoolOpDlg::RedrawAll()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CBoolOpDlg::PostNcDestroy()
{
    // Set only when both sources were found at opening; otherwise the saved arrays may hold just
    // their defaults.
    if (m_bSaved)
        for (int which = 1; which <= 2; ++which)
            if (CObjTriMesh* source = Source(which)) {
                source->SetVisible(m_SavedVisible[which - 1]);
                source->SetDisplayMode(m_SavedDisplayMode[which - 1]);
            }
    // The base call comes last, since the loop above still reads members and the tool does not
    // outlive its window.
    CInteractionDlg::PostNcDestroy();
}
