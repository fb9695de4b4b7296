/*
 * Fills the registries that lead from the names in a configuration file to creators. Keys must
 * match exactly, so they are part of the file formats, spellings such as "ThreshHold" included,
 * and get() throws for a file that uses a key no longer registered. JSON and XML have registries
 * of their own, whose keys mostly differ.
 */
#include "Factories.h"

#include "creators/ClassificationCreator.h"
#include "creators/FilterCreators.h"
#include "creators/ModelFilterCreators.h"
#include "creators/OrientationCreators.h"
#include "creators/PoseOptimizationCreators.h"
#include "creators/RegressionCreators.h"
#include "creators/VitruvianCreator.h"

namespace qel::config {

// The JSON loader also looks up the section to build by this name, so each key doubles as the name
// of a section.
PtreeSkeletonizerFactory::PtreeSkeletonizerFactory()
{
    add("RegressionSkeletonization", std::make_shared<PtreeRegression>());
    add("AngleSkeletonizer", std::make_shared<PtreeAngleSkeletonizer>());
    add("Classification", std::make_shared<PtreeClassificationSkeletonizer>());
    add("PoseOptimizationSkeletonization", std::make_shared<PtreePoseOptimization>());
    add("Vitruvian", std::make_shared<PtreeVitruvian>());
}

PtreeFilterFactory::PtreeFilterFactory()
{
    add("DummyFilter", std::make_shared<PtreeDummySkeletonFilter>());
    add("ThreshHold", std::make_shared<PtreeThresholdSkeletonFilter>());
    add("AlphaBeta", std::make_shared<PtreeAlphaBetaSkeletonFilter>());
    add("Median", std::make_shared<PtreeMedianSkeletonFilter>());
    add("Kinematic", std::make_shared<PtreeKinematicSkeletonFilter>());
    // The creator receives this factory's own address, which does not change because an
    // AbstractFactory can be neither copied nor moved.
    add("CombinationFilter", std::make_shared<PtreeCombinationFilter>(this));
    add("FABRIK", std::make_shared<PtreeFABRIKFilter>());
    add("Confidence", std::make_shared<PtreeConfidenceFilter>());
}

PtreeOrientationFactory::PtreeOrientationFactory()
{
    add("GlobalUp", std::make_shared<PtreeGlobalUpOrientation>());
    add("TPose", std::make_shared<PtreeTPoseOrientation>());
    // The null entry makes the name known: get() returns it and createSelected() then builds no
    // finder, whereas a missing key would throw.
    add("Dummy", nullptr);
}

XMLSkeletonizerFactory::XMLSkeletonizerFactory()
{
    add("regression", std::make_shared<XMLRegression>());
    add("angleSkeletonizer", std::make_shared<XMLAngleSkeletonizer>());
    add("classification", std::make_shared<XMLClassificationSkeletonizer>());
    add("poseoptimization", std::make_shared<XMLPoseOptimization>());
    add("vitruvian", std::make_shared<XMLVitruvian>());
}

XMLFilterFactory::XMLFilterFactory()
{
    add("dummyFilter", std::make_shared<XMLDummySkeletonFilter>());
    add("thresholdFilter", std::make_shared<XMLThresholdSkeletonFilter>());
    add("abFilter", std::make_shared<XMLAlphaBetaSkeletonFilter>());
    add("medianFilter", std::make_shared<XMLMedianSkeletonFilter>());
    add("kinematicFilter", std::make_shared<XMLKinematicSkeletonFilter>());
    add("combinationFilter", std::make_shared<XMLCombinationFilter>(this));
    add("FABRIKFilter", std::make_shared<XMLFABRIKFilter>());
    add("confidenceFilter", std::make_shared<XMLConfidenceFilter>());
}

// A null entry would not work here, since createTyped() calls the creator without a check. An XML
// file that wants no finder leaves the element out.
XMLOrientationFactory::XMLOrientationFactory()
{
    add("GlobalUp", std::make_shared<XMLGlobalUpOrientation>());
    add("TPose", std::make_shared<XMLTPoseOrientation>());
}

} // namespace qel::config
