/*
 * Makes shared objects on demand and tears them down in dependency order. A stack of providers
 * under construction shows who is reading whom: the one on top becomes a dependent of whatever is
 * read meanwhile. Invalidation follows those links from a provider to its dependents, while full
 * disposal goes by creation number instead.
 */
#include "shared/providers/provider_container.h"

#include "shared/user_facing_error.h"

#include <algorithm>

namespace tarsin {

ProviderContainer::ProviderContainer(std::vector<ProviderOverride> overrides, QObject *parent)
    : QObject(parent)
{
    for (ProviderOverride &o : overrides)
        m_overrides[o.key] = std::move(o.make);
}

ProviderContainer::~ProviderContainer()
{
    disposeAll();
}

bool ProviderContainer::exists(const ProviderBase &provider) const
{
    return m_entries.contains(&provider);
}

void *ProviderContainer::readErased(const ProviderBase &provider)
{
    if (!m_creating.empty()) {
        // Whoever is being made now depends on this provider.
        const ProviderBase *reader = m_creating.back();
        auto found = m_entries.find(&provider);
        if (found != m_entries.end()) {
            auto &dependents = found->second.dependents;
            if (std::find(dependents.begin(), dependents.end(), reader) == dependents.end())
                dependents.push_back(reader);
        }
    }
    if (auto found = m_entries.find(&provider); found != m_entries.end())
        return found->second.object.get();

    // A provider gets its entry only once made, so finding it on the stack means it needs itself:
    // A reads B, B reads A, and the second read of A throws.
    if (std::find(m_creating.begin(), m_creating.end(), &provider) != m_creating.end())
        throw InvalidStateError(QStringLiteral("Provider cycle through ") + provider.name());

    m_creating.push_back(&provider);
    std::shared_ptr<void> object;
    try {
        // The key is a provider or a family; both are looked up by address.
        auto o = m_overrides.find(static_cast<const void *>(&provider));
        // An override of the single provider wins over one for its whole family.
        if (o == m_overrides.end() && provider.familyKey())
            o = m_overrides.find(provider.familyKey());
        object = o != m_overrides.end() ? o->second(*this, provider) : provider.make(*this);
    } catch (...) {
        // Without this pop, later reads would be linked to a provider that failed. No entry was
        // stored, so the next read tries again.
        m_creating.pop_back();
        throw;
    }
    m_creating.pop_back();

    Entry &entry = m_entries[&provider];
    entry.object = std::move(object);
    // Numbered after making, so dependencies come lower: if A reads a new B, B gets 0 and A gets
    // 1, and disposeAll() drops A first.
    entry.order = m_nextOrder++;
    // Dependencies were read before this entry existed: link them now.
    if (!m_creating.empty()) {
        const ProviderBase *reader = m_creating.back();
        entry.dependents.push_back(reader);
    }
    return entry.object.get();
}

void ProviderContainer::invalidate(const ProviderBase &provider)
{
    disposeWithDependents(provider, true);
}

void ProviderContainer::disposeWithDependents(const ProviderBase &provider, bool notify)
{
    auto found = m_entries.find(&provider);
    if (found == m_entries.end())
        return;
    // A copy, since the recursion below changes the map and may remove this entry.
    const std::vector<const ProviderBase *> dependents = found->second.dependents;
    for (const ProviderBase *dependent : dependents)
        disposeWithDependents(*dependent, notify);
    // Looked up again because disposing dependents may have erased the entry or moved the map's
    // iterators.
    found = m_entries.find(&provider);
    if (found == m_entries.end())
        return;
    // Take the object out first: its disposal may read the container.
    std::shared_ptr<void> object = std::move(found->second.object);
    m_entries.erase(found);
    object.reset();
    if (notify)
        emit invalidated(&provider);
}

void ProviderContainer::addOverride(ProviderOverride override)
{
    const void *key = override.key;
    m_overrides[key] = std::move(override.make);
    // Collected first, as invalidating erases from the map being walked. One already disposed as
    // another's dependent is skipped.
    std::vector<const ProviderBase *> made;
    for (const auto &[provider, entry] : m_entries) {
        if (static_cast<const void *>(provider) == key || provider->familyKey() == key)
            made.push_back(provider);
    }
    for (const ProviderBase *provider : made)
        invalidate(*provider);
}

void ProviderContainer::disposeAll()
{
    // The newest is searched afresh each round, so objects made during a disposal are disposed
    // too.
    while (!m_entries.empty()) {
        auto newest =
            std::max_element(m_entries.begin(), m_entries.end(), [](const auto &a, const auto &b) {
                return a.second.order < b.second.order;
            });
        std::shared_ptr<void> object = std::move(newest->second.object);
        m_entries.erase(newest);
        object.reset();
    }
}

} // namespace tarsin
