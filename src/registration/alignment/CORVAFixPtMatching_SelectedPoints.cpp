// CORVAFixPtMatching::PreRegisterSelectedPoints: the pre-registration of
// document objects with the point-pair dialog, kept beside the dialog.

#include <cstdio>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjLine.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "registration/alignment/CPreRegPtsDlg.h"
#include "registration/matching/CORVAFixPtMatching.h"

namespace {

// Returned when the dialog did not end with OK and two clouds; nonzero codes from PreRegister are
// passed on unchanged.
constexpr int32_t kCancelled = -2;
constexpr const char* kStatus = "Pre-Registrated";

}   // namespace

// Takes the two picked clouds from the dialog, lets PreRegister compute the rotation and
// translation, and applies them to the source and the objects chosen to move along. Returns 0 once
// PreRegister has succeeded.
int32_t CORVAFixPtMatching::PreRegisterSelectedPoints()
{
    CPreRegPtsDlg dlg;
    dlg.m_nDeletePartialClouds = 1;
    if (dlg.DoModal() != CPreRegPtsDlg::IDOK || !dlg.m_pSourceCloud || !dlg.m_pDestinationCloud)
        return kCancelled;
    CObjPtCloud* source = dlg.m_pSourceCloud;
    CObjPtCloud* destination = dlg.m_pDestinationCloud;
    // Opened only after the dialog ended with OK, so a cancelled dialog leaves no empty undo step
    // behind.
    if (m_pDoc)
        m_pDoc->BeginUndoStep("Pre-Registration");
    orvena::platform::WaitCursor wait;
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    float T[12];
    const int32_t rc = PreRegister(*source, *destination, m_bLog, T, 0, true);
    if (rc != 0) {
        // Nothing was recorded: the step goes, the previous one stays.
        if (m_pDoc)
            m_pDoc->m_Undo.CancelStep();
        return rc;
    }
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "\n*** Total Time");

    // Row by row for the log and the replace operations.
    float R[9];
    // T holds the rotation column by column in 0 to 8 and the translation in 9 to 11. R[1] (row 0,
    // column 1) therefore comes from T[3], and R[3] from T[1]. Copied straight through, R would be
    // the transpose, which is the opposite rotation.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            R[3 * i + j] = T[i + 3 * j];
    const float* t = T + 9;
    if (m_pMonitor) {
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                m_pMonitor->LogFormat("rotMat[%d][%d] = %.8ff;\n", i, j, static_cast<double>(R[3 * i + j]));
        for (int i = 0; i < 3; ++i)
            m_pMonitor->LogFormat("transVec[%d] = %.8ff;\n", i, static_cast<double>(t[i]));
        float centre[3], axis[3], angle = 0.0f, shift[3];
        // The rotation is also logged as an axis and angle about the source's centre, read here
        // before the source is removed or replaced below.
        source->GetCenter(centre);
        CORVAMathCore().ExtractRotationAxisAngle(R, t, centre, axis, &angle, shift);
        // The factor turns radians into degrees: an angle of 1.5708 is logged as 90.0.
        m_pMonitor->LogFormat("C = %.3f, %.3f, %.3f, D = %.3f, %.3f, %.3f, A = %.1f\xB0, T = %.3f, %.3f, %.3f\n",
                              static_cast<double>(centre[0]), static_cast<double>(centre[1]),
                              static_cast<double>(centre[2]), static_cast<double>(axis[0]),
                              static_cast<double>(axis[1]), static_cast<double>(axis[2]),
                              static_cast<double>(angle * 57.295776f), static_cast<double>(shift[0]),
                              static_cast<double>(shift[1]), static_cast<double>(shift[2]));
    }

    // With the box checked both picked clouds leave the document, and each removed object is
    // handed to the undo step. Otherwise the source is replaced by its moved copy and the
    // destination stays as it is.
    if (dlg.m_nDeletePartialClouds) {
        if (m_pDoc)
            for (CObjPtCloud* cloud : {source, destination})
                if (CORVAObject* removed = m_pDoc->GetObjects().RemoveById(cloud->GetId()))
                    m_pDoc->m_Undo.AddRemovedObject(removed);
    } else {
        ReplaceByTransformedCloud(source, t, R, kStatus);
    }
    // The dialog leaves the source and destination out of this list, so the source is not moved a
    // second time here.
    for (CORVAObject* object : dlg.m_vObjectsToTransform) {
        if (!object)
            continue;
        // The kind decides the static_cast, so it must match the object's real class. A kind
        // without a case is skipped silently.
        switch (object->GetKind()) {
        case kindPtCloud:
            ReplaceByTransformedCloud(static_cast<CObjPtCloud*>(object), t, R, kStatus);
            break;
        case kindTriMesh:
            ReplaceByTransformedMesh(static_cast<CObjTriMesh*>(object), t, R, kStatus);
            break;
        case kindLine:
            ReplaceByTransformedLine(static_cast<CObjLine*>(object), t, R, kStatus);
            break;
        case kindPointCloud:
            ReplaceByTransformedPointCloud(static_cast<CObjPointCloud*>(object), t, R, kStatus);
            break;
        default:
            break;
        }
    }
    return 0;
}
