#pragma once
// Start-up installation of the matching library's preparation-line finder:
// CKP_PrepLineFinder::FindPrepLine becomes the feature detection's prep-line
// finder, a finder over CKP_PrepLineFinder::FindPrepLineAndSlices the slice
// finder of "Mesh Slices", and the dispatcher's id 32906 ("Detect Prepline")
// runs the feature detection's Detect Prepline on each selected indexed
// cloud in turn, then updates the views.

#include <memory>

#include "mesh/meshing/SlicePrepLineFinder.h"

namespace orvena::registration {

// The slice finder "Mesh Slices" gets: the points copied into a cloud of the
// matching library, the slices' profiles and prep-line indices handed back.
std::unique_ptr<orvena::mesh::ISlicePrepLineFinder> CreateKPSlicePrepLineFinder();

void RegisterPrepLineFinder();

}   // namespace orvena::registration
