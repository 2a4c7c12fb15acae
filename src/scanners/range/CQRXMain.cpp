// The range-scan pipeline: the per-scan preparation and the import of scan
// files, the matching of prepared scans into one merged cloud, the meshing of
// clouds, and the transforms and settings block they share.

#include "scanners/range/CQRXMain.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "document/FileHost.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "scanners/range/CQRXFileIO.h"
#include "scanners/range/CQRXFilterArtefacts.h"
#include "scanners/range/CQRXMatching.h"
#include "scanners/range/CQRXMeshing.h"
#include "scanners/range/CQRXTools.h"

namespace {

// An owner without an application of its own falls back to the current one. The result is
// dereferenced at once, so one of the two has to exist.
CORVAApp& AppOf(const CORVABase& owner) { return owner.m_pApp ? *owner.m_pApp : *CORVAApp::GetCurrent(); }

// Refers to the live settings rather than a copy, so a value that must stay the same during a long
// run has to be read into a local first.
const CORVASettings::QRXSettings& QRXOf(const CORVABase& owner) { return AppOf(owner).m_Settings.m_QRX; }

void ShowStatus(const CORVABase& owner, const std::string& text) { AppOf(owner).SetStatusText(text, 0); }

void LogText(CORVAMonitor* monitor, const std::string& text)
{
    // Without a monitor the text is dropped, so callers of this helper need no check of their own.
    if (monitor)
        monitor->Log(text);
}

// The scan position of a prepared scan: rotation in the high 16 bits, the
// tilt as a 16-bit two's-complement value in the low ones.
int32_t PackScanPosition(int tilt, int rotation)
{
    // Without the mask the sign bits of a negative tilt would overwrite the rotation. Tilt -5 and
    // rotation 90 give 0x005A0000 | 0xFFFB = 0x005AFFFB. The shift is done on an unsigned value so
    // that a negative rotation is well defined too.
    const uint32_t packed = (static_cast<uint32_t>(rotation) << 16) | (static_cast<uint32_t>(tilt) & 0xFFFFu);
    return static_cast<int32_t>(packed);
}

// The services of the caller handed to an algorithm object it creates.
template <class T>
T& Borrow(const CORVABase& owner, T& object)
{
    // Call this before the first use of the new object. The pointers are taken once, so a later
    // change in `owner` does not reach it.
    object.m_pDoc = owner.m_pDoc;
    object.m_pApp = owner.m_pApp;
    object.m_pMonitor = owner.m_pMonitor;
    object.m_pView = owner.m_pView;
    return object;
}

// Undoes the in-place matching moves of the scans unless dismissed: a
// failure after the moves leaves every scan where it was before.
class MoveBackOnFailure {
public:
    // Keeps references only: the scan list and the transforms must outlive this object and stay
    // unchanged until it is destroyed. Create it right after the scans were moved, because its
    // destructor assumes that the move has happened.
    MoveBackOnFailure(CQRXMain& main, const std::vector<CObjPtCloud*>& scans, const std::vector<float>& transforms)
        : m_main(main), m_scans(scans), m_transforms(transforms)
    {
    }
    // Runs on every way out of the scope, so each early return after the move is covered without
    // code of its own. The inverses go through TransformScans, the same path as the move itself;
    // positions come back to within float rounding.
    ~MoveBackOnFailure()
    {
        if (m_bDismissed)
            return;
        // Same layout as the matcher's result, 12 floats per scan: the third scan (j = 2) starts
        // at element 24.
        std::vector<float> inverse(m_transforms.size());
        for (size_t j = 0; j < m_scans.size(); ++j)
            CORVAScanTransform::FromMatcher(m_transforms.data() + 12 * j).Inverse().ToMatcher(inverse.data() + 12 * j);
        m_main.TransformScans(m_scans, inverse.data());
    }
    // A copy would carry out the move back a second time.
    MoveBackOnFailure(const MoveBackOnFailure&) = delete;
    MoveBackOnFailure& operator=(const MoveBackOnFailure&) = delete;
    // Call it only when nothing can fail any more; from then on the scans keep their matched
    // positions.
    void Dismiss() { m_bDismissed = true; }

private:
    CQRXMain& m_main;
    const std::vector<CObjPtCloud*>& m_scans;
    const std::vector<float>& m_transforms;
    bool m_bDismissed = false;
};

// Points, normals flag and average distance of `from`; the target keeps its
// own name, status and scan code.
void CopyPoints(const CObjPtCloud& from, CObjPtCloud& to)
{
    // Appending adds to what is there, so the target is emptied first. For the same reason `from`
    // and `to` must be different clouds, or the points would be lost before they are copied.
    to.Clear();
    to.AppendCloud(from);
    to.m_bHasNormals = from.m_bHasNormals;
    to.m_fAvgPointDistance = from.m_fAvgPointDistance;
    to.ComputeBoundingBox();
}

// Removes every pointer to `object` from a selection list.
void Forget(std::vector<CORVAObject*>& list, const CORVAObject* object)
{
    // Removes repeated entries as well and leaves a list without the object unchanged. Only
    // addresses are compared; the object itself is neither read nor deleted.
    list.erase(std::remove(list.begin(), list.end(), object), list.end());
}

}   // namespace

CQRXMain::CQRXMain() = default;
CQRXMain::~CQRXMain() = default;

// Passes the points back and forth between two work clouds: read into `a`, border-filtered into
// `b`, given normals in `a`, moved by the scan's pose, then segmented into `output`. Returns 0 or
// Failed, and a step that leaves no points counts as failed.
int CQRXMain::ReadAndPrepareScan(const std::string& path, const std::string& name, CObjPtCloud& output, int binary)
{
    const CORVASettings::QRXSettings& qrx = QRXOf(*this);
    LogText(m_pMonitor, "Reading scan \"" + name + "\"\n");
    if (m_nNumberOfFiles > 0 && m_nCurrentFile > 0)
        ShowStatus(*this, NumericLocale::Format("Reading file %d of %d...", m_nCurrentFile, m_nNumberOfFiles));
    else
        ShowStatus(*this, "Reading file 1 of 1...");
    // Counted before anything can fail, so a scan that cannot be read still moves the "file n of
    // m" display on.
    ++m_nCurrentFile;

    CObjPtCloud a;
    CObjPtCloud b;
    // Identity and zero, so the pose starts as "no movement" before a reader fills it in.
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float translation[3] = {0, 0, 0};
    CQRXFileIO io;
    CQRXTools tools;
    Borrow(*this, io);
    Borrow(*this, tools);
    if (binary == BinaryScan) {
        // A binary scan brings its pose in the same file, so a single call yields both points and
        // transform.
        if (io.ReadBinaryGrid(path, a, rotation, translation) != 0)
            return Failed;
    } else {
        // A text scan holds only the points; the pose is looked up by the scan's name. It is not
        // looked up at all if the points could not be read.
        if (io.ReadTextGrid(path, a) != 0 || tools.ReadTrafoParams(name, translation, rotation, true) != 0)
            return Failed;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Cloud contains %d points\n", a.GetNumPoints());
    if (a.GetNumPoints() == 0)
        return Failed;

    // Zero or a negative setting switches the border filter off, and the points go on unchanged in
    // `b`.
    if (qrx.m_nBorderFilter <= 0) {
        b = a;
    } else {
        ShowStatus(*this, "Filter scan...");
        if (tools.FilterCloudBorder(a, b, qrx.m_nBorderFilter) != 0)
            return Failed;
        if (m_pMonitor)
            m_pMonitor->LogFormat("Cloud contains %d points after borderfilter\n", b.GetNumPoints());
    }

    // `a` still holds the points as read and now becomes the target of the next step. `b` is the
    // input from here.
    a.Clear();
    ShowStatus(*this, "Calculating normals...");
    if (tools.PrepareCloud(b, a) != 0)
        return Failed;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Cloud contains %d points having normals\n", a.GetNumPoints());
    // Checked again because the number of points can differ from the one read, and the later steps
    // need at least one.
    if (a.GetNumPoints() == 0)
        return Failed;

    ShowStatus(*this, "Pre-registrate scan...");
    CORVAPtCloudFunc cloudFunc;
    // Source and target are the same cloud. The move has to come before segmenting, because the
    // cylinder values there are one setting for all scans while each scan has its own pose.
    cloudFunc.TransformCloud(a, a, rotation, translation);
    int tilt = 0, turn = 0;
    tools.GetTiltAndRotation(rotation, tilt, turn);
    // This field carries the packed tilt and rotation, whatever its name suggests. It is set on
    // the input of SegmentCloud, before `output` is produced.
    a.m_nScanGridSize = PackScanPosition(tilt, turn);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Tilt: %d, Rotation: %d\n", tilt, turn);

    ShowStatus(*this, "Segment scan...");
    tools.SegmentCloud(a, output, qrx.m_fCylBottom, qrx.m_fCylRad);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Cloud contains %d points after segmenting\n\n", output.GetNumPoints());
    // Success of the segmenting is judged by the points that remain.
    return output.GetNumPoints() == 0 ? Failed : 0;
}

// `path` is the file to read, while `name` is used to find the pose of a text scan and becomes the
// name of the new object.
void CQRXMain::ImportScan(const std::string& path, const std::string& name, int binary)
{
    orvena::platform::WaitCursor wait;
    auto cloud = std::make_unique<CObjPtCloud>();
    // After a failure, or without a document, the cloud is freed at the end of the function and
    // the document stays as it was.
    if (ReadAndPrepareScan(path, name, *cloud, binary) == 0 && m_pDoc) {
        // Ownership leaves the smart pointer here; the raw pointer is kept to set name and status
        // on the added object.
        CObjPtCloud* added = cloud.release();
        m_pDoc->AddObject(nullptr, added, 0);
        added->SetName(name);
        added->SetStatus("Imported");
    }
    ShowStatus(*this, "Ready");
}

void CQRXMain::ImportScans()
{
    orvena::document::FileHost& host = orvena::document::GetFileHost();
    orvena::platform::FileDialogRequest request;
    request.title = "Import Scandata";
    request.filters = {{"Q.R.X. Scanfiles (*.3d;*.3dv)", "*.3d;*.3dv"}, {"All Files (*.*)", "*.*"}};
    request.folder = host.GetDataPath();
    request.allowMultiple = true;
    request.pathMustExist = true;
    std::vector<std::filesystem::path> chosen;
    // Cancel returns before the data folder and the file counters are changed.
    if (!orvena::platform::Ui().OpenFiles(request, chosen) || chosen.empty())
        return;
    m_nNumberOfFiles = static_cast<int>(chosen.size());
    // The Trafoparams of ".3dv" scans are found in this folder.
    host.SetDataPath(chosen.front().parent_path().string());
    // Byte order of the names: upper case before lower case.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const auto& x, const auto& y) { return x.filename().string() < y.filename().string(); });
    // The counter starts at 1 and is advanced by ReadAndPrepareScan, not by this loop.
    m_nCurrentFile = 1;
    for (const std::filesystem::path& path : chosen) {
        const std::string file = path.filename().string();
        const auto dot = file.rfind('.');
        if (dot == std::string::npos)
            continue;
        // Split at the last dot, so "jaw.2.3DV" gives the name "jaw.2" and the extension "3DV",
        // which matches after lowering.
        std::string extension = file.substr(dot + 1);
        // std::tolower is undefined for negative values other than EOF, hence the unsigned char
        // parameter for characters beyond ASCII.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The extension alone decides how a file is read. Other files, which "All Files" lets the
        // user pick, are passed over without a message.
        if (extension == "3d")
            ImportScan(path.string(), file.substr(0, dot), BinaryScan);
        else if (extension == "3dv")
            ImportScan(path.string(), file.substr(0, dot), TextScan);
    }
}

// Moves the clouds in place. `transforms` must hold 12 floats for every entry of `clouds`, in the
// same order.
void CQRXMain::TransformScans(const std::vector<CObjPtCloud*>& clouds, const float* transforms)
{
    CORVAPtCloudFunc cloudFunc;
    for (size_t j = 0; j < clouds.size(); ++j) {
        // A null entry is skipped but still takes up its 12 floats, so the transforms of the
        // following clouds stay in step.
        if (!clouds[j])
            continue;
        float rotation[9], translation[3];
        CORVAScanTransform::FromMatcher(transforms + 12 * j).ToFrame(rotation, translation);
        cloudFunc.TransformCloud(*clouds[j], *clouds[j], rotation, translation);
    }
}

void CQRXMain::LogGlobalValues()
{
    if (!m_pMonitor)
        return;
    const CORVASettings::QRXSettings& qrx = QRXOf(*this);
    m_pMonitor->Log("*** Global values ***\n");
    m_pMonitor->LogFormat("Borderfilter: %d\n", qrx.m_nBorderFilter);
    m_pMonitor->LogFormat("CylBottom: %f\n", qrx.m_fCylBottom);
    m_pMonitor->LogFormat("CylRad: %f\n", qrx.m_fCylRad);
    m_pMonitor->LogFormat("EnlHoles: %f\n", qrx.m_fEnlargeHoles);
    m_pMonitor->LogFormat("ExpRes: %f\n", qrx.m_fCldExpRes);
    m_pMonitor->Log("\n");
}

// Replaces the selected scans by one merged cloud. All computing is left to ExecuteMatching; this
// method changes the document's objects only after that has succeeded, by adding the result first
// and deleting the scans afterwards.
void CQRXMain::Matching(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    // The list may be the document's own selection, which loses the scans deleted here.
    std::vector<CObjPtCloud*> scans;
    // Objects of other types are ignored, and so are null entries, for which dynamic_cast yields
    // null. The order is kept, and the first cloud later serves as the reference for inserting the
    // result.
    for (CORVAObject* object : selection)
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(object))
            scans.push_back(cloud);
    if (scans.empty())
        return;
    const CORVASettings::QRXSettings& qrx = QRXOf(*this);
    const int fast = qrx.m_nFastMatch;
    // The radius in use is smaller than the setting: 0.11 becomes 0.1. The log shows this reduced
    // value as "Real MergeRadius".
    const float mergeRadius = qrx.m_fMergeRad / 1.1f;
    const int smoothing = qrx.m_nSmoothVal;

    m_pDoc->m_Undo.BeginStep("Matching");
    ShowStatus(*this, "Matching...");
    ScopedStopwatch stopwatch(m_pMonitor, "Matching");
    orvena::platform::WaitCursor wait;
    orvena::document::ScopedViewWaitCursor viewWait(orvena::document::ActiveViewOf(*this));

    auto output = std::make_unique<CObjPtCloud>();
    unsigned int quality = 0;
    if (ExecuteMatching(scans, *output, fast, mergeRadius, smoothing, quality) != 0) {
        // Nothing has been added or deleted at this point, and ExecuteMatching has already moved
        // the scans back, so leaving is enough. The unused output is freed with its smart pointer.
        stopwatch.Cancel();
        orvena::platform::Ui().Message("Error matching objects");
        return;
    }
    CObjPtCloud* added = output.release();
    // Must come before the deletions below, since the first scan is handed over as the reference
    // and has to be alive still.
    m_pDoc->AddObject(scans.front(), added, 1);
    added->SetStatus("Matched");
    for (CObjPtCloud* scan : scans) {
        // The three lists hold plain pointers, which would dangle once the scan is deleted, so
        // they are cleared of it first.
        Forget(m_pDoc->m_Selection1, scan);
        Forget(m_pDoc->m_Selection2, scan);
        Forget(m_pDoc->m_Selection3, scan);
        m_pDoc->GetObjects().DeleteById(scan->GetId());
    }
    // The scans are gone for good: nothing is left to undo.
    m_pDoc->m_Undo.Clear();
    stopwatch.Stop();
    ShowStatus(*this, "Ready");
}

// Runs the chain of matching, moving the scans, merging, filtering, sampling and smoothing, and
// stops with Failed at the first step that fails or whose empty result is caught. The scans are
// changed in place, but a failure moves them back. `quality` is set as soon as matching succeeds,
// even if a later step fails.
int CQRXMain::ExecuteMatching(const std::vector<CObjPtCloud*>& scans, CObjPtCloud& output, int fast, float mergeRadius,
                              int smoothing, unsigned int& quality)
{
    CQRXMatching matcher;
    CQRXTools tools;
    CQRXFilterArtefacts filter;
    Borrow(*this, matcher);
    Borrow(*this, tools);
    Borrow(*this, filter);
    CObjPtCloud merged;
    CObjPtCloud filtered;

    LogGlobalValues();
    LogText(m_pMonitor, "*** ExecuteMatching ***\n");
    if (m_pMonitor)
        m_pMonitor->LogFormat("Real MergeRadius: %.5f\niSmoothing: %d\n", mergeRadius, smoothing);

    const int count = static_cast<int>(scans.size());
    // One row of 12 floats per scan, so three scans need 36. The matcher, TransformScans and the
    // guard all index it the same way.
    std::vector<float> transforms(12 * scans.size(), 0.0f);
    ShowStatus(*this, "Matching scans...");
    // These are the values for fast matching. Otherwise the sample size depends on the number of
    // scans and the precision rises from 2 to 6.
    int sampleSize = 50, precision = 2;
    if (fast) {
        LogText(m_pMonitor, "Fast matching: on\n");
    } else {
        LogText(m_pMonitor, "Fast matching: off\n");
        sampleSize = CQRXMatching::SampleSizeForCloudCount(count);
        precision = 6;
    }
    const std::vector<CORVAObject*> objects(scans.begin(), scans.end());
    uint32_t rating = 0;
    // Only negative results are errors here, whereas the steps below treat any value other than 0
    // as one.
    if (matcher.MatchClouds(objects, 5.0f, sampleSize, precision, 5, 1, transforms.data(), rating) < 0)
        return Failed;
    quality = rating;

    TransformScans(scans, transforms.data());
    // Placed directly after the move: the return above needs no undoing, while all returns below
    // do. It is declared after `transforms` and so destroyed before it, which keeps its reference
    // valid.
    MoveBackOnFailure moveBack(*this, scans, transforms);

    LogText(m_pMonitor, "\n*** Merging:\n");
    ShowStatus(*this, "Merging scans...");
    merged.ReservePoints(200000);
    if (tools.MergeClouds(scans, merged, mergeRadius) != 0)
        return Failed;
    if (m_pMonitor) {
        m_pMonitor->LogFormat("Merge radius: %f\n", mergeRadius);
        m_pMonitor->LogFormat("Merged cloud contains %d points\n\n", merged.GetNumPoints());
    }
    // Scans of weight 0 throughout merge into nothing; the scans must not be
    // replaced by an empty cloud.
    if (merged.GetNumPoints() == 0)
        return Failed;

    LogText(m_pMonitor, "*** Filtering:\n");
    ShowStatus(*this, "Filtering cloud...");
    if (filter.FilterCloudArtefacts(merged, filtered) != 0)
        return Failed;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Filtered cloud contains %d points\n\n", filtered.GetNumPoints());
    // The merged points are no longer needed, and the cloud is used again as the target of the
    // sampling. From here on `merged` means the sampled cloud.
    merged.Clear();
    if (filtered.GetNumPoints() == 0)
        return Failed;

    LogText(m_pMonitor, "*** Sampling:\n");
    const float spacing = filtered.GetAveragePointDistance();
    // Tied to the spacing after filtering: an average of 0.1 gives a radius of 0.08.
    const float sampleRadius = 0.8f * spacing;
    ShowStatus(*this, "Sampling cloud...");
    if (tools.SampleByRadius(filtered, merged, sampleRadius) != 0)
        return Failed;
    if (m_pMonitor) {
        m_pMonitor->LogFormat("Sample radius: 0.8 * %f = %f\n", spacing, sampleRadius);
        m_pMonitor->LogFormat("Sampled cloud contains %d points\n\n", merged.GetNumPoints());
    }

    LogText(m_pMonitor, "*** Smoothing:\n");
    // A setting of 0 or less skips smoothing, but the points must still reach `output`, as the
    // caller sees no other cloud.
    if (smoothing < 1) {
        CopyPoints(merged, output);
        LogText(m_pMonitor, "No smoothing\n\n");
    } else {
        // Measured again because sampling has changed the density; the spacing from before would
        // give the wrong radius.
        const float sampledSpacing = merged.GetAveragePointDistance();
        // A higher setting widens the radius, raises the limit and allows more iterations. With
        // smoothing 3 the factor is 0.3 * 3 + 2 = 2.9 and the limit 0.05 * 3 + 0.1 = 0.25; at a
        // spacing of 0.1 the radius is 0.29.
        const float factor = 0.3f * static_cast<float>(smoothing) + 2.0f;
        const float radius = factor * sampledSpacing;
        const float limit = 0.05f * static_cast<float>(smoothing) + 0.1f;
        ShowStatus(*this, "Smoothing cloud...");
        if (tools.SmoothCloudLimited(merged, output, radius, smoothing, limit) != 0)
            return Failed;
        if (m_pMonitor) {
            m_pMonitor->LogFormat("Smoothing radius: %f * %f = %f\n", factor, sampledSpacing, radius);
            m_pMonitor->LogFormat("Smoothing limited to %f in maximum %d iterations\n\n", limit, smoothing);
        }
    }
    // Covers both branches, so the caller never replaces its scans by an empty cloud.
    if (output.GetNumPoints() == 0)
        return Failed;
    // The last step before success. Dismissing earlier would leave the scans moved if a later
    // check failed.
    moveBack.Dismiss();
    return 0;
}

void CQRXMain::Meshing(const std::vector<CORVAObject*>& selection)
{
    const CORVASettings::QRXSettings& qrx = QRXOf(*this);
    // Read once before the run, so every cloud of the selection is meshed with the same resolution
    // and method.
    const int resolution = qrx.m_nMeshRes;
    const bool interpolated = qrx.m_nInterpol != 0;
    orvena::document::ObjectCommand command;
    command.undoLabel = "Meshing";
    command.statusText = "Meshing...";
    command.resultStatus = "Meshed";
    command.keepOldData = false;
    command.failureMessage = "Error meshing Object %s";
    command.stopwatchLabel = "Meshing";
    command.finishResult = [](CORVAObject& result) { result.SetDisplayMode(12); };
    orvena::document::RunObjectCommand<CObjPtCloud>(*this, command, selection,
                                                    [&](CObjPtCloud& cloud) -> std::unique_ptr<CORVAObject> {
                                                        // The mesh belongs to the smart pointer until it is
                                                        // returned, so a failed meshing frees it and reports
                                                        // null.
                                                        auto mesh = std::make_unique<CObjTriMesh>();
                                                        const int result =
                                                            interpolated ? ExecuteInterpolatedMeshing(cloud, *mesh)
                                                                         : ExecuteMeshing(cloud, *mesh, resolution);
                                                        if (result != 0)
                                                            return nullptr;
                                                        return mesh;
                                                    });
}

int CQRXMain::ExecuteMeshing(CObjPtCloud& cloud, CObjTriMesh& mesh, int resolution)
{
    LogText(m_pMonitor, "*** ExecuteMeshing ***\n");
    if (m_pMonitor)
        m_pMonitor->LogFormat("iMeshResolution: %d\n\n", resolution);
    // The grid's cube size and radius are multiples of this value, so it has to be positive. The
    // negated comparison below also turns away NaN, which `spacing <= 0` would let through.
    const float spacing = cloud.GetAveragePointDistance();
    // Fewer than two points have no spacing: no grid of cube size 0 or less.
    if (!(spacing > 0.0f))
        return Failed;
    // "High" unless "Medium" (1) or "Low" (2).
    float cubeFactor = 1.2f, radiusFactor = 2.8f;
    // Any value other than 1 and 2 keeps the finest grid. At a spacing of 0.1, "High" gives cubes
    // of 0.12 and a radius of 0.28, "Low" cubes of 0.3 and a radius of 0.6.
    if (resolution == 1) {
        cubeFactor = 2.0f;
        radiusFactor = 4.0f;
    } else if (resolution == 2) {
        cubeFactor = 3.0f;
        radiusFactor = 6.0f;
    }
    CQRXMeshing mesher;
    Borrow(*this, mesher);
    // As with the matcher, only a negative result is an error; this method turns it into its own 0
    // or Failed.
    if (mesher.Mesh(cloud, mesh, radiusFactor * spacing, cubeFactor * spacing, QRXOf(*this).m_fEnlargeHoles, nullptr,
                    false) < 0)
        return Failed;
    return 0;
}

// Meshes a copy of the cloud into `raw`, cleans the borders if hole enlarging is set, and writes
// the largest part to `mesh`. `mesh` is not written before that last step, so the earlier failures
// leave it untouched.
int CQRXMain::ExecuteInterpolatedMeshing(CObjPtCloud& cloud, CObjTriMesh& mesh)
{
    constexpr float MaxAngleRad = 2.0943952f;   // 120 degrees
    const float spacing = cloud.GetAveragePointDistance();
    if (!(spacing > 0.0f))
        return Failed;
    // The mesher overwrites the tags of the cloud it meshes: a copy keeps the
    // weights of the document's cloud (which the undo step keeps).
    CObjPtCloud work;
    CopyPoints(cloud, work);
    CORVAMeshing front;
    Borrow(*this, front);
    // The normals come from the work copy, to which CopyPoints has carried both points and normals
    // flag.
    front.m_bUseNormals = 1;
    CObjTriMesh raw;
    // The first length follows the spacing, 0.4 for an average of 0.1, while the angle is the same
    // for all clouds.
    if (front.MeshCloud(work, 4.0f * spacing, MaxAngleRad, -1.0f, 0, raw, 1, 0) < 0)
        return Failed;
    CQRXMeshing mesher;
    Borrow(*this, mesher);
    CObjTriMesh cleaned;
    // Points to one of the two local meshes and owns nothing. Cleaning is optional: if the setting
    // is 0 or less, or CleanBorders fails, the uncleaned mesh is used instead of giving up.
    CObjTriMesh* chosen = &raw;
    const float enlarge = QRXOf(*this).m_fEnlargeHoles;
    if (enlarge > 0.0f && mesher.CleanBorders(raw, enlarge, false, cleaned) == 0)
        chosen = &cleaned;
    if (mesher.KeepLargestPart(*chosen, mesh) != 0)
        return Failed;
    // Box, edges and normals are derived from the triangles, so they are brought up to date only
    // now that `mesh` has its final content.
    mesh.ComputeBoundingBox();
    mesh.RebuildMeshEdges();
    mesh.UpdateNormals(false);
    return 0;
}
