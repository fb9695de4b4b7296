#pragma once

#include <Eigen/Core>

#include <string>

namespace qel::skeletonization::skeletonizer {

/// The mean pose vector, and the matrix of the quadratic cost of leaving it. Its text file holds n,
/// the mean, and the n x n matrix row by row.
struct PriorData {
    /// Both return true or throw `std::runtime_error`, and ignore the host's locale.
    bool loadFromFile(const std::string& path);
    bool saveToFile(const std::string& path) const;

    Eigen::MatrixXd matrix;
    Eigen::VectorXd mean;
};

} // namespace qel::skeletonization::skeletonizer
