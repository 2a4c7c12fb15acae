// The radial-section inlay detection's command: the debug view of every run
// (mode 1) and the plain run (mode 0), which finds no line. The viewer
// opens here, beside the views, above the detection.

#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "prepline/detection/CORVAPLDetectionInlay2.h"
#include "prepline/dialogs/CPLInlayDebugDlg.h"
#include "prepline/dialogs/PLDetectionCommand.h"

void CORVAPLDetectionInlay2::DetectPrepLine(const std::vector<CORVAObject*>& objects, int mode)
{
    ForEachSelected(m_pDoc, "Detect Prepline", objects, [&](CORVAObject& object) {
        CObjPtCloud* cloud = nullptr;
        CObjPtCloud vertices;
        if (auto* source = dynamic_cast<CObjPtCloud*>(&object); source && object.GetKind() == kindPtCloud) {
            cloud = source;
        } else if (auto* mesh = dynamic_cast<CObjTriMesh*>(&object); mesh && object.GetKind() == kindTriMesh) {
            // A mesh is analysed as the cloud of its vertices.
            VerticesAsCloud(*this, *mesh, vertices);
            cloud = &vertices;
        } else {
            if (m_pApp)
                m_pApp->SetStatusText("Ready", 0);
            return;
        }
        CObjPtCloud line, cap, jaw;
        const float d = cloud->GetAveragePointDistance();
        int result = DetectInCloud(*cloud, SliceCount, d * BandFactor, line, cap, jaw, mode);
        // The sections and candidates make no line by themselves: a run that
        // ends without one has found nothing, and the object stays as it is.
        if (result == 0 && line.GetNumPoints() == 0)
            result = -1;
        if (result == -1)
            orvena::platform::Ui().Message(StrPrintf("Could not find prepline in object %s", object.GetName().c_str()));
        if (m_pApp) {
            m_pApp->SetStatusText("Ready", 0);
            m_pApp->SetProgress(0);
        }
    });
}

int CORVAPLDetectionInlay2::DetectInCloud(CObjPtCloud& cloud, int sliceCount, float bandWidth, CObjPtCloud& line,
                                          CObjPtCloud& cap, CObjPtCloud& jaw, int mode)
{
    (void)cap;
    (void)jaw;
    CObjPtCloud aligned;
    std::vector<CORVAPLInlaySlice> slices;
    if (AnalyzeCloud(cloud, sliceCount, bandWidth, aligned, slices) != 0)
        return -1;
    if (mode == 1) {
        auto* viewer = new CPLInlayDebugDlg;
        viewer->SetDebugData(aligned, slices, line, 1, nullptr);
        viewer->Create(CPLInlayDebugDlg::IDD);
        viewer->ShowWindow();
        return -2;
    }
    return 0;
}
