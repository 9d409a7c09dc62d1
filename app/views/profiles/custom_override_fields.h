/*
 * Builds the rows and the storage access through which a profile's override sections edit their
 * models. profileTarget ties a pair of keys and model to ProfileOverrides, and showProfileIssues
 * then adds issue callbacks to that target, so it runs second. The makers turn a pointer to member
 * into a reader and a copying writer through member() and hand both to a field class. A policy row
 * also opens a map editor and writes its result back when the entries differ. The extern
 * declarations at the end pair with explicit instantiations in two source files.
 */
#pragma once
// Field makers shared by the custom profile's override sections (DNS, NTP, TUN): a field
// addresses one member of the section model; the policy field edits a pattern → servers map.
#include "components/input_validators.h"
#include "pages/edit_views.h"
#include "state/providers/custom_profile_providers.h"
#include "views/config/override_view.h"

namespace veldra::customoverride {


// The reader extracts a section from the profile's overrides; the writer receives those overrides
// by value and returns them with that section replaced.
template <typename K, typename M>
inline OverrideTarget<K, M> profileTarget(qint64 profileId, std::function<OverridePair<K, M>(const ProfileOverrides&)> reader,
                                   std::function<ProfileOverrides(ProfileOverrides, const OverridePair<K, M>&)> writer) {
  OverrideTarget<K, M> t;
  t.kind = OverrideTarget<K, M>::Kind::profile;
  t.profileId = profileId;
  t.profileReader = std::move(reader);
  t.profileWriter = std::move(writer);
  return t;
}

// The profile's issues narrowed to one section's list, for the banner above its entries.
template <typename K, typename M>
inline void showProfileIssues(OverrideTarget<K, M>& t, QList<CustomIssue> CustomProfileIssues::*section) {
  // The id is copied out so that the callbacks do not refer to the target, which is moved or
  // copied after this call.
  const qint64 id = t.profileId;
  t.issues = [id, section](state::Container& c) { return c.read(state::customProfileIssuesProvider(id)).*section; };
  // Returns what listen() returns, so the caller holds the subscription. The old and new values
  // are dropped; onChange has to read the issues again.
  t.watchIssues = [id](state::Container& c, std::function<void()> onChange) {
    return c.listen(state::customProfileIssuesProvider(id), [onChange](const auto&, const auto&) { onChange(); });
  };
}

using Validator = std::function<std::optional<QString>(const QString&, const AppLocalizations&)>;
// Adapts a check that takes an optional string to the Validator signature. Empty text is valid and
// never reaches the check, which lets a field be cleared.
inline Validator optionalValidator(std::optional<QString> (*check)(const std::optional<QString>&, const AppLocalizations&)) {
  return [check](const QString& text, const AppLocalizations& l) -> std::optional<QString> {
    if (text.isEmpty()) return std::nullopt;
    return check(text, l);
  };
}

// Generic field makers: the reader and writer address one member of the model.
template <typename M, typename V>
auto member(V M::*field) {
  // The writer changes its own copy of the model and returns it, so the model passed in stays
  // untouched until the caller stores the result.
  return std::make_pair([field](const M& m) { return m.*field; }, [field](M m, const V& v) {
    m.*field = v;
    return m;
  });
}

template <typename M>
OverrideFieldPtr<M> toggle(bool M::*field) {
  auto [r, w] = member(field);
  return std::make_shared<ToggleOverrideField<M>>(r, w);
}
// The default maximum is the largest signed 32-bit value, although the member has 64 bits;
// maxLength should leave room for the digits of max.
template <typename M>
OverrideFieldPtr<M> number(qint64 M::*field, qint64 min = 0, qint64 max = 2147483647, int maxLength = 10) {
  auto [r, w] = member(field);
  return std::make_shared<NumberOverrideField<M>>(r, w, min, max, maxLength);
}
template <typename M>
OverrideFieldPtr<M> text(QString M::*field, int maxLength, Validator validator = {}) {
  auto [r, w] = member(field);
  return std::make_shared<TextOverrideField<M>>(r, w, maxLength, std::move(validator));
}
template <typename M>
OverrideFieldPtr<M> list(QStringList M::*field, int itemMaxLength, Validator validator = {}, LabelOf description = {}) {
  auto [r, w] = member(field);
  return std::make_shared<ListOverrideField<M>>(r, w, itemMaxLength, std::move(validator), std::move(description));
}

// A policy map (pattern → servers) edited on the map editor page.
template <typename M>
class PolicyOverrideField : public ValueOverrideField<M, StringMap> {
 public:
  PolicyOverrideField(typename ValueOverrideField<M, StringMap>::Reader reader,
                      typename ValueOverrideField<M, StringMap>::Writer writer, LabelOf description)
      : ValueOverrideField<M, StringMap>(std::move(reader), std::move(writer)), description_(std::move(description)) {}
  QWidget* build(state::Container& c, ModelAccess<M> access, RemoveButtonBuilder remove, LabelOf label) const override {
    // The callbacks below can run after this call, so they share a copy of the field instead of
    // capturing this.
    auto self = std::make_shared<const PolicyOverrideField>(*this);
    // Held as a plain pointer, so the container has to outlive the row and the editor opened from
    // it.
    state::Container* container = &c;
    return this->bound(c, access, [self, container, access, remove, label](const StringMap& map) -> QWidget* {
      const AppLocalizations t;
      const QString title = label(t);
      const QString subtitle = map.entries().empty() ? t.none() : t.itemsCount(qint64(map.entries().size()));
      // The editor works on a list of pairs copied from the map as it was when the row was built.
      QList<QPair<QString, QString>> pairs;
      for (const auto& [k, v] : map.entries()) pairs.push_back({k, v});
      LabelOf description = self->description_;
      auto* row = ListItem::open(
          ListItemParts{.title = title, .subtitle = subtitle, .leading = remove ? remove() : nullptr},
          [container, title, description, pairs, self, access](QWidget* parent) -> QWidget* {
            return MapEditView(*container, title, description ? std::optional<QString>(description(AppLocalizations())) : std::nullopt,
                               pairs,
                               [self, access](const QList<QPair<QString, QString>>& edited) {
                                 // Compares with the map read at this moment, not with the pairs
                                 // the editor started from. An unchanged result returns early and
                                 // writes nothing, so opening and closing the editor does not
                                 // create an override.
                                 StringMap next;
                                 for (const auto& [k, v] : edited) next.insert(k, v);
                                 const StringMap current = self->reader()(access.read());
                                 if (sameEntries(current, next)) return;
                                 // The last argument is true exactly when the edited map has no
                                 // entries left.
                                 self->write(access, next, next.entries().empty());
                               },
                               {}, parent);
          });
      return row;
    });
  }
  // Same entries, whatever their order.
  static bool sameEntries(const StringMap& a, const StringMap& b) {
    // With equal sizes and unique keys, finding each entry of a in b is enough. For example, {x:1,
    // y:2} equals {y:2, x:1}, while {x:1, y:3} fails at y.
    if (a.entries().size() != b.entries().size()) return false;
    for (const auto& [k, v] : a.entries()) {
      bool found = false;
      for (const auto& [k2, v2] : b.entries())
        if (k2 == k) found = v2 == v;
      if (!found) return false;
    }
    return true;
  }

 private:
  LabelOf description_;
};

template <typename M>
OverrideFieldPtr<M> policy(StringMap M::*field, LabelOf description) {
  auto [r, w] = member(field);
  return std::make_shared<PolicyOverrideField<M>>(r, w, std::move(description));
}

// The accessors are written for Dns, so M has to be Dns for the field to compile.
template <typename M>
OverrideFieldPtr<M> fallbackFilter(bool FallbackFilter::*field) {
  return std::make_shared<ToggleOverrideField<M>>([field](const Dns& d) { return d.fallbackFilter.*field; },
                                                  [field](Dns d, const bool& v) {
                                                    d.fallbackFilter.*field = v;
                                                    return d;
                                                  });
}

inline LabelOf fixed(const char* text) {
  // Copies the text into a QString that the lambda owns; the result ignores the language.
  const QString s = QString::fromUtf8(text);
  return [s](const AppLocalizations&) { return s; };
}

}  // namespace veldra::customoverride

namespace veldra {

// The sections' field rows are compiled once, in `custom_override_fields.cpp` and
// `custom_dns_fields.cpp`: each section's unit compiled its own copy of every row it offers.
extern template class ToggleOverrideField<Dns>;
// These declarations stop each including unit from instantiating the class itself. A new entry
// needs a matching explicit instantiation in one source file, or linking fails.
extern template class NumberOverrideField<Dns>;
extern template class TextOverrideField<Dns>;
extern template class ListOverrideField<Dns>;
extern template class OptionsOverrideField<Dns, DnsCacheAlgorithm>;
extern template class OptionsOverrideField<Dns, DnsMode>;
extern template class OptionsOverrideField<Dns, FakeIpFilterMode>;
extern template class customoverride::PolicyOverrideField<Dns>;
extern template class ToggleOverrideField<Ntp>;
extern template class NumberOverrideField<Ntp>;
extern template class TextOverrideField<Ntp>;
extern template class ToggleOverrideField<ProfileTun>;
extern template class NumberOverrideField<ProfileTun>;
extern template class ListOverrideField<ProfileTun>;
extern template class OptionsOverrideField<ProfileTun, QString>;

// The DNS section (custom_dns.cpp; its page: custom_dns_view.cpp).
OverrideSpec<DnsOverrideKey, Dns> customDnsSpec(qint64 profileId);

}  // namespace veldra
