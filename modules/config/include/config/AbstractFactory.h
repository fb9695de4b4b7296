#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace qel::config {

/// A registry of objects by the name that a configuration file gives them.
template <typename T>
class AbstractFactory {
public:
    AbstractFactory() = default;
    AbstractFactory(const AbstractFactory&) = delete;
    AbstractFactory& operator=(const AbstractFactory&) = delete;
    virtual ~AbstractFactory() = default;

    void add(const std::string& key, std::shared_ptr<T> object)
    {
        _registry[key] = std::move(object);
    }

    /// Throws `std::runtime_error` for a key that was never added.
    const std::shared_ptr<T>& get(const std::string& key) const
    {
        const auto entry = _registry.find(key);
        if (entry == _registry.end())
            throw std::runtime_error("Abstract factory not find object from key: " + key);
        return entry->second;
    }

private:
    std::map<std::string, std::shared_ptr<T>> _registry;
};

} // namespace qel::config
