// "Optimize Contour": the voxel model file, the parameters, then one contour
// pass per selected mesh, each result added as a new mesh.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "ct/contour/CCTContourDlg.h"
#include "ct/contour/CORVACTContour.h"
#include "document/FileHost.h"
#include "objects/CORVAObject.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

namespace {

// The number is the zero-based position in the selection, so the first object is reported as 0.
std::string ContourErrorText(int index)
{
    char text[64];
    std::snprintf(text, sizeof text, "Error in contour calculation %d", index);
    return text;
}

}   // namespace

// The path is written only after a choice has been made. The chosen file's folder becomes the data
// path, so the next dialog opens there.
int CORVACTContour::AskVoxelModelFile(std::string& path)
{
    orvena::platform::FileDialogRequest request;
    request.title = "Read Voxelmodel";
    request.filters = {{"Voxelmodel (*.rek)", "*.rek"}};
    request.folder = std::filesystem::path(orvena::document::GetFileHost().GetDataPath());
    request.pathMustExist = true;
    std::vector<std::filesystem::path> chosen;
    if (!orvena::platform::Ui().OpenFiles(request, chosen) || chosen.empty())
        return -1;
    path = chosen.front().string();
    orvena::document::GetFileHost().SetDataPath(chosen.front().parent_path().string());
    return 0;
}

// The file and the parameters are both asked for before the undo step begins, so cancelling either
// leaves the document untouched.
void CORVACTContour::OptimizeContour(const std::vector<CORVAObject*>& selection)
{
    CCTContourDlg dialog;
    std::string path;
    if (AskVoxelModelFile(path) != 0)
        return;
    // Nothing to move: no parameters asked, no undo step.
    if (selection.empty())
        return;
    // Method 0 is the gradient search. The lengths are multiples of the pixel size: with 0.1 mm
    // pixels, 3.0 means a 0.3 mm half length and so a 0.6 mm search line. A calibration of 1
    // leaves the edge at the parabola's vertex.
    dialog.m_nMethod = 0;
    dialog.m_fNormalRadius = 3.0f;
    dialog.m_fLineHalfLength = 3.0f;
    dialog.m_fMinDist = 0.01f;
    dialog.m_fS1 = 0.01f;
    dialog.m_fS2 = 0.01f;
    dialog.m_fS3 = 0.01f;
    dialog.m_fCalibration = 1.0f;
    dialog.m_fBufferSize = 20.0f;
    dialog.m_nKeepOldData = 0;
    if (!dialog.DoModal())
        return;

    CORVADoc* doc = m_pDoc;
    if (doc)
        doc->BeginUndoStep("Voxel Gradient");
    orvena::platform::WaitCursor wait;
    if (m_pApp)
        m_pApp->SetStatusText("Finding contour...", 0);
    // Each object gets its own result and status, so one failure is reported and the rest still
    // run.
    for (size_t i = 0; i < selection.size(); ++i) {
        // An object that is not a triangle mesh gives null here, keeps status -1 and is reported
        // like a failed pass.
        auto* source = dynamic_cast<CObjTriMesh*>(selection[i]);
        auto result = std::make_unique<CObjTriMesh>();
        int status = -1;
        if (source) {
            // The pass throws an integer, which a handler for std::exception would miss.
            try {
                status = CalculateContour(*source, dialog.m_nMethod, dialog.m_fNormalRadius, dialog.m_fLineHalfLength,
                                          dialog.m_fMinDist, dialog.m_fS1, dialog.m_fS2, dialog.m_fS3,
                                          dialog.m_fCalibration, dialog.m_fBufferSize, path, *result);
            } catch (...) {
                // A vertex's work failed; the pass has cleaned up.
                status = -1;
            }
        }
        if (status != 0) {
            orvena::platform::Ui().Message(ContourErrorText(int(i)));
            continue;
        }
        // With no document to take it, the finished mesh is freed by its unique_ptr.
        if (!doc)
            continue;
        // Ownership passes to the document here, and the mode and status are set through the plain
        // pointer. The source is read again after the add, so it must still exist then, whatever
        // the keep flag says.
        CObjTriMesh* added = result.release();
        doc->AddObject(source, added, dialog.m_nKeepOldData != 0 ? 1 : 0);
        added->SetDisplayMode(source->GetDisplayMode());
        added->SetStatus("Optimized");
    }
    if (m_pApp)
        m_pApp->SetStatusText("Ready", 0);
}
