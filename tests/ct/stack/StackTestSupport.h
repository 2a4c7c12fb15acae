#pragma once
// Small voxel model files for the image-stack tests, each in a folder of its
// own that goes with the fixture.

#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ct/stack/CObjCTImageStack.h"
#include "support/CtFixtures.h"

namespace orvena::test {

struct StackFolder {
    StackFolder()
    {
        static int counter = 0;
        path = std::filesystem::temp_directory_path() /
               ("orvena_ctstack_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    ~StackFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path File(const std::string& name) const { return path / name; }
    std::filesystem::path path;
};

// A 16-bit stack whose voxel (x, y, z) stores raw(x, y, z), loaded from a
// ".rek" file in the folder; null when writing or loading fails.
inline std::unique_ptr<CObjCTImageStack> MakeRekStack(const StackFolder& folder, const CtVolumeSpec& spec,
                                                      const std::function<uint32_t(int, int, int)>& raw,
                                                      const std::string& name = "volume.rek")
{
    const std::filesystem::path path = folder.File(name);
    if (!WriteRekRaw(path, spec, raw))
        return nullptr;
    auto stack = std::make_unique<CObjCTImageStack>();
    if (stack->LoadVolumeFile(path.string()) != 0)
        return nullptr;
    return stack;
}

}   // namespace orvena::test
