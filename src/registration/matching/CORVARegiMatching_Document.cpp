// The operations of the registration that work on document objects: kinds
// checked before anything changes, indexed point clouds converted into
// temporary clouds, several nominal (or measured) objects merged into one
// temporary, and on success every measured object (and every further object
// of the best fit) replaced by its moved copy inside the undo step begun.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "registration/matching/CORVARegiMatching.h"

namespace {

// Compared with GetKind() before a static_cast, so each number has to match the class it is cast
// to.
constexpr int kKindPtCloud = 1;
constexpr int kKindTriMesh = 2;
constexpr int kKindPointCloud = 17;

// Turns of 30 degrees; with 20 iterations each, one pre-registration runs at most 12 * 20 = 240
// least-squares steps.
constexpr int kPreRegistrationAngles = 12;
constexpr float kPreRegistrationFactor = 20.0f;
constexpr int kPreRegistrationSamples = 200;
constexpr int kPreRegistrationIterations = 20;
constexpr int kPreRegistrationMinimumPairs = 3;

// The converted copies of a run, deleted on every path.
struct TemporaryObjects {
    // These pointers are owned, unlike those in the measured and nominal lists, so only converted
    // copies may be put in here.
    std::vector<CORVAObject*> objects;
    ~TemporaryObjects() { Clear(); }
    void Clear()
    {
        for (CORVAObject* object : objects)
            delete object;
        // Emptied so that the destructor, running after an explicit Clear, does not delete the
        // objects a second time.
        objects.clear();
    }
};

// True for an empty list, which is why callers test empty() first. A null first entry is caught by
// !object before front() is dereferenced, so true also means that no entry is null.
bool SameKinds(const std::vector<CORVAObject*>& objects)
{
    for (const CORVAObject* object : objects)
        if (!object || object->GetKind() != objects.front()->GetKind())
            return false;
    return true;
}

// One object for the list: the single object itself, or a temporary merge
// of its meshes or of its point clouds (null for other kinds).
CORVAObject* MergedObject(const std::vector<CORVAObject*>& objects, std::unique_ptr<CORVAObject>& temporary)
{
    // The returned pointer is not the caller's to delete: it is either the list's own object, with
    // temporary left as it was, or owned by temporary and valid only as long as that. The list
    // must not be empty, and its entries must share one kind, because the first entry's kind
    // decides the casts for all.
    if (objects.size() == 1)
        return objects.front();
    if (objects.front()->GetKind() == kKindTriMesh) {
        std::vector<CObjTriMesh*> meshes;
        for (CORVAObject* object : objects)
            meshes.push_back(static_cast<CObjTriMesh*>(object));
        auto merged = std::make_unique<CObjTriMesh>();
        if (CORVAMeshFunc().MergeMeshes(meshes, *merged) != 0)
            return nullptr;
        temporary = std::move(merged);
    } else if (objects.front()->GetKind() == kKindPtCloud) {
        std::vector<CObjPtCloud*> clouds;
        for (CORVAObject* object : objects)
            clouds.push_back(static_cast<CObjPtCloud*>(object));
        auto merged = std::make_unique<CObjPtCloud>();
        CORVAEditFunc().MergeClouds(clouds, *merged);
        temporary = std::move(merged);
    } else {
        // Several indexed clouds end up here unless they were converted first.
        return nullptr;
    }
    return temporary.get();
}

}   // namespace

// Picks the replacement routine by kind; an object of another kind stays as it is. The routines
// take the translation before the rotation, the reverse of this method, and as both are float
// pointers the compiler would not notice a swap.
void CORVARegiMatching::ReplaceByTransformed(CORVAObject* object, const float* rotation, const float* translation,
                                             const std::string& status)
{
    switch (object->GetKind()) {
    case kKindPtCloud:
        ReplaceByTransformedCloud(static_cast<CObjPtCloud*>(object), translation, rotation, status);
        break;
    case kKindTriMesh:
        ReplaceByTransformedMesh(static_cast<CObjTriMesh*>(object), translation, rotation, status);
        break;
    case kKindPointCloud:
        ReplaceByTransformedPointCloud(static_cast<CObjPointCloud*>(object), translation, rotation, status);
        break;
    default:
        break;
    }
}

int CORVARegiMatching::RunBestFitOfMode(int mode, CORVAObject* nominal, const std::vector<CORVAObject*>& measured,
                                        float factor, int samples, int maxIterations, int minimumPairs,
                                        float* transforms, float& averageDistance, int& pairs)
{
    return RunBestFit(nominal, measured, factor, samples, maxIterations, minimumPairs, m_bShow, m_bLog, mode != 1,
                      transforms, averageDistance, pairs);
}

int CORVARegiMatching::Registration(const std::vector<CORVAObject*>& nominals,
                                    const std::vector<CORVAObject*>& measured, const std::vector<CORVAObject*>& further,
                                    float factor, int samples, int maxIterations, int minimumPairs, int mode)
{
    // The nominals may have to be merged, so they must share one kind; the measured objects may
    // differ, as each gets a transform of its own. The checks return before the undo step begins,
    // so a rejected call leaves none behind.
    if (nominals.empty() || !SameKinds(nominals)) {
        orvena::platform::Ui().Message("Incompatible nominal types");
        return NoPairs;
    }
    // Nothing to register (an empty list, a missing object): nothing changes.
    if (measured.empty() || std::find(measured.begin(), measured.end(), nullptr) != measured.end())
        return NoPairs;
    m_pDoc->BeginUndoStep("Registration");
    orvena::platform::WaitCursor wait;
    std::vector<CORVAObject*> workingMeasured;
    std::vector<CORVAObject*> workingNominals;
    TemporaryObjects temporaries;
    // workingMeasured has to keep the order and length of measured: a transform is computed for
    // workingMeasured[j] and applied to measured[j].
    ConvertPointClouds(measured, workingMeasured, temporaries.objects);
    ConvertPointClouds(nominals, workingNominals, temporaries.objects);
    // Objects hidden here must be shown again on each way out, so both returns below call
    // RestoreVisibility first.
    if (m_bShow)
        for (CORVAObject* object : measured)
            object->SetVisible(0);
    ScopedStopwatch stopwatch(m_pMonitor, "\n*** Total Time");
    std::unique_ptr<CORVAObject> mergedNominal;
    CORVAObject* nominal = MergedObject(workingNominals, mergedNominal);

    std::vector<float> transforms(12 * measured.size());
    float distance = 0.0f;
    int pairs = 0;
    // Stays NoPairs when the merge gave no nominal, so that case takes the same way out as a
    // failed fit.
    int result = NoPairs;
    if (nominal) {
        result = RunBestFitOfMode(mode, nominal, workingMeasured, factor, samples, maxIterations, minimumPairs,
                                  transforms.data(), distance, pairs);
    }
    // From here on nominal and the working lists may point to deleted objects; only the transforms
    // and the original lists are used.
    mergedNominal.reset();
    temporaries.Clear();
    if (result != 0) {
        stopwatch.Cancel();
        if (m_bShow)
            RestoreVisibility(measured);
        return result;
    }
    // Stopped before the replacements, so the time covers the merge and the fit but not the making
    // of the moved copies.
    stopwatch.Stop();
    // Declared outside the loop because the further objects use what it leaves behind: with
    // measured objects A and B, they all move by B's transform. measured is not empty here, so
    // both arrays are set.
    float R[9];
    float t[3];
    for (size_t j = 0; j < measured.size(); ++j) {
        RowMajorRotation(&transforms[12 * j], R, t);
        ReplaceByTransformed(measured[j], R, t, "Registrated");
    }
    for (CORVAObject* object : further)
        if (object)
            ReplaceByTransformed(object, R, t, "Registrated");
    if (m_bShow)
        RestoreVisibility(measured);
    return 0;
}

int CORVARegiMatching::RegisterClouds(CORVAObject* nominal, const std::vector<CORVAObject*>& measured, float factor,
                                      int samples, int maxIterations, int minimumPairs, int mode,
                                      float& averageDistance, int& pairs, float* rotation, float* translation)
{
    // Stays false after the call, so later operations that read the member are quiet as well until
    // it is set again.
    m_bLog = false;
    orvena::platform::WaitCursor wait;
    // The objects go to the fit as they are, without conversion, merge or undo step. With show on,
    // the entries must not be null.
    if (m_bShow)
        for (CORVAObject* object : measured)
            object->SetVisible(0);
    ScopedStopwatch stopwatch(m_pMonitor, "\n*** Total Time");
    std::vector<float> transforms(12 * measured.size());
    const int result = RunBestFitOfMode(mode, nominal, measured, factor, samples, maxIterations, minimumPairs,
                                        transforms.data(), averageDistance, pairs);
    if (result != 0) {
        stopwatch.Cancel();
        if (m_bShow)
            RestoreVisibility(measured);
        return result;
    }
    stopwatch.Stop();
    // Each pass overwrites the same outputs; a caller that needs the transform of every object has
    // to use BestFitRegistration or its two-level form.
    for (size_t j = 0; j < measured.size(); ++j)
        RowMajorRotation(&transforms[12 * j], rotation, translation);
    if (m_bShow)
        RestoreVisibility(measured);
    return 0;
}

// Source and target are the same object in both calls, so no replacement object is made. Entries
// must not be null; kinds other than clouds and meshes, indexed clouds included, are left where
// they are without a message.
void CORVARegiMatching::MoveInPlace(const std::vector<CORVAObject*>& objects, const float* rotation,
                                    const float* translation)
{
    for (CORVAObject* object : objects) {
        if (object->GetKind() == kKindPtCloud) {
            auto* cloud = static_cast<CObjPtCloud*>(object);
            CORVAPtCloudFunc().TransformCloud(*cloud, *cloud, rotation, translation);
        } else if (object->GetKind() == kKindTriMesh) {
            auto* mesh = static_cast<CObjTriMesh*>(object);
            CORVAMeshFunc().TransformCopyParallel(*mesh, *mesh, rotation, translation);
        }
    }
}

int CORVARegiMatching::RegisterCloudsInPlace(CORVAObject* nominal, const std::vector<CORVAObject*>& measured,
                                             float factor, int samples, int maxIterations, int minimumPairs, int mode)
{
    orvena::platform::WaitCursor wait;
    std::vector<float> transforms(12 * measured.size());
    float distance = 0.0f;
    int pairs = 0;
    const int result = RunBestFitOfMode(mode, nominal, measured, factor, samples, maxIterations, minimumPairs,
                                        transforms.data(), distance, pairs);
    // The fit is finished for all objects before the first one is moved, so a failed run leaves
    // them all in place.
    if (result != 0)
        return result;
    for (size_t j = 0; j < measured.size(); ++j) {
        float R[9];
        float t[3];
        RowMajorRotation(&transforms[12 * j], R, t);
        MoveInPlace({measured[j]}, R, t);
    }
    return 0;
}

// ---- pre-registration of document objects -------------------------------------------------------

int CORVARegiMatching::PreRegisterSinglePick(const std::vector<CORVAObject*>& nominals,
                                             const std::vector<CORVAObject*>& measured, const float* nominalPoint,
                                             const float* measuredPoint, const float* nominalNormal,
                                             const float* measuredNormal)
{
    // One transform is found for all measured objects together and applied to each, so their
    // positions relative to each other are kept. That is why they are merged and have to share one
    // kind. Both flags stay off after the call.
    m_bShow = false;
    m_bLog = false;
    if (measured.empty() || !SameKinds(measured)) {
        orvena::platform::Ui().Message("Incompatible measured types");
        return NoPairs;
    }
    if (nominals.empty() || !SameKinds(nominals)) {
        orvena::platform::Ui().Message("Incompatible nominal types");
        return NoPairs;
    }
    m_pDoc->BeginUndoStep("Pre-Registration");
    orvena::platform::WaitCursor wait;
    std::vector<CORVAObject*> workingMeasured;
    std::vector<CORVAObject*> workingNominals;
    TemporaryObjects temporaries;
    ConvertPointClouds(measured, workingMeasured, temporaries.objects);
    ConvertPointClouds(nominals, workingNominals, temporaries.objects);
    ScopedStopwatch stopwatch(m_pMonitor, "\n*** Total Time");
    std::unique_ptr<CORVAObject> mergedMeasured;
    std::unique_ptr<CORVAObject> mergedNominal;
    CORVAObject* one = MergedObject(workingMeasured, mergedMeasured);
    CORVAObject* nominal = MergedObject(workingNominals, mergedNominal);
    float R[9];
    float t[3];
    int result = NoPairs;
    // A failed merge leaves a null pointer and the result at NoPairs. R and t may hold just the
    // start transform after a failed test, so they are used only once the result is known to be 0.
    if (one && nominal)
        result = PreRegisterByAngles(nominal, one, nominalPoint, measuredPoint, nominalNormal, measuredNormal,
                                     kPreRegistrationAngles, kPreRegistrationFactor, kPreRegistrationSamples,
                                     kPreRegistrationIterations, kPreRegistrationMinimumPairs, false, false, R, t);
    mergedMeasured.reset();
    mergedNominal.reset();
    temporaries.Clear();
    if (result != 0) {
        // The angle tests drive the progress bar and do not clear it, so it is reset on this way
        // out and on the successful one.
        stopwatch.Cancel();
        if (m_pApp)
            m_pApp->SetProgress(0);
        return result;
    }
    stopwatch.Stop();
    for (CORVAObject* object : measured)
        ReplaceByTransformed(object, R, t, "Pre-Registrated");
    if (m_pApp)
        m_pApp->SetProgress(0);
    return 0;
}

// Works like PreRegisterSinglePick but leaves the document alone: no undo step, no conversion,
// nothing moved, and one nominal instead of a list. A null nominal or a failed merge gives NoPairs
// without a message. After a failure the outputs can hold the start transform.
int CORVARegiMatching::RegisterMultipleMeasured(CORVAObject* nominal, const std::vector<CORVAObject*>& measured,
                                                const float* nominalPoint, const float* measuredPoint,
                                                const float* nominalNormal, const float* measuredNormal,
                                                float* rotation, float* translation)
{
    m_bShow = false;
    m_bLog = false;
    if (measured.empty() || !SameKinds(measured)) {
        orvena::platform::Ui().Message("Incompatible measured types");
        return NoPairs;
    }
    orvena::platform::WaitCursor wait;
    ScopedStopwatch stopwatch(m_pMonitor, "\n*** Total Time");
    std::unique_ptr<CORVAObject> merged;
    CORVAObject* one = MergedObject(measured, merged);
    int result = NoPairs;
    if (one && nominal)
        result = PreRegisterByAngles(nominal, one, nominalPoint, measuredPoint, nominalNormal, measuredNormal,
                                     kPreRegistrationAngles, kPreRegistrationFactor, kPreRegistrationSamples,
                                     kPreRegistrationIterations, kPreRegistrationMinimumPairs, false, false, rotation,
                                     translation);
    if (result == 0)
        stopwatch.Stop();
    else
        stopwatch.Cancel();
    if (m_pApp)
        m_pApp->SetProgress(0);
    return result;
}

int CORVARegiMatching::PreRegisterMultipleInPlace(CORVAObject* nominal, const std::vector<CORVAObject*>& measured,
                                                  const float* nominalPoint, const float* measuredPoint,
                                                  const float* nominalNormal, const float* measuredNormal)
{
    float R[9];
    float t[3];
    const int result = RegisterMultipleMeasured(nominal, measured, nominalPoint, measuredPoint, nominalNormal,
                                                measuredNormal, R, t);
    // A result of 0 means that SameKinds has accepted the list, so MoveInPlace gets no null
    // entries. All objects move by the same transform.
    if (result == 0)
        MoveInPlace(measured, R, t);
    return result;
}
