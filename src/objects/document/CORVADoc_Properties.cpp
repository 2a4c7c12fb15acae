// Colour, point size and names of objects, and the lookups by which the tray
// wizard and the cast tools find the objects of the current order.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/CORVAAfxObject.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAPixelSizeDlg.h"
#include "objects/document/CORVAWorkflowState.h"
#include "objects/document/DocumentDialogs.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"

namespace {

// All three colour bytes are equal, so the value is white whichever order red and blue are packed
// in.
constexpr uint32_t White = 0x00FFFFFFu;

std::string ToLower(std::string text)
{
    // The parameter is unsigned because tolower is undefined for negative values other than EOF,
    // which a plain char above 127 can produce.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Whole-number part of a point size, as the dialog shows it.
int WholeSize(float size) { return static_cast<int>(size); }

}   // namespace

// Null entries are skipped, except that a null first entry ends the call, since the first object
// supplies the colour to compare with.
void CORVADoc::ChooseObjectsColor(const std::vector<CORVAObject*>& objects)
{
    if (objects.empty() || !objects.front())
        return;
    uint32_t color = objects.front()->GetColor();
    for (const CORVAObject* p : objects)
        if (p && p->GetColor() != color) {
            color = White;
            break;
        }
    // The dialog receives the starting colour and hands back the choice in the same variable; on
    // Cancel no object has been touched.
    if (!orvena::platform::Ui().ChooseColor(color))
        return;
    for (CORVAObject* p : objects)
        if (p)
            p->SetColor(color);
}

void CORVADoc::ChooseObjectsPixelSize(const std::vector<CORVAObject*>& objects)
{
    if (objects.empty() || !objects.front())
        return;
    std::vector<float> saved;
    saved.reserve(objects.size());
    // A null object still gets a placeholder, so that saved[i] belongs to objects[i] when the
    // sizes are restored.
    for (const CORVAObject* p : objects)
        saved.push_back(p ? p->GetPointSize() : 0.0f);
    int start = WholeSize(objects.front()->GetPointSize());
    // Sizes are compared without their fractions: 2.0 and 2.7 count as a common size 2, while 2.0
    // and 3.0 start the dialog at 1.
    for (const CORVAObject* p : objects)
        if (p && WholeSize(p->GetPointSize()) != start) {
            start = 1;
            break;
        }

    std::vector<CORVAObject*> list = objects;
    CORVAPixelSizeDlg dialog;
    // A size outside the dialog's range is brought to its nearest end: 0.5 truncates to 0 and
    // starts at 1, and 14 starts at 10.
    dialog.m_nCurrentSize = std::clamp(start, CORVAPixelSizeDlg::MinSize, CORVAPixelSizeDlg::MaxSize);
    dialog.m_pObjects = &list;
    dialog.m_pDoc = this;
    dialog.m_pView = GetAfxObject()->m_pView;
    if (dialog.DoModal())
        return;
    // The exact saved values go back, fractions included, although the dialog works in whole
    // sizes.
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i])
            objects[i]->SetPointSize(saved[i]);
}

void CORVADoc::RenameObjects(const std::vector<CORVAObject*>& objects)
{
    for (CORVAObject* p : objects) {
        if (!p)
            continue;
        orvena::platform::RenameObjRequest request{p->GetName(), p->GetStatus()};
        // Returning here keeps the new names and status texts of the objects already handled.
        if (!orvena::platform::AskRenameObj(request))
            return;
        p->SetName(request.name);
        p->SetStatus(request.attribute);
    }
}

// Names are compared exactly, while only the candidate's status is lowered. The caller must
// therefore pass lower case: "castconst" finds a status "CastConst", but "CastConst" finds
// nothing.
bool CORVADoc::FindMatchingObjects(const std::vector<int>& kinds, const std::vector<CORVAObject*>& given,
                                   std::vector<CORVAObject*>& out, const std::string& status) const
{
    out.clear();
    std::vector<CORVAObject*> gathered;
    CollectObjects(kinds, gathered);
    for (const CORVAObject* g : given) {
        if (!g)
            continue;
        const std::string name = g->GetName();
        for (CORVAObject* candidate : gathered)
            if (candidate->GetName() == name && ToLower(candidate->GetStatus()) == status) {
                out.push_back(candidate);
                break;
            }
    }
    // A null entry in the given list adds no match, so it makes the answer false. After a false
    // answer, positions in the output need not correspond to those in the given list.
    return out.size() == given.size();
}

void CORVADoc::SetCastObjectsDisplayMode(int displayMode)
{
    std::vector<CORVAObject*> objects;
    m_Objects.CollectByStatus("CastConst", objects);
    m_Objects.CollectByName("RetentionOffset", objects);
    // An object found by both status and name is set twice to the same mode, which changes nothing
    // further.
    for (CORVAObject* p : objects)
        p->SetDisplayMode(displayMode);
}

CORVAObject* CORVADoc::FindFixedModel(bool preferGingiva) const
{
    // Without a gingiva model the search falls through to the fixed model, so the preference alone
    // does not cause a null result.
    if (preferGingiva)
        if (CORVAObject* gingiva = m_Objects.FindByName("GingivaModel"))
            return gingiva;
    return m_Objects.FindByName("FixedModel");
}

// Before step 4 the wizard has no work model yet, whatever the list holds.
CORVAObject* CORVADoc::FindWorkModel() const
{
    // With no wizard open, the list alone decides.
    if (m_pWorkflowDlg && m_pWorkflowDlg->GetCurrentStep() < 4)
        return nullptr;
    return m_Objects.FindByName("WorkModel");
}

// An open wizard's step picks the tray: the initial one in step 6, the merged one in steps 7 and
// 8, and null in any other step, even if the list holds a tray. Callers must handle null.
CORVAObject* CORVADoc::FindTrayObject() const
{
    if (!m_pWorkflowDlg)
        return m_Objects.FindByName("MergedTray");
    switch (m_pWorkflowDlg->GetCurrentStep()) {
    case 6:
        return m_Objects.FindByName("InitialTray");
    case 7:
    case 8:
        return m_Objects.FindByName("MergedTray");
    default:
        return nullptr;
    }
}
