/*
 * Compares the slopes that the energy terms and the Euler parameterization report with finite
 * differences of their values. `BentModel` sets up one state, with votes, depth map, points, pose
 * and E step, in which a term made by a `TermMaker` can be evaluated at nearby parameters. The
 * parameter vectors hold the active parameters alone, so locking a bone shortens and renumbers
 * them, and they have to be read again afterwards. The last test checks the rotations themselves
 * against Eigen's, which pins down the order and the sense of the turns.
 */
#include "poseoptimization/ModelFixture.h"
#include "poseoptimization/energy/DepthConsistencyEnergyFunction.h"
#include "poseoptimization/energy/DepthEnergyFunction.h"
#include "poseoptimization/energy/EnergyFunction.h"
#include "poseoptimization/energy/FieldEnergyFunction.h"
#include "poseoptimization/energy/FullEnergyFunction.h"
#include "poseoptimization/energy/IntersectionEnergyFunction.h"
#include "poseoptimization/energy/WeightsEnergyFunction.h"
#include "poseoptimization/optimizer/MStepNLoptOptimizer.h"
#include "poseoptimization/parameterization/EulerParameters.h"
#include "poseoptimization/parameterization/EulerSkeletonParameterization.h"
#include "poseoptimization/processing/MeanPointProcessor.h"
#include "testing/FiniteDifferences.h"

#include <gtest/gtest.h>

#include <functional>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

using Parameterization = EulerSkeletonParameterization;
using TermMaker = std::function<std::shared_ptr<AbstractEnergyFunction>(
    const std::shared_ptr<FrameData>&, const std::shared_ptr<Skeleton>&,
    const std::shared_ptr<SkeletonParameterization>&)>;

// Wraps a term's constructor in a function, so that the table of cases can name a type and each
// `BentModel` can build a fresh term on its own frame, model and parameterization.
template <typename TermType>
TermMaker maker()
{
    return [](const auto& frame, const auto& model, const auto& parameterization) {
        return std::make_shared<TermType>(frame, model, parameterization);
    };
}

/// A surface a little behind the person, on which the arms' samples find their targets.
cv::Mat wavyWall()
{
    // Depths run from 2590 to 2710, cut to whole numbers. The person at phase 2.0 has the torso at
    // 2500 + 80 * sin(2), about 2573, so the wall stays behind it.
    cv::Mat1w depth(utils::ni::REFERENCE_HEIGHT, utils::ni::REFERENCE_WIDTH);
    for (int row = 0; row < depth.rows; ++row) {
        for (int col = 0; col < depth.cols; ++col)
            depth(row, col) = static_cast<uint16_t>(2650 + 60 * std::sin(col / 23.0 + row / 37.0));
    }
    return depth;
}

/// Points scattered around the true joints, many of them outside the model's flesh.
Points pointsAround(const TrueJoints& joints, std::mt19937& random)
{
    std::normal_distribution<float> normal(0, 90);
    Points points;
    for (const Eigen::Vector3d& joint : joints) {
        for (int point = 0; point < 12; ++point)
            points.push_back(toPoint(joint) + cv::Point3f(normal(random), normal(random), 0));
    }
    return points;
}

/// A model in a bent pose near a person who bends otherwise, with votes, a depth map and user
/// points that every term can work on, and one E step behind it.
class BentModel {
public:
    // The order matters: the pose, the user points and the radii are in place before `update`
    // takes the E step, the locks come after it, so that locked and unlocked runs start from the
    // same one, and the parameters are read last, when the active set is final.
    explicit BentModel(const TermMaker& makeTerm, bool isLockedAsInLaterIterations)
    {
        std::mt19937 random(7);
        _votes = votesAround(exercisingPerson(2.0), 30, 25, random);
        _frame->jointClouds = std::make_shared<JointClouds>(&_votes);
        _frame->depth = wavyWall();
        _term = makeTerm(_frame, _model, _parameterization);

        MeanPointProcessor().process(*_frame, *_model);
        _model->clearInitialized();
        posedRandomly(random);
        _term->setFrameData(_frame);
        _frame->userPoints = pointsAround(exercisingPerson(2.3), random);
        for (size_t id = 1; id < _model->getBoneCount(); ++id) {
            // Wide enough that many pairs of limbs overlap.
            _model->getBone(id)->setIntersectionRadius(400);
        }

        _term->update(*_model, *_frame);
        if (isLockedAsInLaterIterations) {
            // The arms are left out of the list, so their angles stay active while the root and
            // the other listed bones are held.
            for (const BoneId bone :
                 {ROOT, CLAVICLE_A, CLAVICLE_B, UPPER_SPINE, NECK_BASE, SKULL, LOWER_SPINE,
                  PELVIS_A, PELVIS_B, THIGH_A, SHIN_A, THIGH_B, SHIN_B})
                _parameterization->lockBone(bone);
        }
        _parameterization->getParameters(_x.data());
        _n = _parameterization->getActiveParameterCount();
        // Away from where the E step was taken, so that the smoothness has something to say.
        std::uniform_real_distribution<double> nudge(-0.15, 0.15);
        // Angles move by up to 0.15, translations by a tenth of that.
        for (int index = 0; index < _n; ++index)
            _x[index] += nudge(random) * (isTranslation(activeType(index)) ? 0.1 : 1);
    }

    double value(const Eigen::VectorXd& x) const
    {
        double result = 0;
        _term->getValueAndGradient(x.data(), _n, &result, nullptr);
        return result;
    }

    /// Into a vector of exactly the active length, so that the sanitizer sees any overrun.
    Eigen::VectorXd gradient(const Eigen::VectorXd& x) const
    {
        // Starts as NaN, so that an entry which the term fails to write, or adds to without
        // setting it first, makes the norm NaN and fails the test's check that it is above 0.
        std::vector<double> gradient(_n, NAN);
        double ignored = 0;
        _term->getValueAndGradient(x.data(), _n, &ignored, gradient.data());
        return Eigen::Map<const Eigen::VectorXd>(gradient.data(), _n);
    }

    Eigen::VectorXd x() const { return Eigen::Map<const Eigen::VectorXd>(_x.data(), _n); }
    int activeCount() const { return _n; }

private:
    ParameterType activeType(int index) const
    {
        // The table is indexed by full parameter number, whereas `index` counts the active ones.
        return EULER_PARAMETERS[_parameterization->getFullIndex(index)].type;
    }

    /// Within the bounds, and stored as the values from which the next selection starts.
    void posedRandomly(std::mt19937& random)
    {
        ParameterArray x{};
        _parameterization->storeRootPosition();
        _parameterization->getParameters(x.data());
        const double* lower = _parameterization->getLowerBounds();
        const double* upper = _parameterization->getUpperBounds();
        std::uniform_real_distribution<double> angle(-0.6, 0.6);
        for (int index = 0; index < _parameterization->getActiveParameterCount(); ++index) {
            // Stays 0.05 clear of either bound, so bounds of -0.3 and 0.3 turn a drawn 0.5 into
            // 0.25. `std::clamp` needs its limits in order, so an active angle's bounds must lie
            // at least 0.1 apart.
            if (!isTranslation(activeType(index)))
                x[index] = std::clamp(angle(random), lower[index] + 0.05, upper[index] - 0.05);
        }
        _parameterization->setParameters(x.data(), _parameterization->getActiveParameterCount());
        _parameterization->storeValues(x.data());
    }

    // The joint clouds in `_frame` are made from this member's address. Being declared first, it
    // is destroyed last, after the frame and the term.
    VoteClouds _votes;
    std::shared_ptr<Skeleton> _model = loadModel();
    std::shared_ptr<Parameterization> _parameterization =
        std::make_shared<Parameterization>(_model);
    std::shared_ptr<FrameData> _frame = std::make_shared<FrameData>();
    std::shared_ptr<AbstractEnergyFunction> _term;
    ParameterArray _x{};
    int _n = 0;
};

struct TermCase {
    const char* name;
    TermMaker makeTerm;
    double step;
    double largestError; ///< Relative to the gradient's norm.
};

TEST(EnergyGradient, AgreesWithFiniteDifferences)
{
    // The numbers after a term are its weight and the first and the end iteration of its window.
    // After a single E step, the window 0 to 1 is open and 1 to 2 is not.
    const TermMaker everyTerm = [](const auto& frame, const auto& model, const auto& pose) {
        auto energy = std::make_shared<FullEnergyFunction>(frame, pose);
        energy->addTerm(std::make_shared<EnergyFunction>(frame, model, pose), 1, 0, 1);
        energy->addTerm(std::make_shared<FieldEnergyFunction>(frame, model, pose), 3, 0, 1);
        energy->addTerm(std::make_shared<DepthEnergyFunction>(frame, model, pose), 0.5, 0, 1);
        energy->addTerm(std::make_shared<DepthConsistencyEnergyFunction>(frame, model, pose), 2, 0,
                        1);
        energy->addTerm(std::make_shared<IntersectionEnergyFunction>(frame, model, pose), 2, 0, 1);
        // Outside its window, so that it must not count.
        energy->addTerm(std::make_shared<WeightsEnergyFunction>(frame, model, pose), 1e9, 1, 2);
        return energy;
    };
    const TermCase cases[] = {
        {"joint cloud", maker<EnergyFunction>(), 1e-6, 1e-6},
        {"field", maker<FieldEnergyFunction>(), 1e-3, 1e-3},
        // Its value follows a piecewise linear stand-in for the exponential, its slope the true
        // one. In this state, far from the votes, they differ by a few per cent; see below.
        {"weights", maker<WeightsEnergyFunction>(), 1e-3, 0.15},
        {"depth", maker<DepthEnergyFunction>(), 1e-6, 1e-6},
        {"depth consistency", maker<DepthConsistencyEnergyFunction>(), 1e-3, 3e-2},
        {"intersection", maker<IntersectionEnergyFunction>(), 1e-3, 3e-2},
        {"all of them", everyTerm, 1e-3, 3e-2},
    };
    for (const TermCase& term : cases) {
        for (const bool isLocked : {false, true}) {
            SCOPED_TRACE(::testing::Message() << term.name << (isLocked ? ", locked" : ""));
            const BentModel model(term.makeTerm, isLocked);
            ASSERT_GT(model.activeCount(), 0);
            const Eigen::VectorXd gradient = model.gradient(model.x());
            // The error is relative to the norm, so a zero gradient would leave nothing to measure
            // against.
            ASSERT_GT(gradient.norm(), 0);
            const auto value = [&](const Eigen::VectorXd& x) { return model.value(x); };
            EXPECT_LT(testing::gradientError(value, model.x(), gradient, term.step),
                      term.largestError);
        }
    }
}

TEST(EnergyGradient, OfTheWeightsIsRoughNearTheVotes)
{
    // The value follows a piecewise linear stand-in for the exponential and the slope the true
    // one. Far from the votes, as above, that costs a few per cent. Near them, where the solver
    // spends its evaluations, the slope is off by a quarter to two fifths, and the fit lives with
    // it.
    std::mt19937 random(7);
    const auto model = loadModel();
    const auto parameterization = std::make_shared<Parameterization>(model);
    const auto frame = std::make_shared<FrameData>();
    const VoteClouds votes = votesAround(exercisingPerson(2.0), 30, 25, random);
    frame->jointClouds = std::make_shared<JointClouds>(&votes);
    MeanPointProcessor().process(*frame, *model);
    EnergyFunction clouds(frame, model, parameterization);
    clouds.update(*model, *frame);
    // Fits the model to the votes with the joint cloud term first, so that the slope is examined
    // at the kind of pose that a solver ends in.
    MStepNLoptOptimizer({100, 1e-6, 1e-6, 1e-6})
        .optimize(*frame, *model, *parameterization, clouds);
    // Without a good fit the model would be far from the votes, and the error below would describe
    // the other case.
    ASSERT_LT(worstJointError(*model, exercisingPerson(2.0)), 30);

    WeightsEnergyFunction weights(frame, model, parameterization);
    // Takes the E step at the fitted pose, and so has to follow the solver.
    weights.update(*model, *frame);
    ParameterArray x{};
    parameterization->getParameters(x.data());
    const int n = parameterization->getActiveParameterCount();
    std::vector<double> gradient(n, NAN);
    double ignored = 0;
    weights.getValueAndGradient(x.data(), n, &ignored, gradient.data());
    const auto value = [&](const Eigen::VectorXd& at) {
        double result = 0;
        weights.getValueAndGradient(at.data(), n, &result, nullptr);
        return result;
    };
    const double error =
        testing::gradientError(value, Eigen::Map<const Eigen::VectorXd>(x.data(), n),
                               Eigen::Map<const Eigen::VectorXd>(gradient.data(), n), 1e-3);
    // Puts the measured error into the test report, where a change shows before the limit is
    // reached.
    RecordProperty("relativeError", std::to_string(error));
    EXPECT_LT(error, 0.45);
}

TEST(EulerParameterization, MovesEachJointAsItsJacobianSays)
{
    for (const bool isLocked : {false, true}) {
        SCOPED_TRACE(isLocked);
        const auto model = loadModel();
        model->getBone(ROOT)->setOffset(100, -200, 2500);
        Parameterization parameterization(model);
        // Boxes of 60 around the offset, such as 80 to 140 for x = 100, give the root room to
        // move, so that its three translations are active and come first.
        for (const auto& [axis, bound] : {std::pair{0, 80.0}, {1, -230.0}, {2, 2470.0}}) {
            parameterization.setLowerBound(axis, bound);
            parameterization.setUpperBound(axis, bound + 60);
        }
        // A hip that turns about two axes, which the default bounds never allow.
        parameterization.setLowerBound(37, -0.3);
        parameterization.setUpperBound(37, 0.3);
        ParameterArray x{};
        parameterization.getParameters(x.data());
        const int n = parameterization.getActiveParameterCount();
        std::mt19937 random(3);
        std::uniform_real_distribution<double> angle(-0.5, 0.5);
        // The first three are the root's translations, which keep their values.
        for (int index = 3; index < n; ++index)
            x[index] = angle(random);
        parameterization.setParameters(x.data(), n);
        parameterization.storeValues(x.data());
        if (isLocked) {
            // Locking follows `storeValues`, and the parameters are read again because those of
            // the other bones have moved up in the vector. From here on `active` and not `n` is
            // the count.
            parameterization.lockBone(UPPER_ARM_B);
            parameterization.lockBone(LOWER_SPINE);
            parameterization.getParameters(x.data());
        }
        const int active = parameterization.getActiveParameterCount();

        // The joints that end a bone, which are those whose Jacobians are kept.
        std::vector<const Bone*> joints;
        for (const Bone* bone : model->getInnerBones())
            joints.push_back(&bone->getTip());
        const auto positions = [&](const Eigen::VectorXd& at) {
            ParameterArray full{};
            std::copy(at.data(), at.data() + active, full.begin());
            parameterization.apply(full.data(), *model);
            Eigen::VectorXd result(3 * joints.size());
            for (size_t joint = 0; joint < joints.size(); ++joint)
                result.segment<3>(3 * joint) = joints[joint]->getPosition();
            return result;
        };

        const Eigen::VectorXd at = Eigen::Map<const Eigen::VectorXd>(x.data(), active);
        // The Jacobians are those of the pose set here, and they are copied into the matrix before
        // `positions` moves the model for the finite differences.
        parameterization.setParameters(x.data(), active);
        Eigen::MatrixXd jacobian = Eigen::MatrixXd::Zero(3 * joints.size(), active);
        for (size_t joint = 0; joint < joints.size(); ++joint) {
            const JointJacobian& columns =
                parameterization.getJointJacobians()[joints[joint]->getId()];
            // A joint is moved by its parent bone and those above it, not by its own angles, hence
            // the parent's ranges. Columns outside them stay 0, and the comparison confirms that
            // those parameters do not move the joint.
            for (const IndexRange range :
                 parameterization.getActiveRanges(joints[joint]->getParent()->getId())) {
                for (int index = range.first; index < range.end; ++index)
                    jacobian.block<3, 1>(3 * joint, index) = columns.col(index);
            }
        }
        EXPECT_LT(testing::jacobianError(positions, at, jacobian, 1e-6), 1e-6);
    }
}

TEST(EulerParameterization, TurnsEachBoneByItsAngles)
{
    using Turn = Eigen::AngleAxisd;
    const Eigen::Vector3d x = Eigen::Vector3d::UnitX(), y = Eigen::Vector3d::UnitY(),
                          z = Eigen::Vector3d::UnitZ();
    const auto model = loadModel();
    Parameterization parameterization(model);
    parameterization.setLowerBound(37, -0.3);
    parameterization.setUpperBound(37, 0.3);
    ParameterArray values{};
    parameterization.getParameters(values.data());
    const int n = parameterization.getActiveParameterCount();
    // Distinct values, 0.1 for the first and 0.2 for the eleventh, so that two angles taken for
    // one another would show.
    for (int index = 0; index < n; ++index)
        values[index] = 0.1 + 0.01 * index;
    parameterization.apply(values.data(), *model);

    // Looks up a value by full parameter number. An inactive parameter counts as 0, which is no
    // turn.
    const auto angle = [&](int full) {
        for (int index = 0; index < n; ++index) {
            if (parameterization.getFullIndex(index) == full)
                return values[index];
        }
        return 0.0;
    };
    struct Expected {
        BoneId bone;
        Eigen::Matrix3d rotation;
    };
    // The minus signs say that a positive parameter turns a bone against Eigen's sense of
    // rotation. The products are stored as plain matrices, so nothing refers to the temporaries
    // afterwards.
    const Expected expected[] = {
        // Three angles turn about y, z and x; fewer about z, y and x.
        {UPPER_ARM_A, (Turn(-angle(6), y) * Turn(-angle(7), z) * Turn(-angle(8), x)).matrix()},
        {FOREARM_A, Turn(-angle(10), y).matrix()},
        {PELVIS_A, (Turn(-angle(36), z) * Turn(-angle(37), y)).matrix()},
        {SHIN_B, Turn(-angle(52), x).matrix()},
    };
    for (const auto& [bone, rotation] : expected) {
        // The local transform leaves out the turns of the bones above.
        EXPECT_LT((model->getBone(bone)->getLocalTransform().linear() - rotation).norm(), 1e-12)
            << bone;
    }
}

} // namespace
} // namespace qel::skeletonization::skeletonizer::poseoptimization
