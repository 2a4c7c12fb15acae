#pragma once
// A meshed range scan with holes, for the hole-filling and re-scan tests.
//
// The model is a smooth bump standing above z = 12 on the z axis (height
// about 4 mm over a round base of 7 mm radius, inside the module's scan
// cylinder): z = 12 + 4·exp(-(x² + y²) / 16). Its surface is sampled on a
// regular x-y raster (exact unit normals pointing up and out, tag 100 as the
// readers' interior weight), and the points within a radius of three sites on
// the slopes are left out, as a scanner that did not see them would. The
// cloud is meshed through CQRXMeshing::Mesh with the hole-filling tools'
// factors (projection radius 2.8, cube size 1.2 x the average point distance),
// so the scan grid with its edge slots exists. The mesh then has four border
// loops: holes of about 2, 5 and 20 mm² (numbers 0, 1, 2 when sorted by area)
// and the open base (the bottom border, number 3).
//
// The bench variant samples a wider model (same formula, larger base and
// finer raster) with any number of holes of given areas.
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
    // Radius of the model's round base (mm).
    float baseRadius = 7.0f;
    // Hole areas (mm²); their sites are spread over the slopes. Empty: the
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

// The model's height and unit normal at (x, y).
float HoledScanHeight(float x, float y);
CORVAPoint HoledScanNormal(float x, float y);

// The cloud alone (what a merged scan would hand the meshing).
void MakeHoledScanCloud(const HoledScanSetup& setup, CObjPtCloud& cloud, std::vector<HoledScanHole>& holes);
// Cloud and mesh; throws std::runtime_error when the meshing fails.
std::unique_ptr<HoledScan> MakeHoledScan(const HoledScanSetup& setup = {});
// The standard scan, made once per process (tests must not change it: copy
// mesh and grid before filling).
const HoledScan& StandardHoledScan();

}   // namespace orvena::test
