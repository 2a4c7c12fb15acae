#pragma once
// A meshed range scan with holes, for the hole-filling and re-scan tests.
//
// The model stands on the z axis above z = 12, inside the module's scan
// cylinder: a dome (half a sphere of 5 mm radius) on a vertical wall 3 mm
// high, whose lower rim at z = 12 is left open as a scanned model's base is.
// Its surface is sampled in rings about every `spacing` mm (exact unit
// normals pointing out, tag 100 as the readers' interior weight), and the
// points within a radius of three sites on three sides of the dome are left
// out, as by a scanner that did not see them. The cloud is meshed through
// CQRXMeshing::Mesh with the hole-filling tools' factors (projection radius
// 2.8, cube size 1.2 x the average point distance), so the scan grid with its
// edge slots exists. The mesh then has four border loops: holes of about 2, 5
// and 20 mm² (numbers 0, 1, 2 when sorted by area) and the open base (the
// bottom border, number 3, about 79 mm²).
//
// The bench variant samples a larger model of the same shape, finer, with
// any number of holes of given areas spread over the dome.
//
// Plain values; the same setup gives the same scan bit for bit.

#include <memory>
#include <vector>

#include "core/CORVAPoint.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "volume/grids/CMCGrid.h"

namespace orvena::test {

struct HoledScanHole {
    // Site on the model surface (the centre of the left-out disc).
    CORVAPoint centre;
    // Unit surface normal at the site.
    CORVAPoint normal;
    // The area asked for, in mm²; the mesh's hole comes out near it.
    float nominalArea = 0.0f;
    // Radius of the left-out disc of cloud points (mm).
    float cloudRadius = 0.0f;
};

struct HoledScanSetup {
    // Raster pitch of the samples (mm).
    float spacing = 0.2f;
    // Radius of the dome and the wall, and the wall's height (mm).
    float radius = 5.0f;
    float wallHeight = 3.0f;
    // Hole areas (mm²); their sites are spread over the dome. Empty: the
    // three standard holes of about 2, 5 and 20 mm².
    std::vector<float> holeAreas;
    // EnlargeHoles of the meshing (mm); 0 cuts nothing back.
    float enlargeHoles = 0.0f;
};

struct HoledScan {
    // The sampled cloud (normals set, bounding box computed).
    CObjPtCloud cloud;
    // The meshed scan: mesh edges, normals and bounding box computed.
    CObjTriMesh mesh;
    // The scan grid handed out with it (edge slots refer to `mesh`).
    std::unique_ptr<CMCGrid> grid;
    float cubeSize = 0.0f;
    float projectionRadius = 0.0f;
    std::vector<HoledScanHole> holes;
};

// The cloud alone (what a merged scan would hand the meshing).
void MakeHoledScanCloud(const HoledScanSetup& setup, CObjPtCloud& cloud, std::vector<HoledScanHole>& holes);
// Cloud and mesh; throws std::runtime_error when the meshing fails.
std::unique_ptr<HoledScan> MakeHoledScan(const HoledScanSetup& setup = {});
// The standard scan, made once per process (tests must not change it: copy
// mesh and grid before filling).
const HoledScan& StandardHoledScan();

}   // namespace orvena::test
