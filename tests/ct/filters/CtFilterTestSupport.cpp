/*
 * Supplies the filter tests with expected results from two independent sources, plain nested loops
 * and ITK, along with a strict reader for the files and a temporary folder to keep them in. Values
 * are held as 16 bits even when the file stores bytes, so one ITK image type serves both depths.
 * The volumes and ITK's buffers both run through x fastest, then y, then z, which is why flat
 * copies are enough to pass data in either direction.
 */
#include "ct/filters/CtFilterTestSupport.h"

#include <itkBinaryThresholdImageFilter.h>
#include <itkConnectedComponentImageFilter.h>
#include <itkFlatStructuringElement.h>
#include <itkGrayscaleDilateImageFilter.h>
#include <itkGrayscaleErodeImageFilter.h>
#include <itkImage.h>
#include <itkImportImageFilter.h>
#include <itkRelabelComponentImageFilter.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <unistd.h>

namespace orvena::test {

namespace {

using ImageType = itk::Image<uint16_t, 3>;

// Copies the values into a newly allocated image, so the ITK filters never touch the caller's
// volume.
ImageType::Pointer ToItk(const CtRawVolume& volume)
{
    ImageType::Pointer image = ImageType::New();
    ImageType::RegionType region;
    region.SetSize({{size_t(volume.spec.width), size_t(volume.spec.height), size_t(volume.spec.slices)}});
    image->SetRegions(region);
    image->Allocate();
    std::copy(volume.values.begin(), volume.values.end(), image->GetBufferPointer());
    return image;
}

}   // namespace

// Accepts a file only if it has a full 2048 byte header and exactly the data that header
// announces. The volume is filled as reading proceeds and may be partly changed when false is
// returned, whereas the header is handed out only on success.
bool ReadVolume(const std::filesystem::path& path, CtRawVolume& volume, std::vector<uint8_t>* header)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> bytes(2048);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), 2048))
        return false;
    // Header fields are 16-bit numbers with the low byte first.
    auto u16 = [&](int offset) { return int(bytes[offset]) | (int(bytes[offset + 1]) << 8); };
    volume.spec.width = u16(0);
    volume.spec.height = u16(2);
    // The header counts bits, the spec bytes: 16 >> 3 is 2 and 8 >> 3 is 1.
    volume.spec.bytesPerValue = u16(4) >> 3;
    volume.spec.slices = u16(6);
    const size_t n = size_t(volume.spec.width) * volume.spec.height * volume.spec.slices;
    std::vector<uint8_t> data(n * volume.spec.bytesPerValue);
    if (!in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size())))
        return false;
    // Bytes left behind the last value count as an error, so output that is too long fails here
    // instead of passing unnoticed.
    if (in.peek() != std::ifstream::traits_type::eof())
        return false;
    volume.values.resize(n);
    for (size_t i = 0; i < n; ++i)
        volume.values[i] = volume.spec.bytesPerValue == 1 ? data[i] : uint16_t(data[2 * i] | (data[2 * i + 1] << 8));
    if (header)
        *header = bytes;
    return true;
}

CtRawVolume BoxFilterReference(const CtRawVolume& input, int radius, bool minimum, int x0, int x1, int y0, int y1,
                               int z0, int z1)
{
    CtRawVolume out = input;
    // The window is clipped to the volume first, since the neighbourhood loops below use its
    // bounds to stay inside the data. A window that ends up empty returns the input unchanged.
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), z0 = std::max(z0, 0);
    x1 = std::min(x1, input.spec.width), y1 = std::min(y1, input.spec.height), z1 = std::min(z1, input.spec.slices);
    for (int z = z0; z < z1; ++z)
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint16_t v = input.At(x, y, z);
                // Neighbours are limited to the window, not to the volume. With z0 = 5, radius 3
                // and z = 6, c runs from 5 to 9. Values are read from input and written to out, so
                // a voxel already filtered can't influence a later one.
                for (int c = std::max(z - radius, z0); c <= std::min(z + radius, z1 - 1); ++c)
                    for (int b = std::max(y - radius, y0); b <= std::min(y + radius, y1 - 1); ++b)
                        for (int a = std::max(x - radius, x0); a <= std::min(x + radius, x1 - 1); ++a)
                            v = minimum ? std::min(v, input.At(a, b, c)) : std::max(v, input.At(a, b, c));
                out.At(x, y, z) = v;
            }
    return out;
}

// ITK's default borders are the largest value for erosion and the smallest for dilation, so places
// outside the volume never win. This makes the result equal to a cube clipped at the faces.
CtRawVolume ItkBoxFilter(const CtRawVolume& input, int radius, bool erode)
{
    using Kernel = itk::FlatStructuringElement<3>;
    Kernel::RadiusType r;
    r.Fill(radius);
    const Kernel kernel = Kernel::Box(r);
    ImageType::Pointer image = ToItk(input);
    // Copying the input provides the spec and the right number of values, which the filter output
    // then overwrites.
    CtRawVolume out = input;
    if (erode) {
        auto filter = itk::GrayscaleErodeImageFilter<ImageType, ImageType, Kernel>::New();
        filter->SetInput(image);
        filter->SetKernel(kernel);
        filter->Update();
        std::copy_n(filter->GetOutput()->GetBufferPointer(), out.values.size(), out.values.begin());
    } else {
        auto filter = itk::GrayscaleDilateImageFilter<ImageType, ImageType, Kernel>::New();
        filter->SetInput(image);
        filter->SetKernel(kernel);
        filter->Update();
        std::copy_n(filter->GetOutput()->GetBufferPointer(), out.values.size(), out.values.begin());
    }
    return out;
}

// Labels the components twice, once with all of them and once with the small ones dropped, and
// collects the voxels that only the first labelling keeps. They come out ordered by z, then y,
// then x.
std::vector<std::array<int, 3>> ItkSmallComponents(const CtRawVolume& input, uint16_t rawThreshold, int minimumSize)
{
    using MaskType = itk::Image<uint8_t, 3>;
    using LabelType = itk::Image<uint32_t, 3>;
    auto threshold = itk::BinaryThresholdImageFilter<ImageType, MaskType>::New();
    threshold->SetInput(ToItk(input));
    // ITK's lower threshold is inclusive, so adding 1 keeps a voxel equal to rawThreshold out of
    // the mask.
    threshold->SetLowerThreshold(static_cast<uint16_t>(rawThreshold + 1));
    threshold->SetUpperThreshold(65535);
    threshold->SetInsideValue(1);
    threshold->SetOutsideValue(0);
    auto components = itk::ConnectedComponentImageFilter<MaskType, LabelType>::New();
    components->SetInput(threshold->GetOutput());
    components->SetFullyConnected(true);
    auto relabel = itk::RelabelComponentImageFilter<LabelType, LabelType>::New();
    relabel->SetInput(components->GetOutput());
    // Components below this size get label 0, the same as the background. The loop below therefore
    // needs the first labelling as well to tell the two apart.
    relabel->SetMinimumObjectSize(static_cast<uint64_t>(minimumSize));
    relabel->Update();
    components->Update();
    // Both buffers are fetched only after the updates, because running a filter can allocate its
    // output anew.
    const uint32_t* all = components->GetOutput()->GetBufferPointer();
    const uint32_t* large = relabel->GetOutput()->GetBufferPointer();
    std::vector<std::array<int, 3>> voxels;
    size_t i = 0;
    for (int z = 0; z < input.spec.slices; ++z)
        for (int y = 0; y < input.spec.height; ++y)
            for (int x = 0; x < input.spec.width; ++x, ++i)
                if (all[i] != 0 && large[i] == 0)
                    voxels.push_back({x, y, z});
    return voxels;
}

ScratchFolder::ScratchFolder()
{
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/orvena_ctfilter_XXXXXX";
    const char* made = ::mkdtemp(pattern);
    m_path = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
}

ScratchFolder::~ScratchFolder()
{
    // With an error code, a failed removal doesn't throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::vector<std::string> ScratchFolder::Names() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so sorting is what lets tests compare against a
    // fixed list. Subfolders are listed by name too, but not entered.
    std::sort(names.begin(), names.end());
    return names;
}

}   // namespace orvena::test
