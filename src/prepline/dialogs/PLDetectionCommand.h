#pragma once
// The steps the preparation-line detection commands (stump, guide-curve and
// radial-section inlay) take for each selected object: the object's parts
// made in its own kind, a mesh read as the cloud of its vertices, and the
// parts a run found added under the object in the command's undo step.

#include <functional>
#include <memory>
#include <vector>

class CORVABase;
class CORVADoc;
class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

// What one run makes of an object: the line, and the cap and jaw of the
// object's kind.
struct PLDetectionParts {
    std::unique_ptr<CObjPtCloud> line;
    std::unique_ptr<CORVAObject> cap, jaw;
};

using PLCloudDetection = std::function<int(CObjPtCloud& cloud, CObjPtCloud& line, CObjPtCloud& cap, CObjPtCloud& jaw)>;
using PLMeshDetection = std::function<int(CObjTriMesh& mesh, CObjPtCloud& line, CObjTriMesh& cap, CObjTriMesh& jaw)>;

// A command's run over the selection: the undo step `step` opened when there
// is a document, the wait cursor shown, `each` called for every object that
// is not null, in order.
void ForEachSelected(CORVADoc* doc, const char* step, const std::vector<CORVAObject*>& selection,
                     const std::function<void(CORVAObject& object)>& each);

// Runs the detection of the object's kind with fresh parts of that kind and
// gives its result; `neither` for an object that is neither a cloud nor a
// mesh (the parts then hold a line only).
int DetectParts(CORVAObject& object, PLDetectionParts& parts, int neither, const PLCloudDetection& onCloud,
                const PLMeshDetection& onMesh);

// The mesh's vertices as a cloud, its box computed; `services` lends its
// services to the copy.
void VerticesAsCloud(const CORVABase& services, CObjTriMesh& mesh, CObjPtCloud& vertices);

// A found line's display: yellow, a closed polyline with spheres, point size 2.
void ShowAsClosedLine(CObjPtCloud& line);

// "Jaw", "Cap" (red) and "Prepline" (ShowAsClosedLine) added under the
// object, which then goes into the undo step.
void AddDetectionParts(CORVADoc& doc, CORVAObject& object, PLDetectionParts& parts);
