#pragma once

#include <QString>

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>

namespace tarsin {

class ProviderContainer;
class ProviderBase;

// How a container makes one provider (or every member of a family) instead of the default.
struct ProviderOverride
{
    using Make = std::function<std::shared_ptr<void>(ProviderContainer &, const ProviderBase &)>;
    const void *key = nullptr; // the provider or the family
    Make make;
};

// A named recipe for one object of the container. Provider objects are constants defined
// once at namespace scope; the objects they make live in a ProviderContainer.
class ProviderBase
{
public:
    ProviderBase(const ProviderBase &) = delete;
    ProviderBase &operator=(const ProviderBase &) = delete;

    const QString &name() const { return m_name; }
    // The family this provider belongs to, or null.
    const void *familyKey() const { return m_familyKey; }

protected:
    ProviderBase(QString name, const void *familyKey)
        : m_name(std::move(name))
        , m_familyKey(familyKey)
    {
    }
    virtual ~ProviderBase() = default;

private:
    friend class ProviderContainer;
    virtual std::shared_ptr<void> make(ProviderContainer &container) const = 0;

    QString m_name;
    const void *m_familyKey;
};

template <class T> class Provider final : public ProviderBase
{
public:
    using Create = std::function<std::unique_ptr<T>(ProviderContainer &)>;
    // Runs before the object is deleted, e.g. to close a database.
    using Dispose = std::function<void(T &)>;

    Provider(QString name, Create create, Dispose dispose = {}, const void *familyKey = nullptr)
        : ProviderBase(std::move(name), familyKey)
        , m_create(std::move(create))
        , m_dispose(std::move(dispose))
    {
    }

    // The provider's dispose step still runs for an overridden object.
    ProviderOverride overrideWith(Create create) const
    {
        return {this, [this, create = std::move(create)](ProviderContainer &container,
                                                         const ProviderBase &) {
                    return erase(create(container));
                }};
    }

    std::shared_ptr<void> erase(std::unique_ptr<T> object) const
    {
        return std::shared_ptr<void>(object.release(), [dispose = m_dispose](void *p) {
            std::unique_ptr<T> owned(static_cast<T *>(p));
            if (dispose && owned)
                dispose(*owned);
        });
    }

private:
    std::shared_ptr<void> make(ProviderContainer &container) const override
    {
        return erase(m_create(container));
    }

    Create m_create;
    Dispose m_dispose;
};

// The text of a family argument in its member's name, e.g. "invoiceProvider(42)".
inline QString providerArgumentText(const QString &arg)
{
    return arg;
}
template <std::integral A> QString providerArgumentText(A arg)
{
    return QString::number(arg);
}

// Providers that take an argument: family(arg) is one provider per distinct argument (Arg
// needs operator<), kept for the life of the process, so its object is made once per
// container and argument.
template <class T, class Arg> class FamilyProvider final
{
public:
    using Create = std::function<std::unique_ptr<T>(ProviderContainer &, const Arg &)>;
    using Dispose = typename Provider<T>::Dispose;

    FamilyProvider(QString name, Create create, Dispose dispose = {})
        : m_name(std::move(name))
        , m_create(std::move(create))
        , m_dispose(std::move(dispose))
    {
    }
    FamilyProvider(const FamilyProvider &) = delete;
    FamilyProvider &operator=(const FamilyProvider &) = delete;

    const QString &name() const { return m_name; }

    const Provider<T> &operator()(const Arg &arg) const
    {
        auto found = m_members.find(arg);
        if (found == m_members.end()) {
            auto member = std::make_unique<Member>(*this, arg);
            found = m_members.emplace(arg, std::move(member)).first;
        }
        return found->second->provider;
    }

    // Overrides every member, in the containers given this override.
    ProviderOverride overrideWith(Create create) const
    {
        return {this, [this, create = std::move(create)](ProviderContainer &container,
                                                         const ProviderBase &member) {
                    const Member &m = memberOf(member);
                    return m.provider.erase(create(container, m.arg));
                }};
    }

private:
    struct Member
    {
        Member(const FamilyProvider &family, const Arg &a)
            : arg(a)
            , provider(
                  family.m_name + QLatin1Char('(') + providerArgumentText(a) + QLatin1Char(')'),
                  [&family, a](ProviderContainer &c) { return family.m_create(c, a); },
                  family.m_dispose, &family)
        {
        }
        Arg arg;
        Provider<T> provider;
    };

    const Member &memberOf(const ProviderBase &provider) const
    {
        for (const auto &[arg, member] : m_members) {
            if (&member->provider == &provider)
                return *member;
        }
        std::abort(); // only members of this family carry its key
    }

    QString m_name;
    Create m_create;
    Dispose m_dispose;
    mutable std::map<Arg, std::unique_ptr<Member>> m_members;
};

} // namespace tarsin
