/*
 * Supplies the scanner-independent parts of the simulation tools: the outline of the scan field,
 * the drawing of the scans and their transfer to the document.
 */
#include "scanners/intraoral/ScanSimToolSupport.h"

#include <GL/gl.h>

#include <cstdio>

#include "objects/document/CORVADoc.h"

namespace orvena::scanners::scansim {

void ComputeFrameCorners(const float* centre, const float* right, const float* up, float a, float b, float* corners)
{
    // Walks around the rectangle, so neighbouring corners share an edge. Half sizes a = 2 and b =
    // 1 give (-2, -1), (2, -1), (2, 1), (-2, 1) along right and up.
    const float signs[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 3; ++k)
            corners[3 * c + k] = centre[k] + signs[c][0] * a * right[k] + signs[c][1] * b * up[k];
}

void BuildFrame(CObjPtCloud& frame, const float* position, const float* right, const float* up, float width,
                float height)
{
    float corners[12];
    ComputeFrameCorners(position, right, up, width / 2.0f, height / 2.0f, corners);
    // Each pick reuses the same cloud, so the former corners must go first.
    frame.Clear();
    for (int c = 0; c < 4; ++c)
        frame.AddPoint(CORVAPt::At(corners + 3 * c));
    frame.ComputeBoundingBox();
}

void DrawScans(const ScanList& scans)
{
    for (size_t i = 0; i < scans.size(); ++i) {
        // The newest scan, last in the list, is drawn green.
        if (i + 1 == scans.size())
            glColor3f(0.0f, 1.0f, 0.0f);
        else
            glColor3f(1.0f, 1.0f, 1.0f);
        scans[i]->Draw(1, 0);
    }
}

void HandOverScans(CORVADoc* doc, CORVAObject* source, bool accepted, ScanList& scans)
{
    if (accepted && !scans.empty() && doc && source) {
        // One step covers the whole loop, so the scans are grouped under a single undo entry.
        doc->m_Undo.BeginStep(UndoLabel);
        for (size_t i = 0; i < scans.size(); ++i) {
            CObjPtCloud* scan = scans[i].release();
            doc->AddObject(source, scan, 1);
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ScanSuffixFormat, static_cast<int>(i));
            scan->SetName(source->GetName() + suffix);
            scan->SetStatus(SimulatedStatus);
            scan->SetMosaicIndex(scan->GetId());
        }
    }
    // Released entries are null by now; scans not handed over are deleted here.
    scans.clear();
}

}   // namespace orvena::scanners::scansim
