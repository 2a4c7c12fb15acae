/*
 * Switches the three simulation diagrams on or off and draws those the layout number gives a
 * place.
 */
#include "cam/CCAMObj3AxMilling.h"

void CORVACAMObject::SetDiagramFlags(int zHeight, int removal, int toolLoad)
{
    m_ZHeightDiagram.SetShown(zHeight);
    m_RemovalDiagram.SetShown(removal);
    m_ToolLoadDiagram.SetShown(toolLoad);
    m_nZHeightFlag = zHeight;
    m_nRemovalFlag = removal;
    m_nToolLoadFlag = toolLoad;
    // One bit per diagram: Z-height 1, removal 2, tool load 4, so Z-height with tool load gives 5.
    m_nDiagramLayout = (zHeight == 1 ? 1 : 0) + (removal == 1 ? 2 : 0) + (toolLoad == 1 ? 4 : 0);
}

void CCAMObj3AxMilling::DrawDiagrams()
{
    CCAMDataDiagram* const diagrams[3] = {&m_ZHeightDiagram, &m_RemovalDiagram, &m_ToolLoadDiagram};
    for (const CCAMDiagramPlace& place : CCAMDiagramLayout(m_nDiagramLayout))
        diagrams[place.diagram]->Draw(place.left, place.width);
}
