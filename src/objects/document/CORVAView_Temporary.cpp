#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"

void CORVAView::AddTemporaryMesh(const CObjTriMesh& mesh, int displayMode, int paletteIndex)
{
    auto copy = std::make_unique<CObjTriMesh>(mesh);
    copy->SetDisplayMode(displayMode);
    copy->SetColor(GetPaletteColor(paletteIndex));
    m_TemporaryObjects.push_back({std::move(copy), displayMode, paletteIndex});
}

void CORVAView::AddTemporaryCloud(const CObjPtCloud& cloud, int pointSize, int paletteIndex, int style)
{
    auto copy = std::make_unique<CObjPtCloud>(cloud);
    copy->CopyCommonData(cloud);
    copy->SetName(cloud.GetName());
    copy->SetStatus(cloud.GetStatus());
    copy->SetColor(cloud.GetColor());
    copy->m_cDrawFlags = cloud.m_cDrawFlags;
    copy->SetPointSize(pointSize == -1 ? cloud.GetPointSize() : static_cast<float>(pointSize));
    if (paletteIndex != -1)
        copy->SetColor(GetPaletteColor(paletteIndex));
    const int mode = style <= 0 ? dispPoints : dispPolyline;
    copy->SetDisplayMode(mode);
    if (style == 2)
        copy->m_cDrawFlags |= CObjPtCloud::drawClosed;
    m_TemporaryObjects.push_back({std::move(copy), mode, paletteIndex});
}
