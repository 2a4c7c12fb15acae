/*
 * Carries a detection command from the selection to new objects in the document. ForEachSelected
 * opens the undo step and visits the objects, DetectParts runs the callback for the object's kind
 * and keeps its results in PLDetectionParts, and AddDetectionParts hands those results to the
 * document. The parts are owned by unique pointers until that last step releases them.
 */
#include "prepline/dialogs/PLDetectionCommand.h"

#include <cstdint>
#include <utility>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

constexpr uint32_t CapColour = 255;       // red: object colours hold red in the low byte
// Full red in the low byte and full green in the next one, which together show as yellow.
constexpr uint32_t LineColour = 0xFFFF;   // yellow
constexpr int PolylineDisplayMode = 5;

}   // namespace

void ForEachSelected(CORVADoc* doc, const char* step, const std::vector<CORVAObject*>& selection,
                     const std::function<void(CORVAObject& object)>& each)
{
    // Opened before the first object, so that what the callback records falls into this step. It
    // is opened even for an empty selection; without a document the callback still runs.
    if (doc)
        doc->BeginUndoStep(step);
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection)
        if (object)
            each(*object);
}

int DetectParts(CORVAObject& object, PLDetectionParts& parts, int neither, const PLCloudDetection& onCloud,
                const PLMeshDetection& onMesh)
{
    parts.line = std::make_unique<CObjPtCloud>();
    // Both the C++ type and the kind must match, so a class derived from the cloud but with
    // another kind is not treated as one.
    if (auto* cloud = dynamic_cast<CObjPtCloud*>(&object); cloud && object.GetKind() == kindPtCloud) {
        // Kept in typed pointers because the callback needs the concrete class, while the parts
        // hold only the base class. They are moved in whatever the result code is, so the caller
        // must judge the result.
        auto cap = std::make_unique<CObjPtCloud>();
        auto jaw = std::make_unique<CObjPtCloud>();
        const int result = onCloud(*cloud, *parts.line, *cap, *jaw);
        parts.cap = std::move(cap);
        parts.jaw = std::move(jaw);
        return result;
    }
    if (auto* mesh = dynamic_cast<CObjTriMesh*>(&object); mesh && object.GetKind() == kindTriMesh) {
        auto cap = std::make_unique<CObjTriMesh>();
        auto jaw = std::make_unique<CObjTriMesh>();
        const int result = onMesh(*mesh, *parts.line, *cap, *jaw);
        parts.cap = std::move(cap);
        parts.jaw = std::move(jaw);
        return result;
    }
    // Cap and jaw are not touched on this path; only the line has been replaced.
    return neither;
}

void VerticesAsCloud(const CORVABase& services, CObjTriMesh& mesh, CObjPtCloud& vertices)
{
    CORVAEditFunc editFunc;
    // Assigns only the CORVABase part of the edit object, which must happen before the copy that
    // uses those services.
    static_cast<CORVABase&>(editFunc) = services;
    editFunc.CopyMeshPointsToCloud(mesh, vertices);
    vertices.ComputeBoundingBox();
}

void ShowAsClosedLine(CObjPtCloud& line)
{
    line.SetColor(LineColour);
    line.SetDisplayMode(PolylineDisplayMode);
    line.SetPointSize(2.0f);
    // Adds the two flags and keeps those already set.
    line.m_cDrawFlags |= CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres;
}

// All three parts must be present, since each is dereferenced unchecked; parts from a `neither`
// result must not come here. Afterwards `parts` is empty and cannot be added a second time.
void AddDetectionParts(CORVADoc& doc, CORVAObject& object, PLDetectionParts& parts)
{
    CORVAObject* jaw = parts.jaw.release();
    doc.AddObject(&object, jaw, 1);
    jaw->SetStatus("Jaw");
    CORVAObject* cap = parts.cap.release();
    doc.AddObject(&object, cap, 1);
    cap->SetStatus("Cap");
    cap->SetColor(CapColour);
    CObjPtCloud* line = parts.line.release();
    doc.AddObject(&object, line, 1);
    line->SetStatus("Prepline");
    ShowAsClosedLine(*line);
    orvena::document::TakeOutIntoUndo(doc, &object);
}
