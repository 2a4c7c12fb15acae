// The block-wise minimum filter (r = 4) and the particle segmentation of
// voxel model files against ITK on the same 512^3 16-bit volumes, file to
// result on both sides: ITK's flat box erosion with the file read and
// written, and ITK's 26-connected components relabelled by minimum size.
// The volumes are made once in the system's temporary folder and removed at
// the end. The ratios (ours / ITK) come last.

#include <itkBinaryThresholdImageFilter.h>
#include <itkConnectedComponentImageFilter.h>
#include <itkFlatStructuringElement.h>
#include <itkGrayscaleErodeImageFilter.h>
#include <itkImage.h>
#include <itkMultiThreaderBase.h>
#include <itkRelabelComponentImageFilter.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "BenchSupport.h"
#include "CtBenchSupport.h"
#include "core/CORVAMonitor.h"
#include "ct/filters/CORVACTSegmentation.h"
#include "ct/filters/CORVACTVolFilter.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;
using ImageType = itk::Image<uint16_t, 3>;

constexpr int kSize = 512;
// 134,217,728 voxels, which is 256 MiB per volume at two bytes each.
constexpr size_t kVoxels = size_t(kSize) * kSize * kSize;

// One header serves both input volumes and the file written from ITK's result. The later
// comparison covers whole files, so the header bytes count there too.
std::vector<uint8_t> Header() { return orvena::bench::RekHeader(kSize, kSize, kSize, 1000.0f); }

bool WriteFile(const std::string& path, const std::vector<uint16_t>& values)
{
    return orvena::bench::WriteRekFile(path, Header(), values);
}

// Called inside the timed lambdas, so reading the file counts towards ITK's time as it does for
// ours. Only the size is set; spacing and origin keep ITK's defaults, as the filters here work in
// voxels.
ImageType::Pointer ReadItk(const std::string& path)
{
    ImageType::Pointer image = ImageType::New();
    ImageType::RegionType region;
    region.SetSize({{size_t(kSize), size_t(kSize), size_t(kSize)}});
    image->SetRegions(region);
    image->Allocate();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 2048, SEEK_SET);
    if (std::fread(image->GetBufferPointer(), 2, kVoxels, f) != kVoxels)
        std::fprintf(stderr, "short read\n");
    std::fclose(f);
    return image;
}

// A smooth random volume: sums of a few waves plus noise, so erosion has
// structure to work on.
std::vector<uint16_t> SmoothVolume()
{
    std::vector<uint16_t> values(kVoxels);
    // The fixed seed gives the same volume on every run. The noise is drawn once per voxel in loop
    // order, so changing the order of the loops changes the data.
    std::mt19937 random(1);
    std::uniform_int_distribution<int> noise(0, 4000);
    // The sum stays between 30000 - 12000 - 8000 = 10000 and 30000 + 12000 + 8000 + 4000 = 54000,
    // so the conversion to 16 bits cannot wrap.
    for (int z = 0; z < kSize; ++z)
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                values[(size_t(z) * kSize + y) * kSize + x] = uint16_t(30000 +
                                                                       12000 * std::sin(x * 0.05) * std::cos(y * 0.07) +
                                                                       8000 * std::sin(z * 0.03) + noise(random));
    return values;
}

// 2,000 small particles of 1 to 60 voxels on a grid of cells, dark elsewhere.
std::vector<uint16_t> ParticleVolume()
{
    std::vector<uint16_t> values(kVoxels, 2000);
    std::mt19937 random(2);
    int made = 0;
    // Centres run 16, 52, up to 484, which is 14 per axis and 2,744 cells in all, enough to reach
    // 2,000 particles before the grid ends.
    for (int cz = 16; cz + 16 < kSize && made < 2000; cz += 36)
        for (int cy = 16; cy + 16 < kSize && made < 2000; cy += 36)
            for (int cx = 16; cx + 16 < kSize && made < 2000; cx += 36) {
                int x = cx, y = cy, z = cz;
                // The number of voxels set is at most this, since the walk may stand still or come
                // back to a voxel it has already set.
                const int steps = 1 + int(random() % 60);
                for (int s = 0; s < steps; ++s) {
                    values[(size_t(z) * kSize + y) * kSize + x] = 60000;
                    // Each axis moves by -1, 0 or 1, so consecutive voxels touch at least at a
                    // corner and the particle is one 26-connected piece. The clamp keeps it within
                    // 5 voxels of its centre; with centres 36 apart at least 25 dark voxels
                    // separate neighbours, and no index leaves the volume.
                    x = std::clamp(x + int(random() % 3) - 1, cx - 5, cx + 5);
                    y = std::clamp(y + int(random() % 3) - 1, cy - 5, cy + 5);
                    z = std::clamp(z + int(random() % 3) - 1, cz - 5, cz + 5);
                }
                ++made;
            }
    return values;
}

}   // namespace

int main()
{
    GetMonitor()->m_bLogging = false;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvena_ct_volfilter_bench";
    std::filesystem::create_directories(folder);
    const std::string in = (folder / "smooth.rek").string();
    const std::string out = (folder / "smooth_out.rek").string();
    const std::string particles = (folder / "particles.rek").string();
    if (!WriteFile(in, SmoothVolume()) || !WriteFile(particles, ParticleVolume())) {
        std::printf("cannot write the volumes in %s\n", folder.c_str());
        return 1;
    }
    std::printf("threads: ours %d (OpenMP), ITK %u\n", omp_get_max_threads(),
                itk::MultiThreaderBase::GetGlobalDefaultNumberOfThreads());

    // Every repetition writes the same output file, and the one left by the last is compared with
    // ITK's below.
    const double ours = orvena::bench::BestSeconds(3, [&] {
        CORVACTMinFilter filter;
        if (filter.FilterFile(in, out, 0, kSize, 0, kSize, 0, kSize, 4, 200, {}, 0) != 0)
            std::printf("filter failed\n");
    });
    int itkAlgorithm = -1;
    const double itkErode = orvena::bench::BestSeconds(3, [&] {
        using Kernel = itk::FlatStructuringElement<3>;
        Kernel::RadiusType r;
        // Radius 4 in each direction makes a box of 9 x 9 x 9 = 729 voxels.
        r.Fill(4);
        auto filter = itk::GrayscaleErodeImageFilter<ImageType, ImageType, Kernel>::New();
        filter->SetInput(ReadItk(in));
        filter->SetKernel(Kernel::Box(r));
        // ITK filters run only on Update, so the output buffer must not be read before it. The
        // algorithm is asked for afterwards and printed, because ITK has several for erosion and
        // the time belongs to the one used.
        filter->Update();
        itkAlgorithm = static_cast<int>(filter->GetAlgorithm());
        // Writing is timed as well, to match our filter, which goes from file to file. The header
        // comes first so that the layout equals that of a volume file.
        std::FILE* f = std::fopen((folder / "itk_out.rek").c_str(), "wb");
        const std::vector<uint8_t> header = Header();
        std::fwrite(header.data(), 1, header.size(), f);
        std::fwrite(filter->GetOutput()->GetBufferPointer(), 2, kVoxels, f);
        std::fclose(f);
    });
    std::ifstream a(out, std::ios::binary), b(folder / "itk_out.rek", std::ios::binary);
    // The form with two end iterators also compares lengths, so a file that is merely a prefix of
    // the other does not pass as equal.
    const bool same = std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {});
    std::printf(
        "minimum filter r = 4, 512^3 16-bit, file to file: ours %.3f s, ITK box erosion %.3f s "
        "(algorithm %d), same output: %s\n",
        ours, itkErode, itkAlgorithm, same ? "yes" : "no");

    size_t ourVoxels = 0, itkVoxels = 0;
    const double oursSegment = orvena::bench::BestSeconds(3, [&] {
        CORVACTSegmentation segmentation;
        std::vector<uint16_t> list;
        segmentation.Segment(particles, 0, kSize, 0, kSize, 0, kSize, 0.5f, 100.0f, list);
        // The list holds three entries per voxel.
        ourVoxels = list.size() / 3;
    });
    const double itkSegment = orvena::bench::BestSeconds(3, [&] {
        using MaskType = itk::Image<uint8_t, 3>;
        using LabelType = itk::Image<uint32_t, 3>;
        auto threshold = itk::BinaryThresholdImageFilter<ImageType, MaskType>::New();
        threshold->SetInput(ReadItk(particles));
        // Both limits are inclusive. 32768 is the first integer above 0.5 * 65535 = 32767.5, and
        // the volume holds only 2000 and 60000, so the mask is exactly the particle voxels.
        threshold->SetLowerThreshold(32768);
        threshold->SetUpperThreshold(65535);
        auto components = itk::ConnectedComponentImageFilter<MaskType, LabelType>::New();
        components->SetInput(threshold->GetOutput());
        // Joins voxels that touch only at an edge or corner. The particles are walked diagonally
        // too, so face neighbours alone would split them.
        components->SetFullyConnected(true);
        auto relabel = itk::RelabelComponentImageFilter<LabelType, LabelType>::New();
        relabel->SetInput(components->GetOutput());
        relabel->SetMinimumObjectSize(100);
        // Updating the last filter pulls the threshold and the components through as well, so the
        // whole chain is timed here.
        relabel->Update();
        // The lambda runs repeatedly and the variable lives outside it, so without the reset the
        // sizes would add up over the runs.
        itkVoxels = 0;
        for (uint32_t size : relabel->GetSizeOfObjectsInPixels())
            itkVoxels += size;
    });
    std::printf(
        "segmentation, 2000 particles, 512^3: ours %.3f s (%zu voxels), ITK components + relabel %.3f s "
        "(%zu voxels kept)\n",
        oursSegment, ourVoxels, itkSegment, itkVoxels);

    // With an error code the removal does not throw on a file system error, so the ratios below
    // are still printed.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::printf("ratio segmentation (ours / ITK): %.2f (goal <= 1.0)\n", oursSegment / itkSegment);
    std::printf("ratio minimum filter r = 4 (ours / ITK): %.2f (goal <= 1.0)\n", ours / itkErode);
    return 0;
}
