#pragma once

#include "sample/Forest.h"

namespace qel::sample {

/// Writes what the Vitruvian skeletonizer needs beside its tree, for the bones of `skeletonFile`:
/// "<prefix>_mesh.xml", with a vertex for each leaf whose samples agree on a spot of the body;
/// "<prefix>_codes.bin" and "<prefix>_matches.bin", which lead from the leaf to that vertex; and
/// "<prefix>_prior.txt", the bind pose. `settings` must outlive the result.
TreeConsumer vitruvianWriter(const Settings& settings, const std::string& skeletonFile,
                             const std::string& prefix);

} // namespace qel::sample
