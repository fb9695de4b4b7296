#pragma once

#include "config/Config.h"
#include "io/Text.h"
#include "scene/Scene.h"
#include "testing/Errors.h"
#include "testing/Files.h"
#include "voting/StatisticsJoint.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>

namespace qel::config {

using skeletonization::skeletonizer::Joint;
using skeletonization::skeletonizer::Skeleton;

/// The camera of the pipeline tests: a small image, as the sample's forests were trained on.
inline const scene::Camera CAMERA{{320, 240}, 1100, 3};

/// Replaces the first `from` in a skeletonizer's section of the sample configuration.
struct Edit {
    std::string from, to;
};

/// Puts `member` at the head of the section, where it hides any other of its name.
inline Edit setting(const std::string& member)
{
    return {"{", "{" + member + ","};
}

/// Joints are reported as measured, whichever filter the sample has.
inline Edit unfiltered()
{
    return setting(R"("Filter": { "DummyFilter": "" })");
}

/// The file at `path` stands in for the sample's file `name`.
inline Edit replacingFile(const std::string& name, const std::string& path)
{
    return {name, std::filesystem::relative(path, testing::sampleDirectory())};
}

/// The text of an XML configuration for the sample's camera.
struct XmlPipeline {
    std::string skeletonizer; ///< The whole element.
};

/// A pipeline that `Config` has built from the sample directory, driven as the user generator does.
class SamplePipeline {
public:
    /// The sample configuration with "Skeletonization.Type" set to `type`.
    explicit SamplePipeline(const std::string& type, const std::vector<Edit>& edits = {})
    {
        const std::string sample = testing::replaced(
            utils::io::readFile(testing::dataDirectory() + "halvane.config").value(),
            R"("Type": "RegressionSkeletonization")", R"("Type": ")" + type + '"');
        const size_t section = sample.find('"' + type + "\": {");
        std::string rest = sample.substr(section);
        for (const Edit& edit : edits)
            rest = testing::replaced(rest, edit.from, edit.to);
        load("halvane.config", sample.substr(0, section) + rest);
    }

    explicit SamplePipeline(const XmlPipeline& xml)
    {
        // The float nearest to 575.7, which is what the JSON loader makes of it.
        load("halvane.xml", R"(<config><sensor_parameters fx="575.70001220703125"
                                                          fy="575.70001220703125"/>)" +
                                xml.skeletonizer + "</config>");
    }

    SkeletonPipeline& pipeline() { return _config.getPipeline(); }

    /// The user's record, which is fresh at first. Reset it to start the user anew.
    Skeleton& record(int userId = 1)
    {
        const auto [entry, isNew] = _records.try_emplace(userId);
        if (isNew) {
            entry->second.userId = userId;
            entry->second.reset();
        }
        return entry->second;
    }

    const Skeleton& process(const cv::Mat& depth, const cv::Mat& mask, int userId = 1,
                            const skeletonization::skeletonizer::UserPtr& user = nullptr)
    {
        pipeline().skeletonizer->setSkeleton(&record(userId));
        pipeline().skeletonizer->process(depth, mask, user);
        return record(userId);
    }

    /// The frame's person `userId` - 1, with their depth known and the whole image for a box.
    const Skeleton& process(const scene::Frame& frame, int userId = 1)
    {
        const scene::PersonView& person = frame.people.at(userId - 1);
        const auto user = std::make_shared<halvane::User>();
        user->id = userId;
        user->Z = person.centreOfMass.z;
        return process(frame.depth, person.mask, userId, user);
    }

private:
    void load(const std::string& name, const std::string& text)
    {
        const testing::TemporaryDirectory directory;
        if (!_config.load(directory.write(name, text), testing::sampleDirectory()))
            throw std::runtime_error("unreadable configuration");
    }

    Config _config;
    std::map<int, Skeleton> _records;
};

/// The error of loading `type`'s JSON section, and `xml`, with a normalisation coefficient of 0, by
/// the coefficient's key. The skeletonizers divide by both coefficients, so each must be refused.
inline std::map<std::string, std::string> errorsOfZeroCoefficients(const std::string& type,
                                                                   const XmlPipeline& xml)
{
    std::map<std::string, std::string> errors;
    for (const std::string key : {"NormCoef", "TreeNormCoef"}) {
        const std::string member = '"' + key + "\": ";
        errors[key] = testing::errorOf([&] {
            SamplePipeline(type, {{member + "4000", member + "0"}});
        });
    }
    for (const std::string key : {"normCoef", "treeNormCoef"}) {
        const XmlPipeline zero{
            testing::replaced(xml.skeletonizer, key + "=\"4000\"", key + "=\"0\"")};
        errors[key] = testing::errorOf([&] { SamplePipeline{zero}; });
    }
    return errors;
}

/// `people` as a sensor would show them.
inline scene::Frame renderNoisy(const scene::Scene& scene, const std::vector<scene::Person>& people,
                                uint64_t seed)
{
    scene::Frame frame = scene.render(people);
    frame.depth = scene::withNoise(frame.depth, seed);
    return frame;
}

/// How far reported joints lie from the true ones, over any number of frames.
class JointErrors {
public:
    /// Of every joint that pixels vote for.
    JointErrors()
        : _joints(skeletonization::skeletonizer::RECORD_JOINT.begin(),
                  skeletonization::skeletonizer::RECORD_JOINT.end())
    {}
    explicit JointErrors(std::vector<Joint> joints) : _joints(std::move(joints)) {}

    void add(const Skeleton& skeleton, const scene::Figure& truth)
    {
        for (const Joint joint : _joints) {
            _errors.push_back({cv::norm(skeleton.positions[joint] - truth.joints[joint]),
                               skeleton.confidences[joint] > 0.5f});
        }
    }

    /// Of all joints, confident or not.
    double medianMm() const
    {
        std::vector<Error> sorted = _errors;
        std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.mm < b.mm; });
        return sorted.at(sorted.size() / 2).mm;
    }

    /// The share of all joints that are confident and no farther off than this.
    double shareWithin(double mm) const
    {
        const auto isGood = [mm](const Error& error) { return error.confident && error.mm <= mm; };
        return static_cast<double>(std::count_if(_errors.begin(), _errors.end(), isGood)) /
               _errors.size();
    }

    friend std::ostream& operator<<(std::ostream& out, const JointErrors& errors)
    {
        return out << "median " << errors.medianMm() << " mm, " << 100 * errors.shareWithin(100)
                   << " % confident and within 100 mm";
    }

private:
    struct Error {
        double mm;
        bool confident;
    };

    std::vector<Joint> _joints;
    std::vector<Error> _errors;
};

} // namespace qel::config
