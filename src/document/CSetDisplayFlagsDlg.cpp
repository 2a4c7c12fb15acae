/*
 * Maps three check boxes to bits of each object's draw-flag byte: OnInitDialog derives the box
 * states from the objects, and OnCommand writes a clicked box back to all of them at once, without
 * any preview or undo step here.
 */
#include "document/CSetDisplayFlagsDlg.h"

#include "document/ToolSupport.h"
#include "objects/CORVAObject.h"
#include "platform/Services.h"

using namespace orvena::document::tools;

namespace {

struct FlagBox {
    int id;
    uint8_t bit;
};
// The order must match the members array in OnInitDialog, which is indexed in step with this
// table.
constexpr FlagBox kBoxes[] = {{CSetDisplayFlagsDlg::IDC_POINT_NUMBERS, 1},
                              {CSetDisplayFlagsDlg::IDC_LINE_CLOSED, 2},
                              {CSetDisplayFlagsDlg::IDC_3D, 4}};

}   // namespace

CSetDisplayFlagsDlg::CSetDisplayFlagsDlg() : CInteractionDlg(IDD) {}

bool CSetDisplayFlagsDlg::OnInitDialog()
{
    // Only the boxes: the panel stays where it opens and the view keeps its mode.
    int* members[] = {&pointNumbers, &lineClosed, &threeD};
    for (size_t b = 0; b < 3; ++b) {
        size_t count = 0;
        for (const CORVAObject* o : objects)
            if (o && (o->m_cDrawFlags & kBoxes[b].bit))
                ++count;
        int state = 2;
        // Zero is tested first, so an empty object list gives a clear box, although the count also
        // equals the list size.
        if (count == 0)
            state = 0;
        else if (count == objects.size())
            state = 1;
        *members[b] = state;
        if (CToolWindow* w = GetWindow())
            w->SetCheck(kBoxes[b].id, state);
    }
    return true;
}

void CSetDisplayFlagsDlg::OnCommand(int id, int)
{
    const FlagBox* box = nullptr;
    for (const FlagBox& b : kBoxes)
        if (b.id == id)
            box = &b;
    if (!box || !GetWindow())
        return;
    orvena::platform::WaitCursor wait;
    SetStatus(m_pApp, "Updating view...", 0);
    const bool on = GetWindow()->GetCheck(id) != 0;
    for (CORVAObject* o : objects) {
        if (!o)
            continue;
        // Only the box's own bit changes: clearing bit 2 in a flag byte of 7 leaves 5.
        if (on)
            o->m_cDrawFlags = static_cast<uint8_t>(o->m_cDrawFlags | box->bit);
        else
            o->m_cDrawFlags = static_cast<uint8_t>(o->m_cDrawFlags & ~box->bit);
    }
    (box->bit == 1 ? pointNumbers : box->bit == 2 ? lineClosed : threeD) = on ? 1 : 0;
    RedrawViews(m_pDoc);
    SetStatus(m_pApp, "Ready", 0);
}
