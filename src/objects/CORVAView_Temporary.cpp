/*
 * Stores a copy of the given mesh, styled by display mode and palette colour, among the view's
 * temporary objects.
 */
#include "objects/CObjTriMesh.h"
#include "objects/CORVAView.h"

void CORVAView::AddTemporaryMesh(const CObjTriMesh& mesh, int displayMode, int paletteIndex)
{
    auto copy = std::make_unique<CObjTriMesh>(mesh);
    copy->SetDisplayMode(displayMode);
    copy->SetColor(GetPaletteColor(paletteIndex));
    m_TemporaryObjects.push_back({std::move(copy), displayMode, paletteIndex});
}
