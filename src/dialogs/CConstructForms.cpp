/*
 * Builds modal value dialogs from tables of data: a form description lists a template id, a title,
 * groups of labelled fields and lines of note text, and one dialog class lays it out as a grid of
 * edits. Registration stores a callback per description. When a callback runs, it builds the form,
 * copies the model's values in, runs the dialog and writes the values back only after OK. Form and
 * model meet solely through the control ids.
 */
#include "dialogs/CConstructForms.h"

#include <string>
#include <vector>

#include "modelling/CConstructDlgs.h"
#include "platform/DialogModel.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

namespace {

using orvena::ui::Ctl;

// The id names both the edit in the dialog and the value in the model, so two fields of one form
// must not share it.
struct FieldSpec {
    int id;
    const char* label;
};

struct GroupSpec {
    const char* caption;
    std::vector<FieldSpec> fields;
};

struct FormSpec {
    int templateId;
    const char* title;
    std::vector<GroupSpec> groups;
    // Lines of text below the last group.
    std::vector<const char*> notes;
};

// Fields in rows of three inside each group box.
class CConstructValuesForm : public orvena::ui::DialogBase {
public:
    CConstructValuesForm(const FormSpec& spec, QWidget* parent) : DialogBase(spec.templateId, parent)
    {
        setWindowTitle(QString::fromUtf8(spec.title));
        size_t count = 0;
        for (const GroupSpec& g : spec.groups)
            count += g.fields.size();
        // Counted and sized before any binding, because growing the vector later would move the
        // floats the bindings point at. The box form needs 9, the quadric form 3 + 3 + 2 + 5 = 13.
        m_values.assign(count, 0.0f);
        int row = 0;
        for (const GroupSpec& g : spec.groups) {
            AddControl({0, Ctl::Group, g.caption, row++, 0, 1, 6});
            for (size_t k = 0; k < g.fields.size(); ++k) {
                const FieldSpec& f = g.fields[k];
                // A field takes a label column and an edit column, so three fill the six columns
                // of the group box. k = 4 puts the label in column 2 and the edit in column 3.
                const int column = static_cast<int>(k % 3) * 2;
                // Wraps before the fourth field; k > 0 keeps the first one directly below the
                // caption. The cone's "Base" at row 0 has X, Y and Z on row 1 and Radius on row 2,
                // so "Top" starts at row 3.
                if (k > 0 && k % 3 == 0)
                    ++row;
                AddControl({0, Ctl::Static, f.label, row, column});
                AddControl({f.id, Ctl::Edit, "", row, column + 1});
                m_ids.push_back(f.id);
            }
            ++row;
        }
        for (const char* note : spec.notes)
            AddControl({0, Ctl::Static, note, row++, 0, 1, 6});
        AddOkCancel();
        // m_ids[i] and m_values[i] belong to the same field; Load and Store rely on that order
        // too.
        for (size_t i = 0; i < m_ids.size(); ++i)
            BindFloat(m_ids[i], m_values[i]);
    }

    void Load(const platform::DialogModel& model)
    {
        for (size_t i = 0; i < m_ids.size(); ++i)
            m_values[i] = static_cast<float>(model.GetFloat(m_ids[i]));
    }
    void Store(platform::DialogModel& model) const
    {
        for (size_t i = 0; i < m_ids.size(); ++i)
            model.SetFloat(m_ids[i], m_values[i]);
    }

private:
    std::vector<int> m_ids;
    std::vector<float> m_values;   // sized once: the bindings point into it
};

std::vector<FormSpec> Forms()
{
    using Box = CConstructBoxDlg;
    using Cone = CConstructConeDlg;
    using Quadric = CConstructQuadricDlg;
    using Sphere = CConstructSphereDlg;
    return {
        {Box::IDD,
         "Construct Box",
         {{"Center", {{Box::IDC_CENTER_X, "X:"}, {Box::IDC_CENTER_Y, "Y:"}, {Box::IDC_CENTER_Z, "Z:"}}},
          {"Angles", {{Box::IDC_ANGLE_X, "X:"}, {Box::IDC_ANGLE_Y, "Y:"}, {Box::IDC_ANGLE_Z, "Z:"}}},
          {"Lengths", {{Box::IDC_LENGTH_A, "A:"}, {Box::IDC_LENGTH_B, "B:"}, {Box::IDC_LENGTH_C, "C:"}}}},
         {}},
        {Cone::IDD,
         "Construct Cone",
         {{"Base",
           {{Cone::IDC_BASE_X, "X:"},
            {Cone::IDC_BASE_Y, "Y:"},
            {Cone::IDC_BASE_Z, "Z:"},
            {Cone::IDC_BASE_RADIUS, "Radius:"}}},
          {"Top",
           {{Cone::IDC_TOP_X, "X:"},
            {Cone::IDC_TOP_Y, "Y:"},
            {Cone::IDC_TOP_Z, "Z:"},
            {Cone::IDC_TOP_RADIUS, "Radius:"}}}},
         {}},
        {Quadric::IDD,
         "Construct Quadric",
         {{"Center", {{Quadric::IDC_CENTER_X, "X:"}, {Quadric::IDC_CENTER_Y, "Y:"}, {Quadric::IDC_CENTER_Z, "Z:"}}},
          {"Normal", {{Quadric::IDC_NORMAL_X, "X:"}, {Quadric::IDC_NORMAL_Y, "Y:"}, {Quadric::IDC_NORMAL_Z, "Z:"}}},
          {"Lengths", {{Quadric::IDC_LENGTH_X, "X:"}, {Quadric::IDC_LENGTH_Y, "Y:"}}},
          {"Parameters",
           {{Quadric::IDC_A, "A:"},
            {Quadric::IDC_B, "B:"},
            {Quadric::IDC_C, "C:"},
            {Quadric::IDC_D, "D:"},
            {Quadric::IDC_E, "E:"}}}},
         {Quadric::EquationCaption, Quadric::EquationText}},
        {Sphere::IDD,
         "Construct Sphere",
         {{"Center", {{Sphere::IDC_CENTER_X, "X:"}, {Sphere::IDC_CENTER_Y, "Y:"}, {Sphere::IDC_CENTER_Z, "Z:"}}},
          {"Radius", {{Sphere::IDC_RADIUS, "Radius:"}}}},
         {}},
    };
}

}   // namespace

void RegisterConstructForms()
{
    // The callback captures its own copy of the spec, since the vector returned by Forms() is gone
    // once the loop ends.
    for (const FormSpec& spec : Forms())
        orvena::ui::RegisterDialog(spec.templateId, [spec](platform::DialogModel& m, QWidget* parent) {
            CConstructValuesForm form(spec, parent);
            form.Load(m);
            if (form.DoModal() != orvena::ui::IDOK)
                return false;
            form.Store(m);
            return true;
        });
}

}   // namespace orvena::dialogs
