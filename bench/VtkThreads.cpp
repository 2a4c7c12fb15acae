/*
 * Gives vtkSMPTools and vtkMultiThreader the same thread count, and runs one throwaway parallel
 * loop to start the SMP workers.
 */
#include "VtkThreads.h"

#include <atomic>

#include <vtkMultiThreader.h>
#include <vtkSMPTools.h>

namespace orvena::bench {

void StartVtkThreads(int threads)
{
    UseVtkThreads(threads);
    std::atomic<long> sum{0};
    // A grain of 1024 over 2^20 indices allows about 1,024 chunks; they may add concurrently,
    // hence the atomic sum.
    vtkSMPTools::For(0, 1 << 20, 1024, [&sum](vtkIdType first, vtkIdType last) { sum += last - first; });
}

void UseVtkThreads(int threads)
{
    vtkSMPTools::Initialize(threads);
    vtkMultiThreader::SetGlobalMaximumNumberOfThreads(threads);
    vtkMultiThreader::SetGlobalDefaultNumberOfThreads(threads);
}

const char* VtkSmpBackend() { return vtkSMPTools::GetBackend(); }

int VtkSmpThreads() { return vtkSMPTools::GetEstimatedNumberOfThreads(); }

}   // namespace orvena::bench
