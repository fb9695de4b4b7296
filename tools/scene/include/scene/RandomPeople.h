#pragma once

#include "scene/Person.h"

namespace qel::scene {

/// From small and slight to tall and stout, variously dressed.
Shape randomShape(cv::RNG& rng);

/// What people do in front of a camera: standing, stepping, kicking, squatting, sitting, lunging or
/// bending, with the arms hanging, reaching, joined or crossed, but not inside a body of `shape`.
Pose randomPose(cv::RNG& rng, const Shape& shape = {});

/// A random shape in a random pose at the default position, turned by up to 70 degrees.
Person randomPerson(cv::RNG& rng);

/// The easy case: an average build of random height, standing, turned by up to 30 degrees, with the
/// arms clear of the trunk.
Person randomSimplePerson(cv::RNG& rng);

} // namespace qel::scene
