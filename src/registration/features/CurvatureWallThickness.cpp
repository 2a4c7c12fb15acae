/*
 * Adapts the library's thickness calculation to the tool's interface, keeping a copy of the values
 * only when the run returns 0.
 */
#include "registration/features/CurvatureWallThickness.h"

#include <vector>

#include "analysis/curves/CCalcWallThickness.h"
#include "objects/CObjTriangCloud.h"

namespace orvena::registration {
namespace {

class CurvatureWallThickness final : public WallThicknessCalculator {
public:
    void Calculate(CObjTriangCloud& cloud, float squaredLimit) override
    {
        // An earlier result is dropped on failure too. The dialog then finds no value per triangle
        // and goes back to state 1.
        if (m_Calc.Calculate(&cloud, squaredLimit) == 0)
            m_Values = m_Calc.GetValues();
        else
            m_Values.clear();
    }
    const std::vector<float>& GetValues() const override { return m_Values; }
    // Comes straight from m_Calc, so check GetValues before using it.
    float GetMinValue() const override { return m_Calc.GetMinValue(); }
    float GetMaxValue() const override { return m_Calc.GetMaxValue(); }

private:
    CCalcWallThickness m_Calc;
    std::vector<float> m_Values;
};

}   // namespace

std::unique_ptr<WallThicknessCalculator> MakeCurvatureWallThicknessCalculator()
{
    return std::make_unique<CurvatureWallThickness>();
}

void InstallCurvatureWallThickness() { SetWallThicknessFactory(MakeCurvatureWallThicknessCalculator); }

}   // namespace orvena::registration
