/*
 * Checks height estimation and model placement on a model from loadModel. Each test drives one
 * model and one processor through several calls in turn, so later expectations rest on state left
 * by earlier ones: the height already estimated, or the place to which the model was already
 * moved. Reordering the calls changes what is tested.
 */
#include "poseoptimization/ModelFixture.h"
#include "poseoptimization/processing/MeanPointProcessor.h"
#include "poseoptimization/processing/PostProcessor.h"

#include <gtest/gtest.h>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

TEST(PostProcessor, EstimatesTheHeightOfAScaledModelAndUndoesTheScaling)
{
    const auto model = loadModel();
    // Held by value, since it is compared again after the model has been scaled and reset.
    const Eigen::Vector3d restHead = model->getBone(HEAD_END)->getPosition();
    PostProcessor::scaleToHeight(*model, 1900);
    EXPECT_EQ(model->getHeight(), 1900);
    EXPECT_GT(model->getBone(HEAD_END)->getPosition().y(), restHead.y());

    PostProcessor postProcessor;
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_NEAR(postProcessor.estimateHeight(*model), 1900, 20) << frame;

    // Shorter by more than a tenth: the user stoops, and the estimate stays.
    model->getBone(THIGH_A)->setLength(300);
    model->getBone(THIGH_B)->setLength(300);
    for (const BoneId arm :
         {UPPER_ARM_A, UPPER_ARM_B, FOREARM_A, FOREARM_B, CLAVICLE_A, CLAVICLE_B})
        model->getBone(arm)->setLength(model->getBone(arm)->getLength() * 0.8);
    EXPECT_NEAR(postProcessor.estimateHeight(*model), 1900, 20);

    postProcessor.reset(*model);
    model->reset();
    EXPECT_LT((model->getBone(HEAD_END)->getPosition() - restHead).norm(), 1e-6);
    EXPECT_TRUE(model->isLengthsChanged());
}

TEST(MeanPointProcessor, PlacesAModelOnlyWhileItStandsAtTheOrigin)
{
    const auto model = loadModel();
    VoteClouds votes(VOTED_JOINT_COUNT);
    FrameData frame;
    // The clouds take the address of the votes, so votes written below reach this same frame, and
    // the votes must outlive it.
    frame.jointClouds = std::make_shared<JointClouds>(&votes);

    MeanPointProcessor processor;
    processor.process(frame, *model);
    EXPECT_EQ(model->getBone(ROOT)->getOffset(), Eigen::Vector3d::Zero());
    EXPECT_EQ(model->getBone(FOREARM_A)->getCapsuleRadius(), 80);

    // The expected place is the midpoint of the two: 50, 150 and 2500.
    votes[STAT_TORSO] = {{{0, 100, 2000}, 1}, {{100, 200, 3000}, 1}};
    processor.process(frame, *model);
    EXPECT_LT((model->getBone(UPPER_SPINE)->getPosition() - Eigen::Vector3d(50, 150, 2500)).norm(),
              1e-3);

    // The model has left the origin, so this vote no longer moves it.
    votes[STAT_TORSO] = {{{-500, 0, 1000}, 1}};
    processor.process(frame, *model);
    EXPECT_LT((model->getBone(ROOT)->getPosition() - Eigen::Vector3d(50, 150, 2500)).norm(), 1e-3);
}

} // namespace
} // namespace qel::skeletonization::skeletonizer::poseoptimization
