#pragma once
// The voxel model of the contour tests: a sphere of radius 10 mm about the
// origin whose edge is blurred as a CT scanner blurs it (an error-function
// fall of 0.3 mm spread from 0.7 inside to 0.1 outside), on 0.2 mm voxels,
// 128 x 128 x 112, 16 bits. A vertex 0.5 mm inside still sees the edge.

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/CtFixtures.h"

namespace orvena::test {

// A file in a folder of the process's own under the temporary folder; the
// folder goes, with everything in it, when the process ends.
inline std::filesystem::path ContourTempFile(const std::string& name)
{
    struct Folder {
        Folder() : path(std::filesystem::temp_directory_path() / ("orvena_ctcontour_" + std::to_string(::getpid())))
        {
            std::filesystem::create_directories(path);
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::filesystem::path path;
    };
    static const Folder folder;
    return folder.path / name;
}

inline const CtVolumeSpec& BlurredSphereSpec()
{
    static const CtVolumeSpec spec{128, 128, 112, 2, 200.0f, 200.0f};
    return spec;
}

inline bool WriteBlurredSphere(const std::filesystem::path& path)
{
    const CtVolumeSpec& spec = BlurredSphereSpec();
    return WriteRekVolume(path, spec, [&spec](int x, int y, int z) {
        const auto q = CtVoxelPosition(spec, x, y, z);
        const double r = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        return 0.1 + 0.6 * 0.5 * std::erfc((r - 10.0) / (0.3 * std::sqrt(2.0)));
    });
}

}   // namespace orvena::test
