#pragma once
// The per-point value display (template 367) as the analyser's commands set
// it up: the objects, a title, whether zero values are drawn white, and one
// value per point of the objects in list order. Create hands the display to
// the value display installed for the curvature tools
// (orvena::analysis::ICurvatureDisplays::ShowValues); without one it opens
// nothing and says so in the log. The installed display has no switch for
// white zero values, so that setting stays with this object.

#include <string>
#include <vector>

class CORVAObject;

class CDisplayConfValDlg {
public:
    static constexpr int TemplateId = 367;

    void SetObjectList(const std::vector<CORVAObject*>& objects) { m_vObjects = objects; }
    void SetTitle(const std::string& title) { m_strTitle = title; }
    void SetZeroValuesWhite(bool white) { m_bZeroWhite = white; }
    // One value per point of the objects shown; copied before Create.
    void SetValues(const std::vector<float>& values) { m_vValues = values; }

    // Opens the display on template `templateId`; false when it is not the
    // display's template or no display is installed.
    bool Create(int templateId);

    const std::vector<CORVAObject*>& GetObjectList() const { return m_vObjects; }
    const std::string& GetTitle() const { return m_strTitle; }
    bool GetZeroValuesWhite() const { return m_bZeroWhite; }
    const std::vector<float>& GetValues() const { return m_vValues; }

private:
    std::vector<CORVAObject*> m_vObjects;
    std::string m_strTitle;
    bool m_bZeroWhite = false;
    std::vector<float> m_vValues;
};
