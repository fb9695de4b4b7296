/*
 * Renders random people as a depth camera would see them and draws labelled pixels from the
 * images. Each image may get a leaking mask, then noise, and is normalised; the chosen pixels are
 * turned back into points in the camera's frame and classed by the true joints. The map of bones
 * goes through this as the mask, so that a pixel's bone is still known at the end. Images are made
 * in parallel, each with its own generator and slot, and joined in order.
 */
#include "sample/TrainingSet.h"

#include "Parallel.h"
#include "normalization/DepthMapNormalizer.h"
#include "scene/Scene.h"

#include <opencv2/imgproc.hpp>

namespace qel::sample {
namespace {

using utils::ni::REFERENCE_FOCAL_LENGTH;
using utils::normalization::DepthMapNormalizer;

constexpr float DEGREE = static_cast<float>(CV_PI / 180);

/// The normaliser keeps a mask's values, so the map of bones serves as the mask, with this value
/// for background that has leaked in.
constexpr uint8_t LEAKED = 255;

scene::Frame photograph(scene::Person person, const Settings& settings, cv::RNG& rng)
{
    const float distance = settings.distance.draw(rng);
    const float bearing = settings.bearingDegrees.draw(rng);
    // At a distance of 3000 mm, 12 degrees put the person about 638 mm to the side.
    person.position = {distance * std::tan(bearing * DEGREE), distance};

    scene::Camera camera{settings.imageSize, settings.cameraHeight.draw(rng)};
    // From a height of 1700 mm to an aim of 800 mm, 2000 mm away, this is about 24 degrees.
    camera.pitchDegrees =
        std::atan2(camera.heightMm - settings.aimHeight.draw(rng), distance) / DEGREE;
    return scene::Scene(camera, scene::NO_ROOM).render(person);
}

void leak(scene::Frame& frame, float distanceBehind)
{
    cv::Mat grown;
    // An empty kernel means 3 by 3, so the body grows by one pixel, and a rim pixel takes the
    // greatest depth next to it.
    cv::dilate(frame.depth, grown, {});
    const cv::Mat rim = (grown != 0) & (frame.depth == 0);
    // The mask limits the write to the rim, so the body's own depths stay.
    cv::add(grown, distanceBehind, frame.depth, rim);
    frame.bones.setTo(LEAKED, rim);
}

Bone boneOf(uint8_t maskValue)
{
    return maskValue == LEAKED ? Bone::NONE : static_cast<Bone>(maskValue);
}

/// `count` pixels of the mask, or none if it is empty: one from each of `count` stretches that hold
/// equal shares of the sampling density.
std::vector<cv::Point> choosePixels(const cv::Mat_<uint8_t>& mask, int count, cv::RNG& rng)
{
    std::vector<cv::Point> pixels;
    cv::findNonZero(mask, pixels);
    double total = 0;
    for (const cv::Point& pixel : pixels)
        total += samplingDensity(boneOf(mask(pixel)));

    std::vector<cv::Point> chosen;
    double passed = 0;
    // Always lies in the stretch whose number is that of the pixels chosen so far. With a `count`
    // of 4 and two pixels of densities 3 and 1, the first is chosen three times and the second
    // once.
    double next = rng.uniform(0.0, 1.0);
    for (const cv::Point& pixel : pixels) {
        passed += samplingDensity(boneOf(mask(pixel))) * count / total;
        // The cap keeps a rounding error in `passed` from yielding one pixel too many.
        while (next < std::min<double>(passed, count)) {
            chosen.push_back(pixel);
            next = chosen.size() + rng.uniform(0.0, 1.0);
        }
    }
    return chosen;
}

/// Makes the set's image number `index`, and returns its samples.
std::vector<Sample> makeImage(TrainingImage& image, int index, const scene::Person& person,
                              const Settings& settings, cv::RNG& rng)
{
    scene::Frame frame = photograph(person, settings, rng);
    if (rng.uniform(0.f, 1.f) < settings.leakingShare)
        leak(frame, settings.leakDistance.draw(rng));

    DepthMapNormalizer normalizer(REFERENCE_FOCAL_LENGTH);
    const utils::ni::CoordConverter converter(REFERENCE_FOCAL_LENGTH, REFERENCE_FOCAL_LENGTH);
    cv::Mat depth, mask;
    normalizer.normalize(scene::withNoise(frame.depth, rng.next(), {settings.noise, 0}),
                         frame.bones, depth, mask, nullptr, {}, 0);
    // The image keeps its place in the set with an empty `depth`, so the other indexes still hold,
    // and no sample refers to it.
    if (depth.empty())
        return {};
    cv::copyMakeBorder(depth, image.depth, 1, 1, 1, 1, cv::BORDER_CONSTANT);
    image.truth = frame.people[0];
    image.scale = person.shape.scale;

    std::vector<Sample> samples;
    for (const cv::Point& pixel : choosePixels(mask, settings.samplesPerImage, rng)) {
        const cv::Point3f point = converter.projectiveToRealWorld(
            normalizer.denormalizePoint(cv::Point3f(pixel.x, pixel.y, depth.at<uint16_t>(pixel))));
        const Bone bone = boneOf(mask.at<uint8_t>(pixel));
        // Shifted by one for the frame of zeros, which `image.depth` has but `depth` and `mask`
        // lack.
        samples.push_back({index, static_cast<int16_t>(pixel.x + 1),
                           static_cast<int16_t>(pixel.y + 1), point, bone,
                           classOf(point, bone, image.truth.joints)});
    }
    return samples;
}

} // namespace

TrainingSet renderTrainingSet(const Settings& settings, const Population& population,
                              int imageCount, uint64_t seed)
{
    TrainingSet set;
    set.images.resize(imageCount);
    std::vector<std::vector<Sample>> samples(imageCount);
    forEachInParallel(imageCount, [&](int index) {
        cv::RNG rng = rngOfTask(seed, index);
        samples[index] = makeImage(set.images[index], index, population(rng), settings, rng);
    });

    set.samples.reserve(static_cast<size_t>(imageCount) * settings.samplesPerImage);
    for (const std::vector<Sample>& ofImage : samples)
        set.samples.insert(set.samples.end(), ofImage.begin(), ofImage.end());
    return set;
}

} // namespace qel::sample
