#pragma once
// Generated bridge cases for the glue tests: crowns as a cement layer inside
// a coping, pontics and connector tubes, laid out along x, as meridian-ring
// shape grids (ring by ring, point r * M + m) that can be written as ".den"
// case files. Units stand UnitSpacing apart; the variants move the units so
// that their outer surfaces touch, stay apart or overlap, or twist a band of
// connector meridians into a fold. Depends only on objects and pointcloud.

#include <string>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"

namespace orvena::test {

enum class BridgeVariant {
    Touching,      // neighbouring outer surfaces just meet
    Separated,     // a gap between the units, bridged by the connectors
    Overlapping,   // outer surfaces overlap beyond 7 mm²
    Corrupt,       // as Separated, with folded meridians in the first connector
};

// Case file codes of the element kinds.
enum BridgeCode { CementCode = 1, CopingCode = 2, PonticCode = 4, ConnectorCode = 5 };

struct BridgeElement {
    int code = CopingCode;
    int M = 0;   // meridians
    int P = 0;   // rings (points per meridian)
    std::vector<CORVAPt> points;

    // The shape cloud: the points, raster word P << 16 | M, bounding box.
    void ToCloud(CObjPtCloud& cloud) const;
};

struct BridgeCase {
    std::vector<BridgeElement> elements;   // in file order
};

struct BridgeSize {
    int M = 32;   // meridians of every element
    int P = 16;   // rings of crowns and pontics
    int connectorRings = 24;
};

// Distance between neighbouring unit axes (mm): the outer surfaces reach
// 4 mm to either side of the axis and the cement layers 3 mm, so 7.8 touches
// over a spot of about 1.5 mm², 9.5 leaves a gap of 1.5 mm and 7.1 overlaps
// over about 9 mm² while no coping reaches its neighbour's cement layer.
float UnitSpacing(BridgeVariant variant);

// A crown's two layers at x = centreX: the coping (outer surface, apex up)
// and the cement layer 1 mm inside it, both open at the margin.
BridgeElement MakeCoping(float centreX, const BridgeSize& size);
BridgeElement MakeCement(float centreX, const BridgeSize& size);
BridgeElement MakePontic(float centreX, const BridgeSize& size);
// A straight tube of `rings` rings from `from` to `to` (ring 0 at from).
BridgeElement MakeConnectorTube(const float* from, const float* to, float radius, int M, int rings);
// Reverses the order of meridians first..first+count-1 (cyclic) over the
// middle third of the rings, so that the tube folds over itself there.
void FoldConnectorMeridians(BridgeElement& connector, int first, int count);

// Two crowns and a pontic along +x (crown, crown, pontic), in the file order
// cement, coping, cement, coping, pontic, connector, connector; connector k
// joins unit k to unit k + 1, its ring 0 inside unit k + 1.
BridgeCase MakeThreeUnitBridge(BridgeVariant variant, const BridgeSize& size = {});
// One crown followed by one pontic and the connector between them.
BridgeCase MakeCrownAndPontic(BridgeVariant variant, const BridgeSize& size = {});

// The case file text: per element "p<code> <P> <M>" and its point lines.
std::string CaseFileText(const BridgeCase& bridgeCase);
// Writes CaseFileText to the path (".den"); false when it cannot be written.
bool WriteCaseFile(const BridgeCase& bridgeCase, const std::string& path);

}   // namespace orvena::test
