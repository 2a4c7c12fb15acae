#pragma once
// Coverage evaluation of a merged scan against a reference model (command
// 33190, on the first selected object). The model is imported from the
// "RefFileName" setting by its extension, compared without regard to case:
// "ast" ASCII STL, "stl" STL, "ref" and "ois" the raw binary mesh; it joins
// the document as "Model" ("Imported") before anything else happens, and
// stays there even when the registration fails. The scan is cut at the plane
// z = "ZSegmentation" (normal +z): a cloud keeps its points strictly above
// it, a mesh loses every triangle with a corner on or below it. The rest is
// registered onto the model by a best fit (search radius 10, 500 samples,
// 200 iterations, preparation value 10); a failure ends the command
// silently with the undo step "Evaluation" begun and the scan untouched.
// Otherwise the registered copy replaces the scan ("Prepared", the scan's
// display mode; the scan goes into the undo step), "Coverage: %.2f\n" is
// logged, and the comparison tool opens on it with the model as nominal,
// hidden, the search radius "SearchDist" and point size 4.
//
// Coverage: the share, in percent, of the model's vertices at or above
// "ZSegmentation" that have a scan point within 1.0 mm ("SearchDist" plays
// no part); 0 when no vertex is considered.
//
// Created on the stack for one command; user-interface thread.

#include <string>

#include "core/CORVABase.h"

class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

class CQRXEvaluation : public CORVABase {
public:
    static constexpr const char* UndoLabel = "Evaluation";
    static constexpr const char* ModelName = "Model";
    static constexpr const char* ModelStatus = "Imported";
    static constexpr const char* ResultStatus = "Prepared";
    static constexpr const char* LoadFailedMessage = "Unable to load model";
    static constexpr float CoverageDistance = 1.0f;
    static constexpr float GridCellFactor = 3.0f;
    static constexpr float SearchRadius = 10.0f;
    static constexpr int SamplePoints = 500;
    static constexpr int MaxIterations = 200;
    static constexpr int PreparationValue = 10;
    static constexpr int ComparePointSize = 4;

    CQRXEvaluation();
    ~CQRXEvaluation() override;
    CQRXEvaluation(const CQRXEvaluation&) = delete;
    CQRXEvaluation& operator=(const CQRXEvaluation&) = delete;

    // Command 33190. A null object still loads the model.
    void Evaluate(CORVAObject* object);
    void EvaluateCloud(CObjPtCloud& scan, CObjTriMesh& model);
    void EvaluateMesh(CObjTriMesh& scan, CObjTriMesh& model);
    // Coverage in percent of the model's vertices at or above the height by
    // the cloud's points; builds the cloud's grid (and average distance).
    float ComputeCoverage(CObjTriMesh& model, CObjPtCloud& cloud);
    float ComputeMeshCoverage(CObjTriMesh& model, CObjTriMesh& mesh);

    // The importer "RefFileName"'s extension selects, loaded into the
    // document as "Model"; null (nothing added) for another extension, an
    // empty setting or a failed import.
    CObjTriMesh* LoadModel(const std::string& path);
    // The setting's text after its last "." in lower case ("" without one).
    static std::string ModelExtension(const std::string& path);

    // The registered copy the last run added to the document (null when none).
    CORVAObject* GetResult() const { return m_pResult; }

private:
    float ZSegmentation() const;
    // Forgets the last result and starts the undo step; the plane's height.
    float BeginEvaluation();
    float SearchDist() const;
    // Registers the scratch object; false when it failed. The 12-float
    // transform lands in `transform`.
    bool Register(CORVAObject& scratch, CObjTriMesh& model, float* transform);
    void Finish(CORVAObject& scan, CORVAObject* result, CObjTriMesh& model, float coverage);

    CORVAObject* m_pResult = nullptr;
};
