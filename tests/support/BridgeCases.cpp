/*
 * Builds bridge test geometry element by element and turns it into case file text. A shape
 * function generates each element into a temporary cloud, whose points are copied out together
 * with the element's code and grid size. The two case builders append elements in a fixed order,
 * and their Corrupt step relies on that order because it picks the connector by index. The variant
 * acts through the unit spacing, and for Corrupt also through reordered connector points.
 */
#include "support/BridgeCases.h"

#include <cstdio>
#include <fstream>
#include <utility>

#include "support/CrownShapes.h"

namespace orvena::test {

namespace {

// Outer surface of every unit; the cement layer lies CementGap inside it.
CrownShape UnitShape(float centreX)
{
    CrownShape shape;
    shape.centre[0] = centreX;
    return shape;
}

constexpr float CementGap = 1.0f;
// Height of the connectors' axis, on the units' caps.
constexpr float ConnectorHeight = 4.0f;
// Where each connector end stands, from its unit's axis: inside the crown's
// wall (between cement layer and coping) all round the end ring.
constexpr float ConnectorReach = 3.2f;

BridgeElement FromCloud(int code, const CObjPtCloud& cloud, int M, int P)
{
    BridgeElement element;
    element.code = code;
    element.M = M;
    element.P = P;
    element.points = cloud.m_vPoints;
    return element;
}

BridgeElement ConnectorBetween(float fromX, float toX, const BridgeSize& size)
{
    // At a spacing of 9.5 the ends stand at x = 3.2 and 6.3, giving a tube 3.1 long; at 7.1 they
    // stand at 3.2 and 3.9, leaving 0.7. The spacing has to exceed twice the reach, 6.4, or the
    // two ends would pass each other.
    const float from[3] = {fromX + ConnectorReach, 0.0f, ConnectorHeight};
    const float to[3] = {toX - ConnectorReach, 0.0f, ConnectorHeight};
    // Ring 0 inside the next unit.
    return MakeConnectorTube(to, from, 1.3f, size.M, size.connectorRings);
}

// Each crown takes two consecutive places in the element list, which the fixed connector indices
// in the case builders count on.
void AddCrown(BridgeCase& bridge, float centreX, const BridgeSize& size)
{
    bridge.elements.push_back(MakeCement(centreX, size));
    bridge.elements.push_back(MakeCoping(centreX, size));
}

}   // namespace

void BridgeElement::ToCloud(CObjPtCloud& cloud) const
{
    cloud.Clear();
    cloud.m_vPoints = points;
    // M fills the low 16 bits and P the high ones, so both must stay below 65536. M = 32 and P =
    // 16 give 16 * 65536 + 32 = 1048608.
    cloud.m_nScanGridSize = static_cast<int32_t>(static_cast<uint32_t>(M) | (static_cast<uint32_t>(P) << 16));
    cloud.ComputeBoundingBox();
}

float UnitSpacing(BridgeVariant variant)
{
    switch (variant) {
    case BridgeVariant::Touching:
        return 7.8f;
    case BridgeVariant::Overlapping:
        return 7.1f;
    // Separated and Corrupt share this spacing; they differ only in the fold applied later.
    default:
        return 9.5f;
    }
}

BridgeElement MakeCoping(float centreX, const BridgeSize& size)
{
    CObjPtCloud cloud;
    MakeStumpShape(cloud, size.M, size.P, UnitShape(centreX));
    return FromCloud(CopingCode, cloud, size.M, size.P);
}

BridgeElement MakeCement(float centreX, const BridgeSize& size)
{
    // The gap comes off the dimensions while centre and grid size stay those of the coping, so
    // equal point indices in both layers mean the same ring and meridian.
    CrownShape shape = UnitShape(centreX);
    shape.a -= CementGap;
    shape.b -= CementGap;
    shape.capHeight -= CementGap;
    CObjPtCloud cloud;
    MakeStumpShape(cloud, size.M, size.P, shape);
    return FromCloud(CementCode, cloud, size.M, size.P);
}

BridgeElement MakePontic(float centreX, const BridgeSize& size)
{
    CObjPtCloud cloud;
    MakePonticShape(cloud, size.M, size.P, UnitShape(centreX));
    return FromCloud(PonticCode, cloud, size.M, size.P);
}

BridgeElement MakeConnectorTube(const float* from, const float* to, float radius, int M, int rings)
{
    // The fixture's tube runs along x from +length/2 (ring 0) to -length/2.
    ConnectorShape shape;
    // Only the x difference sets the length. Differences in y or z merely move the centre, and the
    // tube stays parallel to x.
    const float dx = to[0] - from[0];
    shape.length = dx < 0.0f ? -dx : dx;
    shape.ry = radius;
    shape.rz = radius;
    shape.waist = 0.1f;
    for (int i = 0; i < 3; ++i)
        shape.centre[i] = 0.5f * (from[i] + to[i]);
    CObjPtCloud cloud;
    MakeConnectorShape(cloud, M, rings, shape);
    BridgeElement element = FromCloud(ConnectorCode, cloud, M, rings);
    // Skipped for tubes that run toward -x, as those from ConnectorBetween do. From x = 0 to 4 the
    // centre is 2, and ring 0, built at 4, is mirrored to 0. With M = 32 the swap below pairs
    // meridians 1 and 31 up to 15 and 17, while 0 and 16 keep their places.
    if (dx > 0.0f) {
        // Ring 0 must stand at `from`: mirror the tube about its centre.
        for (CORVAPt& p : element.points)
            p.x = 2.0f * shape.centre[0] - p.x;
        // Mirroring turns the tube inside out; run the meridians the other way.
        for (int r = 0; r < rings; ++r)
            for (int m = 1; m < M / 2 + (M % 2); ++m)
                if (m != M - m)
                    std::swap(element.points[r * M + m], element.points[r * M + (M - m)]);
    }
    return element;
}

void FoldConnectorMeridians(BridgeElement& connector, int first, int count)
{
    const int M = connector.M, P = connector.P;
    // With P = 24 this covers rings 8 to 15. For first = 8 and count = 4 the swaps are 8 with 11
    // and 9 with 10. No point moves in space; only the grid order changes, so the end rings stay
    // intact.
    for (int r = P / 3; r < (2 * P) / 3; ++r)
        for (int k = 0; k < count / 2; ++k) {
            const int a = (first + k) % M, b = (first + count - 1 - k) % M;
            std::swap(connector.points[r * M + a], connector.points[r * M + b]);
        }
}

BridgeCase MakeThreeUnitBridge(BridgeVariant variant, const BridgeSize& size)
{
    const float d = UnitSpacing(variant);
    BridgeCase bridge;
    // The two crowns fill indices 0 to 3 and the pontic 4, so the first connector lands at 5, the
    // index folded for Corrupt.
    AddCrown(bridge, 0.0f, size);
    AddCrown(bridge, d, size);
    bridge.elements.push_back(MakePontic(2.0f * d, size));
    bridge.elements.push_back(ConnectorBetween(0.0f, d, size));
    bridge.elements.push_back(ConnectorBetween(d, 2.0f * d, size));
    if (variant == BridgeVariant::Corrupt)
        FoldConnectorMeridians(bridge.elements[5], size.M / 4, 4);
    return bridge;
}

BridgeCase MakeCrownAndPontic(BridgeVariant variant, const BridgeSize& size)
{
    const float d = UnitSpacing(variant);
    BridgeCase bridge;
    AddCrown(bridge, 0.0f, size);
    bridge.elements.push_back(MakePontic(d, size));
    // Follows cement, coping and pontic, hence index 3 in the Corrupt branch.
    bridge.elements.push_back(ConnectorBetween(0.0f, d, size));
    if (variant == BridgeVariant::Corrupt)
        FoldConnectorMeridians(bridge.elements[3], size.M / 4, 4);
    return bridge;
}

std::string CaseFileText(const BridgeCase& bridgeCase)
{
    std::string text;
    char line[128];
    for (const BridgeElement& element : bridgeCase.elements) {
        // The header gives rings before meridians, the reverse of the argument order used
        // elsewhere here.
        std::snprintf(line, sizeof(line), "p%d %d %d\n", element.code, element.P, element.M);
        text += line;
        for (const CORVAPt& p : element.points) {
            std::snprintf(line, sizeof(line), "%.6f %.6f %.6f\n", static_cast<double>(p.x), static_cast<double>(p.y),
                          static_cast<double>(p.z));
            text += line;
        }
    }
    return text;
}

bool WriteCaseFile(const BridgeCase& bridgeCase, const std::string& path)
{
    // Binary mode keeps the line ends as written on every platform, and an existing file is
    // replaced.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file << CaseFileText(bridgeCase);
    // Flushing before the test lets a write error that shows up only when the buffer is emptied
    // reach the caller.
    return static_cast<bool>(file.flush());
}

}   // namespace orvena::test
