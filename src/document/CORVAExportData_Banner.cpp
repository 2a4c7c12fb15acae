// Binary point-cloud and triangle-cloud files with a 256-byte text banner.

#include <locale.h>
#include <ctime>
#include <new>

#include "core/CORVAString.h"
#include "document/CORVAExportData.h"
#include "document/MeshFileSupport.h"
#include "document/ReasonText.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPointCloud.h"
#include "platform/Services.h"

using orvena::document::AtomicFileWriter;
using orvena::document::Reason;

namespace {

constexpr size_t BannerSize = 256;
constexpr const char* MakerAddress = "www.norwick-solutions.com";

// "%H:%M:%S %A, %B %d, %Y" with English day and month names whatever the
// process's locale; empty when the time cannot be formatted.
std::string FormatBannerTime(std::time_t when)
{
    // A time that cannot be converted gives an empty text. The banner then holds its prefix and
    // blanks, and the file is still written.
    std::tm local{};
    if (!localtime_r(&when, &local))
        return {};
    // The locale object is handed to strftime_l alone, so the locale of the process and its other
    // threads stays as it is.
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (c == static_cast<locale_t>(0))
        return {};
    char text[128];
    // strftime_l returns 0 when the text does not fit, which makes the result empty; the buffer's
    // content is not read in that case.
    const size_t n = strftime_l(text, sizeof text, "%H:%M:%S %A, %B %d, %Y", &local, c);
    freelocale(c);
    return std::string(text, n);
}

// A null entry counts as a wrong kind, so callers may dereference every entry after a 0. An empty
// list passes and leads to a file with count 0.
int CheckKinds(const std::vector<CORVAObject*>& objects, int kind)
{
    for (const CORVAObject* object : objects)
        if (!object || object->GetKind() != kind)
            return -1;
    return 0;
}

}   // namespace

std::string CORVAExportData::BuildBanner(bool triangleCloud, std::time_t when)
{
    std::string banner = triangleCloud
                             ? std::string("Norwick - Software Solutions (") + MakerAddress +
                                   ") binary triang cloud with duplex structure "
                             : std::string("Norwick Software Solutions (") + MakerAddress + ") binary point cloud ";
    banner += FormatBannerTime(when);
    // Pads a short text and would cut a long one, so the count that follows starts at byte 256.
    banner.resize(BannerSize, ' ');
    return banner;
}

// Common body of the banner files. Returning before Commit leaves the target as it was, so each
// failure path can simply return.
int CORVAExportData::WriteBannerFile(const std::string& path, bool triangleCloud, int32_t count,
                                     const std::function<bool(CORVAFile&, int)>& writeRecord)
{
    m_strLastError.clear();
    AtomicFileWriter out;
    if (!out.Open(path))
        return Fail(out.Error());
    try {
        const std::string banner = BuildBanner(triangleCloud, orvena::platform::Clock().Now());
        out.Write(banner.data(), banner.size());
        out.WriteInt32(count);
        for (int i = 0; i < count && !out.Failed(); ++i) {
            // Each record is built in memory first. When writeRecord refuses one, none of its
            // bytes have reached the output, and the message counts from 1: index 1 of 3 reads
            // "Cloud 2 of 3".
            CORVAFile record = CORVAFile::MemoryWriter();
            if (!writeRecord(record, i))
                return Fail(Reason("Cloud %d of %d cannot be written", i + 1, count));
            const std::vector<uint8_t>& bytes = record.MemoryBuffer();
            if (!bytes.empty())
                out.Write(bytes.data(), bytes.size());
        }
    } catch (const CORVAFileException& e) {
        return Fail(e.what());
    } catch (const std::bad_alloc&) {
        return Fail(Reason("Not enough memory to write the file"));
    }
    if (!out.Commit())
        return Fail(out.Error());
    return WriteOk;
}

int CORVAExportData::WritePointCloudFile(const std::string& path, const std::vector<CORVAObject*>& objects)
{
    // Checked before the file is opened. The user sees the message here, and the same text stays
    // in GetLastError for the caller.
    if (CheckKinds(objects, kindPointCloud) != 0) {
        orvena::platform::Ui().Message("Inconsistent object type selection!");
        return Fail(Reason("Inconsistent object type selection!"));
    }
    // Capturing the list by reference is sound because WriteBannerFile calls the function only
    // while it runs and does not store it.
    return WriteBannerFile(path, false, static_cast<int32_t>(objects.size()),
                           [&objects](CORVAFile& file, int i) { return objects[static_cast<size_t>(i)]->Save(file); });
}

int CORVAExportData::WriteSinglePointCloudFile(const std::string& path, CObjPointCloud& cloud)
{
    // The same layout as a list with one cloud: banner, count 1, one record.
    return WriteBannerFile(path, false, 1, [&cloud](CORVAFile& file, int) { return cloud.Save(file); });
}

int CORVAExportData::WriteTriangCloudFile(const std::string& path, const std::vector<CORVAObject*>& objects)
{
    if (CheckKinds(objects, kindTriangCloud) != 0) {
        orvena::platform::Ui().Message("Inconsistent object type selection!");
        return Fail(Reason("Inconsistent object type selection!"));
    }
    return WriteBannerFile(path, true, static_cast<int32_t>(objects.size()),
                           [&objects](CORVAFile& file, int i) { return objects[static_cast<size_t>(i)]->Save(file); });
}
