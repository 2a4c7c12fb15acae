/*
 * Runs the front and molar area commands on the selected objects. Both go through FindArea, which
 * takes the tooth axes from the current view, asks for the threshold angles and calls the finder
 * once per object. Each curve found becomes a new document object; a failure gives a message and
 * the loop goes on.
 */
#include <cstdio>
#include <memory>
#include <string>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/COpenGLFunc.h"
#include "platform/ModelDialog.h"
#include "platform/Services.h"
#include "restorations/crownbridge/CTovak_Dialogs.h"
#include "restorations/crownbridge/CTovak_FindRedArea.h"
#include "restorations/crownbridge/CTovak_Tools.h"

namespace {

// A component of a unit vector takes at most 11 characters, so the text needs 39 of the 128;
// longer values would be cut, not overrun the buffer.
std::string AxisText(const float* v)
{
    char text[128];
    std::snprintf(text, sizeof text, "%.8f / %.8f / %.8f", static_cast<double>(v[0]), static_cast<double>(v[1]),
                  static_cast<double>(v[2]));
    return text;
}

}   // namespace

void CTovak_FindRedArea::FindAreaFront(const std::vector<CORVAObject*>& selection) { FindArea(selection, false); }

void CTovak_FindRedArea::FindAreaMolar(const std::vector<CORVAObject*>& selection) { FindArea(selection, true); }

void CTovak_FindRedArea::FindArea(const std::vector<CORVAObject*>& selection, bool molar)
{
    if (!m_pView || !m_pDoc)
        return;
    float occlusal[3], buccal[3], mesial[3];
    m_pView->GetOpenGL().GetUpVector(occlusal);
    m_pView->GetOpenGL().GetViewDirection(buccal);
    // The mesial axis is only displayed; the finders take no such direction.
    m_pView->GetOpenGL().GetRightVector(mesial);

    CTovak_FindRedAreaDlg dialog;
    dialog.m_fHorizontal = DefaultHorizontalAngle;
    dialog.m_fVertical = molar ? DefaultVerticalAngleMolar : DefaultVerticalAngleFront;
    dialog.m_strOcclusalAxis = AxisText(occlusal);
    dialog.m_strBuccalAxis = AxisText(buccal);
    dialog.m_strMesialAxis = AxisText(mesial);
    if (!orvena::platform::RunModelDialog(dialog))
        return;

    // Opened after the dialog, so Cancel leaves no undo step behind, and once for the whole
    // selection.
    m_pDoc->m_Undo.BeginStep(molar ? "Find Area Molar" : "Find Area Front");
    orvena::platform::WaitCursor wait;
    // The view may have turned while the dialog was open.
    m_pView->GetOpenGL().GetUpVector(occlusal);
    m_pView->GetOpenGL().GetViewDirection(buccal);

    for (CORVAObject* object : selection) {
        // Null for any other object type, which then takes the failure branch.
        auto* shape = dynamic_cast<CObjTriMesh*>(object);
        // A fresh cloud per object: after a failure it is destroyed together with any partial
        // curve.
        auto curve = std::make_unique<CObjPtCloud>();
        // Anything but a shape mesh is refused before the finder reads it.
        const bool found =
            shape && CTovak_Tools::GetMeridianCount(*shape) > 0 &&
            (molar ? FindReductionAreaMolar(*shape, buccal, occlusal, dialog.m_fHorizontal, dialog.m_fVertical, *curve)
                   : FindReductionAreaFront(*shape, buccal, occlusal, dialog.m_fHorizontal, dialog.m_fVertical,
                                            *curve)) == 0;
        if (!found) {
            char text[512];
            std::snprintf(text, sizeof text, "Error finding area in object %s", object->GetName().c_str());
            orvena::platform::Ui().Message(text);
            continue;
        }
        // From here on the curve is no longer deleted by this function; the pointer is kept to set
        // its appearance once it is in the document.
        CObjPtCloud* added = curve.release();
        m_pDoc->AddObject(object, added, 1);
        added->SetStatus("Transition curve");
        added->SetColor(0x800080u);
        added->SetDisplayMode(5);
        added->SetPointSize(2.0f);
        // Adds to the draw flags instead of replacing those already set.
        added->m_cDrawFlags |= 2 | 4;
    }
}
