// The NTP and TUN sections' field rows, instantiated once (see custom_override_fields.h).
#include "views/profiles/custom_override_fields.h"

namespace veldra {

template class ToggleOverrideField<Ntp>;
template class NumberOverrideField<Ntp>;
template class TextOverrideField<Ntp>;
template class ToggleOverrideField<ProfileTun>;
template class NumberOverrideField<ProfileTun>;
template class ListOverrideField<ProfileTun>;
template class OptionsOverrideField<ProfileTun, QString>;

}  // namespace veldra
