/*
 * Lays separately scanned stumps onto a jaw, starting from rough positions in a text file.
 * JawAlignment reads that file, copies the chosen scans and hands the copies to AlignJaw, which
 * matches both groups, merges the jaw clouds and then cuts out, tops and registers one stump per
 * file entry. The document is touched only after AlignJaw has succeeded, in one undo step. The
 * tool index written by AlignJaw is what later tells a moved jaw copy from a new stump cloud, so
 * it must survive every step in between.
 */
#include "scanners/outofcore/CWU_JawAlign.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/IniFile.h"
#include "core/NumericLocale.h"
#include "document/FileHost.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "registration/matching/CORVARegiMatching.h"
#include "scanners/outofcore/CWU_Matching.h"

namespace {

constexpr const char* FailedText = "Jaw Alignment failed";
constexpr const char* AlignedStatus = "Jaw Aligned";
// An alignment info file holds a few lines per stump.
constexpr std::uintmax_t MaxInfoFileSize = 1u << 20;
constexpr float Vertical[3] = {0.0f, 0.0f, 1.0f};

// Matching of both scan groups.
constexpr float MatchSearchFactor = 10.0f;
constexpr int32_t MatchSampleSize = 200;
constexpr int32_t MatchPrecision = 4;
constexpr int32_t MatchOverlap = 5;

// Angle tests of a stump about the jaw's vertical.
constexpr int AngleSteps = 12;
constexpr float AngleSearchFactor = 50.0f;
constexpr int AngleSampleSize = 200;
constexpr int AngleIterations = 20;
constexpr int AngleOverlap = 3;

// Best fit of a stump against the jaw.
constexpr float FitSearchFactor = 50.0f;
constexpr int FitSampleSize = 500;
constexpr int FitIterations = 200;
constexpr int FitOverlap = 15;

// The module's own application pointer wins over the current one. The result can still be null,
// which the two helpers below test for.
CORVAApp* AppOf(const CORVABase& base) { return base.m_pApp ? base.m_pApp : CORVAApp::GetCurrent(); }

void SetStatus(const CORVABase& base, const std::string& text)
{
    if (CORVAApp* app = AppOf(base))
        app->SetStatusText(text, 0);
}

void ResetProgress(const CORVABase& base)
{
    if (CORVAApp* app = AppOf(base))
        app->SetProgress(0);
}

// The text is one number and nothing else: blanks, an optional sign, digits
// with at most one decimal separator, an optional exponent (floats only).
// A value the C library would read only in part ("12.5" under a comma
// locale, "3mm") is refused rather than cut.
bool IsWholeNumber(const std::string& text, bool floating, char separator)
{
    // The index only moves forward, and the text passes if it ends up at the end. With '.' as
    // separator, "-1.5e3" is used up at i = 6, while "3mm" stops at i = 1 and is refused.
    size_t i = 0;
    const size_t n = text.size();
    auto digits = [&]() {
        const size_t start = i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        return i - start;
    };
    while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t count = digits();
    // Digits on both sides are added up, so ".5" and "5." pass while a lone separator fails the
    // count test. For an integer the separator is not consumed, so "2.0" fails at the final
    // comparison.
    if (floating && i < n && text[i] == separator) {
        ++i;
        count += digits();
    }
    if (count == 0)
        return false;
    if (floating && i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return i == n;
}

// Row-major rotation from the column-major 12-float layout.
void RowMajor(const float* transform, float* rotation)
{
    // Element (r, c) lies at 3 * c + r in the source: transform[1], row 1 and column 0, goes to
    // rotation[3].
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation[3 * r + c] = transform[3 * c + r];
}

// "NumObj" and the four values of every stump; `info` is written only when
// all of them are there.
int32_t InfoFromValues(const IniFile& values, std::vector<float>& info)
{
    const std::string count = values.GetText("General", "NumObj");
    int n = 0;
    // A count of 0 is accepted and yields an empty list, which is a success.
    if (count.empty() || !IsWholeNumber(count, false, '.') || !NumericLocale::ParseInt(count, n) || n < 0)
        return CWU_JawAlign::Failed;
    // Every stump needs its four keys in the file, so a count beyond what
    // the text can hold fails at its first missing key before any memory is
    // spent on it.
    std::vector<float> read;
    static const char* const keys[CWU_JawAlign::InfoStride] = {"GlobalX", "GlobalY", "FineX", "FineY"};
    // Fetched once, so that the shape test and the parser use the same decimal separator for all
    // values of the file.
    const NumericLocale::Kind locale = NumericLocale::Get();
    const char separator = NumericLocale::DecimalSeparator(locale);
    for (int k = 1; k <= n; ++k) {
        char section[32];
        std::snprintf(section, sizeof section, "Object%d", k);
        for (const char* key : keys) {
            const std::string text = values.GetText(section, key);
            float value = 0.0f;
            // The shape test accepts any magnitude, so a value such as 1e99, beyond the range of a
            // float, has to be stopped by the parser or by the finite test.
            if (text.empty() || !IsWholeNumber(text, true, separator) ||
                !NumericLocale::ParseFloatIn(locale, text, value) || !std::isfinite(value))
                return CWU_JawAlign::Failed;
            read.push_back(value);
        }
    }
    info = std::move(read);
    return 0;
}

}   // namespace

CWU_JawAlign::CWU_JawAlign() = default;

CWU_JawAlign::~CWU_JawAlign() = default;

// ---- alignment info ---------------------------------------------------------------------------

int32_t CWU_JawAlign::ParseAlignmentInfo(const std::string& content, std::vector<float>& info)
{
    IniFile values;
    values.Parse(content);
    return InfoFromValues(values, info);
}

int32_t CWU_JawAlign::ReadAlignmentFile(const std::filesystem::path& path, std::vector<float>& info)
{
    IniFile values;
    if (!values.Load(path, MaxInfoFileSize))
        return Failed;
    return InfoFromValues(values, info);
}

int32_t CWU_JawAlign::ReadAlignmentInfo(std::vector<float>& info)
{
    orvena::platform::FileDialogRequest request;
    request.title = "Read Alignment Information";
    request.filters = {{"Alignment Info (*.aln)", "*.aln"}};
    request.folder = orvena::document::GetFileHost().GetDataPath();
    request.pathMustExist = true;
    std::vector<std::filesystem::path> chosen;
    if (!orvena::platform::Ui().OpenFiles(request, chosen) || chosen.empty())
        return Failed;
    return ReadAlignmentFile(chosen.front(), info);
}

// ---- alignment --------------------------------------------------------------------------------

void CWU_JawAlign::JawAlignment(const std::vector<CObjPtCloud*>& jawScans, const std::vector<CObjPtCloud*>& stumpScans)
{
    std::vector<float> info;
    if (ReadAlignmentInfo(info) != 0)
        return;

    orvena::platform::WaitCursor wait;
    // Keeps the originals in the same order as the copies, so that a copy's tool index can later
    // be used to look up the scan it came from.
    std::vector<CObjPtCloud*> scans(jawScans);
    scans.insert(scans.end(), stumpScans.begin(), stumpScans.end());
    std::vector<CObjPtCloud*> copies;
    copies.reserve(scans.size());
    for (CObjPtCloud* scan : scans) {
        auto* copy = new CObjPtCloud;
        *copy = *scan;
        copies.push_back(copy);
    }

    // On failure the list still holds all the copies made above, and they are deleted here. On
    // success AlignJaw has already deleted the stump-scan copies and taken them off the list.
    if (AlignJaw(copies, info, static_cast<int32_t>(jawScans.size()), StumpRadius) != 0) {
        for (CObjPtCloud* copy : copies)
            delete copy;
        orvena::platform::Ui().Message(FailedText, orvena::platform::MsgButtons::Ok);
        return;
    }
    // Without a document nobody takes over the result, so it is freed here.
    if (!m_pDoc) {
        for (CObjPtCloud* copy : copies)
            delete copy;
        return;
    }

    CORVADoc& doc = *m_pDoc;
    doc.BeginUndoStep("Jaw Alignment");
    int stumpNumber = 0;
    for (CObjPtCloud* cloud : copies) {
        // With 2 jaw scans, 3 stump scans and 2 file entries the list now carries the indices 0,
        // 1, -1, -1. The indices 2 to 4 went with the deleted stump-scan copies, so a valid index
        // here means a jaw copy.
        const int32_t position = cloud->GetToolIndex();
        if (position >= 0 && position < static_cast<int32_t>(scans.size())) {
            doc.AddObject(scans[static_cast<size_t>(position)], cloud, 0);
        } else {
            // A stump has no single scan it replaces, so it is added without a source and its id
            // is recorded in the undo step separately.
            doc.AddObject(nullptr, cloud, 0);
            doc.m_Undo.AddCreatedObjectId(cloud->GetId());
            char name[32];
            std::snprintf(name, sizeof name, "Stump %d", ++stumpNumber);
            cloud->SetName(name);
        }
        cloud->SetStatus(AlignedStatus);
    }
    // The original stump scans leave the document last, once the results are in, and are handed to
    // the undo step instead of being deleted.
    for (CObjPtCloud* scan : stumpScans)
        // A scan chosen in both selections has left the list as a jaw scan.
        if (CORVAObject* removed = doc.GetObjects().RemoveById(scan->GetId()))
            doc.m_Undo.AddRemovedObject(removed);
}

int32_t CWU_JawAlign::AlignJaw(std::vector<CObjPtCloud*>& clouds, const std::vector<float>& info, int32_t jawCount,
                               float radius)
{
    // The count splits the list by iterator arithmetic below, so it must lie within 0 and the
    // list's size. The info must consist of whole groups of four floats.
    if (jawCount < 0 || jawCount > static_cast<int32_t>(clouds.size()) || info.size() % InfoStride != 0)
        return Failed;
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    // The index counts through the whole list, not per group: the first stump scan gets jawCount.
    for (size_t i = 0; i < clouds.size(); ++i)
        clouds[i]->SetToolIndex(static_cast<int32_t>(i));
    const auto jawEnd = clouds.begin() + jawCount;
    // Both groups hold the same pointers as the caller's list. The matching therefore moves the
    // caller's clouds, and ownership stays where it was.
    const std::vector<CObjPtCloud*> jaws(clouds.begin(), jawEnd);
    const std::vector<CObjPtCloud*> stumpScans(jawEnd, clouds.end());
    if (MatchScans(jaws) != 0 || MatchScans(stumpScans) != 0)
        return Failed;

    CObjPtCloud jaw;
    CORVAEditFunc edit;
    // All stumps are fitted against this one merged cloud. It can be built only after the
    // matching, when the jaw scans share a frame.
    edit.MergeClouds(jaws, jaw);

    // Finished stumps wait here until all have succeeded, so an early return frees them and leaves
    // the caller's list unchanged.
    std::vector<std::unique_ptr<CObjPtCloud>> stumps;
    // Eight floats give entries at k = 0 and k = 4. In each, floats 0 and 1 are the position in
    // the jaw, 2 and 3 the one in the stump scans.
    for (size_t k = 0; k + InfoStride <= info.size(); k += InfoStride) {
        const float* entry = &info[k];
        auto stump = std::make_unique<CObjPtCloud>();
        stump->SetToolIndex(-1);
        float jawTop[3], jawDirection[3], stumpTop[3], stumpDirection[3];
        // The order matters: the extraction fills the cloud whose top is searched afterwards, and
        // the registration needs both tops. The first failure skips the remaining calls and ends
        // the whole alignment, not just this stump.
        if (ExtractStump(stumpScans, *stump, entry[2], entry[3], radius) < 0 ||
            FindTopPoint(jaw, entry[0], entry[1], jawTop, jawDirection) < 0 ||
            FindTopPoint(*stump, entry[2], entry[3], stumpTop, stumpDirection) < 0 ||
            RegisterStump(jaw, *stump, jawTop, stumpTop, jawDirection, stumpDirection) < 0)
            return Failed;
        stumps.push_back(std::move(stump));
    }

    // The caller's list is rewritten only now that no step can return a failure any more.
    // Releasing the pointers passes the stumps to the list's owner; the stump scans have left the
    // list and are deleted after that.
    clouds.assign(jaws.begin(), jaws.end());
    for (auto& stump : stumps)
        clouds.push_back(stump.release());
    for (CObjPtCloud* scan : stumpScans)
        delete scan;
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Jaw Alignment");
    return 0;
}

int32_t CWU_JawAlign::MatchScans(const std::vector<CObjPtCloud*>& clouds)
{
    SetStatus(*this, "Matching scans...");
    const std::vector<CORVAObject*> objects(clouds.begin(), clouds.end());
    std::vector<float> transforms(12 * clouds.size());
    uint32_t quality = 0;
    CWU_Matching matching;
    matching.m_pMonitor = m_pMonitor;
    matching.m_pDoc = m_pDoc;
    matching.m_pApp = m_pApp;
    if (matching.MatchClouds(objects, MatchSearchFactor, MatchSampleSize, MatchPrecision, MatchOverlap, 1,
                             transforms.data(), quality) < 0)
        return Failed;
    // Reached only after a successful matching, so a failure leaves the clouds where they were.
    ApplyTransforms(clouds, transforms.data());
    return 0;
}

void CWU_JawAlign::ApplyTransforms(const std::vector<CObjPtCloud*>& clouds, const float* transforms)
{
    CORVAPtCloudFunc func;
    for (size_t j = 0; j < clouds.size(); ++j) {
        // The second cloud (j = 1) uses floats 12 to 23: its rotation starts at 12, its
        // translation at 21. Source and target are the same cloud, which is thus moved in place.
        const float* transform = transforms + 12 * j;
        float rotation[9];
        RowMajor(transform, rotation);
        func.TransformCloud(*clouds[j], *clouds[j], rotation, transform + 9);
    }
}

int32_t CWU_JawAlign::ExtractStump(const std::vector<CObjPtCloud*>& stumpScans, CObjPtCloud& output, float x, float y,
                                   float radius)
{
    output.SetToolIndex(-1);
    output.Clear();
    // Distances are compared squared: a radius of 15 gives 225, and a point exactly on the circle
    // stays out. Height is not tested, so the cut is an upright cylinder.
    const float limit = radius * radius;
    float spacingSum = 0.0f;
    for (CObjPtCloud* scan : stumpScans) {
        // The spacing is measured on the whole scans, not on the cut-out points. Means of 0.1 and
        // 0.2 average to 0.15, so parts are split at 0.3.
        spacingSum += scan->GetAveragePointDistance();
        for (const CORVAPt& p : scan->m_vPoints) {
            const float dx = p.x - x;
            const float dy = p.y - y;
            if (dx * dx + dy * dy < limit)
                output.AddPoint(p);
        }
    }
    output.ComputeBoundingBox();
    std::vector<CObjPtCloud*> parts;
    // Guards the division by the number of scans and leaves the part list empty when nothing was
    // cut out. The method then still returns 0 with an empty cloud; it is FindTopPoint that turns
    // this into a failure of the alignment.
    if (!stumpScans.empty() && output.GetNumPoints() > 0) {
        CORVAPtCloudFunc func;
        func.SplitIntoPartsKeepFlags(output, parts, 2.0f * (spacingSum / static_cast<float>(stumpScans.size())));
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Split Stumpscan: %d parts\n", static_cast<int>(parts.size()));
    CObjPtCloud* largest = nullptr;
    for (CObjPtCloud* part : parts)
        if (part->GetNumPoints() > 0 && (!largest || part->GetNumPoints() > largest->GetNumPoints()))
            largest = part;
    if (largest) {
        // The winner is copied back into the output because all parts, this one included, are
        // deleted below.
        output.Clear();
        output.AppendCloud(*largest);
        output.ComputeBoundingBox();
    } else {
        output.Clear();
    }
    for (CObjPtCloud* part : parts)
        delete part;
    return 0;
}

int32_t CWU_JawAlign::FindTopPoint(CObjPtCloud& cloud, float x, float y, float* point, float* direction)
{
    const float a = cloud.GetAveragePointDistance();
    // Squared to match the distance it is compared with: a spacing of 0.1 reaches 0.5 from the
    // line, so the limit is 0.25.
    const float limit = (TopSearchFactor * a) * (TopSearchFactor * a);
    float xmin, xmax, ymin, ymax, zmin, zmax;
    cloud.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    if (cloud.GetNumPoints() == 0)
        return Failed;
    const float linePoint[3] = {x, y, 0.0f};
    const CORVAPt* top = nullptr;
    // Starting at the lowest height with a strict comparison means that a perfectly flat cloud has
    // no top and fails.
    float topZ = zmin;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float position[3] = {p.x, p.y, p.z};
        // The height test comes first, so the distance to the line is worked out only for points
        // higher than the best one so far.
        if (p.z > topZ && m_pMathCore->SquaredDistancePointLine(position, linePoint, Vertical) <= limit) {
            top = &p;
            topZ = p.z;
        }
    }
    if (!top)
        return Failed;
    point[0] = top->x;
    point[1] = top->y;
    point[2] = top->z;
    // The direction is the fixed vertical, not a surface normal. Jaw and stump thus get the same
    // axis, and the angle tests turn the stump about it.
    for (int i = 0; i < 3; ++i)
        direction[i] = Vertical[i];
    return 0;
}

int32_t CWU_JawAlign::RegisterStump(CObjPtCloud& jaw, CObjPtCloud& stump, const float* jawTop, const float* stumpTop,
                                    const float* jawDirection, const float* stumpDirection)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    CORVARegiMatching registration;
    registration.m_pMonitor = m_pMonitor;
    registration.m_pDoc = m_pDoc;
    registration.m_pApp = m_pApp;
    float rotation[9], translation[3];
    int rc = registration.PreRegisterByAngles(&jaw, &stump, jawTop, stumpTop, jawDirection, stumpDirection, AngleSteps,
                                              AngleSearchFactor, AngleSampleSize, AngleIterations, AngleOverlap, false,
                                              false, rotation, translation);
    if (rc < 0) {
        ResetProgress(*this);
        return rc;
    }
    // The time logged here covers the angle tests only; the best fit below runs after the timer
    // has stopped.
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "\n*** Total Time");
    CORVAPtCloudFunc func;
    // The stump has to be moved before the best fit, which starts from its current position and
    // returns a transform relative to that.
    func.TransformCloud(stump, stump, rotation, translation);
    ResetProgress(*this);

    float transform[12];
    float averageDistance = 0.0f;
    int pairs = 0;
    // Only the stump is passed as a moving cloud, so 12 floats hold the whole result.
    rc = registration.BestFitRegistrationTwoLevels(&jaw, {&stump}, FitSearchFactor, FitSampleSize, FitIterations,
                                                   FitOverlap, false, false, transform, averageDistance, pairs);
    // The stump has already been moved by the angle tests at this point. AlignJaw drops it on this
    // return, so the half-fitted cloud does not reach the caller's list.
    if (rc < 0)
        return rc;
    ApplyTransforms({&stump}, transform);
    return 0;
}
