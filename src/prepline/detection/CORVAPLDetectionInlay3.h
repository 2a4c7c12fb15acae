#pragma once
// The inlay preparation-line detection as the curve tool calls it. It reports
// failure until the preparation-line detection is connected; the curve tool
// then starts with an empty curve.

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;

class CORVAPLDetectionInlay3 : public CORVABase {
public:
    CORVAPLDetectionInlay3();
    ~CORVAPLDetectionInlay3() override;
    CORVAPLDetectionInlay3(const CORVAPLDetectionInlay3&) = delete;
    CORVAPLDetectionInlay3& operator=(const CORVAPLDetectionInlay3&) = delete;

    // The preparation line of the inlay over `slices` sections into `curve`:
    // 0, or -1 when none was found.
    int DetectPrepLineCurve(CObjTriMesh* mesh, int slices, CObjPtCloud& curve);
};
