#include "objects/CORVAMeshDecimation.h"

#include <omp.h>

#include <memory>
#include <mutex>

#include "core/Hooks.h"

namespace {

std::mutex g_implementationMutex;
std::shared_ptr<const CORVAMeshDecimation::Implementation> g_implementation;

std::shared_ptr<const CORVAMeshDecimation::Implementation> CurrentImplementation()
{
    std::lock_guard<std::mutex> lock(g_implementationMutex);
    return g_implementation;
}

}   // namespace

CORVAMeshDecimation::CORVAMeshDecimation() : m_nThreads(omp_get_num_procs()) {}

CORVAMeshDecimation::~CORVAMeshDecimation() = default;

int CORVAMeshDecimation::Decimate(const CObjTriMesh& source, float toleranceMm, int flag, int passLimit,
                                  float maxEdgeLengthMm, uint8_t options, CObjTriMesh& output)
{
    // The lock is not held during the reduction, so a reducer may itself
    // create reducers; the shared pointer keeps it alive if it is replaced.
    const std::shared_ptr<const Implementation> implementation = CurrentImplementation();
    if (!implementation || !*implementation) {
        orvena::hooks::ReportNotInstalled("Mesh decimation");
        return Failed;
    }
    return (*implementation)(*this, source, toleranceMm, flag, passLimit <= 0 ? 3 : passLimit, maxEdgeLengthMm, options,
                             output);
}

void CORVAMeshDecimation::SetImplementation(Implementation implementation)
{
    std::shared_ptr<const Implementation> next;
    if (implementation)
        next = std::make_shared<const Implementation>(std::move(implementation));
    std::lock_guard<std::mutex> lock(g_implementationMutex);
    g_implementation = std::move(next);
}

bool CORVAMeshDecimation::HasImplementation() { return CurrentImplementation() != nullptr; }
