#pragma once
// The stump preparation-line detection and the split of a stump mesh at its
// preparation line, as the curve tool calls them. Both report failure until
// the preparation-line detection is connected; the curve tool then starts
// with an empty curve and Accept of a preparation line leaves the document
// unchanged.

#include <cstdint>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;

class CORVAPLDetection : public CORVABase {
public:
    CORVAPLDetection();
    ~CORVAPLDetection() override;
    CORVAPLDetection(const CORVAPLDetection&) = delete;
    CORVAPLDetection& operator=(const CORVAPLDetection&) = delete;

    // The preparation line of the stump over `slices` sections into `curve`:
    // 0, or -1 when none was found.
    int DetectPrepLineCurve(CObjTriMesh* mesh, int slices, CObjPtCloud& curve);
    // Splits the mesh along the line into the cap (above) and the jaw, and
    // gives the line as it runs on the cut: 0, or negative on failure.
    int ClipMeshAtPrepLine(CObjTriMesh* mesh, CObjPtCloud& line, CObjTriMesh& cap, CObjTriMesh& jaw,
                           CObjPtCloud& newLine);

    // 1: the detection looks for a partial line (command 33244).
    uint8_t m_bPartial = 0;
};
