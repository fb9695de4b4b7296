#pragma once

#include <map>
#include <memory>

namespace qel::patterns {

template <typename Product, typename Node>
class AbstractCreator {
public:
    virtual ~AbstractCreator() = default;

    virtual std::unique_ptr<Product> create(const Node& node) const = 0;
};

/// Owns creators, each under a key.
template <typename Product, typename Creator, typename Node, typename Key>
class AbstractFactory {
public:
    void add(const Key& key, std::unique_ptr<Creator> creator)
    {
        _creators[key] = std::move(creator);
    }

    /// Null for a key that was never added.
    std::unique_ptr<Product> create(const Key& key, const Node& node) const
    {
        const auto entry = _creators.find(key);
        return entry == _creators.end() ? nullptr : entry->second->create(node);
    }

private:
    std::map<Key, std::unique_ptr<Creator>> _creators;
};

} // namespace qel::patterns
