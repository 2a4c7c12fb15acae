#pragma once
// Binds "Optimize Contour" (33323) in the document's dispatcher: the contour
// optimiser on the document's selection.

namespace orvena::ct {

void RegisterContourDispatch();

}   // namespace orvena::ct
