#pragma once
// Prepared scans for the re-scan planner's tests and benchmark: scans of the
// synthetic range scanner with border weights and raster normals (turned
// towards the scanner), moved onto the model by their true poses, their
// position (tilt, rotation) in the scan code as the scan import writes it.

#include <cstdint>
#include <memory>

#include "objects/CObjPtCloud.h"
#include "scanners/range/CQRXTools.h"
#include "support/RangeScanner.h"

namespace orvena::test {

class ReScanScans {
public:
    // Border half-width of the weight filter, raster cells.
    static constexpr int BorderHalfWidth = 2;

    explicit ReScanScans(const RangeScannerSetup& setup = {}) : m_scanner(setup) {}

    const RangeScanner& Scanner() const { return m_scanner; }

    // The scan from (tilt, rotation), prepared; empty when the raster gives
    // no normals.
    std::unique_ptr<CObjPtCloud> PreparedScan(int tilt, int rotation) const
    {
        const RangeScan scan = m_scanner.Scan(tilt, rotation);
        CObjPtCloud input = scan.cloud;
        CObjPtCloud weighted;
        auto prepared = std::make_unique<CObjPtCloud>();
        CQRXTools tools;
        tools.m_pMonitor = nullptr;
        if (tools.FilterCloudBorder(input, weighted, BorderHalfWidth) != 0 ||
            tools.PrepareCloud(weighted, *prepared) != 0)
            return prepared;
        const float* R = scan.truth.R;
        const float* T = scan.truth.T;
        for (CORVAPt& p : prepared->m_vPoints) {
            // The scanner looks down the raster's -z axis.
            const float s = p.nz < 0.0f ? -1.0f : 1.0f;
            const float n[3] = {s * p.nx, s * p.ny, s * p.nz};
            const float x[3] = {p.x, p.y, p.z};
            p.x = R[0] * x[0] + R[1] * x[1] + R[2] * x[2] + T[0];
            p.y = R[3] * x[0] + R[4] * x[1] + R[5] * x[2] + T[1];
            p.z = R[6] * x[0] + R[7] * x[1] + R[8] * x[2] + T[2];
            p.nx = R[0] * n[0] + R[1] * n[1] + R[2] * n[2];
            p.ny = R[3] * n[0] + R[4] * n[1] + R[5] * n[2];
            p.nz = R[6] * n[0] + R[7] * n[1] + R[8] * n[2];
        }
        prepared->m_bHasNormals = 1;
        prepared->DeleteSearchGrids();
        prepared->m_fAvgPointDistance = -1.0f;
        prepared->ComputeBoundingBox();
        prepared->m_nScanGridSize =
            static_cast<int32_t>((static_cast<uint32_t>(tilt) & 0xFFFFu) | (static_cast<uint32_t>(rotation) << 16));
        return prepared;
    }

private:
    RangeScanner m_scanner;
};

}   // namespace orvena::test
