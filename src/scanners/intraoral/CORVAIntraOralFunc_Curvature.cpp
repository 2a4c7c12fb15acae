// The concave and convex curvature feature points of meshes (command 33295).

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "scanners/intraoral/CIOMeshFeatures.h"
#include "scanners/intraoral/CORVAIntraOralFunc.h"
#include "scanners/intraoral/IntraOralSupport.h"

namespace {

// Colour words: red in the low byte.
constexpr uint32_t ConcaveColour = 0xFF0000u;
// Only the low byte is set, which makes this red; the concave colour has only its third byte set.
constexpr uint32_t ConvexColour = 0x0000FFu;
// The feature clouds are drawn this much above the base point size.
constexpr int PointSizeRaise = 5;

}   // namespace

// ComputeFeatures leaves its result in features.m_FeaturePts as tagged points. The inner loop
// sorts them by tag into two clouds, and each cloud that got points is added to the document with
// its mesh as the reference object.
void CORVAIntraOralFunc::CalculateFeaturePoints(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    orvena::platform::KeepOldDataRequest request{"Calculate Feature Points", 1};
    if (!orvena::platform::AskKeepOldData(request))
        return;
    CORVAApp& app = orvena::scanners::intraoral::AppOf(*this);
    m_pDoc->BeginUndoStep("Calculate Feature Points");
    app.SetStatusText("Calculating feature points...", 0);
    orvena::platform::WaitCursor wait;

    // Follows the point size in the settings: a setting of 3 draws the features at 8.
    const float pointSize = static_cast<float>(app.m_Settings.m_nDefaultPtSize + PointSizeRaise);
    CIOMeshFeatures features;
    for (CORVAObject* object : selection) {
        auto* mesh = object && object->GetKind() == kindTriMesh ? dynamic_cast<CObjTriMesh*>(object) : nullptr;
        if (!mesh)
            continue;
        features.ComputeFeatures(*mesh, CIOMeshFeatures::kFeatureSpacing, CIOMeshFeatures::kConvexThreshold,
                                 CIOMeshFeatures::kConcaveThreshold);
        auto concave = std::make_unique<CObjPtCloud>();
        auto convex = std::make_unique<CObjPtCloud>();
        for (const CORVAPt& p : features.m_FeaturePts.m_vPoints) {
            // Only the position is copied, so the remaining values of the new point, the sorting
            // tag included, stay at their defaults.
            CORVAPt copy;
            copy.x = p.x;
            copy.y = p.y;
            copy.z = p.z;
            // Tag 0 goes to the concave cloud and 1 to the convex one; a point with another tag
            // lands in neither.
            if (p.tag == 0)
                concave->AddPoint(copy);
            else if (p.tag == 1)
                convex->AddPoint(copy);
        }
        // An empty cloud is freed with the parameter. Otherwise the box is computed before the
        // hand-over, and the raw pointer serves to set status, size and colour once the object is
        // in the document.
        const auto add = [&](std::unique_ptr<CObjPtCloud> cloud, const char* status, uint32_t colour) {
            if (cloud->GetNumPoints() == 0)
                return;
            cloud->ComputeBoundingBox();
            CObjPtCloud* raw = cloud.release();
            m_pDoc->AddObject(mesh, raw, 1);
            raw->SetStatus(status);
            raw->SetPointSize(pointSize);
            raw->SetColor(colour);
        };
        add(std::move(concave), "Concave Features", ConcaveColour);
        add(std::move(convex), "Convex Features", ConvexColour);
        // Comes after both calls of add, which still pass the mesh to AddObject.
        if (request.keepOldData == 0)
            orvena::document::TakeOutIntoUndo(*m_pDoc, mesh);
    }
    app.SetStatusText("Ready", 0);
}
