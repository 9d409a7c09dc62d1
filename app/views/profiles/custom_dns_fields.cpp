// The DNS section's field rows, instantiated once (see custom_override_fields.h).
#include "views/profiles/custom_override_fields.h"

namespace veldra {

template class ToggleOverrideField<Dns>;
template class NumberOverrideField<Dns>;
template class TextOverrideField<Dns>;
template class ListOverrideField<Dns>;
template class OptionsOverrideField<Dns, DnsCacheAlgorithm>;
template class OptionsOverrideField<Dns, DnsMode>;
template class OptionsOverrideField<Dns, FakeIpFilterMode>;
template class customoverride::PolicyOverrideField<Dns>;

}  // namespace veldra
