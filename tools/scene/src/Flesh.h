#pragma once

#include "Solids.h"
#include "scene/Figure.h"

namespace qel::scene {

/// The clothed body around `figure`, which is `person`'s, in the figure's frame.
Solids fleshOf(const Person& person, const Figure& figure);

} // namespace qel::scene
