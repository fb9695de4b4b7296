/*
 * Runs the whole fit, frame by frame, on votes scattered around a person whose joints are known,
 * and limits the worst joint's error. `Fit` owns one user slot: `follow` makes the truth and the
 * votes for each frame, hands the votes to `run` and measures the model afterwards. Model and
 * framework carry their state from frame to frame, so the order of frames matters, and some tests
 * reset one of them between two people. The remaining tests cover the settings and the prediction
 * of parameters.
 */
#include "io/Text.h"
#include "poseoptimization/ModelFixture.h"
#include "poseoptimization/PoseOptimizationSkeletonizer.h"
#include "poseoptimization/optimizer/EMOptimizer.h"
#include "poseoptimization/parameterization/EulerSkeletonParameterization.h"
#include "testing/Errors.h"

#include <gmock/gmock.h>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

using ::testing::HasSubstr;
using utils::io::JsonNode;

// In radians, so one full exercise takes about 63 frames.
constexpr double PHASE_PER_FRAME = 0.1;

JsonNode sampleSection()
{
    return JsonNode::load(testing::dataDirectory() + "halvane.config")
        .child("PoseOptimizationSkeletonization");
}

FrameworkSettings sampleSettings()
{
    return FrameworkSettings::read(testing::dataDirectory(), sampleSection());
}

/// One user slot, fed with votes alone.
struct Fit {
    explicit Fit(const FrameworkSettings& settings = sampleSettings()) : slots(settings, 1) {}

    Skeleton& model() const { return *slots.skeletons.at(0); }
    PoseOptimizationFramework& framework() const { return *slots.frameworks.at(0); }

    // The clouds are made from the address of `votes`, which has to live until the run is over.
    // The next run puts new clouds in their place before the framework looks at them.
    void run(const VoteClouds& votes)
    {
        slots.frameData.at(0)->jointClouds = std::make_shared<JointClouds>(&votes);
        framework().run(slots.frameData.at(0));
    }

    /// The worst joint's error in each frame of an exercise.
    std::vector<double> follow(int frames, int votes, double noiseMm, const Eigen::Vector3d& place)
    {
        // Seeded anew in each call, so that two calls with the same arguments see the same votes.
        // The comparison of a used with a new framework rests on this.
        std::mt19937 random(1);
        std::vector<double> errors;
        for (int frame = 0; frame < frames; ++frame) {
            const TrueJoints truth = exercisingPerson(frame * PHASE_PER_FRAME, place);
            const VoteClouds clouds = votesAround(truth, votes, noiseMm, random);
            // A single vote leaves the root no room to move, so that the caller has to place it.
            if (votes == 1) {
                model().getBone(ROOT)->setOffset(truth[STAT_TORSO]);
                model().updateTransforms();
            }
            run(clouds);
            errors.push_back(worstJointError(model(), truth));
        }
        return errors;
    }

    PoseFrameworkMaps slots;
};

TEST(PoseFit, FollowsASmoothMotion)
{
    constexpr int SETTLING_FRAMES = 5;
    for (const auto& [votes, noiseMm] : {std::pair{1, 0.0}, std::pair{100, 20.0}}) {
        SCOPED_TRACE(votes);
        std::vector<double> errors = Fit().follow(205, votes, noiseMm, {100, 50, 2500});
        errors.erase(errors.begin(), errors.begin() + SETTLING_FRAMES);
        std::sort(errors.begin(), errors.end());
        // After settling, 200 errors are left, and index 200 * 95 / 100 = 190 lets nine of them be
        // larger than the limit.
        const double at95Percent = errors[errors.size() * 95 / 100];
        RecordProperty("worstJointMm" + std::to_string(votes), std::to_string(at95Percent));
        EXPECT_LT(at95Percent, 15);
    }
}

TEST(PoseFit, GivesASecondUserWhatANewFrameworkWould)
{
    const std::vector<TermSettings> termLists[] = {
        sampleSettings().terms,
        // Nothing lifts the locks in the first iteration, and a wrist is freed only in the second.
        {{Term::FIELD, 1, 0, 1}, {Term::JOINT_CLOUD, 1, 1, 2}},
        {{Term::WEIGHTS, 1e6, 0, 2}, {Term::INTERSECTION, 10, 0, 2}},
    };
    for (const auto& terms : termLists) {
        for (const bool resetsFramework : {true, false}) {
            SCOPED_TRACE(::testing::Message() << &terms - termLists << ' ' << resetsFramework);
            FrameworkSettings settings = sampleSettings();
            settings.terms = terms;
            Fit used(settings);
            used.follow(15, 20, 20, {600, 0, 2000});
            // Resetting either the framework or the model alone must be enough to forget the first
            // user.
            resetsFramework ? used.framework().reset() : used.model().reset();

            const Eigen::Vector3d elsewhere(-700, 100, 3300);
            // Compares for exact equality, since a trace of the first user might show in the last
            // digits alone.
            EXPECT_EQ(used.follow(4, 20, 20, elsewhere),
                      Fit(settings).follow(4, 20, 20, elsewhere));
        }
    }
}

TEST(PoseFit, FitsANewUserInTheFirstFrameWithTheFieldTermOn)
{
    // The field term joins in once the votes have placed the joints. A new or reset model stands
    // at the camera until then, so that in a user's first frame it has no motion to follow.
    FrameworkSettings settings = sampleSettings();
    settings.em.iterations = 4;
    settings.terms.push_back({Term::FIELD, 1, 2, 4});
    Fit fit(settings);
    EXPECT_LT(fit.follow(15, 20, 20, {600, 0, 2000}).front(), 15);
    // The model has fifteen frames of motion behind it, which must not be carried over to the
    // person who now stands elsewhere.
    fit.model().reset();
    EXPECT_LT(fit.follow(1, 20, 20, {-700, 100, 3300}).front(), 15);
}

TEST(PoseFit, FitsANewUserInTheFirstFrameFromTorsoVotesAtOneHeight)
{
    // The root is then free to move across and in depth, but not up or down.
    const TrueJoints truth = exercisingPerson(1);
    std::mt19937 random(1);
    VoteClouds votes = votesAround(truth, 50, 5, random);
    // Leaves the torso votes no spread in y, whereas x and z keep theirs.
    for (Vote& vote : votes[STAT_TORSO])
        vote.point.y = static_cast<float>(truth[STAT_TORSO].y());
    Fit fit;
    fit.run(votes);
    EXPECT_LT(worstJointError(fit.model(), truth), 10);
}

TEST(PoseFit, KeepsItsPoseWhenVotesAreMissing)
{
    const TrueJoints truth = exercisingPerson(1);
    std::mt19937 random(1);
    const VoteClouds all = votesAround(truth, 50, 5, random);

    // Three kinds of lack: torso votes at one x, no torso votes, and a list that ends before
    // `STAT_HIP_A`.
    VoteClouds noTorso = all, flatTorso = all;
    noTorso[STAT_TORSO].clear();
    for (Vote& vote : flatTorso[STAT_TORSO])
        vote.point.x = truth[STAT_TORSO].x();
    const VoteClouds tooFewClouds(all.begin(), all.begin() + STAT_HIP_A);

    // With iterations in which no term is active, and with terms that find no images.
    FrameworkSettings settings = sampleSettings();
    // The sample's terms end at iteration 4, so the fifth iteration, number 4, has none to work
    // with.
    settings.em.iterations = 5;
    for (const Term term : {Term::FIELD, Term::DEPTH, Term::DEPTH_CONSISTENCY})
        settings.terms.push_back({term, 1e-3, 2, 4});

    Fit fit(settings);
    for (int frame = 0; frame < 10; ++frame)
        fit.run(all);
    // The same fit goes through the cases in turn, so each starts from the pose that the one
    // before has left. The last has no votes at all, and the person has not moved, so keeping the
    // pose is enough.
    for (const VoteClouds& votes : {all, flatTorso, noTorso, tooFewClouds, VoteClouds()}) {
        fit.run(votes);
        EXPECT_LT(worstJointError(fit.model(), truth), 10);
    }
}

TEST(PoseFit, TakesAModelWithMoreBonesThanJoints)
{
    // A crown on the head, whose first bone goes on from the skull's end without being its child,
    // so that the two meet where no joint between them tells the overlap term to let them be.
    std::string model = utils::io::readFile(modelPath()).value();
    model = testing::replaced(model, "</bones>", R"(<bone name="crown" id="24" length="50">
            <rotation angle="0"><axis x="0" y="0" z="1"/></rotation>
            <direction x="0" y="1" z="0"/></bone>
        <bone name="crown_end" id="25" length="0">
            <rotation angle="0"><axis x="0" y="0" z="1"/></rotation>
            <direction x="0" y="1" z="0"/></bone></bones>)");
    model = testing::replaced(model, "<hierarchy>", R"(<hierarchy>
        <boneparent bone="crown" parent="head_end"/>
        <boneparent bone="crown_end" parent="crown"/>)");
    const testing::TemporaryDirectory directory;
    FrameworkSettings settings = sampleSettings();
    settings.skeletonPath = directory.write("model.xml", model);

    for (const bool keepsBonesApart : {false, true}) {
        SCOPED_TRACE(keepsBonesApart);
        if (keepsBonesApart)
            settings.terms.push_back({Term::INTERSECTION, 1, 0, 4});
        Fit fit(settings);
        ASSERT_EQ(fit.model().getBoneCount(), MODEL_BONE_COUNT + 2);
        EXPECT_LT(fit.follow(10, 100, 20, {100, 50, 2500}).back(), 15);
    }
}

TEST(PoseFit, IsBuiltFromTheEnabledTermsInAFixedOrder)
{
    const JsonNode section = sampleSection()
                                 .with("Terms.WeightsEnergyFunction.Enable", "true")
                                 .with("Terms.FieldEnergyFunction.Enable", "true")
                                 .with("Terms.DepthEnergyFunction.Iterations.From", "never read");
    // The order is that of this list, although the section switches on the weights before the
    // field. The depth term is off, so its unreadable iteration goes unnoticed.
    EXPECT_THAT(FrameworkSettings::read("", section).terms,
                ::testing::ElementsAre(::testing::FieldsAre(Term::JOINT_CLOUD, 1, 0, 4),
                                       ::testing::FieldsAre(Term::FIELD, 1, 2, 4),
                                       ::testing::FieldsAre(Term::WEIGHTS, 1e6, 0, 4)));

    const auto build = [](const JsonNode& node) {
        return PoseOptimizationSkeletonizer::buildFrameworks(testing::dataDirectory(), node, 6);
    };
    const PoseFrameworkMaps slots = build(section);
    EXPECT_TRUE(slots.has(0) && slots.has(5) && !slots.has(6));
    EXPECT_NE(slots.skeletons.at(0), slots.skeletons.at(1));

    // The weight is checked even for a term that is off, as the depth term is here, and 2.5 is no
    // iteration. The last number fits a 32-bit integer, so it is refused for its size and not
    // because it can't be parsed.
    for (const auto& [key, value] : {
             std::pair{"Terms.DepthEnergyFunction.Weight", "heavy"},
             std::pair{"Terms.EnergyFunction.Iterations.To", "2.5"},
             std::pair{"OptimizationParams.RegressionClouds.EMOptimizer.Iterations", "2000000000"},
         }) {
        const JsonNode broken = section.with(key, value);
        EXPECT_THAT(testing::errorOf([&] { build(broken); }), HasSubstr(key));
    }
}

TEST(PoseFit, SolvesWithAnyEvaluationLimit)
{
    // Even limits of 0 and -1 must leave a working solver, and the largest int must not overflow
    // on the way.
    for (const int limit : {-1, 0, std::numeric_limits<int>::max()}) {
        FrameworkSettings settings = sampleSettings();
        settings.solver.max_num_iteration = limit;
        EXPECT_LT(Fit(settings).follow(6, 100, 20, {0, 0, 2000}).back(), 15) << limit;
    }
}

TEST(EMOptimizer, ExtrapolatesParametersThatKeepTheirPace)
{
    EulerSkeletonParameterization parameterization(loadModel());
    EMOptimizer optimizer(nullptr, {});
    EXPECT_TRUE(optimizer.predictParameters(parameterization).empty());

    ParameterArray x{};
    parameterization.getParameters(x.data());
    // The first value stands alone and is predicted unchanged. The step from 1 to 2 has no earlier
    // step to confirm it, so a tenth of it is added: 2.1. The step to 3 equals the one before and
    // is added in full: 3 + 1 = 4.
    for (const auto& [now, predicted] : {std::pair{1.0, 1.0}, {2.0, 2.1}, {3.0, 4.0}}) {
        x[0] = now;
        parameterization.storeValues(x.data());
        EXPECT_DOUBLE_EQ(optimizer.predictParameters(parameterization).at(0), predicted);
    }
}

} // namespace
} // namespace qel::skeletonization::skeletonizer::poseoptimization
