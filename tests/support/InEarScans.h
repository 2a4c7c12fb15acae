#pragma once
// In-ear scan files (".3d") for the in-ear tests and the benchmark: a header
// of the pose (nine doubles, column by column as the scanner writes it), the
// translation and the scan direction, then W, H, C and the samples, column by
// column. The generated scans hold three rings of radius radii[k] round the
// scanner's axis at the file depths depths[k] (the cloud's z = -depth), each
// ring a circle of the raster image at imageRadii[k] x min(W, H) / 2 cells
// from the image centre, so that a ring's raster positions follow its x and y.
//
// The series: scans of one cone-shaped canal r(z) = radius0 + slope · z
// (world millimetres, axis along +z), scan k looking along +z with its
// scanner at z = k · step; the files carry the true pose plus an error along
// the axis.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CObjTriMesh;

namespace orvena::test {

struct InEarScanOptions {
    int32_t width = 200;
    int32_t height = 200;
    int32_t values = 3;   // C: floats per sample (values 4.. are filled with 7)
    std::array<float, 3> depths{1.0f, 5.0f, 9.0f};
    std::array<float, 3> radii{3.0f, 3.0f, 3.0f};
    std::array<float, 3> imageRadii{0.9f, 0.7f, 0.5f};
    int samplesPerRing = 300;
    // Offset of the rings' axis in the file's x and y (mm).
    float axisX = 0.0f, axisY = 0.0f;
    // The frame the reader makes (row by row) and its view direction (in
    // scanner coordinates); the file's pose, translation and direction are
    // derived from them.
    std::array<float, 9> frameRotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<float, 3> frameTranslation{0, 0, 0};
    std::array<float, 3> viewDirection{0, 0, 1};
    // Hostile files: header fields written instead of the true ones, and the
    // file cut after this many bytes.
    std::optional<int32_t> headerWidth, headerHeight, headerValues;
    std::optional<int64_t> keepBytes;
};

// Header in the file's own terms.
struct InEarHeader {
    std::array<double, 9> pose{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<double, 3> translation{0, 0, 0};
    std::array<double, 3> direction{0, 0, 1};
    int32_t width = 0, height = 0, values = 3;
};

// The file's pose and translation whose frame (as the reader builds it) is
// the given rotation (row by row) and translation.
void PoseForFrame(const float* rotation, const float* translation, InEarHeader& header);

std::string InEarScanBytes(const InEarScanOptions& options);
// Header and raw samples (C floats per sample, column by column), as given.
std::string InEarScanBytes(const InEarHeader& header, const std::vector<float>& samples);

struct InEarSeries {
    float radius0 = 4.5f;
    float slope = 0.15f;
    float step = 3.0f;
    // Errors along the axis of the poses the files carry (mm), one per scan.
    std::vector<float> poseErrors{0.0f, 0.4f, -0.3f, 0.5f};
    // Dense rings: the smoothing of the preprocessing narrows a ring by
    // about its radius times (2 pi / samples)², which must stay well below
    // what the alignment is to resolve.
    int32_t width = 400, height = 400;
    int samplesPerRing = 800;

    int Count() const { return static_cast<int>(poseErrors.size()); }
    // The scan's file options (pose with its error).
    InEarScanOptions Options(int scan) const;
    // Radius of the canal at world height z.
    float RadiusAt(float z) const { return radius0 + slope * z; }
    // Height of the canal surface at the given radius.
    float HeightAt(float radius) const { return (radius - radius0) / slope; }
    // A band of the canal between two heights (outward normals), its cross
    // section stretched by xScale and yScale: 4 rings per millimetre, 240
    // vertices round.
    CObjTriMesh CanalBand(float zLow, float zHigh, float xScale = 1.0f, float yScale = 1.0f) const;
};

}   // namespace orvena::test
