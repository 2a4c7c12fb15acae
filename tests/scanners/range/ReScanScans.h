#pragma once
// Prepared scans for the re-scan planner's tests and benchmark: scans of the
// synthetic range scanner with border weights and raster normals (turned
// towards the scanner), moved onto the model by their true poses, their
// position (tilt, rotation) in the scan code as the scan import writes it.

#include <cstdint>
#include <memory>

#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPtCloudFunc.h"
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
        CObjPtCloud weighted, raster;
        auto prepared = std::make_unique<CObjPtCloud>();
        CQRXTools tools;
        tools.m_pMonitor = nullptr;
        if (tools.FilterCloudBorder(input, weighted, BorderHalfWidth) != 0 || tools.PrepareCloud(weighted, raster) != 0)
            return prepared;
        // In the raster's frame the scanner looks down -z.
        for (CORVAPt& p : raster.m_vPoints)
            if (p.nz < 0.0f) {
                p.nx = -p.nx;
                p.ny = -p.ny;
                p.nz = -p.nz;
            }
        CORVAPtCloudFunc().TransformCloud(raster, *prepared, scan.truth.R, scan.truth.T);
        prepared->m_bHasNormals = 1;
        prepared->ComputeBoundingBox();
        prepared->m_nScanGridSize =
            static_cast<int32_t>((static_cast<uint32_t>(tilt) & 0xFFFFu) | (static_cast<uint32_t>(rotation) << 16));
        return prepared;
    }

private:
    RangeScanner m_scanner;
};

}   // namespace orvena::test
